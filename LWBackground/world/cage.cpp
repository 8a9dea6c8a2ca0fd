#include "LWBackground/cage.h"

#include <vector>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/teammember.h"
#include "LWBackground/triggervolume.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zlnkobj.h"

// The level data names the class by its owner and short name.
using ZGEOM_Cage = Cage;
ZROUT_CLASSINFO(ZGEOM_Cage, "Cage", "ZGEOM", 0, EVENT_FRAME);

namespace {

bool IsEnemy(ZGEOM* geom) {
  auto* character = dynamic_cast<ZLNKOBJ*>(geom);
  TeamMember* team = character ? character->GetTeamMember() : nullptr;
  return team && team->GetTeamId() == Cage::EnemyTeam;
}

}  // namespace

void Cage::OnFrameUpdate() {
  // Once only; stopped first, as a told character may delete the cage and this routine with it.
  LevelObjects::StopFrameUpdates(this);
  ZGEOM* cage = GetAttachedGeom();
  ZLIST* list = TriggerVolume::TrackedCharacterList();
  if (!cage || !list) return;
  const u32 cageRef = ZGEOM::RefOf(cage);
  std::vector<u32> inside;
  for (int i = 0; i < list->GetMemberCount(); i++) {
    ZGEOM* character = ZGEOM::GeomOf(list->GetMember(i));
    if (IsEnemy(character) && TriggerVolume::Holds(cage, character)) inside.push_back(list->GetMember(i));
  }
  const u16 setup = LevelObjects::Message("CageSetup");
  for (u32 ref : inside)
    if (ZGEOM* character = ZGEOM::GeomOf(ref)) character->ReceiveMessage(setup, cageRef, nullptr);
}
