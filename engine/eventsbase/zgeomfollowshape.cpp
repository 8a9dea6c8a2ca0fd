/*
 * Drives a geom along a curve by the clock. Each frame turns the time since the pass began, less
 * the delay, into a curve parameter, and the geom is placed at that point. When the parameter
 * leaves its range, EndPass either starts another pass or ends the run. The start time, the delay
 * and the forward half together describe the current pass, so a turn or a repeat resets them
 * together.
 */
#include "engine/eventsbase/zgeomfollowshape.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zshape.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZGEOM_FollowShape, "FollowShape", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

// ParameterAt tests for modes 1 and 2 alone, so other values run forwards.
enum : s32 { ModeForwards = 0, ModeForwardsAndBack = 1, ModeBackwards = 2 };

// The kind test makes the static cast valid; a reference to another kind of geom gives null, just
// like one that does not resolve.
ZSHAPE* ShapeOfRef(s32 ref) {
  ZGEOM* geom = GeomOfRef(ref);
  return geom && geom->IsKindOf(GEOMTYPE_ZSHAPE) ? static_cast<ZSHAPE*>(geom) : nullptr;
}

}  // namespace

void ZGEOM_FollowShape::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  m_shape = reader->GetInt();
  m_travelTime = float(reader->GetFloat());
  m_delay = float(reader->GetFloat());
  m_deleteGeom = reader->GetBool();
  m_deleteShape = reader->GetBool();
  m_passes = reader->GetInt();
  m_mode = reader->GetInt();
  m_startTime = EngineNow();
  ZMat3 matrix;
  ZVec3 position;
  owner->GetWorldMatPos(&matrix, &position);
  owner->SetRootTM(matrix, position);
  m_forwardHalf = 1;
  m_passesLeft = m_passes;
  // One pass does not repeat. With 0 the routine repeats for ever, because CountWrappedPass leaves
  // counts below 2 alone.
  m_repeating = m_passes != 1;
  // NaN fails the test too: 1 / travel time must be a rate.
  if (!(m_travelTime > 0.0f)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: FollowShape of %s: travel time must be above 0, removed",
                                    owner->GetShownName());
    MarkForRemoval();
  }
}

void ZGEOM_FollowShape::OnFrameUpdate() {
  // The shape is looked up afresh each frame, so its deletion elsewhere ends the routine here.
  ZSHAPE* shape = ShapeOfRef(m_shape);
  if (!shape || !(m_travelTime > 0.0f)) {
    MarkForRemoval();
    return;
  }
  ZTime now = EngineNow();
  ZTime delay = ZTimeSecondsToTicks(m_delay);
  if (ZTimeSub(now, m_startTime) < delay) return;
  float t = 0.0f;
  bool wrapped = false;
  if (!ParameterAt(now, ZTimeSub(now, ZTimeAdd(m_startTime, delay)), &t)) {
    if (!EndPass(now)) return;
    wrapped = true;
  }
  PlaceOnCurve(shape, t);
  if (wrapped) CountWrappedPass();
}

bool ZGEOM_FollowShape::ParameterAt(ZTime now, ZTime elapsed, float* t) {
  // The rate goes through clock ticks: a travel time of 4 s with 1 s elapsed gives 0.25 x 1 =
  // 0.25. In mode 1 each half takes the full travel time.
  float progress = ZTimeToSeconds(ZTimeMul(ZTimeSecondsToTicks(1.0f / m_travelTime), elapsed));
  bool backwards = m_mode == ModeBackwards || (m_mode == ModeForwardsAndBack && !m_forwardHalf);
  *t = backwards ? 1.0f - progress : progress;
  if (backwards) return *t >= 0.0f;
  if (m_mode == ModeForwardsAndBack && *t > 1.0f) {
    // The turn is no pass end: the way back starts here.
    m_startTime = now;
    m_delay = 0.0f;
    m_forwardHalf = 0;
    return true;
  }
  return *t <= 1.0f;
}

bool ZGEOM_FollowShape::EndPass(ZTime now) {
  if (m_repeating) {
    m_startTime = now;
    m_delay = 0.0f;
    if (m_mode == ModeForwardsAndBack) m_forwardHalf = 1;
    return true;
  }
  // Stops the frame updates for an owner that is kept. It has to come before the deletions, which
  // may take this routine along.
  ClearTimerFlags(EVENT_FRAME, false);
  if (m_deleteShape) delete ShapeOfRef(m_shape);
  // Deleting the owner takes this routine with it.
  if (m_deleteGeom) delete GetAttachedGeom();
  // Tells OnFrameUpdate to return without touching a member again.
  return false;
}

void ZGEOM_FollowShape::PlaceOnCurve(ZSHAPE* shape, float t) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner) return;
  ZVec3 point;
  shape->GetShape()->EvalPoint(point, t);
  ZMat3 identity;
  identity.SetIdentity();
  owner->SetRootTM(identity, shape->LocalToWorldPoint(point));
}

// With 3 passes the first wrap leaves 2, the second leaves 1 and clears the repeat switch, so the
// end of the third pass ends the run.
void ZGEOM_FollowShape::CountWrappedPass() {
  if (m_passesLeft < 2) return;
  --m_passesLeft;
  if (m_passesLeft == 1) m_repeating = false;
}

bool ZGEOM_FollowShape::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_shape)->Write(m_travelTime)->Write(m_delay);
  WriteFlag(writer, m_deleteGeom);
  WriteFlag(writer, m_deleteShape);
  writer->Write(m_passes)->Write(m_mode)->Write(m_passesLeft);
  WriteFlag(writer, m_repeating);
  writer->Write(m_forwardHalf)->Write(m_startTime);
  return true;
}

bool ZGEOM_FollowShape::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_shape);
  reader->Read(&m_travelTime);
  reader->Read(&m_delay);
  ReadFlag(reader, &m_deleteGeom);
  ReadFlag(reader, &m_deleteShape);
  reader->Read(&m_passes);
  reader->Read(&m_mode);
  reader->Read(&m_passesLeft);
  ReadFlag(reader, &m_repeating);
  reader->Read(&m_forwardHalf);
  reader->Read(&m_startTime);
  return true;
}
