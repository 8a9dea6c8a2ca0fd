/*
 * Loads the OpenAL library and fills the table of entry points the driver calls through.
 * LoadOpenAL resolves into a local table and publishes it when complete, so callers see either all
 * required entries or nulls. LoadOpenALEax comes later and calls through that table. Unloading
 * clears it, which is how callers can tell that the library is gone.
 */
#include "engine/audio/synth/_wintel/openal/zopenallibrary.h"

#include <dlfcn.h>

#include <string>

#include "engine/system/zsyscom.h"

namespace {

constexpr const char* DefaultLibrary = "libopenal.so.1";

OpenALFunctions g_functions;
void* g_library = nullptr;
std::string g_libraryName = DefaultLibrary;
// Kept outside the table, so they survive an unload. They count when both are set.
EaxSetFunction g_eaxSetStandIn = nullptr;
EaxGetFunction g_eaxGetStandIn = nullptr;

// Looks an entry point up into *slot; false, logged, when the library has none of that name.
template <class Function>
bool Resolve(const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(dlsym(g_library, name));
  if (*slot) return true;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthOpenAL - %s has no entry point %s", g_libraryName.c_str(),
                                  name);
  return false;
}

}  // namespace

const OpenALFunctions& OpenAL() { return g_functions; }

bool LoadOpenAL() {
  if (g_library) return true;
  g_library = dlopen(g_libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_library) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthOpenAL - unable to load %s", g_libraryName.c_str());
    return false;
  }
  OpenALFunctions loaded;
  bool complete = true;
// After the first failed lookup the && skips the others, so one missing name is logged.
#define LW_OPENAL_RESOLVE(name) complete = complete && Resolve(#name, &loaded.name);
  LW_OPENAL_ENTRY_POINTS(LW_OPENAL_RESOLVE)
#undef LW_OPENAL_RESOLVE
  loaded.alHint = reinterpret_cast<void (*)(ALenum, ALenum)>(dlsym(g_library, "alHint"));
  if (!complete) {
    UnloadOpenAL();
    return false;
  }
  g_functions = loaded;
  return true;
}

bool OpenALHasEax() {
  if (g_eaxSetStandIn && g_eaxGetStandIn) return true;
  if (!g_functions.alIsExtensionPresent) return false;
  return g_functions.alIsExtensionPresent("EAX3.0") || g_functions.alIsExtensionPresent("EAX3.0Emulated") ||
         g_functions.alIsExtensionPresent("EAX2.0");
}

bool LoadOpenALEax() {
  if (g_eaxSetStandIn && g_eaxGetStandIn) {
    g_functions.eaxSet = g_eaxSetStandIn;
    g_functions.eaxGet = g_eaxGetStandIn;
    return true;
  }
  g_functions.eaxSet = reinterpret_cast<EaxSetFunction>(g_functions.alGetProcAddress("EAXSet"));
  g_functions.eaxGet = reinterpret_cast<EaxGetFunction>(g_functions.alGetProcAddress("EAXGet"));
  if (g_functions.eaxSet && g_functions.eaxGet) return true;
  // One function without the other is not kept, so a caller may test eaxSet alone.
  g_functions.eaxSet = nullptr;
  g_functions.eaxGet = nullptr;
  SysCom->SetSource(ZSRC)->Printf("ERROR: ZSynthOpenAL::Create - no eax functions pointers");
  return false;
}

void UnloadOpenAL() {
  if (g_library) dlclose(g_library);
  g_library = nullptr;
  g_functions = OpenALFunctions();
}

// Applies from the next load; a library already loaded stays.
void SetOpenALLibraryName(const char* name) { g_libraryName = name ? name : DefaultLibrary; }

void SetOpenALEaxFunctions(EaxSetFunction set, EaxGetFunction get) {
  g_eaxSetStandIn = set;
  g_eaxGetStandIn = get;
}
