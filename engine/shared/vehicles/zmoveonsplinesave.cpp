// The spline mover's save record, after the group's, field by field in declaration order. Geoms
// travel as GeomRefs; the wreck, the debris group, the sight registration, the sound entries and the
// occlusion volume are found again at the start sequence and not saved.
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/vehicles/zmoveonspline.h"

// Load reads the same fields in the same order, and nothing in the record marks where a field
// starts. A field added, dropped or moved here must change there too, and doing so makes existing
// saves unreadable. The path object must exist, as it is used without a test.
bool ZMoveOnSpline::Save(ZSaveGame* writer) {
  if (!ZGROUP::Save(writer)) return false;
  m_path->Save(writer);
  writer->Write(m_homePos)->Write(m_homeMat)->Write(m_workPos)->Write(m_workMat);
  writer->Write(m_curveSpeed)->Write(m_alive)->Write(m_preReachDistance);
  writer->Write(m_reachedSent)->Write(m_preReachedSent);
  writer->Write(m_pathRef)->Write(m_trackerRef)->Write(m_seerListRef);
  writer->Write(m_reportVisibility)->Write(m_visibilityValue);
  writer->Write(m_seerCount);
  // Only the used part of the table is written, so the count has to come before it for Load to
  // know how many follow.
  for (int i = 0; i < m_seerCount; ++i) writer->Write(m_seers[i]);
  writer->Write(m_bodyRef)->Write(&m_exitBoxes)->Write(&m_groundBoxes);
  writer->Write(m_soundSet)->Write(m_keepUpdating);
  // The child animation.
  m_anim.Save(writer);
  writer->Write(m_animChild)->Write(m_animOffset)->Write(m_animStartMat);
  writer->Write(m_animFirstFrame)->Write(m_animLastFrame);
  // The reserved fields hold their places in the record; leaving one out would shift everything
  // after it.
  writer->Write(m_animReserved[0])->Write(m_animReserved[1])->Write(m_animReservedMat);
  writer->Write(m_animReservedGeoms[0])->Write(m_animReservedGeoms[1]);
  writer->Write(m_wreckTimer)->Write(m_runningSound)->Write(m_rollingSound);
  writer->Write(m_runningPitchBase)->Write(m_runningPitchFactor);
  writer->Write(m_rollingPitchBase)->Write(m_rollingPitchFactor);
  writer->Write(&m_loopedSounds)->Write(m_demolished);
  return true;
}

// Stops at once if the group or path part fails. Later reads are not checked one by one: the
// reader remembers a failure and the last line reports it, so on false the mover may be only
// partly filled.
bool ZMoveOnSpline::Load(ZLoadGame* reader) {
  if (!ZGROUP::Load(reader)) return false;
  if (!m_path->Load(reader)) return false;
  reader->Read(&m_homePos);
  reader->Read(&m_homeMat);
  reader->Read(&m_workPos);
  reader->Read(&m_workMat);
  reader->Read(&m_curveSpeed);
  reader->Read(&m_alive);
  reader->Read(&m_preReachDistance);
  reader->Read(&m_reachedSent);
  reader->Read(&m_preReachedSent);
  reader->Read(&m_pathRef);
  reader->Read(&m_trackerRef);
  reader->Read(&m_seerListRef);
  reader->Read(&m_reportVisibility);
  reader->Read(&m_visibilityValue);
  s32 count = 0;
  reader->Read(&count);
  // A count beyond the table reads as many as fit and skips the rest.
  m_seerCount = 0;
  // With a count two above MaxSeers, the last two are read and dropped, which leaves the reader at
  // the body reference. The failure test ends the loop early when a damaged count is huge, and a
  // negative count reads none.
  for (s32 i = 0; i < count && !reader->HasFailed(); ++i) {
    u32 seer = 0;
    reader->Read(&seer);
    if (m_seerCount < MaxSeers) m_seers[m_seerCount++] = seer;
  }
  reader->Read(&m_bodyRef);
  // Emptied first so that entries held before the load cannot remain beside those from the record.
  m_exitBoxes.Clear();
  m_groundBoxes.Clear();
  reader->Read(&m_exitBoxes);
  reader->Read(&m_groundBoxes);
  reader->Read(&m_soundSet);
  reader->Read(&m_keepUpdating);
  m_anim.Load(reader);
  reader->Read(&m_animChild);
  reader->Read(&m_animOffset);
  reader->Read(&m_animStartMat);
  reader->Read(&m_animFirstFrame);
  reader->Read(&m_animLastFrame);
  reader->Read(&m_animReserved[0]);
  reader->Read(&m_animReserved[1]);
  reader->Read(&m_animReservedMat);
  reader->Read(&m_animReservedGeoms[0]);
  reader->Read(&m_animReservedGeoms[1]);
  reader->Read(&m_wreckTimer);
  reader->Read(&m_runningSound);
  reader->Read(&m_rollingSound);
  reader->Read(&m_runningPitchBase);
  reader->Read(&m_runningPitchFactor);
  reader->Read(&m_rollingPitchBase);
  reader->Read(&m_rollingPitchFactor);
  m_loopedSounds.Clear();
  reader->Read(&m_loopedSounds);
  reader->Read(&m_demolished);
  // Has to follow the read of m_soundSet, which it searches for the running and rolling entries.
  InitSounds();
  return !reader->HasFailed();
}
