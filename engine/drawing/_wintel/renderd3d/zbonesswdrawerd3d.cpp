/*
 * Skins a mesh on the processor and leaves transform and lighting to the device. Draw sets the
 * device state, then DeformBones gathers the palette and fills the window's dynamic vertex buffer
 * through DeformSSE or DeformPlain. The first vertex of that batch comes back as the base, which
 * DrawStrips and DrawBatch need to place the strip indices. The vertices have to be written and
 * unlocked before the first strip is drawn; a failed deformation draws nothing.
 */
#include "engine/drawing/_wintel/renderd3d/zbonesswdrawerd3d.h"

#include <xmmintrin.h>

#include <cstring>
#include <memory>

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zskinswhandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripsdyndrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/device.h"

namespace {

constexpr u32 OutBytes = ZRenderD3D::UserVertexSize;

void WriteOut(u8* out, u32 i, const float position[3], const float normal[3], u32 colour, float u, float v) {
  const ZStripVertex vertex = {
      {position[0], position[1], position[2]}, {normal[0], normal[1], normal[2]}, colour, u, v};
  memcpy(out + size_t(i) * OutBytes, &vertex, OutBytes);
}

}  // namespace

// Transposes each bone: output row r collects column r of the three source rows, so the
// translation in floats 3, 7 and 11 lands in 12, 13 and 14. The vector loop can then scale a whole
// row by one coordinate. Bones that were not gathered are rewritten too and stay zero.
void ZBonesSWDrawerD3D::RewriteForSSE(const Palette& palette, PaletteSSE* out) {
  for (u32 bone = 0; bone < AddressableBones; ++bone) {
    const float* m = palette.floats + bone * 12;
    float* rows = out->floats + bone * 16;
    for (int r = 0; r < 4; ++r) {
      rows[r * 4 + 0] = m[0 * 4 + r];
      rows[r * 4 + 1] = m[1 * 4 + r];
      rows[r * 4 + 2] = m[2 * 4 + r];
      rows[r * 4 + 3] = 0.0f;
    }
  }
}

void ZBonesSWDrawerD3D::DeformPlain(const u8* vertices, u32 count, const Palette& palette, u8* out) {
  for (u32 i = 0; i < count; ++i) {
    ZSkinVertex vertex;
    memcpy(&vertex, vertices + size_t(i) * sizeof vertex, sizeof vertex);
    // The fourth weight is derived, not stored: 0.5, 0.25 and 0.25 leave exactly 0, and the loop
    // stops after three influences.
    const float weights[4] = {vertex.weights[0], vertex.weights[1], vertex.weights[2],
                              1.0f - vertex.weights[0] - vertex.weights[1] - vertex.weights[2]};
    const ZVec3& p = vertex.position;
    const ZVec3& n = vertex.normal;
    float position[3] = {}, normal[3] = {};
    // Byte 6 is bone 2 and starts at float 24; byte 255 is bone 85 and starts at float 1020, the
    // last 12 of the palette's 1032.
    for (int k = 0; k < 4 && weights[k] != 0.0f; ++k) {
      // The bone byte is the bone's number x 3: x 16 bytes is the bone's 48-byte matrix.
      const float* m = palette.floats + u32(vertex.bones[k]) * 4;
      for (int r = 0; r < 3; ++r) {
        const float* row = m + r * 4;
        position[r] += weights[k] * (row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3]);
        // The normal leaves out row[3]: a direction turns with the bone but does not move with it.
        normal[r] += weights[k] * (row[0] * n.x + row[1] * n.y + row[2] * n.z);
      }
    }
    WriteOut(out, i, position, normal, vertex.colour, vertex.u, vertex.v);
  }
}

void ZBonesSWDrawerD3D::DeformSSE(const ZSkinRecordSSE* records, u32 count, const PaletteSSE& palette,
                                  u8* out) {
  for (u32 i = 0; i < count; ++i) {
    const ZSkinRecordSSE& record = records[i];
    const __m128 px = _mm_set1_ps(record.position[0]), py = _mm_set1_ps(record.position[1]),
                 pz = _mm_set1_ps(record.position[2]);
    const __m128 nx = _mm_set1_ps(record.normal[0]), ny = _mm_set1_ps(record.normal[1]),
                 nz = _mm_set1_ps(record.normal[2]);
    __m128 position = _mm_setzero_ps(), normal = _mm_setzero_ps();
    for (int k = 0; k < 4 && record.weights[k] != 0.0f; ++k) {
      // The record holds the plain bone number, not the tripled one of the stored vertex, and a
      // bone takes 16 floats here. The aligned loads rely on PaletteSSE's 16-byte alignment and on
      // rows of four floats.
      const float* rows = palette.floats + u32(record.bones[k]) * 16;
      const __m128 r0 = _mm_load_ps(rows), r1 = _mm_load_ps(rows + 4), r2 = _mm_load_ps(rows + 8),
                   r3 = _mm_load_ps(rows + 12);
      const __m128 w = _mm_set1_ps(record.weights[k]);
      // With the matrix transposed, this sum gives the plain loop's three dot products at once;
      // placed also adds r3, the translation.
      const __m128 turned =
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, r0), _mm_mul_ps(ny, r1)), _mm_mul_ps(nz, r2));
      const __m128 placed =
          _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(px, r0), _mm_mul_ps(py, r1)), _mm_mul_ps(pz, r2)), r3);
      position = _mm_add_ps(position, _mm_mul_ps(w, placed));
      normal = _mm_add_ps(normal, _mm_mul_ps(w, turned));
    }
    alignas(16) float p[4], n[4];
    _mm_store_ps(p, position);
    _mm_store_ps(n, normal);
    WriteOut(out, i, p, n, record.colour, record.u, record.v);
  }
}

// Drawing ----------------------------------------------------------------------------------------

void ZBonesSWDrawerD3D::Draw(const ZViewD3DPrimInst* record, ZRenderD3D* window) {
  ZProfileScope scope("BonesSW");
  d3d8::Device* device = ZRenderD3D::CurrentDevice();
  if (!device) return;
  ZD3DStateCache& cache = D3DStateCache();
  cache.SetStreamSource(device, window->UserVertices().GetVertexBuffer(), ZRenderD3D::UserVertexSize);
  // The base vertex index is 0 because the strip joiner moves the indices themselves.
  cache.SetIndices(device, window->QuadIndexBuffer().GetIndexBuffer(), 0);
  cache.SetVertexShader(device, ZRenderD3D::UserVertexFvf);
  const d3d8::Matrix world = WorldMatrixOf(record);
  window->SetWorld(&world);
  window->SetView(record->view);
  window->SetProjection(record->projection);
  const ZMeshRecordD3D prim = m_handler->Record();
  window->SetMaterialState(prim.GetFlags(), prim.GetTextureFactor(), prim.GetAlphaReference());
  if (window->IsLightingOn()) {
    cache.SetRenderState(device, d3d8::RenderState::Lighting, 1);
    ZD3DLightSet lights;
    if (ZStripsDynDrawerD3D::LightSetOf(GetInstance()->geom, &lights)) window->SetLights(lights);
  }
  u32 base = 0;
  if (DeformBones(window, &base)) DrawStrips(window, base);
}

bool ZBonesSWDrawerD3D::DeformBones(ZRenderD3D* window, u32* base) {
  // make_unique zeroes the floats, which is what makes bones outside the gathered groups read as
  // zero matrices.
  auto palette = std::make_unique<Palette>();
  {
    ZProfileScope scope("CopyBones");
    ZPrimHandlerD3D::ForEachBoneGroup(m_handler->Record(), GetInstance()->geom,
                                      [&palette](u32 at, const float* floats, u32 count) {
                                        memcpy(palette->floats + at, floats, count * sizeof(float));
                                      });
  }
  const bool sse = window->IsSseInUse() && m_handler->GetRecords();
  std::unique_ptr<PaletteSSE> rewritten;
  if (sse) {
    ZProfileScope scope("CopyBonesSSE");
    rewritten = std::make_unique<PaletteSSE>();
    RewriteForSSE(*palette, rewritten.get());
  }
  ZProfileScope scope("DeformBones");
  const u32 count = m_handler->GetVertexCount();
  u32 stored = 0;
  const u8* vertices = sse ? nullptr : m_handler->Record().GetVertices(sizeof(ZSkinVertex), &stored);
  // Checked before the lock, so that this return cannot leave the buffer locked.
  if (!sse && (!vertices || stored < count)) return false;
  ZD3DDynamicBuffer& buffer = window->UserVertices();
  u8* out = buffer.Lock(count);
  if (!out) return false;
  *base = buffer.GetBatchStart();
  if (sse) {
    ZProfileScope deform("DeformSSE");
    DeformSSE(m_handler->GetRecords(), count, *rewritten, out);
  } else {
    DeformPlain(vertices, count, *palette, out);
  }
  buffer.Unlock();
  return true;
}

// The strips of a batch are joined into one strip and drawn by one call (ZStripJoiner).
void ZBonesSWDrawerD3D::DrawStrips(ZRenderD3D* window, u32 base) {
  const u32 count = m_handler->GetVertexCount();
  u32 words = 0;
  const u16* block = m_handler->Record().GetStrips(count, &words);
  if (!block) return;
  const u32 capacity = window->QuadIndexBuffer().GetCapacity();
  ZPrimStrips strips(reinterpret_cast<const u8*>(block), words);
  StripBatch batch;
  const u8* indices = nullptr;
  u32 length = 0;
  while (strips.Next(&indices, &length)) {
    // Without a triangle, or longer than the buffer: nothing to draw.
    if (length < 3 || length > capacity) continue;
    // Closes the batch before the strip that would pass either limit; that strip then opens the
    // next batch.
    if (batch.strips == StripBatch::MaxStrips || batch.JoinedLength(length) > capacity) {
      DrawBatch(window, base, batch);
      batch = {};
    }
    batch.indices = batch.JoinedLength(length);
    // Strips are kept as pointers into the record's block, not copied, so the block has to stay
    // valid until DrawBatch has read them.
    batch.strip[batch.strips++] = {indices, length};
  }
  // The last batch is still open here; it is empty when no strip qualified, and DrawBatch then
  // locks nothing.
  DrawBatch(window, base, batch);
}

void ZBonesSWDrawerD3D::DrawBatch(ZRenderD3D* window, u32 base, const StripBatch& batch) {
  ZD3DDynamicBuffer& buffer = window->QuadIndexBuffer();
  u8* out = batch.strips ? buffer.Lock(batch.indices) : nullptr;
  if (!out) return;
  u32 written = 0;
  auto put = [&out, &written](u16 index) { memcpy(out + size_t(written++) * 2, &index, 2); };
  // Indices are 16 bits wide, so the base and the indices moved by it have to stay within 65535.
  ZStripJoiner joiner{u16(base)};
  for (u32 s = 0; s < batch.strips; ++s) joiner.Add(batch.strip[s].indices, batch.strip[s].length, put);
  buffer.Unlock();
  // A strip of n indices makes n - 2 triangles: 10 indices give 8. The base and the vertex count
  // tell the device which range of vertices the moved indices can touch.
  ZRenderD3D::CurrentDevice()->DrawIndexedPrimitive(d3d8::PrimitiveType::TriangleStrip, base,
                                                    m_handler->GetVertexCount(), buffer.GetBatchStart(),
                                                    batch.indices - 2);
}
