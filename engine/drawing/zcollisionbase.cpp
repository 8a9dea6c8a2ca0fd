#include "engine/drawing/zcollisionbase.h"

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/system/zsysinterface.h"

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

ZCollisionBase* GetRendererCollisionObject() {
  auto* renderer = SysInterface ? dynamic_cast<ZRenderD3DDll*>(SysInterface->GetRenderer()) : nullptr;
  return renderer ? renderer->GetCollisionObject() : nullptr;
}
