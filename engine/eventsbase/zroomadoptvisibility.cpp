/*
 * Links the rooms found under a table of groups to the owner room's node, once, at initialisation.
 * OnInit checks the owner's placement, walks the table and then asks for removal; AdoptInGroup
 * does the linking for one group. The routine owns the table and frees it in its destructor.
 */
#include "engine/eventsbase/zroomadoptvisibility.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZROOM_AdoptVisibility, "AdoptVisibility", "ZROOM", 1000, EVENT_INIT);

ZROOM_AdoptVisibility::ZROOM_AdoptVisibility() : m_groups(new REFTAB(GroupRecords, 0)) {}

ZROOM_AdoptVisibility::~ZROOM_AdoptVisibility() { delete m_groups; }

void ZROOM_AdoptVisibility::ReadRoutineProperties(ZGEOM*, DBREAD* reader) { reader->GetRefTab(m_groups); }

void ZROOM_AdoptVisibility::OnInit() {
  ZROOM* room = GetOwnerAs<ZROOM>();
  // Leaving here skips MarkForRemoval, so the routine stays attached.
  if (!room || !IsAtOrigin(room)) return;
  for (int i = 0; i < m_groups->GetCount(); ++i) {
    // References that no longer resolve, or that name something other than a group, are passed
    // over.
    if (auto* group = dynamic_cast<ZGROUP*>(ZGEOM::GeomOf(u32(m_groups->GetAt(i)))))
      AdoptInGroup(group, room);
  }
  MarkForRemoval();
}

bool ZROOM_AdoptVisibility::IsAtOrigin(ZROOM* room) {
  ZMat3 mat;
  ZVec3 pos;
  room->GetWorldMatPos(&mat, &pos);
  // The identity keeps its ones on the anti-diagonal (rows (0,0,1), (0,1,0), (1,0,0)).
  bool identity = mat.r[0].z == 1.0f && mat.r[1].y == 1.0f && mat.r[2].x == 1.0f;
  // Three ones are enough, as the rows of a rotation have unit length and their other elements
  // must then be zero.
  return identity && pos.x == 0.0f && pos.y == 0.0f && pos.z == 0.0f;
}

void ZROOM_AdoptVisibility::AdoptInGroup(ZGROUP* group, ZROOM* room) {
  for (ZBaseGeom* node = group->GetNode(); node; group->GetNextGroup(&node)) {
    if (auto* inner = node->IsKindOf(GEOMTYPE_ZROOM) ? dynamic_cast<ZROOM*>(node->GetOwner()) : nullptr)
      inner->SetLinkNode(room->GetNode());
  }
}
