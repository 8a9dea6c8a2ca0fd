#include "platform/movie/pffmpeglibrary.h"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/movie/pmovietypes.h"

namespace {

constexpr size_t LibraryCount = size_t(FFmpegLibrary::Count);

// The configured file names, given by the build.
constexpr std::array<const char*, LibraryCount> DefaultNames = {LW_AVUTIL_LIBRARY, LW_SWSCALE_LIBRARY,
                                                                LW_AVCODEC_LIBRARY, LW_AVFORMAT_LIBRARY};

FFmpegFunctions g_functions;
std::array<void*, LibraryCount> g_libraries = {};
std::array<std::string, LibraryCount> g_names = {DefaultNames[0], DefaultNames[1], DefaultNames[2],
                                                 DefaultNames[3]};

void SetLoadError(const char* what) {
  char text[256];
  snprintf(text, sizeof text, "Movies cannot play: %s", what);
  PlatformMovieSetLastError(text);
}

void CloseLibraries() {
  // Dependents first: each library's own dependencies were opened before it.
  for (size_t i = LibraryCount; i-- > 0;) {
    if (g_libraries[i]) dlclose(g_libraries[i]);
    g_libraries[i] = nullptr;
  }
}

bool OpenLibraries() {
  for (size_t i = 0; i < LibraryCount; ++i) {
    // Never unmapped, even when a later library of the set fails: the libraries' dependencies
    // allocate as they start, and those blocks must stay reachable through their data.
    g_libraries[i] = dlopen(g_names[i].c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (g_libraries[i]) continue;
    const char* reason = dlerror();
    SetLoadError(reason ? reason : g_names[i].c_str());
    CloseLibraries();
    return false;
  }
  return true;
}

// Looks an entry point up into *slot; false, with the reason, when the library has none of that name.
template <class Function>
bool Resolve(FFmpegLibrary library, const char* name, Function* slot) {
  const size_t index = size_t(library);
  *slot = reinterpret_cast<Function>(dlsym(g_libraries[index], name));
  if (*slot) return true;
  char what[192];
  snprintf(what, sizeof what, "%s has no entry point %s", g_names[index].c_str(), name);
  SetLoadError(what);
  return false;
}

}  // namespace

const FFmpegFunctions& FFmpeg() { return g_functions; }

bool LoadFFmpeg() {
  if (g_libraries[0]) return true;
  if (!OpenLibraries()) return false;
  FFmpegFunctions loaded;
  bool complete = true;
#define LW_FFMPEG_RESOLVE(library, name) \
  complete = complete && Resolve(FFmpegLibrary::library, #name, &loaded.name);
  LW_FFMPEG_ENTRY_POINTS(LW_FFMPEG_RESOLVE)
#undef LW_FFMPEG_RESOLVE
  if (!complete) {
    CloseLibraries();
    return false;
  }
  g_functions = loaded;
  return true;
}

void UnloadFFmpeg() {
  CloseLibraries();
  g_functions = FFmpegFunctions();
}

void SetFFmpegLibraryName(FFmpegLibrary library, const char* name) {
  const size_t index = size_t(library);
  if (index < LibraryCount) g_names[index] = name ? name : DefaultNames[index];
}
