/*
 * Moves the owning geom around a loop of waypoints by keeping a position, a target and a unit
 * direction. Init takes the first two waypoints; each frame then advances the position by the
 * elapsed time and switches to the next waypoint once the target is passed. Position and progress
 * are part of the saved state, while the waypoint table and the speed are read again from the
 * property data, so a load needs both.
 */
#include "engine/eventsbase/zsndobjsoundmovearound.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dbread.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundMoveAround, "SoundMoveAround", "ZSNDOBJ", 0,
                EVENT_INIT | EVENT_FRAME | EVENT_KEEPDATA);

namespace {

// The source moves Speed x 10 units a second: the seconds are scaled by 10 as a time product.
constexpr ZTime TenSeconds = 10 * 1024;

}  // namespace

ZSNDOBJ_SoundMoveAround::ZSNDOBJ_SoundMoveAround() : m_waypoints(new REFTAB(WaypointRecords, 0)) {}

void ZSNDOBJ_SoundMoveAround::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  ReadWaypoints(reader);
}

bool ZSNDOBJ_SoundMoveAround::ReadWaypoints(DBREAD* reader) {
  m_waypoints->Clear();
  reader->GetRefTab(m_waypoints.get());
  m_speed = u32(reader->GetInt());
  if (m_waypoints->GetCount() > 0) return true;
  ZGEOM* owner = GetAttachedGeom();
  SysCom->SetSource(ZSRC)->Printf("WARNING: SoundMoveAround of %s has no waypoints, removed",
                                  owner ? owner->GetShownName() : "");
  MarkForRemoval();
  return false;
}

void ZSNDOBJ_SoundMoveAround::OnInit() {
  m_moved = GetAttachedGeom();
  m_nextWaypoint = 0;
  m_waypointCount = m_waypoints->GetCount();
  if (m_waypointCount <= 0) {
    MarkForRemoval();
    return;
  }
  // A path with one waypoint gives the same point twice; the direction then stays zero and the
  // source rests there.
  GetNextWaypoint(&m_position);
  GetNextWaypoint(&m_target);
  UpdateDirection();
  m_lastUpdate = ZTimeToSeconds(EngineNow());
}

void ZSNDOBJ_SoundMoveAround::GetNextWaypoint(ZVec3* out) {
  if (m_waypointCount <= 0) return;
  ZGEOM* waypoint = GeomOfRef(s32(m_waypoints->GetAt(m_nextWaypoint)));
  if (waypoint && waypoint->GetNode()) *out = waypoint->GetNode()->GetPos();
  // The index advances even when the waypoint did not resolve. The target then stays the point
  // just reached, so the source overshoots it in the next frame and takes the following waypoint.
  if (++m_nextWaypoint >= m_waypointCount) m_nextWaypoint = 0;
}

void ZSNDOBJ_SoundMoveAround::UpdateDirection() {
  ZVec3 difference = m_target - m_position;
  if (difference == ZVec3{0.0f, 0.0f, 0.0f}) return;
  difference.NormalizeUnlessZero();
  m_direction = difference;
}

void ZSNDOBJ_SoundMoveAround::OnFrameUpdate() {
  ZTime now = EngineNow();
  ZTime elapsed = ZTimeSub(now, ZTimeSecondsToTicks(m_lastUpdate));
  // An elapsed time of 0.02 seconds gives a step of 0.2; at speed 5 the source moves 1 unit.
  float step = ZTimeToSeconds(ZTimeMul(elapsed, TenSeconds));
  m_position = m_position + m_direction * (float(m_speed) * step);
  if (m_moved) m_moved->SetPos(m_position);
  // With the target at x = 10 and the direction along +x, a position of 10.5 gives 0.5 and ends
  // the leg; exactly on the target gives 0 and waits one more frame.
  if (Vec3Dot(m_position - m_target, m_direction) > 0.0f) {
    m_position = m_target;
    GetNextWaypoint(&m_target);
    UpdateDirection();
  }
  m_lastUpdate = ZTimeToSeconds(now);
}

bool ZSNDOBJ_SoundMoveAround::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(s32(ZGEOM::RefOf(m_moved)))->Write(m_position)->Write(m_target)->Write(m_direction);
  writer->Write(m_lastUpdate)->Write(m_waypointCount)->Write(m_nextWaypoint);
  return true;
}

bool ZSNDOBJ_SoundMoveAround::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 moved = 0;
  reader->Read(&moved);
  m_moved = GeomOfRef(moved);
  reader->Read(&m_position);
  reader->Read(&m_target);
  reader->Read(&m_direction);
  reader->Read(&m_lastUpdate);
  reader->Read(&m_waypointCount);
  reader->Read(&m_nextWaypoint);
  // The waypoints are not saved: they come from the kept section again.
  u32 size = 0;
  u8* section = GetDataBlock(&size);
  DBREAD kept(section, section ? section + size : nullptr);
  // ReadWaypoints sets neither the count nor the next index, so the progress loaded above is kept.
  if (section) ReadWaypoints(&kept);
  return true;
}
