/*
 * Holds a geom at a constant world offset from the centre of another geom's bounds and turns it
 * towards that centre. The offset is taken once, at property reading, and each frame update places
 * the owner anew from it.
 */
#include "engine/eventsbase/zgeomfollowgeom.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZGEOM_FollowGeom, "FollowGeom", "ZGEOM", 0, EVENT_INIT | EVENT_FRAME);

void ZGEOM_FollowGeom::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  m_followed = reader->GetInt();
  if (owner->GetNode()) m_offset = owner->GetNode()->GetPos();
}

void ZGEOM_FollowGeom::OnFrameUpdate() {
  ZGEOM* owner = GetAttachedGeom();
  ZVec3 centre;
  if (!owner || !WorldBoundCentre(GeomOfRef(m_followed), &centre)) return;
  ZVec3 position = centre - m_offset;
  // This equals the offset: centre (10, 0, 0) and offset (2, 0, 0) put the owner at (8, 0, 0),
  // looking along (2, 0, 0).
  ZVec3 direction = centre - position;
  ZMat3 matrix;
  Mat3FromDirection(matrix, &direction, nullptr);
  owner->SetRootTM(matrix, position);
}

bool ZGEOM_FollowGeom::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_followed)->Write(m_offset);
  return true;
}

bool ZGEOM_FollowGeom::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_followed);
  reader->Read(&m_offset);
  return true;
}
