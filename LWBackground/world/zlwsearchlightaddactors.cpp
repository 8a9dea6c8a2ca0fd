// The search-light actor adder.
#include "LWBackground/zlwsearchlightaddactors.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwsearchlightgroup.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZLWSearchLightAddActors = ZLWSearchLightAddActors;
ZROUT_CLASSINFO(ZGEOM_ZLWSearchLightAddActors, "ZLWSearchLightAddActors", "ZGEOM", 0,
                EVENT_INIT | EVENT_START);

void ZLWSearchLightAddActors::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  // The light comes first and the operators flag second, as the level data stores them.
  m_spot = reader->GetInt();
  m_operators = reader->GetInt();
}

void ZLWSearchLightAddActors::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZLWSearchLightAddActors*>(other);
  if (!source) return;
  m_spot = source->m_spot;
  m_operators = source->m_operators;
}

// Runs at start because the group publishes its reference and builds its light records in OnInit;
// before that there would be no group to find and no record to add to.
void ZLWSearchLightAddActors::OnStart() {
  ZGEOM* geom = GetAttachedGeom();
  ZEngineDataBase* database = EngineDataBase();
  s32 group = 0;
  if (database) database->GetSceneCom()->GetLongValue(ZLWSearchLightGroup::PublishedName, &group);
  // A missing group is logged but does not end the method: reference 0 gives no target, nothing is
  // sent, and the routine still removes itself.
  if (group == 0)
    SysCom->SetSource(ZSRC)->Printf("ZLWSearchLightAddActors::Init2(), could not get ref to SpotLightGroup");
  // The pair names the light and this routine's own geom. It is a local, and the group's OnMessage
  // copies it out while handling the message.
  SearchLightActors actors{u32(m_spot), ZGEOM::RefOf(geom)};
  ZMsgRecord<SearchLightActors> record(&actors);
  const u16 message = LevelObjects::Message(m_operators ? "AddOperatorsToSL" : "AddGuardsToSL");
  if (ZGEOM* target = ZGEOM::GeomOf(u32(group)); target && geom)
    geom->SendMessage(target, message, record.Data());
  MarkForRemoval();
}

bool ZLWSearchLightAddActors::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_spot)->Write(m_operators);
  return true;
}

// Reads in SaveState's order and reports failure if the saved game ran out or was damaged.
bool ZLWSearchLightAddActors::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_spot);
  reader->Read(&m_operators);
  return !reader->HasFailed();
}
