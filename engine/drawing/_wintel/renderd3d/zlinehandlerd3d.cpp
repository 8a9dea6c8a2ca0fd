/*
 * Copies a line primitive's index lists and vertices into the window's shared strip buffers when
 * the handler is built, and gives the ranges back when it is destroyed. The constructor checks its
 * sources, reserves from the draw base's allocators, then copies. Instances get a ZLinesDrawerD3D
 * that draws from those ranges. A static initialiser registers the maker with ZDrawD3D, so no
 * other code has to name this handler.
 */
#include "engine/drawing/_wintel/renderd3d/zlinehandlerd3d.h"

#include <cstring>
#include <new>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zlinesdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/zrenderbasedll.h"

namespace {

ZPrimDeviceX86* MakeLineHandler(ZPrimEntry* entry, ZDrawD3D* drawBase) {
  return new (std::nothrow) ZLineHandlerD3D(entry, drawBase);
}

// SetHandlerFactory returns nothing; the comma expression supplies the value that lets the call
// run as a static initialiser.
[[maybe_unused]] const bool s_registered =
    (ZDrawD3D::SetHandlerFactory(ZDrawD3D::HANDLER_LINE, MakeLineHandler), true);

// Whether the index block reads as whole strips within its size.
bool HoldsWholeStrips(const u8* block, u32 words) {
  ZPrimStrips walk(block, words);
  const u8* indices = nullptr;
  u32 length = 0;
  u32 strips = 0;
  while (walk.Next(&indices, &length)) ++strips;
  // The first 16-bit word is the strip count. A block cut short yields fewer strips and is
  // refused, which matters because CopyIndices walks by the stored counts without a size check.
  return strips == ZPrimRecord::Get<u16>(block, 0);
}

}  // namespace

ZLineHandlerD3D::ZLineHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase) : m_entry(entry) {
  ZPrimControlBase* control = GetRendererPrimControl();
  ZRenderD3D* d3d = drawBase ? drawBase->GetRenderD3D() : nullptr;
  if (!control || !d3d) return;
  u32 words = 0, vertexCount = 0;
  const u8* block = control->GetIndexBlock(entry->primitive, &words);
  const u8* vertices = control->GetVertexArray(entry->primitive, ZRenderD3D::UserVertexSize, &vertexCount);
  if (!block || !vertices || !vertexCount || !HoldsWholeStrips(block, words)) return;
  ZPrimInstDrawEntryX86::CreateIndexed(&m_indices, reinterpret_cast<const u16*>(block),
                                       drawBase->GetStripIndexAllocator());
  ZPrimInstDrawEntryX86::Create(&m_vertices, vertexCount, drawBase->GetStripVertexAllocator());
  CopyIndices(d3d, block);
  CopyVertices(d3d, vertices);
}

ZLineHandlerD3D::~ZLineHandlerD3D() {
  ZPrimInstDrawEntryX86::ReleaseIndexed(&m_indices);
  ZPrimInstDrawEntryX86::Release(&m_vertices);
}

// Each list's indices go to its range once, at construction. The ranges keep their reservation
// mark: it is what lets them go again.
void ZLineHandlerD3D::CopyIndices(ZRenderD3D* d3d, const u8* block) {
  if (!m_indices.ranges) return;
  ZD3DStaticBuffer& buffer = d3d->StripIndexBuffer();
  buffer.Unlock();  // another handler's copy may have left it open
  // After the strip count, each list is a 16-bit index count followed by its 16-bit indices, so a
  // list of 5 takes 2 + 10 bytes.
  const u8* list = block + 2;
  for (u32 i = 0; i < m_indices.rangeCount; ++i) {
    const ZIndexRange& range = m_indices.ranges[i];
    const u8* indices = list + 2;
    list = indices + size_t(range.count) * 2;
    const u32 start = ZPrimInstDrawEntryX86::StartOf(range);
    u8* out = buffer.LockBytes(start * 2, range.count * 2);
    // The list pointer has already moved on, so a failed lock skips this list alone and the next
    // is still read from the right place.
    if (!out) continue;
    memcpy(out, indices, size_t(range.count) * 2);
    buffer.Unlock();
  }
}

void ZLineHandlerD3D::CopyVertices(ZRenderD3D* d3d, const u8* vertices) {
  // A start of 0 means no vertices were reserved, the same test IsDrawable makes.
  if (!m_vertices.start) return;
  ZD3DStaticBuffer& buffer = d3d->StripVertexBuffer();
  buffer.Unlock();
  const u32 bytes = m_vertices.count * ZRenderD3D::UserVertexSize;
  // Reservations count in vertices and the lock in bytes, hence the scaling by vertex size.
  u8* out = buffer.LockBytes(m_vertices.start * ZRenderD3D::UserVertexSize, bytes);
  if (!out) return;
  memcpy(out, vertices, bytes);
  buffer.Unlock();
}

ZPrimInstDrawEntryX86* ZLineHandlerD3D::CreateDrawEntry(ZPrimInstEntry* instance, ZDrawBaseX86* drawBase) {
  (void)instance, (void)drawBase;
  return new (std::nothrow) ZLinesDrawerD3D(this);
}
