/*
 * Pays a fixed number of points to a HUD when one configured message arrives; both values come
 * from the level data or from a copied routine.
 */
#include "LWBackground/zcharisma.h"

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zvec3.h"

ZROUT_CLASSINFO(ZGEOM_ZCharisma, "ZCharisma", "ZGEOM", 0, EVENT_MESSAGE);

void ZCharisma::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_points = reader->GetLong();
  m_trigger = reader->GetWord();
}

void ZCharisma::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* source = dynamic_cast<ZCharisma*>(other)) {
    m_points = source->m_points;
    m_trigger = source->m_trigger;
  }
}

// Whichever player caused the message, the points go to player 1.
int ZCharisma::OnMessage(u16 message, uword data) {
  (void)data;
  // An unset trigger is 0, so message 0 is refused before the comparison could match it.
  if (message == 0 || message != m_trigger) return 0;
  ZLWGameData* gameData = ZLWGameData::Get();
  // HUD index 0 is player 1. Without game data or a HUD the reward is dropped.
  if (ZGameOSD* osd = gameData ? gameData->GetGameOSD(0) : nullptr)
    osd->CharismaAddExperience(RewardEvent, ZVec3{}, 0, m_points);
  return 0;
}
