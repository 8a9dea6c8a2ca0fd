#include "engine/geomsextend/ziklnkobj.h"

#include "engine/drawing/zbonemodifybase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zcoliline.h"

ZGEOM_CLASSINFO(ZIKLNKOBJ, "ZLNKOBJ", ZIKLNKOBJ::TypeId, 0);

void ZIKLNKOBJ::StartTracking(u32 ref) {
  if (m_controlLocked || ref == m_trackedRef) return;
  m_trackedRef = ref;
}

void ZIKLNKOBJ::GetBonePos(int bone, ZVec3* position) {
  ZBoneModifyBase* modifier = GetBoneModifier();
  ZMat3 mat;
  ZVec3 pos;
  if (modifier && modifier->GetBoneWorld(&mat, &pos, bone, this)) *position = pos;
}

void ZIKLNKOBJ::StopTracking() { m_trackedRef = 0; }

bool ZIKLNKOBJ::CanPlayAnimHere(const ZAnimRecord* record, float firstTime, float lastTime, const ZMat3& mat,
                                const ZVec3& pos, float limit1, float limit2) {
  (void)limit2;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  if (!record || !root) return false;
  // One sweep along the facing, as far as the animation lasts in frames.
  ZColiLine line;
  line.start = pos;
  line.start[1] += limit1;
  float length = lastTime - firstTime;
  line.delta = mat.r[0] * (length > 0.0f ? length : 0.0f);
  return !root->CollideLine(&line, 0);
}
