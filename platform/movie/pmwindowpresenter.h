// Shows finished pictures in a window's client area. A window made for OpenGL gets the picture
// through a GL context of its own, which takes turns with the renderer's contexts; another window
// through its window surface. Without a window system (headless) nothing is shown.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d8/glapi.h"
#include "platform/d3d8/glcontext.h"

struct PWindow;
struct SDL_Window;

class PMWindowPresenter {
 public:
  explicit PMWindowPresenter(PWindow* window) : m_window(window) {}
  PMWindowPresenter(const PMWindowPresenter&) = delete;
  PMWindowPresenter& operator=(const PMWindowPresenter&) = delete;
  ~PMWindowPresenter();

  // Pixels are 32-bit words 0xAARRGGBB, rows of pitch bytes, the top row first.
  void Present(const std::uint32_t* pixels, int width, int height, int pitch);

 private:
  enum class Way { Undecided, OpenGl, WindowSurface, Nothing };

  void Choose();
  bool StartOpenGl(SDL_Window* window);
  void PresentOpenGl(const std::uint32_t* pixels, int width, int height, int pitch);
  void PresentSurface(const std::uint32_t* pixels, int width, int height, int pitch);

  PWindow* m_window;
  SDL_Window* m_sdl = nullptr;
  Way m_way = Way::Undecided;
  std::unique_ptr<d3d8::GlContext> m_context;
  d3d8::GlApi m_gl;
  GLuint m_texture = 0;
  GLuint m_framebuffer = 0;
};
