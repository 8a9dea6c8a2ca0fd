#include "engine/drawing/_wintel/renderd3d/zmeshrecordd3d.h"

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/zrenderbasedll.h"

namespace {

using R = ZPrimRecord;

ZPrimControlBase* PrimControl() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetPrimControl() : nullptr;
}

// bytes at the buffer offset when they lie inside the installed buffer; null otherwise.
const u8* BufferBytes(u32 offset, u64 bytes) {
  ZRenderBaseDll* renderer = GetRenderModule();
  const u8* start = renderer ? renderer->GetPrimBuffer() : nullptr;
  const u8* end = renderer ? renderer->GetPrimBufferEnd() : nullptr;
  if (!start || !offset || end < start || offset > u64(end - start) || bytes > u64(end - start) - offset)
    return nullptr;
  return start + offset;
}

}  // namespace

ZMeshRecordD3D::ZMeshRecordD3D(u32 primitive) : m_offset(primitive) {
  const u8* header = BufferBytes(primitive, R::HeaderBytes);
  if (!header) return;
  const u32 bytes = R::GetType(header) == PRIMTYPE_SKINNED ? R::SkinnedBytes : R::MeshBytes;
  m_record = BufferBytes(primitive, bytes);
}

const u8* ZMeshRecordD3D::GetVertices(u32 stride, u32* count) const {
  ZPrimControlBase* control = PrimControl();
  *count = 0;
  return m_record && control ? control->GetVertexArray(m_offset, stride, count) : nullptr;
}

const u16* ZMeshRecordD3D::GetStrips(u32 vertexCount) const {
  ZPrimControlBase* control = PrimControl();
  u32 words = 0;
  const u8* block = m_record && control ? control->GetIndexBlock(m_offset, &words) : nullptr;
  if (!block) return nullptr;
  // Every index must name a vertex of the primitive: the device reads whatever an index names.
  ZPrimStrips strips(block, words);
  const u8* indices = nullptr;
  u32 length = 0;
  while (strips.Next(&indices, &length))
    for (u32 i = 0; i < length; ++i)
      if (ZPrimStrips::Index(indices, i) >= vertexCount) return nullptr;
  return reinterpret_cast<const u16*>(block);
}

bool ZMeshRecordD3D::GetCullPlanes(ZVec3 normals[2], float distances[2]) const {
  const u8* planes = BufferBytes(Get<u32>(ZPrimRecord::BoundsAt), 48);
  if (!planes || ZPrimRecord::Get<float>(planes, 16) >= float(NoPlanes)) return false;
  for (u32 i = 0; i < 2; ++i) {
    normals[i] = ZPrimRecord::Get<ZVec3>(planes, 16 + 16 * i);
    distances[i] = ZPrimRecord::Get<float>(planes, 28 + 16 * i);
  }
  return true;
}

const u8* ZMeshRecordD3D::GetBoneGroups(u32* count) const {
  *count = 0;
  const u32 groups = m_record && GetType() == PRIMTYPE_SKINNED ? Get<u32>(GroupCountAt) : 0;
  const u8* records = groups ? BufferBytes(Get<u32>(GroupsAt), u64(groups) * 8) : nullptr;
  if (records) *count = groups;
  return records;
}
