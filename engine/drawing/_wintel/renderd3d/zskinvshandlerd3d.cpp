/*
 * Puts a skinned primitive's vertices and strip indices into shared device buffers for blending by
 * vertex shader. The constructor reserves the index and vertex ranges and then copies the
 * vertices; the destructor returns both ranges, and the drawers from CreateDrawer refer back to
 * this handler.
 */
#include "engine/drawing/_wintel/renderd3d/zskinvshandlerd3d.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zbonesvsdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"

namespace {

const bool s_registered =
    (ZDrawD3D::SetHandlerFactory(ZDrawD3D::HANDLER_SKIN_VS, ZSkinVSHandlerD3D::Make), true);

}  // namespace

ZPrimDeviceX86* ZSkinVSHandlerD3D::Make(ZPrimEntry* entry, ZDrawD3D* drawBase) {
  (void)s_registered;
  return new ZSkinVSHandlerD3D(entry, drawBase);
}

ZSkinVSHandlerD3D::ZSkinVSHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase)
    : ZPrimHandlerD3D(entry, drawBase) {
  const ZMeshRecordD3D record = Record();
  m_vertexCount = record.GetVertexCount();
  CreateStripIndices(&m_indices, record, m_vertexCount, drawBase);
  ZPrimInstDrawEntryX86::Create(&m_vertices, m_vertexCount, drawBase->GetSkinVertexAllocator());
  u32 total = 0;
  const u8* vertices = record.GetVertices(ZRenderD3D::SkinVertexSize, &total);
  ZRenderD3D* window = GetWindow();
  // A start of 0 means that no range was reserved, so the buffer is not locked.
  u8* buffer = m_vertices.start && window ? window->SkinVertexBuffer().LockAll() : nullptr;
  // Copies the whole vertex set or nothing, so a short record is not read past its end. The start
  // counts vertices: 100 is byte 5,200.
  if (buffer && vertices && total >= m_vertexCount)
    memcpy(buffer + size_t(m_vertices.start) * ZRenderD3D::SkinVertexSize, vertices,
           size_t(m_vertexCount) * ZRenderD3D::SkinVertexSize);
}

ZSkinVSHandlerD3D::~ZSkinVSHandlerD3D() {
  ZPrimInstDrawEntryX86::ReleaseIndexed(&m_indices);
  ZPrimInstDrawEntryX86::Release(&m_vertices);
}

ZStripDrawerD3D* ZSkinVSHandlerD3D::CreateDrawer(ZPrimInstEntry* instance, ZDrawD3D* drawBase) {
  (void)drawBase;
  return new ZBonesVSDrawerD3D(instance, this);
}
