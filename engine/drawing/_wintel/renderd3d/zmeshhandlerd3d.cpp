/*
 * Prepares a mesh primitive for drawing: construction reserves and fills its index ranges through
 * the base class, and each instance then gets a drawer picked from the record and its dynamic
 * lights. The vertices are uploaded apart from that, on demand, under a user count that callers
 * must keep balanced. The record is read anew at each use, while the vertex count is kept from
 * construction.
 */
#include "engine/drawing/_wintel/renderd3d/zmeshhandlerd3d.h"

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zdrawd3d.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripsdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripsdyndrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zstripsexdrawerd3d.h"

namespace {

// The comma expression yields a value for the constant, so Make is registered as a side effect of
// static initialisation.
const bool s_registered = (ZDrawD3D::SetHandlerFactory(ZDrawD3D::HANDLER_MESH, ZMeshHandlerD3D::Make), true);

}  // namespace

ZPrimDeviceX86* ZMeshHandlerD3D::Make(ZPrimEntry* entry, ZDrawD3D* drawBase) {
  (void)s_registered;
  return new ZMeshHandlerD3D(entry, drawBase);
}

ZMeshHandlerD3D::ZMeshHandlerD3D(ZPrimEntry* entry, ZDrawD3D* drawBase) : ZPrimHandlerD3D(entry, drawBase) {
  const ZMeshRecordD3D record = Record();
  m_vertexCount = record.GetVertexCount();
  m_shared.allocator = drawBase->GetStripVertexAllocator();
  CreateStripIndices(&m_indices, record, m_vertexCount, drawBase);
}

ZMeshHandlerD3D::~ZMeshHandlerD3D() {
  ZPrimInstDrawEntryX86::ReleaseIndexed(&m_indices);
  ZPrimInstDrawEntryX86::Release(&m_shared);
}

ZMeshHandlerD3D::DrawerKind ZMeshHandlerD3D::DrawerKindOf(const ZMeshRecordD3D& record, bool dynamicLights) {
  if (dynamicLights) return DRAWER_STRIPS_DYN;
  ZVec3 normals[2];
  float distances[2];
  // 1.0 and 0.0 are the neutral values, compared exactly. The tested mask is 0x1100, so the
  // ReflectionPass bit 0x1000 is enough by itself.
  if (record.GetZBias() != 1.0f || record.GetPullBack() != 0.0f ||
      (record.GetFlags() & ZMeshRecordD3D::BumpReflectionPass) || record.GetCullPlanes(normals, distances))
    return DRAWER_STRIPS_EX;
  return DRAWER_STRIPS;
}

ZStripDrawerD3D* ZMeshHandlerD3D::CreateDrawer(ZPrimInstEntry* instance, ZDrawD3D* drawBase) {
  (void)drawBase;
  switch (DrawerKindOf(Record(), ZStripsDynDrawerD3D::HasDynamicLights(instance))) {
    case DRAWER_STRIPS_DYN:
      return new ZStripsDynDrawerD3D(instance, this);
    case DRAWER_STRIPS_EX:
      return new ZStripsExDrawerD3D(instance, this);
    default:
      return new ZStripsDrawerD3D(instance, this);
  }
}

void ZMeshHandlerD3D::AddVertexUser() {
  // Only the step from 0 to 1 goes on to allocate and copy.
  if (m_users++ > 0) return;
  ZPrimInstDrawEntryX86::Create(&m_shared, m_vertexCount, GetDrawBase()->GetStripVertexAllocator());
  u32 total = 0;
  const u8* vertices = Record().GetVertices(ZRenderD3D::UserVertexSize, &total);
  ZRenderD3D* window = GetWindow();
  // A start of 0 counts as no reservation, and the buffer is then not locked.
  u8* buffer = m_shared.start && window ? window->StripVertexBuffer().LockAll() : nullptr;
  // The array holds all frames but only the first is copied: 100 vertices in 5 frames give a total
  // of 500 and a copy of 100.
  if (buffer && vertices && total >= m_vertexCount)
    memcpy(buffer + size_t(m_shared.start) * ZRenderD3D::UserVertexSize, vertices,
           size_t(m_vertexCount) * ZRenderD3D::UserVertexSize);
}

void ZMeshHandlerD3D::ReleaseVertexUser() {
  // The test for 0 keeps the unsigned count from wrapping on a surplus call.
  if (m_users == 0 || --m_users > 0) return;
  ZPrimInstDrawEntryX86::Release(&m_shared);
}
