// A GL context on the program's SDL window. The window must have been created for OpenGL.
#include <SDL.h>

#include "engine/zstdlib/zmalloc.h"
#include "platform/d3d8/glcontext.h"
#include "platform/win/pgldriver.h"

namespace d3d8 {

namespace {

class SdlGlContext : public GlContext {
 public:
  SdlGlContext(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
  ~SdlGlContext() override {
    ReleaseIfCurrent();
    SDL_GL_DeleteContext(m_context);
  }

  void* GetProc(const char* name) override { return SDL_GL_GetProcAddress(name); }
  void Swap() override { SDL_GL_SwapWindow(m_window); }
  void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
  SDL_Window* Window() const override { return m_window; }
  const char* Kind() const override { return "SDL window"; }

 protected:
  bool Bind() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }
  void Unbind() override { SDL_GL_MakeCurrent(m_window, nullptr); }

 private:
  SDL_Window* m_window;
  SDL_GLContext m_context;
};

}  // namespace

std::unique_ptr<GlContext> CreateWindowGlContext(SDL_Window* window, std::string* error) {
  if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
    *error = "the window was not created for OpenGL";
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GLContext context;
  {
    // What the GL driver sets up for itself with the context is the driver's, not the engine's.
    ZLibraryAllocScope library;
    context = SDL_GL_CreateContext(window);
  }
  PlatformKeepGlDriverLoaded();
  if (!context) {
    *error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  // Creating the context made it current, in place of whichever was: let MakeCurrent start clean.
  SDL_GL_MakeCurrent(window, nullptr);
  GlContext::ForgetCurrent();
  return std::make_unique<SdlGlContext>(window, context);
}

}  // namespace d3d8
