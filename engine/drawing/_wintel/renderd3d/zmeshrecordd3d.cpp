#include "engine/drawing/_wintel/renderd3d/zmeshrecordd3d.h"

#include "engine/drawing/zprimbufferview.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimstrips.h"

namespace {

using R = ZPrimRecord;

}  // namespace

ZMeshRecordD3D::ZMeshRecordD3D(u32 primitive) : m_offset(primitive) {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  const u8* header = buffer.Header(primitive);
  if (!header) return;
  const u32 bytes = R::GetType(header) == PRIMTYPE_SKINNED ? R::SkinnedBytes : R::MeshBytes;
  m_record = buffer.Span(primitive, bytes);
}

const u8* ZMeshRecordD3D::Block(const char* name, u32 offset, u64 bytes) const {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  const u8* block = buffer.TrySpan(offset, bytes);
  if (!block && offset) buffer.ReportDamagedBlock(m_offset, name, offset, bytes);
  return block;
}

const u8* ZMeshRecordD3D::GetVertices(u32 stride, u32* count) const {
  ZPrimControlBase* control = GetRendererPrimControl();
  *count = 0;
  return m_record && control ? control->GetVertexArray(m_offset, stride, count) : nullptr;
}

const u16* ZMeshRecordD3D::GetStrips(u32 vertexCount, u32* blockWords) const {
  ZPrimControlBase* control = GetRendererPrimControl();
  u32 words = 0;
  const u8* block = m_record && control ? control->GetIndexBlock(m_offset, &words) : nullptr;
  // The drawers read the block as 16-bit words: one at an odd offset of damaged data is refused.
  if (!block || reinterpret_cast<uintptr_t>(block) % alignof(u16) != 0) return nullptr;
  // Every strip must lie inside the block and every index name a vertex of the primitive: the
  // drawers copy whole strips, and the device reads whatever an index names.
  if (ZPrimStrips::FindDamage(block, words, vertexCount).damage != ZPrimStrips::Damage::None) return nullptr;
  if (blockWords) *blockWords = words;
  return reinterpret_cast<const u16*>(block);
}

bool ZMeshRecordD3D::GetCullPlanes(ZVec3 normals[2], float distances[2]) const {
  const u8* planes =
      m_record ? Block("cull planes", Get<u32>(ZPrimRecord::BoundsAt), CullPlaneBytes) : nullptr;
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
  const u8* records = groups ? Block("bone groups", Get<u32>(GroupsAt), u64(groups) * 8) : nullptr;
  if (records) *count = groups;
  return records;
}
