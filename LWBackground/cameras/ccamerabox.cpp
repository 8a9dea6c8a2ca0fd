/*
 * Ties a camera distance to a box-shaped geom and tells whether a world point lies inside that
 * box. Initialisation enters the geom into one list shared by the scene, which is created when it
 * cannot be found. A reader goes from a list member to its geom and from there to this routine, so
 * the list holds no copy of the distance that could go stale.
 */
#include "LWBackground/ccamerabox.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

using ZGEOM_CCameraBox = CCameraBox;
ZROUT_CLASSINFO(ZGEOM_CCameraBox, "CCameraBox", "ZGEOM", 0, EVENT_INIT);

void CCameraBox::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_distance = float(reader->GetFloat());
}

void CCameraBox::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* source = dynamic_cast<CCameraBox*>(other)) m_distance = source->m_distance;
}

ZLIST* CCameraBox::FindList() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  return root ? dynamic_cast<ZLIST*>(root->FindChild(ListName)) : nullptr;
}

ZLIST* CCameraBox::FindOrMakeList() {
  if (ZLIST* list = FindList()) return list;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  auto* list = root ? dynamic_cast<ZLIST*>(root->CreateChild(ListName, "ZLIST", false, true)) : nullptr;
  if (!list) return nullptr;
  list->PreInit();
  if (ZBaseGeom* node = list->GetNode()) node->ModifyFlags(ZBaseGeom::Initialised, 0);
  list->CallEvent(EVENT_INIT, 0, 0, nullptr);
  return list;
}

void CCameraBox::Register() {
  ZGEOM* box = GetAttachedGeom();
  ZLIST* list = box ? FindOrMakeList() : nullptr;
  if (list) list->AddGeom(box);
}

CCameraBox* CCameraBox::OfMember(u32 member) {
  ZGEOM* geom = member ? ZGEOM::GeomOf(member) : nullptr;
  return geom ? dynamic_cast<CCameraBox*>(geom->FindEvent(ShortName)) : nullptr;
}

bool CCameraBox::Holds(ZGEOM* box, const ZVec3& point) {
  ZBaseGeom* node = box ? box->GetNode() : nullptr;
  if (!node) return false;
  // In the box's own frame a turned box needs just three axis tests: with half sizes (100, 50,
  // 200) the local point (-100, 0, 150) is inside, because the faces count.
  const ZVec3 local = box->WorldToLocalPoint(point);
  const ZVec3& half = node->GetBoundSize();
  return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
}
