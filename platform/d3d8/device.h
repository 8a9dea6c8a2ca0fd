// The device: one interface with Direct3D 8 semantics over a backend (OpenGL or recording). This
// class checks every call as the system's device would (invalid arguments, locked buffers, draws
// outside a scene, resources left over at reset), keeps all state, and owns the lost-device cycle;
// the backend only turns accepted work into pixels, or records it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>

#include "platform/d3d8/callid.h"
#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/devicestate.h"
#include "platform/d3d8/indexbuffer.h"
#include "platform/d3d8/refcounted.h"
#include "platform/d3d8/surface.h"
#include "platform/d3d8/texture.h"
#include "platform/d3d8/vertexbuffer.h"
#include "platform/d3d8/vertexshadertable.h"

namespace d3d8 {

class Object;

// One accepted draw call, as the backend receives it.
struct DrawRequest {
  PrimitiveType type;
  uint32_t primitiveCount;
  uint32_t indexCount;
  // Indices come from the bound index buffer at startIndex, or from memory when indexBuffer is null.
  IndexBuffer* indexBuffer;
  uint32_t startIndex;
  const void* indexData;
  uint32_t indexSize;
  uint32_t baseVertex;
  uint32_t minIndex;
  uint32_t numVertices;
  // Vertices come from the bound streams, or from memory (one stream) when vertexData is set.
  const void* vertexData;
  uint32_t vertexStride;
  const VertexLayout* layout;
};

class Device : public RefCounted {
 public:
  // --- presentation and the frame
  Result TestCooperativeLevel();
  Result Reset(PresentParameters* params);
  Result Present();
  Result BeginScene();
  Result EndScene();
  // Clears the viewport of the render target (flags from Clear::).
  Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
  Result SetViewport(const Viewport& viewport);
  Result GetViewport(Viewport* viewport) const;
  void SetGammaRamp(uint32_t flags, const GammaRamp& ramp);
  void GetGammaRamp(GammaRamp* ramp) const;
  Result GetDeviceCaps(Caps* caps) const;
  Result GetDirect3D(Object** out);
  const PresentParameters& GetPresentParameters() const { return m_params; }

  // --- surfaces and targets
  Result GetBackBuffer(uint32_t index, Surface** out);
  Result GetRenderTarget(Surface** out);
  Result GetDepthStencilSurface(Surface** out);
  // A null target keeps the current one; a null depth surface draws without depth buffer.
  Result SetRenderTarget(Surface* target, Surface* depthStencil);
  Result CreateImageSurface(uint32_t width, uint32_t height, Format format, Surface** out);
  // Copies what the screen shows into an A8R8G8B8 image surface: the last presented frame at the
  // window's position (0, 0 when headless), blue, green, red, alpha bytes; the rest stays black.
  Result GetFrontBuffer(Surface* destination);

  // --- resources
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out);
  Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** out);
  // Levels 0 makes a full mip chain.
  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                       Pool pool, Texture** out);

  // --- states
  Result SetTexture(uint32_t stage, Texture* texture);
  Result GetTexture(uint32_t stage, Texture** out);
  Result SetTransform(TransformState state, const Matrix& matrix);
  Result GetTransform(TransformState state, Matrix* matrix) const;
  Result SetLight(uint32_t index, const Light& light);
  Result GetLight(uint32_t index, Light* light) const;
  Result LightEnable(uint32_t index, bool enable);
  Result GetLightEnable(uint32_t index, bool* enabled) const;
  Result SetMaterial(const Material& material);
  Result GetMaterial(Material* material) const;
  Result SetRenderState(RenderState state, uint32_t value);
  template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
  Result SetRenderState(RenderState state, E value) {
    return SetRenderState(state, uint32_t(value));
  }
  Result GetRenderState(RenderState state, uint32_t* value) const;
  Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
  template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
  Result SetTextureStageState(uint32_t stage, TextureStageState state, E value) {
    return SetTextureStageState(stage, state, uint32_t(value));
  }
  Result GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* value) const;
  Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride);
  Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex);

  // --- vertex shaders: a handle, or a vertex format code for the fixed-function pipeline
  Result CreateVertexShader(std::span<const VertexElement> declaration, std::span<const uint32_t> function,
                            uint32_t* handle, uint32_t usage);
  Result DeleteVertexShader(uint32_t handle);
  Result SetVertexShader(uint32_t handleOrFvf);
  Result GetVertexShader(uint32_t* handleOrFvf) const;
  Result SetVertexShaderConstant(uint32_t firstRegister, const void* data, uint32_t count);
  Result GetVertexShaderConstant(uint32_t firstRegister, void* data, uint32_t count) const;
  // Only 0 (the fixed-function pixel pipeline) is accepted: no pixel shader is ever created.
  Result SetPixelShader(uint32_t handle);

  // --- drawing (16- or 32-bit indices)
  Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                              uint32_t startIndex, uint32_t primitiveCount);
  // Draws from memory; afterwards stream 0 and the indices are unbound.
  Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                const void* vertexData, uint32_t stride);

  // --- holding the picture (no call of Direct3D 8): while held, every call is checked and recorded
  // as ever, but clears, draws and presents reach no pixel, so the screen and the front buffer keep
  // the picture presented last. For runs that need the game's every frame but few of its pictures.
  void HoldPicture(bool hold) { m_pictureHeld = hold; }
  bool IsPictureHeld() const { return m_pictureHeld; }

  const DeviceState& State() const { return m_state; }
  const VertexShaderTable& VertexShaders() const { return m_shaders; }
  WindowHandle Window() const { return m_params.deviceWindow ? m_params.deviceWindow : m_focusWindow; }

 protected:
  enum class Condition { Operational, Lost, NotReset };

  Device(Object* object, uint32_t adapter, WindowHandle focusWindow, uint32_t behaviour);
  ~Device() override;

  // Second half of creation, once the backend is ready: builds the swap chain and default states.
  Result Initialize(const PresentParameters& params);

  // The recording backend sees every call first and may fail it.
  virtual Result Intercept(CallId, std::span<const uint32_t>, const void*) { return Result::Ok; }
  // Backend work.
  virtual Result CreateSwapChain(const PresentParameters& params) = 0;
  virtual Result PresentFrame() = 0;
  virtual void ClearTarget(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
  virtual void DrawPrimitives(const DrawRequest& request) = 0;
  // OutOfMemory when the memory to read it into was refused.
  virtual Result ReadFrontBuffer(Surface* destination) = 0;
  virtual void GammaRampChanged() {}

  void OnFinalRelease() override;

  Condition GetCondition() const { return m_condition; }
  void SetCondition(Condition c) { m_condition = c; }
  DeviceState& MutableState() { return m_state; }
  Surface* BackBuffer() const { return m_backBuffer.get(); }
  Surface* AutoDepthStencil() const { return m_autoDepth.get(); }
  const GammaRamp& CurrentGammaRamp() const { return m_gamma; }
  Object* GetObject() const { return m_object; }
  const Caps& DeviceCaps() const { return m_caps; }

 private:
  friend class Resource;
  friend class Buffer;
  friend class Surface;
  friend class Texture;

  Result Record(CallId id, std::initializer_list<uint32_t> args, const void* object = nullptr) {
    return Intercept(id, std::span<const uint32_t>(args.begin(), args.size()), object);
  }
  void Track(Resource* r);
  void Untrack(Resource* r);

  void BuildSwapChainSurfaces(const PresentParameters& params);
  void UnbindAll();
  bool HasResourcesBlockingReset() const;
  Viewport FullViewport(const Surface* target) const;
  Result ResolveLayout(const VertexLayout** layout) const;
  Result ValidateStreams(const VertexLayout& layout, uint32_t baseVertex, uint32_t minIndex,
                         uint32_t numVertices, uint32_t* vertexLimit) const;
  Result SubmitDraw(DrawRequest& request);
  void UnbindStreamZeroAndIndices();

  Object* m_object;
  uint32_t m_adapter;
  WindowHandle m_focusWindow;
  uint32_t m_behaviour;
  Caps m_caps;
  PresentParameters m_params;
  Condition m_condition = Condition::Operational;
  bool m_inScene = false;
  bool m_pictureHeld = false;
  DeviceState m_state;
  VertexShaderTable m_shaders;
  VertexLayout m_fvfLayout;  // layout of the vertex format last set
  GammaRamp m_gamma;
  std::unique_ptr<Surface> m_backBuffer;
  std::unique_ptr<Surface> m_autoDepth;
  Resource* m_resources = nullptr;  // tracked resources, linked through their own fields
};

// Index count of `primitiveCount` primitives of a type.
uint32_t IndexCountFor(PrimitiveType type, uint32_t primitiveCount);

}  // namespace d3d8
