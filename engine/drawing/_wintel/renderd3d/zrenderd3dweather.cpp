// Weather drawing of the Direct3D render window: the vertex-program path (DrawWeatherShader) and
// the quads of the processor path (DrawSnow).
//
// Weather vertex (68 bytes): v0 the particle's unit-cube position; v1 (2 x size, 0, 0, 0) for
// flakes, (streak, width) for rain; v2 (corner x, corner y, u); v3..v9 the group mask as seven
// colours, colour k holding bits 4k .. 4k + 3 in its blue, green, red and alpha bytes (255 set, 0
// clear), except that v9's alpha holds the number of set bits of the mask. The programs count the
// bits a particle shares with its box (the dot product of v3..v9 with the box's mask constants) and
// show the particle only when that equals its own count.
#include <bit>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/zweatherset.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/d3dxmath.h"
#include "platform/d3d8/device.h"

namespace {

constexpr float UnitCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
constexpr int MaskColours = 7;

struct WeatherVertex {
  float position[3];
  float shape[4];
  float corner[3];
  u32 mask[MaskColours];
};
static_assert(sizeof(WeatherVertex) == ZRenderD3D::WeatherVertexSize,
              "the weather declaration reads 68 bytes");

// Registers of the two programs.
struct WeatherRegisters {
  u32 edges, bases, mask, fog, colour, cutoff, scale, constants;
};
constexpr WeatherRegisters SnowRegisters = {4, 8, 12, 19, 20, 21, 22, 23};
constexpr WeatherRegisters RainRegisters = {8, 12, 16, 23, 24, 25, 26, 27};

u32 HalvedColour(u32 colour) { return (colour >> 1) & 0x7F7F7F7Fu; }

// Bit 4k + b of the mask as byte b (blue, green, red, alpha) of colour k.
void MaskColoursOf(u32 mask, u32 out[MaskColours]) {
  for (int k = 0; k < MaskColours; ++k) {
    u32 colour = 0;
    for (int b = 0; b < 4; ++b)
      if (mask >> (4 * k + b) & 1u) colour |= 0xFFu << (8 * b);
    out[k] = colour;
  }
  out[MaskColours - 1] = (out[MaskColours - 1] & 0x00FFFFFFu) | u32(std::popcount(mask)) << 24;
}

void WriteWeatherVertices(const ZWeatherParticle& particle, bool rain, WeatherVertex out[4]) {
  WeatherVertex vertex = {};
  std::memcpy(vertex.position, &particle.pos, sizeof vertex.position);
  if (rain) {
    vertex.shape[0] = particle.streak.x;
    vertex.shape[1] = particle.streak.y;
    vertex.shape[2] = particle.streak.z;
    vertex.shape[3] = particle.size;
  } else {
    vertex.shape[0] = 2.0f * particle.size;
  }
  MaskColoursOf(particle.pathMask, vertex.mask);
  for (int c = 0; c < 4; ++c) {
    vertex.corner[0] = UnitCorners[c][0];
    vertex.corner[1] = UnitCorners[c][1];
    vertex.corner[2] = particle.vStart + (particle.vEnd - particle.vStart) * UnitCorners[c][0];
    std::memcpy(&out[c], &vertex, sizeof vertex);
  }
}

// The mask as the 28 values the programs dot with v3..v9: (red, green, blue, alpha) of each
// colour is (bit 4k + 2, bit 4k + 1, bit 4k, bit 4k + 3). The last alpha stays 0: v9 carries the
// particle's bit count there.
void MaskConstants(u32 mask, float out[MaskColours][4]) {
  for (int k = 0; k < MaskColours; ++k) {
    out[k][0] = float(mask >> (4 * k + 2) & 1u);
    out[k][1] = float(mask >> (4 * k + 1) & 1u);
    out[k][2] = float(mask >> (4 * k) & 1u);
    out[k][3] = float(mask >> (4 * k + 3) & 1u);
  }
  out[MaskColours - 1][3] = 0.0f;
}

void ColourConstant(u32 colour, float out[4]) {
  const u32 halved = HalvedColour(colour);
  out[0] = float(halved >> 16 & 0xFF) / 255.0f;
  out[1] = float(halved >> 8 & 0xFF) / 255.0f;
  out[2] = float(halved & 0xFF) / 255.0f;
  out[3] = float(halved >> 24) / 255.0f;
}

void SetRegister(d3d8::Device* device, u32 reg, float x, float y, float z, float w) {
  const float value[4] = {x, y, z, w};
  device->SetVertexShaderConstant(reg, value, 1);
}

}  // namespace

void ZRenderD3D::DrawWeatherShader(const ZMat3& orientation, const ZVec3& position, const ZWeatherSet& set) {
  const bool rain = set.IsStreaks();
  ZProfileScope scope(rain ? "RainVS" : "SnowVS");
  const u32 shader = rain ? m_rainShader : m_snowShader;
  if (!m_device || !shader || !set.particles) return;
  const u32 n = u32(WeatherParticleCount(set.count));
  if (n == 0 || n * 4 > m_weatherVertices.GetCapacity()) return;
  auto* vertices = reinterpret_cast<WeatherVertex*>(m_weatherVertices.Lock(n * 4));
  if (!vertices) return;
  for (u32 i = 0; i < n; ++i) WriteWeatherVertices(set.particles[i], rain, vertices + size_t(i) * 4);
  m_weatherVertices.Unlock();
  const u32 firstVertex = m_weatherVertices.GetBatchStart();

  ZD3DStateCache& cache = D3DStateCache();
  cache.SetVertexShader(m_device, shader);
  cache.SetStageState(m_device, 0, d3d8::TextureStageState::TextureTransformFlags,
                      d3d8::TextureTransform::Disable);
  cache.SetRenderState(m_device, d3d8::RenderState::FogVertexMode, u32(d3d8::FogMode::None));
  cache.SetStreamSource(m_device, m_weatherVertices.GetVertexBuffer(), WeatherVertexSize);
  u32 startIndex = 0;
  if (AppendQuadIndices(n, firstVertex, &startIndex)) {
    SetWorldTransform(&orientation, &position, 0.0f);
    SetWeatherConstants(set);
    for (int box = 0; box < set.boxCount; ++box) {
      SetWeatherBoxConstants(set, box);
      m_device->DrawIndexedPrimitive(d3d8::PrimitiveType::TriangleList, firstVertex, n * 4, startIndex,
                                     n * 2);
    }
  }
  cache.SetStageState(m_device, 0, d3d8::TextureStageState::TextureTransformFlags,
                      d3d8::TextureTransform::Count2);
  cache.SetRenderState(m_device, d3d8::RenderState::FogVertexMode, u32(d3d8::FogMode::Linear));
  cache.SetVertexShader(m_device, UserVertexFvf);
  cache.SetStreamSource(m_device, m_userVertices.GetVertexBuffer(), UserVertexSize);
}

void ZRenderD3D::SetWeatherConstants(const ZWeatherSet& set) {
  const bool rain = set.IsStreaks();
  const WeatherRegisters& reg = rain ? RainRegisters : SnowRegisters;
  d3d8::Matrix world{}, projection{};
  m_device->GetTransform(d3d8::TransformState::World, &world);
  m_device->GetTransform(d3d8::TransformState::Projection, &projection);
  if (rain) {
    const d3d8::Matrix toView = d3d8::MatrixTranspose(world);
    m_device->SetVertexShaderConstant(0, &toView, 3);
    const d3d8::Matrix project = d3d8::MatrixTranspose(projection);
    m_device->SetVertexShaderConstant(4, &project, 4);
  } else {
    const d3d8::Matrix toClip = d3d8::MatrixTranspose(d3d8::MatrixMultiply(world, projection));
    m_device->SetVertexShaderConstant(0, &toClip, 4);
  }
  u32 fogStart = 0, fogEnd = 0;
  D3DStateCache().Cached(d3d8::RenderState::FogStart, &fogStart);
  D3DStateCache().Cached(d3d8::RenderState::FogEnd, &fogEnd);
  const float start = d3d8::BitsFloat(fogStart), end = d3d8::BitsFloat(fogEnd);
  SetRegister(m_device, reg.fog, end, end != start ? 1.0f / (end - start) : 0.0f, 0.0f, 0.0f);
  float colour[4];
  ColourConstant(set.colour, colour);
  m_device->SetVertexShaderConstant(reg.colour, colour, 1);
  SetRegister(m_device, reg.cutoff, set.cutoff, 0.0f, 0.0f, 0.0f);
  d3d8::Viewport viewport{};
  m_device->GetViewport(&viewport);
  const float aspect = viewport.width ? float(viewport.height) / float(viewport.width) : 1.0f;
  SetRegister(m_device, reg.scale, aspect, 1.0f, rain ? 1.0f : 0.0f, 0.0f);
  SetRegister(m_device, reg.constants, 1.0f, 0.5f, 0.0f, 255.0f);
}

void ZRenderD3D::SetWeatherBoxConstants(const ZWeatherSet& set, int box) {
  const WeatherRegisters& reg = set.IsStreaks() ? RainRegisters : SnowRegisters;
  const ZWeatherBox& shape = set.boxes[box];
  for (u32 k = 0; k < 4; ++k) {
    SetRegister(m_device, reg.edges + k, shape.edge[k].x, shape.edge[k].y, shape.edge[k].z, 0.0f);
    SetRegister(m_device, reg.bases + k, shape.base[k].x, shape.base[k].y, shape.base[k].z, 1.0f);
  }
  float mask[MaskColours][4];
  MaskConstants(shape.mask, mask);
  m_device->SetVertexShaderConstant(reg.mask, mask, MaskColours);
}

void ZRenderD3D::DrawSnow(const float* records, int count, const ZVec3* corners, u32 colour) {
  ZProfileScope scope("SnowDraw");
  if (!m_device || !records || count <= 0 || u32(count) * 4 > m_userVertices.GetCapacity()) return;
  auto* vertices = reinterpret_cast<ZUserVertex*>(m_userVertices.Lock(u32(count) * 4));
  if (!vertices) return;
  const u32 halved = HalvedColour(colour);
  const int stride = corners ? SnowRecordFloats : StreakRecordFloats;
  for (int i = 0; i < count; ++i) {
    const float* record = records + size_t(i) * size_t(stride);
    const float* range = record + (corners ? 4 : 12);
    for (int c = 0; c < 4; ++c) {
      ZVec3 at;
      if (corners)
        at = ZVec3{record[0], record[1], record[2]} + corners[c] * record[3];
      else
        at = {record[c * 3], record[c * 3 + 1], record[c * 3 + 2]};
      ZUserVertex& vertex = vertices[size_t(i) * 4 + size_t(c)];
      vertex = {at.x,
                at.y,
                at.z,
                {0.0f, 0.0f, 1.0f},
                halved,
                range[UnitCorners[c][0] != 0.0f ? 1 : 0],
                UnitCorners[c][1]};
    }
  }
  m_userVertices.Unlock();
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetStreamSource(m_device, m_userVertices.GetVertexBuffer(), UserVertexSize);
  cache.SetVertexShader(m_device, UserVertexFvf);
  DrawQuads(u32(count), m_userVertices.GetBatchStart());
}
