/*
 * Watches one geom's position and, once it lies within the attached area, stops its own updates
 * and passes a hint to a HUD. The hint number and the watched reference come from the level data,
 * a copied routine or a saved game.
 */
#include "LWBackground/zgeom_zlwhintbox.h"

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZGEOM_ZLWHintBox, "ZLWHintBox", "ZGEOM", 0, 0x13);

void ZGEOM_ZLWHintBox::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_hint = reader->GetInt();
  m_watched = u32(reader->GetInt());
}

void ZGEOM_ZLWHintBox::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  if (auto* source = dynamic_cast<ZGEOM_ZLWHintBox*>(other))
    m_hint = source->m_hint, m_watched = source->m_watched;
}

void ZGEOM_ZLWHintBox::OnFrameUpdate() {
  ZGEOM* area = GetAttachedGeom();
  ZGEOM* watched = ZGEOM::GeomOf(m_watched);
  // A watched object that does not resolve only skips this update; the next one tries again.
  if (!area || !watched) return;
  if (!area->ContainsPoint(area->WorldToLocalPoint(WorldPositionOf(watched)), Margin)) return;
  // Stopped first: the hint may end up in code that removes this area.
  LevelObjects::StopFrameUpdates(this);
  const auto* hero = dynamic_cast<ZLWHERO*>(watched);
  ZLWGameData* data = ZLWGameData::Get();
  // Player numbers start at 1 and HUD indices at 0, so player 2 gets index 1. A watched object
  // that is not a hero uses index 0.
  ZGameOSD* hud = data ? data->GetGameOSD(hero ? hero->GetPlayerNumber() - 1 : 0) : nullptr;
  if (hud) hud->ShowHint(m_hint, 1);
}

bool ZGEOM_ZLWHintBox::SaveState(ZSaveGame* writer) {
  if (!ZRoutineBase::SaveState(writer)) return false;
  writer->Write(m_hint)->Write(m_watched);
  return true;
}

bool ZGEOM_ZLWHintBox::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  // The order must match SaveState: the hint first, then the reference.
  reader->Read(&m_hint);
  reader->Read(&m_watched);
  return !reader->HasFailed();
}
