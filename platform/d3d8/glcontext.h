// An OpenGL compatibility-profile context for the GL backend: on an SDL window when there is one,
// otherwise headless through Mesa (EGL without a surface, or OSMesa when EGL cannot make one).
// Drawing always goes to framebuffer objects, so a headless context needs no surface at all.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace d3d8 {

enum class HeadlessApi { Auto, Egl, OsMesa };

class GlContext {
 public:
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  virtual ~GlContext();

  // Makes this context current on the calling thread, releasing another one first.
  bool MakeCurrent();
  virtual void* GetProc(const char* name) = 0;
  // Shows the window's back buffer; nothing for headless contexts.
  virtual void Swap() {}
  virtual void SetSwapInterval(int) {}
  virtual SDL_Window* Window() const { return nullptr; }
  virtual const char* Kind() const = 0;

  static void* GetProcThunk(void* context, const char* name) {
    return static_cast<GlContext*>(context)->GetProc(name);
  }
  // Something outside this class changed the current context (a library that makes the contexts
  // it creates current): the next MakeCurrent binds again.
  static void ForgetCurrent() { s_current = nullptr; }

 protected:
  GlContext() = default;
  virtual bool Bind() = 0;
  virtual void Unbind() = 0;
  // Derived destructors call this before they destroy the context.
  void ReleaseIfCurrent();

 private:
  static GlContext* s_current;
};

std::unique_ptr<GlContext> CreateWindowGlContext(SDL_Window* window, std::string* error);
std::unique_ptr<GlContext> CreateEglHeadlessContext(std::string* error);
std::unique_ptr<GlContext> CreateOsMesaContext(std::string* error);
// Auto tries EGL first, then OSMesa.
std::unique_ptr<GlContext> CreateHeadlessGlContext(HeadlessApi api, std::string* error);

}  // namespace d3d8
