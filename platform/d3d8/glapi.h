// The OpenGL entry points the GL backend uses, loaded from its context (an EGL, SDL or OSMesa context
// each hands out its own), so the backend never depends on which library answers the plain symbols.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace d3d8 {

// One entry point per line; the formatter would pack them into an unreadable staircase.
// clang-format off
#define LW_GL_REQUIRED_FUNCTIONS(X) \
  X(Enable) \
  X(Disable) \
  X(PolygonMode) \
  X(BlendFunc) \
  X(AlphaFunc) \
  X(DepthFunc) \
  X(DepthMask) \
  X(DepthRange) \
  X(CullFace) \
  X(FrontFace) \
  X(PolygonOffset) \
  X(Viewport) \
  X(Scissor) \
  X(ClearColor) \
  X(ClearDepth) \
  X(ClearStencil) \
  X(Clear) \
  X(ColorMask) \
  X(StencilMask) \
  X(MatrixMode) \
  X(LoadMatrixf) \
  X(LoadIdentity) \
  X(Lightfv) \
  X(Lightf) \
  X(LightModelfv) \
  X(LightModeli) \
  X(Materialfv) \
  X(Materialf) \
  X(ColorMaterial) \
  X(Fogi) \
  X(Fogf) \
  X(Fogfv) \
  X(TexEnvi) \
  X(TexEnvfv) \
  X(TexGeni) \
  X(TexGenfv) \
  X(TexParameteri) \
  X(TexParameterf) \
  X(TexParameterfv) \
  X(GenTextures) \
  X(DeleteTextures) \
  X(BindTexture) \
  X(TexImage2D) \
  X(PixelStorei) \
  X(ReadPixels) \
  X(EnableClientState) \
  X(DisableClientState) \
  X(VertexPointer) \
  X(NormalPointer) \
  X(ColorPointer) \
  X(TexCoordPointer) \
  X(DrawElements) \
  X(Color4f) \
  X(Normal3f) \
  X(GetString) \
  X(GetIntegerv) \
  X(GetFloatv) \
  X(GetError) \
  X(Finish) \
  X(ShadeModel) \
  X(ActiveTexture) \
  X(ClientActiveTexture) \
  X(MultiTexCoord4f) \
  X(CompressedTexImage2D) \
  X(GenBuffers) \
  X(DeleteBuffers) \
  X(BindBuffer) \
  X(BufferData) \
  X(BufferSubData) \
  X(GenFramebuffers) \
  X(DeleteFramebuffers) \
  X(BindFramebuffer) \
  X(FramebufferTexture2D) \
  X(FramebufferRenderbuffer) \
  X(CheckFramebufferStatus) \
  X(GenRenderbuffers) \
  X(DeleteRenderbuffers) \
  X(BindRenderbuffer) \
  X(RenderbufferStorage) \
  X(BlitFramebuffer)
// clang-format on

struct GlApi {
#define LW_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
  LW_GL_REQUIRED_FUNCTIONS(LW_GL_MEMBER)
#undef LW_GL_MEMBER

  // Fills every entry point; on failure names the first one missing.
  bool Load(void* (*getProc)(void* context, const char* name), void* context, std::string* missing);
};

}  // namespace d3d8
