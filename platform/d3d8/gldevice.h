// The OpenGL backend's device. Everything is drawn into framebuffer objects: the back buffer and the
// depth buffer are renderbuffers, presenting copies the back buffer into a front buffer (kept for
// screen copies) and, with a window, onto the window, turned the right way up. Vertex and index
// buffers are GL buffer objects, textures GL textures, both filled from their memory when used.
#pragma once

#include <memory>

#include "platform/d3d8/device.h"
#include "platform/d3d8/glapi.h"
#include "platform/d3d8/glcontext.h"
#include "platform/d3d8/glfixedfunction.h"
#include "platform/d3d8/globject.h"
#include "platform/d3d8/gltexturestages.h"

namespace d3d8 {

class GlDevice : public Device {
 public:
  static Result Create(GlObject* object, uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
                       const PresentParameters& params, const GlObjectOptions& options, Device** out);

  const GlApi& Gl() const { return m_gl; }
  bool MakeCurrent() { return m_context->MakeCurrent(); }
  const char* ContextKind() const { return m_context->Kind(); }
  bool NativeDxt() const { return m_nativeDxt; }
  bool HasAnisotropy() const { return m_maxAnisotropy > 1.0f; }
  float MaxAnisotropy() const { return m_maxAnisotropy; }
  GLuint WhiteTexture() const { return m_whiteTexture; }

 protected:
  Result CreateSwapChain(const PresentParameters& params) override;
  Result PresentFrame() override;
  void ClearTarget(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
  void DrawPrimitives(const DrawRequest& request) override;
  Result ReadFrontBuffer(Surface* destination) override;
  void GammaRampChanged() override;

 private:
  GlDevice(GlObject* object, uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour,
           std::unique_ptr<GlContext> context);
  ~GlDevice() override;

  bool InitializeGl(const GlObjectOptions& options, std::string* error);
  void DeleteSwapChain();
  void BindTarget();
  void SetupVertexArrays(const DrawRequest& request, uint32_t activeStages);
  const void* IndexSource(const DrawRequest& request);
  void FillWindow();

  std::unique_ptr<GlContext> m_context;
  GlApi m_gl;
  GlFixedFunction m_fixed;
  GlTextureStages m_stages;
  bool m_nativeDxt = false;
  float m_maxAnisotropy = 1.0f;
  uint32_t m_units = 0;
  GLuint m_whiteTexture = 0;
  GLuint m_targetFbo = 0, m_backFbo = 0, m_frontFbo = 0;
  GLuint m_backColor = 0, m_frontColor = 0, m_depth = 0;
};

}  // namespace d3d8
