// A headless GL context through Mesa's off-screen interface, loaded at run time so the program does
// not need it unless EGL cannot make a context.
#include <GL/osmesa.h>
#include <dlfcn.h>

#include <cstdint>

#include "engine/zstdlib/zmalloc.h"
#include "platform/d3d8/glcontext.h"
#include "platform/win/pleakcheck.h"

#ifdef LW_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace d3d8 {

namespace {

// The library keeps records of its contexts and of every colour buffer made current for the rest of
// the program; leak checking looks away while it makes them, and they are not the engine's blocks.
class LibraryAllocations {
 public:
#ifdef LW_LEAK_CHECKS
  LibraryAllocations() { __lsan_disable(); }
  ~LibraryAllocations() { __lsan_enable(); }
#else
  LibraryAllocations() {}
  ~LibraryAllocations() {}
#endif

 private:
  ZLibraryAllocScope m_library;
};

struct OsMesaLibrary {
  decltype(&::OSMesaCreateContextAttribs) createContextAttribs = nullptr;
  decltype(&::OSMesaMakeCurrent) makeCurrent = nullptr;
  decltype(&::OSMesaDestroyContext) destroyContext = nullptr;
  decltype(&::OSMesaGetProcAddress) getProcAddress = nullptr;
  bool loaded = false;
};

// The library stays loaded for the rest of the program once found.
const OsMesaLibrary* LoadLibrary(std::string* error) {
  static OsMesaLibrary library;
  if (library.loaded) return &library;
  void* handle = nullptr;
  ZLibraryAllocScope loading;
  for (const char* name : {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"})
    if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
  if (!handle) {
    *error = "OSMesa: library not found";
    return nullptr;
  }
  library.createContextAttribs =
      reinterpret_cast<decltype(library.createContextAttribs)>(dlsym(handle, "OSMesaCreateContextAttribs"));
  library.makeCurrent = reinterpret_cast<decltype(library.makeCurrent)>(dlsym(handle, "OSMesaMakeCurrent"));
  library.destroyContext =
      reinterpret_cast<decltype(library.destroyContext)>(dlsym(handle, "OSMesaDestroyContext"));
  library.getProcAddress =
      reinterpret_cast<decltype(library.getProcAddress)>(dlsym(handle, "OSMesaGetProcAddress"));
  if (!library.createContextAttribs || !library.makeCurrent || !library.destroyContext ||
      !library.getProcAddress) {
    *error = "OSMesa: entry points missing";
    return nullptr;
  }
  library.loaded = true;
  return &library;
}

class OsMesaGlContext : public GlContext {
 public:
  OsMesaGlContext(const OsMesaLibrary* library, OSMesaContext context)
      : m_library(library), m_context(context) {}
  ~OsMesaGlContext() override {
    ReleaseIfCurrent();
    m_library->destroyContext(m_context);
  }

  void* GetProc(const char* name) override {
    return reinterpret_cast<void*>(m_library->getProcAddress(name));
  }
  const char* Kind() const override { return "OSMesa headless"; }

 protected:
  // OSMesa wants a colour buffer to be current; drawing itself goes to framebuffer objects.
  bool Bind() override {
    LibraryAllocations pause;
    return m_library->makeCurrent(m_context, m_pixel, GL_UNSIGNED_BYTE, 1, 1);
  }
  void Unbind() override { m_library->makeCurrent(nullptr, nullptr, 0, 0, 0); }

 private:
  const OsMesaLibrary* m_library;
  OSMesaContext m_context;
  uint8_t m_pixel[4] = {};
};

}  // namespace

std::unique_ptr<GlContext> CreateOsMesaContext(std::string* error) {
  const OsMesaLibrary* library = LoadLibrary(error);
  if (!library) return nullptr;
  const int attributes[] = {
      OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 0, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE, 0};
  OSMesaContext context;
  {
    LibraryAllocations pause;
    context = library->createContextAttribs(attributes, nullptr);
  }
  if (!context) {
    *error = "OSMesa: context creation failed";
    return nullptr;
  }
  return std::make_unique<OsMesaGlContext>(library, context);
}

}  // namespace d3d8
