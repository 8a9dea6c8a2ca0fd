// A headless GL context through EGL without any surface (Mesa's surfaceless platform when offered).
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "engine/zstdlib/zmalloc.h"
#include "platform/d3d8/extensionlist.h"
#include "platform/d3d8/glcontext.h"
#include "platform/win/pgldriver.h"

namespace d3d8 {

namespace {

EGLDisplay OpenDisplay() {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (ExtensionListHas(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay)
      return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// One display serves every headless context and stays open for the rest of the program: terminating
// it unloads the driver, which is slow to load again and leaves some of its allocations behind.
EGLDisplay AcquireDisplay(std::string* error) {
  static EGLDisplay display = EGL_NO_DISPLAY;
  if (display != EGL_NO_DISPLAY) return display;
  // Loading the driver is the driver's business: what it keeps for the rest of the program is not
  // the engine's to give back.
  ZLibraryAllocScope library;
  EGLDisplay candidate = OpenDisplay();
  EGLint major = 0, minor = 0;
  if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
    *error = "EGL: no display could be initialised";
    return EGL_NO_DISPLAY;
  }
  PlatformKeepGlDriverLoaded();
  display = candidate;
  return display;
}

EGLConfig ChooseConfig(EGLDisplay display) {
  if (ExtensionListHas(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) return nullptr;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, attributes, &config, 1, &count);
  return count ? config : nullptr;
}

class EglGlContext : public GlContext {
 public:
  EglGlContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
  ~EglGlContext() override {
    ReleaseIfCurrent();
    eglDestroyContext(m_display, m_context);
  }

  void* GetProc(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
  const char* Kind() const override { return "EGL headless"; }

 protected:
  bool Bind() override {
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
  }
  void Unbind() override { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

 private:
  EGLDisplay m_display;
  EGLContext m_context;
};

}  // namespace

std::unique_ptr<GlContext> CreateEglHeadlessContext(std::string* error) {
  EGLDisplay display = AcquireDisplay(error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!ExtensionListHas(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") ||
      !eglBindAPI(EGL_OPENGL_API)) {
    *error = "EGL: no desktop OpenGL context without a surface";
    return nullptr;
  }
  EGLContext context;
  {
    // What the GL driver sets up for itself with the context is the driver's, not the engine's.
    ZLibraryAllocScope library;
    context = eglCreateContext(display, ChooseConfig(display), EGL_NO_CONTEXT, nullptr);
  }
  if (context == EGL_NO_CONTEXT) {
    *error = "EGL: eglCreateContext failed";
    return nullptr;
  }
  return std::make_unique<EglGlContext>(display, context);
}

}  // namespace d3d8
