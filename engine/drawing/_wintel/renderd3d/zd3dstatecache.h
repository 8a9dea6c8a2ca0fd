// The render-state cache of the Direct3D renderer: the process's copy of the device states the
// drawers change between primitives, so that a state is sent to the device only when its new value
// differs from the copy. One device at a time is drawn with; every call names it.
//
// An entry is either known (the device holds the cached value) or unknown (the next set sends
// whatever it is). WriteDefaults makes the entries of the table of defaults known with their
// default values and Apply sends them all, which brings the device in line with the cache; the
// render window does both at the start of every view, of most overlays and of drawing into a shadow
// texture, so a reset device is caught up at least once a frame. Entries that name device objects
// (textures, buffers) are forgotten before those objects are released, so a new object at a freed
// address is never taken for the old one. Main thread only.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "platform/d3d8/d3d8types.h"

namespace d3d8 {
class Device;
class IndexBuffer;
class Texture;
class VertexBuffer;
}  // namespace d3d8

class ZD3DStateCache {
 public:
  static constexpr u32 Stages = d3d8::kMaxTextureStages;
  static constexpr u32 DefaultFvf = 0x142;  // position, colour, one coordinate pair
  static constexpr u32 BlackFog = 0xFF000000;
  static constexpr u32 WhiteFog = 0xFFFFFFFF;

  // Everything unknown, the fog values and stage-0 filters at their start values.
  ZD3DStateCache();

  // The cached setters: the value is sent unless the cache knows it already, then kept. Nothing
  // happens without a device.
  void SetRenderState(d3d8::Device* device, d3d8::RenderState state, u32 value);
  void SetStageState(d3d8::Device* device, u32 stage, d3d8::TextureStageState state, u32 value);
  void SetTexture(d3d8::Device* device, u32 stage, d3d8::Texture* texture);
  void SetStreamSource(d3d8::Device* device, d3d8::VertexBuffer* buffer, u32 stride);
  void SetIndices(d3d8::Device* device, d3d8::IndexBuffer* buffer, u32 baseVertex);
  void SetVertexShader(d3d8::Device* device, u32 handleOrFvf);
  void SetPixelShader(d3d8::Device* device, u32 handle);
  // Sent whatever the cache holds, then kept.
  void ForceRenderState(d3d8::Device* device, d3d8::RenderState state, u32 value);
  void ForceStageState(d3d8::Device* device, u32 stage, d3d8::TextureStageState state, u32 value);

  // The table of defaults written into the cache: blending ONE, ZERO, off; alpha test off, ALWAYS;
  // z-writes on, LESSEQUAL; fog on (held off by the fog lock), colour 0, 0.7 to 1.0; lighting off;
  // culling CW; every stage without texture, colour and alpha DISABLE with TEXTURE and CURRENT; no
  // stream 0 or indices, vertex format 0x142, no pixel shader.
  void WriteDefaults();
  // Sends the cached values of the table: the render states, the texture and the six operation
  // states of the first `stages` stages, and the geometry sources.
  void Apply(d3d8::Device* device, u32 stages);
  // Textures, stream 0 and the indices become unknown (their objects are about to go).
  void ForgetResources();

  // The known value of a render state; false when it is unknown.
  bool Cached(d3d8::RenderState state, u32* value) const;
  bool CachedStage(u32 stage, d3d8::TextureStageState state, u32* value) const;

  // The fog colour of the scene (used unless a blend mode asks for black or white) and the fog lock:
  // while it is set, fog stays off whatever the materials ask.
  u32 sceneFogColour = 0;
  bool fogLock = false;
  // Stage-0 filters as the capability changes leave them; sent with the device resources.
  u32 minFilter = u32(d3d8::TextureFilter::Linear);
  u32 magFilter = u32(d3d8::TextureFilter::Linear);
  u32 mipFilter = u32(d3d8::TextureFilter::Point);
  u32 maxAnisotropy = 1;

 private:
  struct Entry {
    u32 value = 0;
    bool known = false;
  };
  template <class T>
  struct Object {
    T* object = nullptr;
    u32 value = 0;  // stride, base vertex
    bool known = false;
  };

  static constexpr u32 RenderStates = u32(d3d8::RenderState::Count);
  static constexpr u32 StageStates = u32(d3d8::TextureStageState::Count);

  Entry m_render[RenderStates];
  Entry m_stage[Stages][StageStates];
  Object<d3d8::Texture> m_textures[Stages];
  Object<d3d8::VertexBuffer> m_stream;
  Object<d3d8::IndexBuffer> m_indices;
  Entry m_vertexShader;
  Entry m_pixelShader;
};

// The cache of the process.
ZD3DStateCache& D3DStateCache();
