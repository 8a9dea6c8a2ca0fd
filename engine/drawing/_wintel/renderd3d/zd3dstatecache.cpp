/*
 * Filters device state changes through a copy of what was last sent. The Set functions reach the
 * device only when an entry is unknown or differs; the Force pair skips that comparison but still
 * records the value. WriteDefaults changes the cache alone and Apply sends it, so they belong
 * together in that order: in between, the cache claims values the device may not hold, and a Set
 * of such a value would be dropped.
 */
#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"

#include "platform/d3d8/device.h"

using d3d8::RenderState;
using d3d8::TextureStageState;

namespace {

// Values are the raw 32-bit words the device takes, so a float state such as the fog start is
// stored as its bit pattern.
struct Default {
  RenderState state;
  u32 value;
};

// The render states of the table in the order Apply sends them; FOGENABLE is decided with the lock.
constexpr Default RenderDefaults[] = {
    {RenderState::SrcBlend, u32(d3d8::Blend::One)},
    {RenderState::DestBlend, u32(d3d8::Blend::Zero)},
    {RenderState::AlphaBlendEnable, 0},
    {RenderState::ZWriteEnable, 1},
    {RenderState::ZFunc, u32(d3d8::CmpFunc::LessEqual)},
    {RenderState::AlphaFunc, u32(d3d8::CmpFunc::Always)},
    {RenderState::AlphaTestEnable, 0},
    {RenderState::FogEnable, 1},
    {RenderState::FogColor, 0},
    {RenderState::FogStart, 0x3F333333},  // 0.7f
    {RenderState::FogEnd, 0x3F800000},    // 1.0f
    {RenderState::Lighting, 0},
    {RenderState::CullMode, u32(d3d8::CullMode::CW)},
};

struct StageDefault {
  TextureStageState state;
  u32 value;
};

// Apply walks this same table, so a stage state that is not listed here, such as a filter, is
// neither reset by WriteDefaults nor sent by Apply.
constexpr StageDefault StageDefaults[] = {
    {TextureStageState::ColorOp, u32(d3d8::TextureOp::Disable)},
    {TextureStageState::ColorArg1, u32(d3d8::TextureArg::Texture)},
    {TextureStageState::ColorArg2, u32(d3d8::TextureArg::Current)},
    {TextureStageState::AlphaOp, u32(d3d8::TextureOp::Disable)},
    {TextureStageState::AlphaArg1, u32(d3d8::TextureArg::Texture)},
    {TextureStageState::AlphaArg2, u32(d3d8::TextureArg::Current)},
};

}  // namespace

ZD3DStateCache& D3DStateCache() {
  static ZD3DStateCache cache;
  return cache;
}

ZD3DStateCache::ZD3DStateCache() = default;

// The state indexes the array without a range check, unlike the stage number in the stage
// functions.
void ZD3DStateCache::SetRenderState(d3d8::Device* device, RenderState state, u32 value) {
  Entry& e = m_render[u32(state)];
  if (!device || (e.known && e.value == value)) return;
  ForceRenderState(device, state, value);
}

// For use when the device may not hold what the cache believes. The entry becomes known, so later
// cached sets compare against this value.
void ZD3DStateCache::ForceRenderState(d3d8::Device* device, RenderState state, u32 value) {
  if (!device) return;
  device->SetRenderState(state, value);
  m_render[u32(state)] = {value, true};
}

void ZD3DStateCache::SetStageState(d3d8::Device* device, u32 stage, TextureStageState state, u32 value) {
  if (!device || stage >= Stages) return;
  Entry& e = m_stage[stage][u32(state)];
  if (e.known && e.value == value) return;
  ForceStageState(device, stage, state, value);
}

void ZD3DStateCache::ForceStageState(d3d8::Device* device, u32 stage, TextureStageState state, u32 value) {
  if (!device || stage >= Stages) return;
  device->SetTextureStageState(stage, state, value);
  m_stage[stage][u32(state)] = {value, true};
}

// A null texture is a value like any other: a known null entry means that no texture is bound,
// while an unknown entry makes the next call send even null.
void ZD3DStateCache::SetTexture(d3d8::Device* device, u32 stage, d3d8::Texture* texture) {
  if (!device || stage >= Stages) return;
  Object<d3d8::Texture>& e = m_textures[stage];
  if (e.known && e.object == texture) return;
  device->SetTexture(stage, texture);
  e = {texture, 0, true};
}

// Buffer and stride count as one value: the same buffer with another stride is sent again.
// SetIndices treats its base vertex likewise.
void ZD3DStateCache::SetStreamSource(d3d8::Device* device, d3d8::VertexBuffer* buffer, u32 stride) {
  if (!device || (m_stream.known && m_stream.object == buffer && m_stream.value == stride)) return;
  device->SetStreamSource(0, buffer, stride);
  m_stream = {buffer, stride, true};
}

void ZD3DStateCache::SetIndices(d3d8::Device* device, d3d8::IndexBuffer* buffer, u32 baseVertex) {
  if (!device || (m_indices.known && m_indices.object == buffer && m_indices.value == baseVertex)) return;
  device->SetIndices(buffer, baseVertex);
  m_indices = {buffer, baseVertex, true};
}

// Direct3D 8 takes a vertex format code or a shader handle through the same call, so one entry
// covers both and switching between them is an ordinary change of value.
void ZD3DStateCache::SetVertexShader(d3d8::Device* device, u32 handleOrFvf) {
  if (!device || (m_vertexShader.known && m_vertexShader.value == handleOrFvf)) return;
  device->SetVertexShader(handleOrFvf);
  m_vertexShader = {handleOrFvf, true};
}

void ZD3DStateCache::SetPixelShader(d3d8::Device* device, u32 handle) {
  if (!device || (m_pixelShader.known && m_pixelShader.value == handle)) return;
  device->SetPixelShader(handle);
  m_pixelShader = {handle, true};
}

// Overwrites the listed entries whatever they held, without a call to the device.
void ZD3DStateCache::WriteDefaults() {
  for (const Default& d : RenderDefaults) m_render[u32(d.state)] = {d.value, true};
  // Has to follow the loop above, which has just written fog as on. Only the value changes; the
  // entry stays known, so Apply sends fog off.
  if (fogLock) m_render[u32(RenderState::FogEnable)].value = 0;
  for (u32 stage = 0; stage < Stages; ++stage) {
    m_textures[stage] = {nullptr, 0, true};
    for (const StageDefault& d : StageDefaults) m_stage[stage][u32(d.state)] = {d.value, true};
  }
  m_stream = {nullptr, 0, true};
  m_indices = {nullptr, 0, true};
  m_vertexShader = {DefaultFvf, true};
  m_pixelShader = {0, true};
}

// Sends the current cached values without comparing, which is what brings a device with other
// contents back in line. These are the defaults only if WriteDefaults ran just before. Unknown
// entries are skipped, and stages from `stages` upward are not sent.
void ZD3DStateCache::Apply(d3d8::Device* device, u32 stages) {
  if (!device) return;
  for (const Default& d : RenderDefaults) {
    const Entry& e = m_render[u32(d.state)];
    if (e.known) device->SetRenderState(d.state, e.value);
  }
  for (u32 stage = 0; stage < stages && stage < Stages; ++stage) {
    if (m_textures[stage].known) device->SetTexture(stage, m_textures[stage].object);
    for (const StageDefault& d : StageDefaults) {
      const Entry& e = m_stage[stage][u32(d.state)];
      if (e.known) device->SetTextureStageState(stage, d.state, e.value);
    }
  }
  if (m_stream.known) device->SetStreamSource(0, m_stream.object, m_stream.value);
  if (m_indices.known) device->SetIndices(m_indices.object, m_indices.value);
  if (m_vertexShader.known) device->SetVertexShader(m_vertexShader.value);
  if (m_pixelShader.known) device->SetPixelShader(m_pixelShader.value);
}

// The setters compare addresses only, so an entry kept past its object's release could match a new
// object at the same address and suppress the bind. Shader entries are left alone.
void ZD3DStateCache::ForgetResources() {
  for (Object<d3d8::Texture>& e : m_textures) e = {};
  m_stream = {};
  m_indices = {};
}

// Leaves *value untouched when the entry is unknown, so check the result before reading it.
bool ZD3DStateCache::Cached(RenderState state, u32* value) const {
  const Entry& e = m_render[u32(state)];
  if (e.known) *value = e.value;
  return e.known;
}

bool ZD3DStateCache::CachedStage(u32 stage, TextureStageState state, u32* value) const {
  if (stage >= Stages) return false;
  const Entry& e = m_stage[stage][u32(state)];
  if (e.known) *value = e.value;
  return e.known;
}
