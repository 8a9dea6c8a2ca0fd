/*
 * Shows pictures in an SDL window, either by uploading them to a GL texture and blitting that to
 * the back buffer, or by copying them into the window surface. The first Present with a usable
 * picture settles the way through Choose, and later calls reuse it. The texture and framebuffer
 * belong to the presenter's own context, which is made current before they are used or deleted.
 */
#include "platform/movie/pmwindowpresenter.h"

#include <SDL.h>

#include <string>

#include "platform/d3d8/glcontext.h"
#include "platform/win/pwinwindow.h"

PMWindowPresenter::~PMWindowPresenter() {
  if (m_context && m_context->MakeCurrent()) {
    m_gl.DeleteFramebuffers(1, &m_framebuffer);
    m_gl.DeleteTextures(1, &m_texture);
  }
}

void PMWindowPresenter::Present(const std::uint32_t* pixels, int width, int height, int pitch) {
  if (!pixels || width <= 0 || height <= 0) return;
  // Choose changes m_way, and the separate tests below read it again, so the first picture is
  // shown by this same call.
  if (m_way == Way::Undecided) Choose();
  if (m_way == Way::OpenGl) PresentOpenGl(pixels, width, height, pitch);
  if (m_way == Way::WindowSurface) PresentSurface(pixels, width, height, pitch);
}

void PMWindowPresenter::Choose() {
  // Set before the checks, so a window that fails them is not tried again on later pictures.
  m_way = Way::Nothing;
  if (!PlatformIsWindow(m_window)) return;
  m_sdl = SDL_GetWindowFromID(PlatformGetWindowEventId(m_window));
  if (!m_sdl) return;
  if ((SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_OPENGL) && StartOpenGl(m_sdl)) {
    m_way = Way::OpenGl;
  } else {
    m_way = Way::WindowSurface;
  }
}

bool PMWindowPresenter::StartOpenGl(SDL_Window* window) {
  std::string error;
  m_context = d3d8::CreateWindowGlContext(window, &error);
  // The context must be current before the GL functions are loaded. On failure it is dropped,
  // which also makes the destructor skip its deletes.
  if (!m_context || !m_context->MakeCurrent() ||
      !m_gl.Load(d3d8::GlContext::GetProcThunk, m_context.get(), &error)) {
    m_context.reset();
    return false;
  }
  m_gl.GenTextures(1, &m_texture);
  m_gl.BindTexture(GL_TEXTURE_2D, m_texture);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  m_gl.GenFramebuffers(1, &m_framebuffer);
  return true;
}

void PMWindowPresenter::PresentOpenGl(const std::uint32_t* pixels, int width, int height, int pitch) {
  if (!m_context->MakeCurrent()) return;
  m_gl.BindTexture(GL_TEXTURE_2D, m_texture);
  // GL counts the row length in pixels, not bytes: a pitch of 2560 becomes 640.
  m_gl.PixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
  m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  m_gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
  m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
  m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int drawWidth = 0, drawHeight = 0;
  // The size in pixels, which can differ from the window's size on high-density displays. The blit
  // stretches the picture over all of it.
  SDL_GL_GetDrawableSize(m_sdl, &drawWidth, &drawHeight);
  // The picture's top row first, GL's bottom row first: the blit turns it over.
  m_gl.BlitFramebuffer(0, 0, width, height, 0, drawHeight, drawWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  m_context->Swap();
}

void PMWindowPresenter::PresentSurface(const std::uint32_t* pixels, int width, int height, int pitch) {
  SDL_Surface* surface = SDL_GetWindowSurface(m_sdl);
  if (!surface) {
    m_way = Way::Nothing;
    return;
  }
  // Nothing is scaled here: a picture larger than the surface is cut at the right and bottom, and
  // a smaller one covers only the upper left part.
  int w = width < surface->w ? width : surface->w;
  int h = height < surface->h ? height : surface->h;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, pitch, surface->format->format, surface->pixels,
                    surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(m_sdl);
}
