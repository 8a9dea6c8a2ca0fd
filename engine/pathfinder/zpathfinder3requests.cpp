// ZPathfinder3: path requests, their processing over frames and the post-processing of found paths.
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/cpathrequestqueue.h"
#include "engine/pathfinder/timeslicing.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr s32 NobodyWaits = -1;
constexpr s32 Cancelled = 0;
// A first vertex this far from where the requester stood is moved there; farther off it is only
// reported.
constexpr float FirstVertexSnap = 10.0f;
constexpr float FirstVertexWarning = 200.0f;
// Doors are looked for this far above the path, where a walker's body passes them.
constexpr float DoorTestRaise = 50.0f;
constexpr float DoorRayLimit = 10.0f;
constexpr float GateRayLimit = 1.0f;
constexpr float CrossingStep = 0.0001f;
constexpr int MaxCrossings = 5;

bool Waits(s32 requester) { return requester != Cancelled && requester != NobodyWaits; }

ZVec3 Raised(ZVec3 point, float by) {
  point.y += by;
  return point;
}

// The nearest of the quads along the segment from p by d, within t in [0, limit]; -1 for none. Each
// quad is two triangles tested from both sides; of equal hits the later triangle wins.
int RayAgainstQuads(const BlockerQuad* quads, int count, const ZVec3& p, const ZVec3& d, float limit,
                    float* hit) {
  int found = -1;
  float best = limit;
  for (int q = 0; q < count; ++q) {
    const ZVec3* c = quads[q].corners;
    const ZVec3 triangles[2][3] = {{c[0], c[1], c[2]}, {c[2], c[3], c[0]}};
    for (const auto& tri : triangles) {
      float t = 0.0f;
      if (RayTriangleIntersect(p, d, tri[0], tri[1], tri[2], t, true) && t >= 0.0f && t <= best) {
        best = t;
        found = q;
      }
    }
  }
  *hit = best;
  return found;
}

// The cumulative lengths from the first vertex, and the total.
void Measure(ZPfPath* path) {
  for (s32 v = 1; v < path->count; ++v) {
    path->vertices[v].length =
        path->vertices[v - 1].length + (path->vertices[v].position - path->vertices[v - 1].position).Length();
  }
  path->totalLength = path->count > 0 ? path->vertices[path->count - 1].length : 0.0f;
}

// Restores the slice's enabled state on every way out of a run to completion.
class SliceEnabledScope {
 public:
  SliceEnabledScope(CTimeSlice* slice, bool disable)
      : m_slice(slice), m_previous(disable ? slice->SetEnabled(false) : slice->IsEnabled()) {}
  ~SliceEnabledScope() { m_slice->SetEnabled(m_previous); }
  SliceEnabledScope(const SliceEnabledScope&) = delete;
  SliceEnabledScope& operator=(const SliceEnabledScope&) = delete;

 private:
  CTimeSlice* m_slice;
  bool m_previous;
};

}  // namespace

void ZPathfinder3::ReleaseResponse(PathResponseData* response) {
  if (!response) return;
  ZPfPath::Release(response->path);
  EngineFree(response);
}

// Requests -------------------------------------------------------------------------------------------

s32 ZPathfinder3::RequestPath(s32 requester, const ZVec3* start, const ZVec3* goal, s32 unused, float maxCost,
                              bool noStartPoint, bool noGoalPoint) {
  (void)unused;
  if (!m_pRequestQueue) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZPathFinder3::RequestPath(..); no m_pRequestQueue.\n");
    return 0;
  }
  const ZVec3 raisedStart = Raised(*start, m_fHeightOffset + StartRaise);
  const ZVec3 raisedGoal = Raised(*goal, m_fHeightOffset + StartRaise);
  if (!m_bPacked) {
    SysCom->SetSource(ZSRC)->Printf("Don't use unpacked");
    Z_FAIL("the pathfinder data is packed");
  } else if (ZPfPath* straight = m_pOctree ? m_pOctree->FindStraightPath(raisedStart, raisedGoal) : nullptr) {
    auto* response = static_cast<PathResponseData*>(EngineAlloc(sizeof(PathResponseData)));
    *response = {raisedStart, raisedGoal, -1, PostProcessPath(straight), false};
    // Cancelled before the answer goes out: a request the receiver makes while it handles the
    // answer is a new one and stays.
    CancelRequestsOf(requester);
    Deliver(requester, response);
    return -1;
  }

  PathRequest request = {};
  request.requester = requester;
  request.start = *start;
  request.goal = *goal;
  request.maxCost = maxCost;
  request.noStartPoint = noStartPoint ? 1 : 0;
  request.noGoalPoint = noGoalPoint ? 1 : 0;
  // A requester waits for one answer: a newer request takes its pending one's place.
  for (PathRequest* pending = m_pRequestQueue->First(); pending; pending = m_pRequestQueue->Next()) {
    if (pending->requester != requester) continue;
    request.number = m_nNextRequestId++;
    *pending = request;
    return request.number;
  }
  request.number = m_nNextRequestId++;
  if (m_pRequestQueue->Push(request)) return request.number;
  UpdateRequests(true);
  if (!m_pRequestQueue->Push(request)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZPathFinder3::RequestPath(..); queue still full.\n");
    Z_FAIL("a run of the request queue frees a place");
    return 0;
  }
  SysCom->SetSource(ZSRC)->Printf("WARNING: Path request queue is full.\n");
  return request.number;
}

void ZPathfinder3::CancelRequestsOf(s32 requester) {
  for (PathRequest* pending = m_pRequestQueue->First(); pending; pending = m_pRequestQueue->Next()) {
    if (pending->requester == requester) pending->requester = Cancelled;
  }
}

void ZPathfinder3::Deliver(s32 requester, PathResponseData* response) {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* target = Waits(requester) && database ? database->GeomFromRef(requester) : nullptr;
  if (target) {
    ZMsgRecord<PathResponseData> record(response);
    target->ReceiveMessage(m_msgPathResponse, record.Data(), nullptr);
  }
  // A receiver that keeps the answer says so; nobody else holds it.
  if (!response->kept) ReleaseResponse(response);
}

// Processing -----------------------------------------------------------------------------------------

void ZPathfinder3::UpdateRequests(bool runToCompletion) {
  CClassFrameUpdateContext& ctx = *m_pFrameContext;
  SliceEnabledScope enabled(m_pTimeSlice.get(), runToCompletion);
  ctx.Enter();
  if (ctx.Runs(0)) {
    m_pTimeSlice->Reset();
    PathRequest skipped;
    while (m_pRequestQueue->Peek(&ctx.request) && ctx.request.requester == Cancelled)
      m_pRequestQueue->Pop(&skipped);
    ctx.serving = m_pRequestQueue->Peek(&ctx.request);
    if (ctx.Yield()) return;
  }
  if (ctx.Runs(1)) {
    m_pTimeSlice->Start();
    if (ctx.serving) {
      RespondToRequest(ctx.respond, ctx.request);
      if (!ctx.respond.Finished()) return;
      ctx.serving = false;
    }
    if (ctx.Yield()) return;
  }
  ctx.Finish();
}

ZVec3 ZPathfinder3::RequestStart(const PathRequest& request) const {
  ZEngineDataBase* database = EngineDataBase();
  ZGEOM* requester =
      Waits(request.requester) && database ? database->GeomFromRef(request.requester) : nullptr;
  // A character walks on from where it is heading, not from where it asked.
  if (requester && requester->IsKindOf(ControlledIkTypeId)) {
    if (auto* actor = dynamic_cast<ZActor*>(requester)) return *actor->GetMoveTargetPosition();
  }
  return request.start;
}

void ZPathfinder3::RespondToRequest(CRespondToRequestContext& ctx, const PathRequest& request) {
  ctx.Enter();
  if (ctx.Runs(0)) {
    ZPfPath* path = nullptr;
    if (m_bCorrupt) {
      // Each request is told once that there is no path; kept queued, it would block every later
      // one and repeat the warning every frame.
      SysCom->SetSource(ZSRC)->Printf("WARNING! Pathfinder info is corrupt! Please recalculate.");
    } else if (m_pOctree) {
      CFindPathContext& search = ctx.findPath;
      search.Enter();
      if (search.Runs(0)) {
        m_pOctree->FindPath(search.packed, Raised(RequestStart(request), m_fHeightOffset),
                            Raised(request.goal, m_fHeightOffset), request.maxCost, request.noStartPoint != 0,
                            request.noGoalPoint != 0);
        if (!search.packed.Finished()) {
          if (!search.packed.path) return;
          SysCom->SetSource(ZSRC)->Printf("Not finished? But path was found!");
          Z_FAIL("a path is found only by a finished search");
          // The hook returned: the request fails.
          ZPfPath::Release(search.packed.path);
          search.packed.path = nullptr;
        }
      }
      search.Finish();
      path = search.packed.path;
      search.packed.path = nullptr;
    }
    if (path) path = PostProcessPath(path);
    ZEngineDataBase* database = EngineDataBase();
    if (Waits(request.requester) && database && database->NodeFromRef(u32(request.requester))) {
      if (path && path->count >= 1) MoveFirstVertexToStart(path, request.start);
      auto* response = static_cast<PathResponseData*>(EngineAlloc(sizeof(PathResponseData)));
      *response = {request.start, request.goal, request.number, path, false};
      Deliver(request.requester, response);
    } else {
      ZPfPath::Release(path);
    }
    // A request replaced while it was searched keeps its place and is searched anew.
    PathRequest head;
    if (m_pRequestQueue->Peek(&head) && head.number == request.number) m_pRequestQueue->Pop(&head);
  }
  ctx.Finish();
}

void ZPathfinder3::MoveFirstVertexToStart(ZPfPath* path, const ZVec3& start) {
  const float d = (start - path->vertices[0].position).Length();
  if (d > FirstVertexWarning) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: Pathfinder start point is more than two meters from actual actor position (%f cm).\n",
        double(d));
  }
  if (d > FirstVertexSnap && d < FirstVertexWarning) {
    path->vertices[0].position = start;
    Measure(path);
  }
}

// Post-processing ------------------------------------------------------------------------------------

int ZPathfinder3::WalkDoorCrossings(const ZVec3& from, const ZVec3& to, ZVec3* points, s32* doors) const {
  ZVec3 p = Raised(from, DoorTestRaise);
  const ZVec3 q = Raised(to, DoorTestRaise);
  int crossings = 0;
  while (crossings < MaxCrossings) {
    float t = 0.0f;
    const int quad = RayAgainstQuads(m_pDoorQuads.get(), m_nDoorQuads, p, q - p, DoorRayLimit, &t);
    if (quad < 0 || t > 1.0f) break;
    if (points) points[crossings] = Raised(p + (q - p) * t, -DoorTestRaise);
    if (doors) doors[crossings] = m_pDoorQuads[size_t(quad)].doorNumber;
    // Just past the door, so the next cast does not find it again.
    p = p + (q - p) * (t + CrossingStep);
    ++crossings;
  }
  return crossings;
}

ZPfPath* ZPathfinder3::PostProcessPath(ZPfPath* path) {
  if (!path) return nullptr;
  if (path->count < 2) {
    SysCom->SetSource(ZSRC)->Printf(
        "Internal pathfinder-error: Path with only %i verts. Responding with No Path.", int(path->count));
    ZPfPath::Release(path);
    return nullptr;
  }
  BuildBlockerQuads();
  const ZVec3& last = path->vertices[path->count - 1].position;
  const ZVec3& beforeLast = path->vertices[path->count - 2].position;
  float t = 0.0f;
  if (RayAgainstQuads(m_pGateQuads.get(), m_nGateQuads, beforeLast, last - beforeLast, GateRayLimit, &t) >=
      0) {
    SysCom->SetSource(ZSRC)->Printf("Nittelod 2! End of path collided with DynamicsEnabled gate.");
    ZPfPath::Release(path);
    return nullptr;
  }
  int crossings = 0;
  for (s32 i = 0; i + 1 < path->count; ++i)
    crossings +=
        WalkDoorCrossings(path->vertices[i].position, path->vertices[i + 1].position, nullptr, nullptr);
  if (crossings == 0) return path;

  ZPfPath* doors = ZPfPath::Create(path->count + crossings);
  if (!doors) return path;
  doors->totalLength = path->totalLength;
  s32 count = 0;
  for (s32 i = 0; i < path->count; ++i) {
    doors->vertices[count++].position = path->vertices[i].position;
    if (i + 1 == path->count) break;
    ZVec3 points[MaxCrossings];
    s32 numbers[MaxCrossings];
    const int found =
        WalkDoorCrossings(path->vertices[i].position, path->vertices[i + 1].position, points, numbers);
    for (int c = 0; c < found && count < doors->count; ++c) {
      doors->vertices[count].position = points[c];
      doors->doorNumbers[count++] = numbers[c];
    }
  }
  doors->count = count;
  Measure(doors);
  ZPfPath::Release(path);
  return doors;
}
