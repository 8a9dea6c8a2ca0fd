/*
 * Turns the sprite records of a view item into camera-facing quads and draws them. DrawItem reads
 * kind and flags from the primitive's marker, places the set with CameraSpaceOf and passes it to
 * the weather, aged or flat path. The aged and flat paths compute corners in camera space and
 * share DrawQuadBatches, which fills and draws the dynamic buffer piece by piece. The source
 * pointer is untyped, so the primitive's kind must match the record type that the item carries.
 */
#include "engine/drawing/_wintel/renderd3d/zspritedrawerd3d.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zspritehandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/_wintel/zweatherset.h"
#include "engine/drawing/zdrawentry.h"
#include "engine/drawing/zprimbufferview.h"
#include "engine/drawing/zviewrecords.h"
#include "engine/geomsbase/particlelaw.h"
#include "engine/system/zsyscom.h"
#include "platform/d3d8/device.h"

namespace {

constexpr u32 SpriteKindAt = ZPrimRecord::MarkerWord12At;
constexpr u32 SpriteFlagsAt = ZPrimRecord::MarkerWord28At;
// Blending and depth flags of the flat sprites' materials.
constexpr u32 FlatSpriteFlags = 0xC000;
// Corners of a unit square in order around its edge, so a size of 2 puts them 1 from the centre.
// The uv tables follow the same order.
constexpr float Corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
constexpr float TurnedUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
// Upside down against TurnedUv: here v falls as y rises.
constexpr float AgedUv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};

// Halves all four bytes at once, alpha included. The mask drops the bit each byte passes to the
// one below: 0xFF804020 shifts to 0x7FC02010 and is masked to 0x7F402010.
u32 Halved(u32 colour) { return (colour >> 1) & 0x7F7F7F7Fu; }

// Expects the placement from CameraSpaceOf; the point is turned and scaled by the matrix before
// the position is added.
ZVec3 ToCamera(const ZMatPos& place, const ZVec3& p) { return place.mat.LocalToParent(p) + place.pos; }

// The normal of a sprite vertex is never read (lighting is off): it is left as it was.
void PutVertex(ZUserVertex& vertex, float x, float y, float z, u32 colour, float u, float v) {
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.colour = colour;
  vertex.u = u;
  vertex.v = v;
}

// Turns the square within the camera's xy plane, all corners keeping the centre's z. With size 2
// and a quarter turn, the corner at (1, 1) moves to (1, -1), clockwise when y points up.
void WriteTurned(ZUserVertex* quad, const ZVec3& centre, float size, float angle, u32 colour,
                 const float (&uv)[4][2]) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < 4; ++i) {
    const float cx = Corners[i][0], cy = Corners[i][1];
    PutVertex(quad[i], centre.x + size * (cx * c + cy * s), centre.y + size * (cy * c - cx * s), centre.z,
              colour, uv[i][0], uv[i][1]);
  }
}

// Takes no angle: the edges stay parallel to the camera's x and y axes however the set is turned.
// Colours and uv are given per corner in the order of Corners.
void WriteUpright(ZUserVertex* quad, const ZVec3& centre, float width, float height, const u32 colours[4],
                  const float (&uv)[4][2]) {
  for (int i = 0; i < 4; ++i)
    PutVertex(quad[i], centre.x + Corners[i][0] * width, centre.y + Corners[i][1] * height, centre.z,
              colours[i], uv[i][0], uv[i][1]);
}

// Writes count quads through write(index, quad) in batches of at most MaxBatch, each drawn from the
// dynamic 36-byte buffer; a batch the buffer refuses is skipped.
template <class Write>
void DrawQuadBatches(ZRenderD3D* d3d, u32 count, Write write) {
  d3d8::Device* device = d3d->GetDevice();
  ZD3DDynamicBuffer& buffer = d3d->UserVertices();
  // 5,000 quads go out as 2,048, 2,048 and 904. A full batch needs 8,192 vertices, so raising
  // MaxBatch also raises what one Lock must supply.
  for (u32 first = 0; first < count; first += ZSpriteDrawerD3D::MaxBatch) {
    const u32 n = std::min(ZSpriteDrawerD3D::MaxBatch, count - first);
    auto* quads = reinterpret_cast<ZUserVertex*>(buffer.Lock(n * 4));
    if (!quads) continue;
    for (u32 j = 0; j < n; ++j) write(first + j, quads + size_t(j) * 4);
    // The writes end before the draw call uses the buffer; the batch start read below belongs to
    // this Lock.
    buffer.Unlock();
    ZD3DStateCache& cache = D3DStateCache();
    cache.SetStreamSource(device, buffer.GetVertexBuffer(), ZRenderD3D::UserVertexSize);
    cache.SetVertexShader(device, ZRenderD3D::UserVertexFvf);
    d3d->DrawQuads(n, buffer.GetBatchStart());
  }
}

}  // namespace

ZMatPos ZSpriteDrawerD3D::CameraSpaceOf(const ZViewPrimInst* item) {
  ZMatPos place{};
  place.mat.SetIdentity();
  // The item's own matrix wins over the shared geom's placement; with neither, the set sits at the
  // identity.
  if (item->matrix) {
    place = *item->matrix;
  } else if (const ZGeomEntry* geom = item->shared ? item->shared->geom : nullptr) {
    place = {geom->mat, geom->pos};
  }
  const ZViewCamera* camera = item->geom ? item->geom->camera : nullptr;
  if ((item->flags & CameraCoordinates) || !camera) return place;
  ZMatPos local;
  // Multiplying by the transposed camera matrix undoes the camera's rotation. With an unturned
  // camera at x = 4, a set at x = 10 ends up at x = 6.
  Mat3MultiplyTransposedTo(local.mat, place.mat, camera->cameraMat);
  local.pos = camera->cameraMat.ParentToLocal(place.pos - camera->cameraPos);
  return local;
}

void ZSpriteDrawerD3D::DrawItem(ZRenderWintel* window, const ZViewPrimInst* item) {
  auto* d3d = dynamic_cast<ZRenderD3D*>(window);
  const u8* record = SpriteRecord();
  if (!d3d || !d3d->GetDevice() || !item || !item->source || !record) return;
  const u32 kind = ZPrimRecord::Get<u32>(record, SpriteKindAt);
  const u32 flags = ZPrimRecord::Get<u32>(record, SpriteFlagsAt);

  ZD3DStateCache& cache = D3DStateCache();
  u32 lighting = 0;
  // Written only when the cache knows lighting to be on, which spares a device call for sprites
  // drawn one after another.
  if (d3d->IsLightingOn() && cache.Cached(d3d8::RenderState::Lighting, &lighting) && lighting)
    cache.SetRenderState(d3d->GetDevice(), d3d8::RenderState::Lighting, 0);
  // The cast is unchecked: a camera reaching this drawer has to be a ZViewD3DCamera.
  if (const auto* camera = item->geom ? static_cast<const ZViewD3DCamera*>(item->geom->camera) : nullptr)
    d3d->SetProjection(&camera->projection);

  const ZMatPos place = CameraSpaceOf(item);
  d3d->SetZBias(0.0f);
  // Stays in force for snow deformed on the processor. Streaks on that path, and the aged and flat
  // kinds, replace it with null because their vertices are already in camera space; keeping it
  // would apply the placement twice.
  d3d->SetWorldTransform(&place.mat, &place.pos, 0.0f);
  switch (kind) {
    case KIND_RAIN:
    case KIND_SNOW:
      return DrawWeather(d3d, flags, place, item->source);
    case KIND_AGED:
      return DrawAged(d3d, flags, place, item->source);
    case KIND_TURNED:
    case KIND_SCALED:
    case KIND_CORNERS:
      return DrawFlat(d3d, kind, flags, place, *static_cast<const ZSpriteSet*>(item->source));
    default:
      SysCom->SetSource(ZSRC)->Printf(
          "ERROR: ZSpriteDrawerD3D::DrawItem - sprite kind %u of primitive %u has no drawing", kind,
          m_handler->GetEntry()->primitive);
      Z_FAIL("a sprite kind with a drawing");
  }
}

const u8* ZSpriteDrawerD3D::SpriteRecord() const {
  return RendererPrimBuffer().Span(m_handler->GetEntry()->primitive, ZPrimRecord::MarkerBytes);
}

u32 ZSpriteDrawerD3D::SpriteCount(const ZViewPrimInst* item) const {
  const u8* record = SpriteRecord();
  if (!item || !item->source || !record) return 0;
  switch (ZPrimRecord::Get<u32>(record, SpriteKindAt)) {
    case KIND_RAIN:
    case KIND_SNOW: {
      const auto& weather = *static_cast<const ZParticleBoxRecord*>(item->source);
      // A negative count is raised to 0 before the conversion, as -1 would otherwise become
      // 4,294,967,295. 100 particles in 8 boxes count as 800.
      return u32(std::max(weather.count, 0)) * u32(ZWeatherSet::BoxCountOf(weather));
    }
    case KIND_AGED:
      return static_cast<const ParticleBatch*>(item->source)->count;
    case KIND_TURNED:
    case KIND_SCALED:
    case KIND_CORNERS:
      return static_cast<const ZSpriteSet*>(item->source)->count;
    default:
      return 0;
  }
}

void ZSpriteDrawerD3D::DrawWeather(ZRenderD3D* d3d, u32 flags, const ZMatPos& place, const void* source) {
  d3d->SetMaterialState(flags, 0xFFFFFFFFu, 0);
  ZWeatherSet set;
  ZWeatherSet::From(*static_cast<const ZParticleBoxRecord*>(source), &set);
  // The set itself, not the primitive's kind, decides between the rain and snow programs. Without
  // shader support, or when the program needed is absent, the processor path below is taken.
  const bool shader =
      d3d->CanUseVertexShaders() && (set.IsStreaks() ? d3d->GetRainShader() : d3d->GetSnowShader());
  if (shader) return d3d->DrawWeatherShader(place.mat, place.pos, set);
  // Streaks come out in camera space already.
  if (set.IsStreaks()) d3d->SetWorldTransform(nullptr, nullptr, 0.0f);
  d3d->DeformSnow(place.mat, place.pos, set);
}

void ZSpriteDrawerD3D::DrawAged(ZRenderD3D* d3d, u32 flags, const ZMatPos& place, const void* source) {
  d3d->SetMaterialState(flags, 0xFFFFFFFFu, 0);
  d3d->SetZBias(0.0f);
  d3d->SetWorldTransform(nullptr, nullptr, 0.0f);
  const auto& batch = *static_cast<const ParticleBatch*>(source);
  if (!batch.particles) return;
  DrawQuadBatches(d3d, batch.count, [&](u32 i, ZUserVertex* quad) {
    // The ramp index is kept within the table, also for a particle drawn past its end.
    const ParticleSample sample = EvaluateParticle(batch, batch.particles[i]);
    // Position, size and angle are evaluated anew for each draw, so nothing is carried from frame
    // to frame.
    WriteTurned(quad, ToCamera(place, sample.position), sample.size, sample.angle, Halved(sample.colour),
                AgedUv);
  });
}

void ZSpriteDrawerD3D::DrawFlat(ZRenderD3D* d3d, u32 kind, u32 flags, const ZMatPos& place,
                                const ZSpriteSet& set) {
  // The flat kinds get these flags whatever the primitive says; the weather and aged paths pass
  // its flags unchanged.
  d3d->SetMaterialState(flags | FlatSpriteFlags, 0xFFFFFFFFu, 0);
  d3d->SetZBias(0.0f);
  d3d->SetWorldTransform(nullptr, nullptr, 0.0f);
  if (!set.records) return;
  if (kind == KIND_TURNED) {
    const auto* particles = static_cast<const ZSpriteParticle1*>(set.records);
    return DrawQuadBatches(d3d, set.count, [&](u32 i, ZUserVertex* quad) {
      const ZSpriteParticle1& p = particles[i];
      WriteTurned(quad, ToCamera(place, p.position), p.size, p.angle, Halved(p.colour), TurnedUv);
    });
  }
  if (kind == KIND_SCALED) {
    // The set's own scale along x and y, as the camera-space axes carry it.
    const float sx = place.mat.XAxis().Length(), sy = place.mat.YAxis().Length();
    const auto* particles = static_cast<const ZSpriteParticle5*>(set.records);
    return DrawQuadBatches(d3d, set.count, [&](u32 i, ZUserVertex* quad) {
      const ZSpriteParticle5& p = particles[i];
      const u32 colour = Halved(p.colour);
      const u32 colours[4] = {colour, colour, colour, colour};
      // The record stores both u values before both v values, so they are paired up here; the
      // corner with the lowest x and y gets (u0, v0).
      const float uv[4][2] = {{p.u0, p.v0}, {p.u1, p.v0}, {p.u1, p.v1}, {p.u0, p.v1}};
      // The scale has to be applied by hand, since ToCamera carries it into the centre alone. A
      // width of 2 in a set scaled by 3 along x is drawn 6 wide.
      WriteUpright(quad, ToCamera(place, p.position), p.width * sx, p.height * sy, colours, uv);
    });
  }
  // KIND_CORNERS is what remains here. Width and height are used as stored, so scaling the set
  // spreads the centres without enlarging the rectangles.
  const auto* particles = static_cast<const ZSpriteParticle6*>(set.records);
  DrawQuadBatches(d3d, set.count, [&](u32 i, ZUserVertex* quad) {
    const ZSpriteParticle6& p = particles[i];
    WriteUpright(quad, ToCamera(place, p.position), p.width, p.height, p.colours, p.uv);
  });
}
