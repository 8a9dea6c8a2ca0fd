/*
 * Keeps a private, lit copy of a mesh's vertices in the shared strip vertex buffer and draws the
 * mesh's strips from it. The constructor reserves the space and flags the node as changed, which
 * leads the light pass to call UpdateStrip and fill it. UpdateStrip works in small batches,
 * blending two animation frames first when there are several, and passes them through LightCopy
 * into the locked buffer. Drawing then sets material, placement and projection, and binds the
 * buffers, which also unlocks them, before submitting the strips.
 */
#include "engine/drawing/_wintel/renderd3d/zstripsdrawerd3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zmeshhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr u32 VertexBytes = ZRenderD3D::UserVertexSize;

ZStripVertex VertexAt(const u8* vertices, int i) {
  ZStripVertex vertex;
  memcpy(&vertex, vertices + size_t(i) * VertexBytes, VertexBytes);
  return vertex;
}

float Lerp(float a, float b, float f) { return a + f * (b - a); }

ZVec3 Lerp(const ZVec3& a, const ZVec3& b, float f) {
  return {Lerp(a.x, b.x, f), Lerp(a.y, b.y, f), Lerp(a.z, b.z, f)};
}

// Blends the four bytes separately so that no channel carries into another, and truncates: 0x00
// toward 0xFF at 0.5 gives 0x7F. Equal colours skip the float work.
u32 LerpColour(u32 a, u32 b, float f) {
  if (a == b) return a;
  u32 out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= u32(s32(Lerp(float((a >> shift) & 0xFF), float((b >> shift) & 0xFF), f))) << shift;
  return out;
}

}  // namespace

ZStripsDrawerD3D::ZStripsDrawerD3D(ZPrimInstEntry* instance, ZMeshHandlerD3D* handler)
    : ZStripDrawerD3D(instance), m_handler(handler) {
  ZPrimInstDrawEntryX86::Create(&m_vertices, handler->GetVertexCount(),
                                handler->GetDrawBase()->GetStripVertexAllocator());
  // The reserved vertices hold nothing of this instance yet; flagging the node makes the light
  // pass fill them. An instance without a geom or node is tolerated.
  ZBaseGeom* node = instance && instance->geom ? instance->geom->node : nullptr;
  if (node) node->ModifyFlags(ZDrawBaseX86::LightChangedFlag, 0);
}

ZStripsDrawerD3D::~ZStripsDrawerD3D() { ZPrimInstDrawEntryX86::Release(&m_vertices); }

// A start of 0 means that no vertices were reserved, so 0 cannot serve as a valid place in the
// buffer.
bool ZStripsDrawerD3D::CanDraw() const {
  return m_vertices.start && ZPrimHandlerD3D::HasRanges(m_handler->GetIndexRanges());
}

// Tweening ---------------------------------------------------------------------------------------

ZStripsDrawerD3D::TweenFrames ZStripsDrawerD3D::FramesAt(float time, float start, float duration,
                                                         u32 frameCount) {
  const u32 last = frameCount ? frameCount - 1 : 0;
  // duration is the length of one frame, so the result counts frames. The negated comparison sends
  // a zero, negative or NaN duration to frame 0 and avoids the division.
  const float raw = time == 0.0f || !(duration > 0.0f) ? 0.0f : (time - start) / duration;
  const float t = raw > 0.0f ? raw : 0.0f;
  // The frame indexes vertex data: a time outside the animation shows its first or last frame.
  const u32 frame = u32(std::min(t, float(last)));
  // With 4 frames, start 0 and duration 1, time 2.5 gives frames 2 and 3 with blend 0.5. Time 9
  // gives frame 3 twice, so the clamped blend of 1 still shows frame 3.
  return {frame, std::min(frame + 1, last), std::clamp(t - float(frame), 0.0f, 1.0f)};
}

void ZStripsDrawerD3D::Tween(ZStripVertex* out, const u8* a, const u8* b, int count, float f) {
  for (int i = 0; i < count; ++i) {
    const ZStripVertex from = VertexAt(a, i), to = VertexAt(b, i);
    out[i] = {Lerp(from.position, to.position, f), Lerp(from.normal, to.normal, f),
              LerpColour(from.colour, to.colour, f), Lerp(from.u, to.u, f), Lerp(from.v, to.v, f)};
  }
}

bool ZStripsDrawerD3D::UpdateStrip(ZPrimInstEntry* instance, ZDrawD3D* drawBase, const ZVertexLight* lights,
                                   int lightCount) {
  (void)instance, (void)drawBase;
  ZProfileScope scope("UpdateStrip");
  if (!CanDraw()) return false;
  ZRenderD3D* window = m_handler->GetWindow();
  u8* buffer = nullptr;
  {
    ZProfileScope lock("Lock");
    // The buffer stays locked when this method returns; BindStripBuffers unlocks it before
    // drawing.
    buffer = window ? window->StripVertexBuffer().LockAll() : nullptr;
  }
  const ZMeshRecordD3D record = m_handler->Record();
  const u32 count = m_vertices.count;
  u32 total = 0;
  const u8* vertices = record.GetVertices(VertexBytes, &total);
  // Less data than one full frame is refused, because the copies below read count vertices from
  // the start of a frame.
  if (!buffer || !vertices || total < count) return false;
  u8* target = buffer + size_t(m_vertices.start) * VertexBytes;
  const u32 flags = record.GetFlags();
  // Frames lie one after another in the vertex data, so 300 vertices with a count of 100 make 3
  // frames.
  const u32 frames = total / count;
  if (frames <= 1) {
    // The lighting works on shared arrays of limited size, so the mesh goes through in pieces; 70
    // vertices in batches of 32 would be 32, 32 and 6.
    for (u32 at = 0; at < count; at += VERTEXLIGHT_BATCH) {
      const int n = int(std::min<u32>(VERTEXLIGHT_BATCH, count - at));
      LightCopy(window, target + size_t(at) * VertexBytes, vertices + size_t(at) * VertexBytes, n, lights,
                lightCount, flags);
    }
    return false;
  }
  const TweenFrames tween =
      FramesAt(record.GetAnimationTime(), record.GetStartTime(), record.GetFrameDuration(), frames);
  // Widening to size_t first keeps the byte offset from overflowing 32 bits.
  const u8* from = vertices + size_t(tween.frame) * count * VertexBytes;
  const u8* to = vertices + size_t(tween.next) * count * VertexBytes;
  // The blend goes to local memory because the lighting reads its source vertices, and reading
  // back from a vertex buffer can be slow.
  ZStripVertex batch[VERTEXLIGHT_BATCH];
  for (u32 at = 0; at < count; at += VERTEXLIGHT_BATCH) {
    const int n = int(std::min<u32>(VERTEXLIGHT_BATCH, count - at));
    {
      ZProfileScope scopeTween("Tween");
      Tween(batch, from + size_t(at) * VertexBytes, to + size_t(at) * VertexBytes, n, tween.blend);
    }
    LightCopy(window, target + size_t(at) * VertexBytes, reinterpret_cast<const u8*>(batch), n, lights,
              lightCount, flags);
  }
  // The blend depends on the animation time, so the caller is asked to update again next frame.
  return true;
}

// Drawing ----------------------------------------------------------------------------------------

void ZStripsDrawerD3D::Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) {
  ZProfileScope scope("Strips");
  if (!CanDraw()) return;
  DrawStrips(record, window, EyeMatrixOf(record), 0.0f, 0.0f);
}

void ZStripsDrawerD3D::DrawStrips(const ZViewD3DPrimInst* record, ZRenderD3D* window, const d3d8::Matrix& eye,
                                  float zBias, float pullBack) {
  const ZMeshRecordD3D prim = m_handler->Record();
  window->SetMaterialState(prim.GetFlags(), prim.GetTextureFactor(), prim.GetAlphaReference());
  PlaceInEyeSpace(eye, window, zBias, pullBack);
  window->SetProjection(record->projection);
  LightingOffForLitVertices(window);
  // The base vertex is this instance's own reservation, which lets instances share the handler's
  // index ranges while drawing different lit copies.
  BindStripBuffers(window, m_vertices.start);
  ZPrimHandlerD3D::SubmitStrips(m_handler->GetIndexRanges(), m_vertices.count);
}
