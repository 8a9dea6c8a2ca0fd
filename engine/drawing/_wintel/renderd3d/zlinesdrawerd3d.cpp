/*
 * Draws one instance of a line primitive as indexed line strips out of the window's shared
 * buffers. DrawItem takes flags and material values from the primitive's record, sets material,
 * world and projection, binds the buffers through the state cache, and issues a draw call for each
 * index list long enough to hold a line.
 */
#include "engine/drawing/_wintel/renderd3d/zlinesdrawerd3d.h"

#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "engine/drawing/_wintel/renderd3d/zlinehandlerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zviewd3d.h"
#include "engine/drawing/zdrawentry.h"
#include "engine/drawing/zprimbufferview.h"
#include "engine/system/zsysinterface.h"
#include "platform/d3d8/device.h"

void ZLinesDrawerD3D::DrawItem(ZRenderWintel* window, const ZViewPrimInst* item) {
  auto* d3d = dynamic_cast<ZRenderD3D*>(window);
  const u8* record = RendererPrimBuffer().Span(m_handler->GetEntry()->primitive, RecordBytes);
  // This test and the hidden flag come before any device state is set, so a refused item changes
  // nothing.
  if (!d3d || !d3d->GetDevice() || !item || !record || !m_handler->IsDrawable()) return;
  const u32 flags = ZPrimRecord::Get<u32>(record, FlagsAt);
  if (flags & Hidden) return;
  ZProfileScope scope("RenderLines");
  d3d->SetMaterialState(flags, ZPrimRecord::Get<u32>(record, TextureFactorAt),
                        ZPrimRecord::Get<u32>(record, AlphaReferenceAt));
  // The instance's own transform when it has one, else its geom's world transform.
  const ZGeomEntry* geom = item->shared ? item->shared->geom : nullptr;
  const ZMatPos place = item->matrix ? *item->matrix : geom ? ZMatPos{geom->mat, geom->pos} : ZMatPos{};
  d3d->SetZBias(0.0f);
  if (item->matrix || geom)
    d3d->SetWorldTransform(&place.mat, &place.pos, 0.0f);
  else
    d3d->SetWorldTransform(nullptr, nullptr, 0.0f);
  // The cast is unchecked, so items passed in must be ZViewD3DPrimInst records.
  d3d->SetProjection(static_cast<const ZViewD3DPrimInst*>(item)->projection);

  d3d8::Device* device = d3d->GetDevice();
  ZD3DStateCache& cache = D3DStateCache();
  u32 lighting = 0;
  if (cache.Cached(d3d8::RenderState::Lighting, &lighting) && lighting)
    cache.SetRenderState(device, d3d8::RenderState::Lighting, 0);
  cache.SetVertexShader(device, ZRenderD3D::UserVertexFvf);
  // Direct3D must not draw from a locked buffer, and a handler's copy may have left one open.
  d3d->StripVertexBuffer().Unlock();
  cache.SetStreamSource(device, d3d->StripVertexBuffer().GetVertexBuffer(), ZRenderD3D::UserVertexSize);
  d3d->StripIndexBuffer().Unlock();
  const ZVertexReservation& vertices = m_handler->Vertices();
  // The reservation's start is the base vertex, so stored indices can count from the primitive's
  // own first vertex: with start 600, index 4 reads vertex 604.
  cache.SetIndices(device, d3d->StripIndexBuffer().GetIndexBuffer(), vertices.start);
  const ZIndexReservation& indices = m_handler->Indices();
  for (u32 i = 0; i < indices.rangeCount; ++i) {
    const ZIndexRange& range = indices.ranges[i];
    // A strip of n indices makes n - 1 lines, so 5 indices draw 4 and fewer than 2 draw none.
    if (range.count < 2) continue;
    device->DrawIndexedPrimitive(d3d8::PrimitiveType::LineStrip, 0, vertices.count, StartOf(range),
                                 range.count - 1);
  }
}
