/*
 * Each frame, the routine resolves its saved mover reference and, while that mover's node is
 * inactive, runs the mover's wreck update for it.
 */
#include "engine/shared/vehicles/zgeomwrecktimer.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/shared/vehicles/zmoveonspline.h"

ZROUT_CLASSINFO(ZGEOM_WreckTimer, "WreckTimer", "ZGEOM", 0, EVENT_FRAME);

void ZGEOM_WreckTimer::OnFrameUpdate() {
  auto* mover = dynamic_cast<ZMoveOnSpline*>(ZGEOM::GeomOf(m_mover));
  ZBaseGeom* node = mover ? mover->GetNode() : nullptr;
  if (!node || !node->Has(ZBaseGeom::Inactive)) return;
  mover->UpdateWreck();
}

bool ZGEOM_WreckTimer::SaveState(ZSaveGame* writer) {
  if (!ZRoutineBase::SaveState(writer)) return false;
  writer->Write(m_mover);
  return true;
}

bool ZGEOM_WreckTimer::LoadState(ZLoadGame* reader) {
  if (!ZRoutineBase::LoadState(reader)) return false;
  reader->Read(&m_mover);
  // The read above is not checked by itself; a failure shows in the reader's state.
  return !reader->HasFailed();
}
