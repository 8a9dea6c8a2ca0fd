// The actor's path requests and path events: asking the pathfinder (or making a straight path when
// pathfinding is off), accepting or refusing the answer that arrives as "PathResponse", shaping the
// accepted path (maximum length, notify distance, stop short, target area), starting, stopping and
// finishing the walk, following a moving destination, and the events the actor sends itself.
//
// A "PathResponse" record stays its sender's: the actor takes the path out of it (the record's path
// becomes null) and the pathfinder frees the record when the message returns. A response that arrives
// while nothing is pending is left untouched, so its sender frees it with its path.
#include <algorithm>
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"

namespace {

constexpr float TooSmall = 1.0f / 8192.0f;
constexpr float AreaMargin = 10.0f;
constexpr float LongPath = 100000.0f;
constexpr float ReplanDistanceSquared = 600.0f * 600.0f;
constexpr float ArrivedDistance = 75.0f;
constexpr float MoveOnDistance = 150.0f;

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

// A colour from a random unit vector: each component (c + 1) x 127.5.
u32 RandomColour() {
  ZVec3 c{0.0f, 1.0f, 0.0f};
  if (SysInterface) {
    c = {SysInterface->RandomFloatSigned(ZSRC), SysInterface->RandomFloatSigned(ZSRC),
         SysInterface->RandomFloatSigned(ZSRC)};
    const float length = c.Length();
    c = length > TooSmall ? c * (1.0f / length) : ZVec3{0.0f, 1.0f, 0.0f};
  }
  auto byte = [](float v) { return u32(std::clamp((v + 1.0f) * 127.5f, 0.0f, 255.0f)); };
  return 0xFF000000u | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}

// The parameter where the segment a -> b leaves the box of the half-size around the origin.
float LeaveParameter(const ZVec3& a, const ZVec3& b, const ZVec3& half) {
  float t = 1e38f;
  for (int axis = 0; axis < 3; axis++) {
    if (b[axis] > a[axis]) t = std::min(t, (half[axis] - a[axis]) / (b[axis] - a[axis]));
    if (b[axis] < a[axis]) t = std::min(t, (half[axis] + a[axis]) / (a[axis] - b[axis]));
  }
  return std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

// Requests ------------------------------------------------------------------------------------------

void ZActor::RequestPath(const ZVec3& start, const ZVec3& goal) {
  m_destinationSet = 0;
  if (!m_pathfindingEnabled) {
    // The actor answers itself with the straight line.
    ZPfPath* path = ZPfPath::Create(2);
    if (!path) return;
    const float length = (goal - start).Length();
    path->vertices[0] = {0.0f, start};
    path->vertices[1] = {length, goal};
    path->totalLength = length;
    PathResponseData response{start, goal, 1, path, false};
    m_pendingRequest = 1;
    FindPath(&response);
    ZPfPath::Release(response.path);
    return;
  }
  if (!m_pathfinder) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Path finder enabled but no path finder found");
    return;
  }
  // The marker lets an answer given from inside the call be accepted.
  m_pendingRequest = RequestInProgress;
  const bool noGoalPoint = m_noGoalPoint && !m_skipAreaCutOnce;
  const s32 number = m_pathfinder->RequestPath(s32(RefOf(this)), &start, &goal, 0, 0.0f, false, noGoalPoint);
  // An answer taken inside the call leaves nothing pending: a later stray one is stale.
  if (m_pendingRequest == RequestInProgress) m_pendingRequest = number;
}

void ZActor::FindPath(PathResponseData* response) {
  if (!response) return;
  const bool skipAreaCut = m_skipAreaCutOnce != 0;
  m_skipAreaCutOnce = 0;
  if (m_pendingRequest == 0) return;  // stale: its sender frees it
  m_pendingRequest = 0;
  ZPfPath* path = response->path;
  response->path = nullptr;
  if (!path) {
    if (IsShowingPath()) {
      RemovePathLines();
      DrawPathLine(response->start, response->goal, RandomColour());
      SysCom->SetSource(ZSRC)->Printf("ERROR: Unresolvable path for %s", m_displayName.c_str());
    }
    return NotifyPathError(0);
  }
  if (RefusedByLength(path) || !CutShort(path) || (!skipAreaCut && !CutAtTargetArea(path))) return;
  AcceptPath(path);
}

// A path longer than the maximum is refused (the maximum is used up either way); a negative notify
// distance becomes a distance from the start.
bool ZActor::RefusedByLength(ZPfPath* path) {
  if (m_maxPathLength > 0.0f && m_maxPathLength < path->totalLength) {
    ZPfPath::Release(path);
    NotifyPathError(2);
    m_maxPathLength = 0.0f;
    return true;
  }
  m_maxPathLength = 0.0f;
  if (m_notifyDistance < 0.0f) {
    const float before = -m_notifyDistance;
    if (before >= path->totalLength)
      NotifyPathPoint();
    else
      m_notifyDistance = path->totalLength - before;
  }
  return false;
}

// Ends the path the stop-short distance before its goal; false (the path freed) when nothing is left.
bool ZActor::CutShort(ZPfPath* path) {
  const float s = m_stopShort;
  if (s == 0.0f) return true;
  m_stopShort = 0.0f;
  if (s + TooSmall >= path->totalLength) {
    ZPfPath::Release(path);
    NotifyPathError(1);
    return false;
  }
  const float length = path->totalLength - s;
  int i = path->count - 1;
  while (i >= 0 && !(path->vertices[i].length < length)) i--;
  if (i < 0 || i + 1 >= path->count) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: The path found for %s has no point to walk from; it is dropped",
                                    m_displayName.c_str());
    ZPfPath::Release(path);
    NotifyPathError(0);
    return false;
  }
  ZPfPathVertex& a = path->vertices[i];
  ZPfPathVertex& b = path->vertices[i + 1];
  const float span = b.length - a.length;
  const float t = span > TooSmall ? (length - a.length) / span : 0.0f;
  b.position = a.position + (b.position - a.position) * t;
  b.length = length;
  path->count = i + 2;
  path->totalLength = length;
  m_faceDirectionSet = 0;
  return true;
}

// Ends the path where it first reaches the target area; false (the path freed, PATHERROR 3) when it
// never does.
bool ZActor::CutAtTargetArea(ZPfPath* path) {
  ZGEOM* area = GeomOf(m_targetArea);
  if (!m_targetArea || !area || path->count < 1) return true;
  m_pathCutAtArea = 0;
  int n = path->count - 1;
  if (AreaHolds(area, path->vertices[n].position, AreaMargin)) return true;
  while (n >= 0 && !AreaHolds(area, path->vertices[n].position, AreaMargin)) n--;
  if (n < 0) {
    ZPfPath::Release(path);
    NotifyPathError(3);
    return false;
  }
  const float passed = path->totalLength - path->vertices[n].length;
  if (!(passed > 0.0f)) return true;
  m_pathCutAtArea = 1;
  m_faceDirectionSet = 0;
  const ZVec3 centre = area->GetNode()->GetBoundCenter();
  const ZVec3 a = area->WorldToLocalPoint(path->vertices[n].position) - centre;
  const ZVec3 b = area->WorldToLocalPoint(path->vertices[n + 1].position) - centre;
  const float t = LeaveParameter(a, b, area->GetNode()->GetBoundSize());
  ZPfPathVertex& cut = path->vertices[n + 1];
  cut.position = area->LocalToWorldPoint(a + (b - a) * t + centre);
  const float distance = (cut.position - path->vertices[n].position).Length();
  cut.length = path->vertices[n].length + distance;
  path->count = n + 2;
  path->totalLength -= passed - distance;
  return true;
}

void ZActor::AcceptPath(ZPfPath* path) {
  if (!m_following) StopAnims(true);
  if (m_path) {
    const u8 faceSet = m_faceDirectionSet;
    const ZVec3 face = m_faceDirection;
    StopPathFollow(2, 4, false);
    m_faceDirectionSet = faceSet;
    m_faceDirection = face;
  }
  m_path = path;
  RemovePathLines();
  if (IsShowingPath()) {
    const u32 colour = RandomColour();
    for (int i = 0; i + 1 < path->count; i++)
      DrawPathLine(path->vertices[i].position, path->vertices[i + 1].position, colour);
  }
  if (path->totalLength > LongPath) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: Path seems to be a tad long %f for %s",
                                    double(path->totalLength), m_displayName.c_str());
  }
  if (!m_groundProbing) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: %s ShootIntoGround was disabled while starting a new path - now enabled!",
        m_displayName.c_str());
    m_groundProbing = 1;
  }
  StartFollowing();
  if (m_locomotionState == StateWaitingForPathway) m_locomotionState = 0;
}

void ZActor::StartFollowing() {
  m_lookAhead = DefaultLookAhead;
  m_pathDistance = 0.0f;
  m_following = 1;
  m_lockedDoor = 0;
  m_nearEndReported = 0;
  FindNextDoor();
  FindNextPathway();
}

void ZActor::FollowPath(ZPfPath* path, bool groundProbingOff) {
  if (m_path) StopPathFollow(2, 0, false);
  m_path = path;
  if (path && path->count > 0)
    m_moveTargetPosition =
        path->totalLength > 0.0f ? path->vertices[0].position : path->vertices[path->count - 1].position;
  m_faceDirectionSet = 0;
  if (groundProbingOff) m_groundProbing = 0;
  StartFollowing();
}

void ZActor::SetMoveTarget(const ZVec3& position, const ZVec3& direction) {
  m_moveTargetPosition = position;
  m_moveTargetDirection = direction;
  m_following = 1;
}

void ZActor::SetFaceDirection(const ZVec3* direction) {
  if (!direction) {
    m_faceDirectionSet = 0;
    return;
  }
  ZVec3 flat{direction->x, 0.0f, direction->z};
  const float length = flat.Length();
  m_faceDirection = length > 0.0f ? flat * (1.0f / length) : flat;
  m_faceDirectionSet = 1;
}

void ZActor::GetMoveTarget(ZVec3* out) {
  if (m_following) {
    *out = m_moveTargetPosition;
    return;
  }
  ZMat3 mat;
  GetTransform(&mat, out);
}

void ZActor::MoveTo(const ZVec3& goal, const ZVec3* faceDirection) {
  ZVec3 start;
  GetMoveTarget(&start);
  SetFaceDirection(faceDirection);
  RequestPath(start, goal);
}

// Stopping ------------------------------------------------------------------------------------------

void ZActor::StopPathFollow(s32 reason, s32 value, bool keepRequest) {
  if (!keepRequest) m_pendingRequest = 0;
  m_stopReason = reason;
  m_stopValue = value;
  if (m_path) {
    ReleasePath();
    if (reason != 1) m_faceDirectionSet = 0;
    ShootIntoGround(&m_moveTargetPosition, true, false);
  }
  // A walking actor comes to a stop first; the locomotion finishes then.
  if (m_following && m_locomotionState != StateWaitingForPathway) return;
  FinishPathFollow(IsAlive() != 0);
}

void ZActor::FinishPathFollow(bool snap) {
  switch (m_stopReason) {
    case 1:
      if (m_path) {
        // A new path was taken while stopping: the actor walks on and nothing is reported.
        m_locomotionState = m_column = m_stopReason = m_stopValue = 0;
        return;
      }
      NotifyPathFinished(0);
      break;
    case 2:
      NotifyPathCanceled(m_stopValue);
      break;
    case 3:
      NotifyPathCanceledLockedDoor(m_lockedDoor);
      break;
    case 4:
      NotifyPathError(0);
      break;
    default:
      break;
  }
  if (!m_path) {
    m_following = 0;
    if (snap) {
      ZMat3 mat;
      ZVec3 pos;
      GetTransform(&mat, &pos);
      ShootIntoGround(&pos, true, true);
      m_moveTargetPosition = pos;
      SetTransform(mat, pos);
    }
  }
  m_locomotionState = m_column = m_stopReason = m_stopValue = 0;
}

void ZActor::PlaceAt(const ZMat3& mat, const ZVec3& pos) {
  SetTransform(mat, pos);
  if (IsInCutSequence()) return;
  if (m_following) {
    StopPathFollow(2, 2, false);
    m_following = 0;
    if (m_locomotionState == StateOnPathway) {
      ReleasePathway();
      m_locomotionState = 0;
    }
    FinishPathFollow(IsAlive() != 0);
  }
  m_moveTargetPosition = pos;
}

void ZActor::ReleasePath() {
  ZPfPath::Release(m_path);
  m_path = nullptr;
}

// Destinations --------------------------------------------------------------------------------------

void ZActor::SetDestination(const ZVec3* destination) {
  if (!destination) return;
  m_destination = *destination;
  m_destinationSet = 1;
  if (m_path && m_path->count > 0) {
    const ZVec3 moved = m_path->vertices[m_path->count - 1].position - m_destination;
    if (Vec3Dot(moved, moved) > ReplanDistanceSquared) UpdateDestination(0);
  }
}

void ZActor::UpdateDestination(s32 value) {
  if (!m_destinationSet) return SendPathEvent(m_msg.pathRequest, uword(u32(value)));
  ZMat3 mat;
  ZVec3 pos;
  GetTransform(&mat, &pos);
  const float r = (m_destination - pos).Length();
  if (r <= ArrivedDistance) {
    m_destinationSet = 0;
    return;
  }
  m_speedFactor = r > 300.0f ? 1.2f : r < 200.0f ? 0.9f : 1.0f;
  if (r > MoveOnDistance) {
    const ZVec3 destination = m_destination;
    MoveTo(destination, nullptr);
  }
}

// Events ----------------------------------------------------------------------------------------------

void ZActor::SendPathEvent(u16 message, uword value) {
  m_notifyDistance = 0.0f;
  m_notifyOnStep = 0;
  ReceiveMessage(message, value, nullptr);
}

void ZActor::NotifyPathFinished(s32 value) {
  if (m_pendingRequest > 0) return;
  SendPathEvent(m_msg.pathFinished, uword(u32(value)));
}

void ZActor::NotifyPathCanceled(s32 value) { SendPathEvent(m_msg.pathCanceled, uword(u32(value))); }

void ZActor::NotifyPathCanceledLockedDoor(s32 value) {
  SendPathEvent(m_msg.pathCanceledLockedDoor, uword(u32(value)));
}

void ZActor::NotifyPathError(s32 value) { SendPathEvent(m_msg.pathError, uword(u32(value))); }

void ZActor::NotifyPathPoint() { SendPathEvent(m_msg.pathNotify, 0); }

// Pathfinder links and debug lines ------------------------------------------------------------------

void ZActor::SetPathfinderLinks(u32 boxRef, bool state) {
  if (!m_pathfinder) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: SetPathfinderLinks(): No pathfinder");
    return;
  }
  ZGEOM* box = GeomOf(boxRef);
  if (!box || !box->GetNode()) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: SetPathfinderLinks() called with null box");
    return;
  }
  m_pathfinder->SetBoxState(box->LocalToWorldPoint(ZVec3{}), box->GetNode()->GetBoundSize(), state);
}

void ZActor::DrawPathLine(const ZVec3& from, const ZVec3& to, u32 colour) {
  ZROOM* root = RootGroup();
  if (!root || !m_debugLines) return;
  const int handle = root->AddDebugLine(from, to, colour);
  if (handle) m_debugLines->Add(uword(u32(handle)));
}

void ZActor::RemovePathLines() {
  if (!m_debugLines) return;
  ZROOM* root = RootGroup();
  for (int i = 0; i < m_debugLines->GetCount(); i++) {
    if (root) root->RemoveDebugLine(int(u32(m_debugLines->GetAt(i))));
  }
  m_debugLines->Clear();
}
