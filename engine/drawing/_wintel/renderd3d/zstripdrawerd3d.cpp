/*
 * Converts 36-byte strip vertices into copies with halved or processor-lit colours, and prepares
 * the device to draw them. For a lit batch, a Prepare converter loads materials and starting light
 * into a shared batch array, the lighting code accumulates into it, and the matching Finish
 * converter reads the light back by the same vertex index. LightCopy chooses one of three array
 * layouts, and a batch has to stay in that layout from Prepare to Finish. The static helpers work
 * out an instance's matrices, place it in eye space, switch device lighting off and bind the strip
 * buffers.
 */
#include "engine/drawing/_wintel/renderd3d/zstripdrawerd3d.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zd3dtransforms.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "platform/d3d8/d3dxmath.h"

namespace {

// Copying the bytes out avoids any demand on the alignment of the source pointer, which is plain
// byte data.
ZStripVertex ReadVertex(const u8* vertices, int i) {
  ZStripVertex vertex;
  memcpy(&vertex, vertices + size_t(i) * sizeof vertex, sizeof vertex);
  return vertex;
}

void WriteVertex(void* target, int i, const ZStripVertex& vertex) {
  memcpy(static_cast<u8*>(target) + size_t(i) * sizeof vertex, &vertex, sizeof vertex);
}

void WriteColour(void* target, int i, u32 colour) {
  memcpy(static_cast<u8*>(target) + size_t(i) * 4, &colour, 4);
}

// The mask clears the bit that the shift carries from one channel into the top of the next:
// 0xFF804020 shifts to 0x7FC02010 and is masked to 0x7F402010.
u32 Halved(u32 colour) { return (colour >> 1) & ZStripDrawerD3D::HalfMask; }

// Red, green, blue and alpha of an A8R8G8B8 word.
struct Channels {
  float r, g, b, a;
};
Channels ChannelsOf(u32 colour, float scale) {
  return {float((colour >> 16) & 0xFF) * scale, float((colour >> 8) & 0xFF) * scale,
          float(colour & 0xFF) * scale, float(colour >> 24) * scale};
}

// The scale of the loaded colours and the accumulators' start for the primitive flags.
float ColourScale(u32 flags) { return flags & 0x2000 ? 2.0f / 255.0f : 1.0f / 255.0f; }
// With flag 0x2000 scaledAlpha runs from 0 to 2, so an opaque source (255) starts at 0 and a fully
// transparent one starts at 2, which is already full brightness in LitChannel.
float AccumulatorStart(u32 flags, float scaledAlpha) { return flags & 0x2000 ? 2.0f - scaledAlpha : 0.0f; }

// Light 1.0 becomes 127 (127.5 truncated) and 2.0 becomes 255. The clamp comes before the
// conversion because converting a float outside the u32 range is undefined, and a larger value
// would spill into the neighbouring channel in LitColour.
u32 LitChannel(float light) { return u32(std::clamp(light * 127.5f, 0.0f, 255.0f)); }

// A lit colour with the source's alpha halved.
u32 LitColour(float r, float g, float b, u32 source) {
  return (Halved(source) & 0xFF000000u) | LitChannel(r) << 16 | LitChannel(g) << 8 | LitChannel(b);
}

// Copies whole vertices and replaces the colour with lit(i, source colour). The index counts from
// 0 within the batch, so target and vertices must point at the batch's first vertex for i to match
// the light slots.
template <class LitColourOf>
u32 StoreVertices(void* target, const u8* vertices, int count, LitColourOf lit) {
  for (int i = 0; i < count; ++i) {
    ZStripVertex vertex = ReadVertex(vertices, i);
    vertex.colour = lit(i, vertex.colour);
    WriteVertex(target, i, vertex);
  }
  return u32(count);
}

u32 LitFloat(int i, u32 source) {
  const float* light = LightBatchFloat().light[i];
  return LitColour(light[0], light[1], light[2], source);
}

u32 LitFixed(int i, u32 source) {
  const s16* light = LightBatchFixed().light[i];  // blue, green, red
  // The fixed-point light holds 4096 for 1.0, so a stored 6144 reads as 1.5 and gives channel 191.
  const float scale = 1.0f / 4096.0f;
  return LitColour(light[2] * scale, light[1] * scale, light[0] * scale, source);
}

// This layout is indexed by channel first and vertex second, the reverse of the float and fixed
// batches.
u32 LitVector(int i, u32 source) {
  const ZLightBatchVector& batch = LightBatchVector();
  return LitColour(batch.light[0][i], batch.light[1][i], batch.light[2][i], source);
}

}  // namespace

bool ZStripDrawerD3D::UpdateStrip(ZPrimInstEntry* instance, ZDrawD3D* drawBase, const ZVertexLight* lights,
                                  int lightCount) {
  (void)instance, (void)drawBase, (void)lights, (void)lightCount;
  // False tells the caller that no update is needed next frame; a drawer with vertices of its own
  // overrides this.
  return false;
}

void ZStripDrawerD3D::Draw(ZRenderWintel* window) { (void)window; }

// The cast is unchecked, so the draw base passed in must really be a ZDrawD3D.
bool ZStripDrawerD3D::Relight(ZDrawBaseX86* drawBase, const ZVertexLight* lights, int count) {
  return UpdateStrip(m_instance, static_cast<ZDrawD3D*>(drawBase), lights, count);
}

void ZStripDrawerD3D::LightCopy(const ZRenderD3D* window, void* target, const u8* vertices, int count,
                                const ZVertexLight* lights, int lightCount, u32 flags) {
  // A null window falls through to the plain float variant. The variant chosen here also decides
  // which batch array the Prepare and Finish converters share.
  if (window && window->IsSseInUse())
    DrawLitVector(this, target, vertices, count, lights, lightCount, flags);
  else if (window && window->IsMmxInUse())
    DrawLitFixed(this, target, vertices, count, lights, lightCount, flags);
  else
    DrawLitFloat(this, target, vertices, count, lights, lightCount, flags);
}

// Converters -------------------------------------------------------------------------------------

void ZStripDrawerD3D::DrawUnlitNoResult(void* target, const u8* vertices, int count) {
  // The output is a packed array of 4-byte colours, while the source is still stepped in 36-byte
  // vertices.
  for (int i = 0; i < count; ++i) WriteColour(target, i, Halved(ReadVertex(vertices, i).colour));
}

u32 ZStripDrawerD3D::DrawUnlit(void* target, const u8* vertices, int count) {
  return StoreVertices(target, vertices, count, [](int, u32 colour) { return Halved(colour); });
}

// Overwrites the first count slots of the shared batch, so the previous batch must have been
// stored before this runs. The accumulators' fourth element starts at 0 because the stored alpha
// comes from the source vertex, not from the light.
void ZStripDrawerD3D::PrepareFloat(const u8* vertices, int count, u32 flags) {
  ZLightBatchFloat& batch = LightBatchFloat();
  for (int i = 0; i < count; ++i) {
    const Channels c = ChannelsOf(ReadVertex(vertices, i).colour, ColourScale(flags));
    const float start = AccumulatorStart(flags, c.a);
    const float material[4] = {c.r, c.g, c.b, c.a}, light[4] = {start, start, start, 0.0f};
    memcpy(batch.material[i], material, sizeof material);
    memcpy(batch.light[i], light, sizeof light);
  }
}

void ZStripDrawerD3D::PrepareFixed(const u8* vertices, int count, u32 flags) {
  ZLightBatchFixed& batch = LightBatchFixed();
  for (int i = 0; i < count; ++i) {
    const Channels c = ChannelsOf(ReadVertex(vertices, i).colour, ColourScale(flags));
    const s16 start = VertexLightFixed(AccumulatorStart(flags, c.a));
    // Blue comes first here, and LitFixed reads the channels back in that order; the two must
    // change together.
    const s16 material[4] = {VertexLightFixed(c.b), VertexLightFixed(c.g), VertexLightFixed(c.r),
                             VertexLightFixed(c.a)};
    const s16 light[4] = {start, start, start, 0};
    memcpy(batch.material[i], material, sizeof material);
    memcpy(batch.light[i], light, sizeof light);
  }
}

void ZStripDrawerD3D::PrepareVector(const u8* vertices, int count, u32 flags) {
  ZLightBatchVector& batch = LightBatchVector();
  for (int i = 0; i < count; ++i) {
    const Channels c = ChannelsOf(ReadVertex(vertices, i).colour, ColourScale(flags));
    batch.input[ZLightBatchVector::MR][i] = c.r;
    batch.input[ZLightBatchVector::MG][i] = c.g;
    batch.input[ZLightBatchVector::MB][i] = c.b;
    // Alpha has no input row in this layout; it is used just for the starting light, which is the
    // same for the light channels.
    for (auto& channel : batch.light) channel[i] = AccumulatorStart(flags, c.a);
  }
}

// The source vertices are read again for their alpha, so they must be the ones given to the
// Prepare call.
void ZStripDrawerD3D::FinishFloatNoResult(void* target, const u8* vertices, int count) {
  for (int i = 0; i < count; ++i) WriteColour(target, i, LitFloat(i, ReadVertex(vertices, i).colour));
}

u32 ZStripDrawerD3D::FinishFloat(void* target, const u8* vertices, int count) {
  return StoreVertices(target, vertices, count, LitFloat);
}

u32 ZStripDrawerD3D::FinishFixed(void* target, const u8* vertices, int count) {
  return StoreVertices(target, vertices, count, LitFixed);
}

u32 ZStripDrawerD3D::FinishVector(void* target, const u8* vertices, int count) {
  return StoreVertices(target, vertices, count, LitVector);
}

// Placement and device buffers ----------------------------------------------------------------------

d3d8::Matrix ZStripDrawerD3D::WorldMatrixOf(const ZViewD3DPrimInst* record) {
  // The instance's own transform takes precedence over the geom's world matrix.
  if (const auto* own = static_cast<const ZMatPos*>(record->matrixRecord))
    return D3DMatrixFromMatPos(own->mat, own->pos);
  // With neither matrix the instance is placed by the identity, so callers always get a usable
  // matrix.
  return record->world ? *record->world : D3DIdentityMatrix;
}

// Vectors are rows here, so the world matrix stands on the left and is applied before the view.
d3d8::Matrix ZStripDrawerD3D::EyeMatrixOf(const ZViewD3DPrimInst* record) {
  const d3d8::Matrix world = WorldMatrixOf(record);
  return record->view ? d3d8::MatrixMultiply(world, *record->view) : world;
}

void ZStripDrawerD3D::PlaceInEyeSpace(const d3d8::Matrix& eye, ZRenderD3D* window, float zBias,
                                      float pullBack) {
  ZMat3 orientation;
  ZVec3 position;
  D3DMatPosFromMatrix(eye, &orientation, &position);
  window->SetZBias(zBias);
  window->SetWorldTransform(&orientation, &position, pullBack);
}

void ZStripDrawerD3D::LightingOffForLitVertices(ZRenderD3D* window) {
  ZD3DStateCache& cache = D3DStateCache();
  u32 lighting = 0;
  // The state is changed through the cache, so a later drawer that wants device lighting must
  // switch it on again, as ZStripsDynDrawerD3D does.
  if (window->IsLightingOn() && cache.Cached(d3d8::RenderState::Lighting, &lighting) && lighting)
    cache.SetRenderState(ZRenderD3D::CurrentDevice(), d3d8::RenderState::Lighting, 0);
}

void ZStripDrawerD3D::BindStripBuffers(ZRenderD3D* window, u32 baseVertex) {
  d3d8::Device* device = ZRenderD3D::CurrentDevice();
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetVertexShader(device, ZRenderD3D::UserVertexFvf);
  // Direct3D needs the buffers unlocked before it draws from them. The light pass may have left
  // the vertex buffer locked, since UpdateStrip writes into it without unlocking.
  window->StripVertexBuffer().Unlock();
  cache.SetStreamSource(device, window->StripVertexBuffer().GetVertexBuffer(), ZRenderD3D::UserVertexSize);
  window->StripIndexBuffer().Unlock();
  // The device adds baseVertex to the indices it fetches, so strips can stay numbered from 0: with
  // base 500, index 3 fetches vertex 503.
  cache.SetIndices(device, window->StripIndexBuffer().GetIndexBuffer(), baseVertex);
}
