#include "engine/drawing/zcollisionbase.h"

#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zlittleendian.h"

ZCollisionBase::ZCollisionBase(int) {}

ZCollisionBase::~ZCollisionBase() {}

int ZCollisionBase::CollectFlaggedNodesInBox(ZBaseGeom**, int, const ZMat3&, const ZVec3&, const ZVec3&,
                                             u32) {
  return 0;
}

bool ZCollisionBase::GatherStripsInBox(s32* count, void*, u32, const ZMat3&, const ZVec3&, const ZVec3&, u32,
                                       int) {
  *count = 0;
  return true;
}

void ZCollisionBase::AttachVolumeOctree(const u8* block, s32 size) {
  if (size != -1) m_scene.volumeOctree = block;
}

void ZCollisionBase::AttachRoomOctree(const u8* block, s32 size) {
  if (size != -1) m_scene.roomOctree = block;
}

void ZCollisionBase::AttachOctreeData(const u8* block, s32 size) {
  m_scene.octreeData = size > 0 ? block : nullptr;
}

void ZCollisionBase::AttachStripTreeData(const u8* block, s32 size) {
  m_scene.stripTree = size > 0 ? block : nullptr;
}

const u8* ZCollisionBase::ReadPrimOctreeBlock(const u8* block) {
  ++m_scene.primOctreeBlocks;
  return block + LoadLE32(block);
}

void ZCollisionBase::SetStripData(const u8* data, u32 size) {
  m_scene.stripData = data;
  m_scene.stripDataSize = size;
}

void ZCollisionBase::ReleaseSceneData() { m_scene = {}; }

ZCollisionBase* GetRendererCollisionObject() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer ? renderer->GetCollisionObject() : nullptr;
}
