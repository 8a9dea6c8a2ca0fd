// The actor's part of a saved game, after the linked object with hands: field by field in a fixed
// order, little-endian, no pointers (the pathfinder as its GeomRef, the upper-body animation as the
// writer's pointer item). A saved path is its point count, total length, vertices and door numbers;
// a count the bytes do not hold fails the load.
#include <cstring>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zsyscom.h"

namespace {

constexpr u32 VertexBytes = 16;
constexpr u32 DoorBytes = 4;

void WritePath(ZSaveGame* writer, const ZPfPath* path) {
  writer->Write(u8(path ? 1 : 0));
  if (!path) return;
  writer->Write(path->count);
  writer->Write(path->totalLength);
  for (int i = 0; i < path->count; i++) {
    writer->Write(path->vertices[i].length);
    writer->Write(path->vertices[i].position);
  }
  for (int i = 0; i < path->count; i++) writer->Write(path->doorNumbers[i]);
}

float FloatAt(const u8* bytes) {
  float value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

s32 IntAt(const u8* bytes) {
  s32 value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

// The saved path; false (nothing made) when its count is not positive or its bytes are missing.
bool ReadPath(ZLoadGame* reader, ZPfPath** out) {
  *out = nullptr;
  u8 present = 0;
  reader->Read(&present);
  if (!present) return true;
  s32 count = 0;
  float total = 0.0f;
  reader->Read(&count);
  reader->Read(&total);
  const void* vertices = nullptr;
  const void* doors = nullptr;
  const bool fits = count > 0 && u64(count) * (VertexBytes + DoorBytes) <= 0x7FFFFFFFu &&
                    reader->GetDataPointer(&vertices, u32(count) * VertexBytes) && vertices &&
                    reader->GetDataPointer(&doors, u32(count) * DoorBytes) && doors;
  if (!fits) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The saved path of an actor holds %d points its bytes do not hold",
                                    int(count));
    return false;
  }
  ZPfPath* path = ZPfPath::Create(count);
  if (!path) return false;
  path->totalLength = total;
  for (int i = 0; i < count; i++) {
    const u8* v = static_cast<const u8*>(vertices) + u32(i) * VertexBytes;
    path->vertices[i] = {FloatAt(v), {FloatAt(v + 4), FloatAt(v + 8), FloatAt(v + 12)}};
    path->doorNumbers[i] = IntAt(static_cast<const u8*>(doors) + u32(i) * DoorBytes);
  }
  *out = path;
  return true;
}

}  // namespace

bool ZActor::Save(ZSaveGame* w) {
  if (!ZLNKWHANDS::Save(w)) return false;
  w->Write(m_updateSlot)->Write(m_collisionRadius)->Write(m_activationCount)->Write(m_lastUpdateTime);
  w->Write(m_locomotionState)
      ->Write(m_column)
      ->Write(m_previousColumn)
      ->Write(m_missingColumn)
      ->Write(m_alive);
  w->Write(m_moveTargetPosition)->Write(m_lookAhead)->Write(m_heading);
  w->Write(static_cast<ZGEOM*>(m_pathfinder))->Write(m_pathfindingEnabled);
  WritePath(w, m_path);
  w->Write(m_faceDirectionSet)->Write(m_faceDirection)->Write(m_turnStartHeading);
  w->Write(m_stopShort)->Write(m_maxPathLength);
  w->Write(m_targetArea)->Write(m_pathCutAtArea)->Write(m_notifyDistance)->Write(m_noGoalPoint);
  w->Write(m_nextDoorDistance)->Write(m_speedFactor);
  w->Write(m_groundProbing)
      ->Write(m_probeMask)
      ->Write(m_probeFailed)
      ->Write(m_probeOption)
      ->Write(m_alwaysReprobe);
  w->Write(m_groundHeightFrom)->Write(m_groundHeightTo)->Write(m_nextProbeDistance);
  for (float distance : m_stopDistances) w->Write(distance);
  w->Write(m_pathDistance)->Write(m_following)->Write(m_stopReason);
  w->Write(m_room)->Write(m_trackLinkList)->Write(m_lockedDoor)->Write(m_nearEndReported);
  w->Write(m_gameValueB)->Write(m_lookAtRef);
  for (const ZMoveAnimOverride& entry : m_overrides)
    w->Write(entry.moveType)->Write(entry.column)->Write(entry.entry.offset)->Write(entry.entry.extra);
  w->Write(m_moveType)->Write(m_walkBackwards)->Write(m_phase)->Write(m_animDuration)->Write(m_forwardSpeed);
  w->Write(m_backwardSpeed)->Write(m_startOffsetTime)->Write(m_turnRate)->Write(m_moveAnimsLocked);
  w->WritePointer(m_upperBodyAnim)->Write(m_inTargetList)->Write(m_stopValue);
  return !w->HasFailed();
}

bool ZActor::Load(ZLoadGame* r) {
  if (!ZLNKWHANDS::Load(r)) return false;
  r->Read(&m_updateSlot), r->Read(&m_collisionRadius), r->Read(&m_activationCount),
      r->Read(&m_lastUpdateTime);
  r->Read(&m_locomotionState), r->Read(&m_column), r->Read(&m_previousColumn), r->Read(&m_missingColumn);
  r->Read(&m_alive);
  r->Read(&m_moveTargetPosition), r->Read(&m_lookAhead), r->Read(&m_heading);
  s32 pathfinderRef = 0;
  r->Read(&pathfinderRef), r->Read(&m_pathfindingEnabled);
  m_pathfinder = dynamic_cast<ZPathfinder3*>(GeomOf(u32(pathfinderRef)));
  ZPfPath* path = nullptr;
  if (!ReadPath(r, &path)) return false;
  ReleasePath();
  m_path = path;
  r->Read(&m_faceDirectionSet), r->Read(&m_faceDirection), r->Read(&m_turnStartHeading);
  r->Read(&m_stopShort), r->Read(&m_maxPathLength);
  r->Read(&m_targetArea), r->Read(&m_pathCutAtArea), r->Read(&m_notifyDistance), r->Read(&m_noGoalPoint);
  r->Read(&m_nextDoorDistance), r->Read(&m_speedFactor);
  r->Read(&m_groundProbing), r->Read(&m_probeMask), r->Read(&m_probeFailed), r->Read(&m_probeOption);
  r->Read(&m_alwaysReprobe);
  r->Read(&m_groundHeightFrom), r->Read(&m_groundHeightTo), r->Read(&m_nextProbeDistance);
  for (float& distance : m_stopDistances) r->Read(&distance);
  r->Read(&m_pathDistance), r->Read(&m_following), r->Read(&m_stopReason);
  r->Read(&m_room), r->Read(&m_trackLinkList), r->Read(&m_lockedDoor), r->Read(&m_nearEndReported);
  r->Read(&m_gameValueB), r->Read(&m_lookAtRef);
  for (ZMoveAnimOverride& entry : m_overrides) {
    r->Read(&entry.moveType), r->Read(&entry.column), r->Read(&entry.entry.offset);
    r->Read(&entry.entry.extra);
  }
  r->Read(&m_moveType), r->Read(&m_walkBackwards), r->Read(&m_phase), r->Read(&m_animDuration);
  r->Read(&m_forwardSpeed), r->Read(&m_backwardSpeed), r->Read(&m_startOffsetTime), r->Read(&m_turnRate);
  r->Read(&m_moveAnimsLocked);
  m_upperBodyAnim = static_cast<const ZAnimRecord*>(r->ReadPointer());
  r->Read(&m_inTargetList), r->Read(&m_stopValue);
  RestoreMoveTargetDirection();
  return !r->HasFailed();
}

// A step reads the move target direction before it steers, and the steering sets it from the path
// at the path distance: on a path it is found there again, so the first step after the load covers
// what it would have. A walk on without a path heads for its move target.
void ZActor::RestoreMoveTargetDirection() {
  if (m_path && m_path->count > 0)
    m_moveTargetDirection = m_path->SegmentDirection(m_path->FindSegment(m_pathDistance));
  else if (m_following)
    m_moveTargetDirection = m_heading;
}
