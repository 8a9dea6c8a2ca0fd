// Civilians walking the designers' routes.
#include "LWBackground/civilianpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LWBackground/zlwhero.h"
#include "engine/Skein_Engine/zscripteventsender.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactor.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/pathfinder/zpfpath.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

// One route of the designers. Its OnInit hands the settings to the CivilianPathList on its group,
// which does the rest of the work.
ZROUT_CLASSINFO(ZLIST_CivilianPath, "CivilianPath", "ZLIST", 0, EVENT_INIT);
ZROUT_CLASSINFO(ZGROUP_CivilianPathList, "CivilianPathList", "ZGROUP", 0,
                EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

constexpr const char* CivilianPathMessage = "Msg_CivilianPath";

// The route's points in world space, in list order.
std::vector<ZVec3> RoutePoints(u32 listRef) {
  std::vector<ZVec3> points;
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(listRef));
  const int count = list ? list->GetMemberCount() : 0;
  // A member whose ref no longer resolves is left out, so there can be fewer points than list
  // members; the others keep their order.
  for (int i = 0; i < count; i++)
    if (ZGEOM* point = ZGEOM::GeomOf(list->GetMember(i))) points.push_back(WorldPositionOf(point));
  return points;
}

// A copy of the path with all of its arrays; null for none.
ZPfPath* CopyPath(const ZPfPath* path) {
  ZPfPath* copy = path ? ZPfPath::Create(path->count) : nullptr;
  if (!copy) return nullptr;
  copy->totalLength = path->totalLength;
  std::copy_n(path->vertices, path->count, copy->vertices);
  return copy;
}

// The direction turned by the angle about the vertical axis.
ZVec3 TurnedAboutY(const ZVec3& v, float angle) {
  // A positive quarter turn takes +x to -z: (1, 0, 0) becomes (0, 0, -1).
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

// Set-up ----------------------------------------------------------------------------------------

CivilianPathList::CivilianPathList() {
  m_msgRequestNewPath = EngineMessageId("Msg_RequestNewPath");
  m_msgCivilianPath = EngineMessageId(CivilianPathMessage);
  m_msgPathResponse = EngineMessageId("PathResponse");
  m_capacity = CapacityFor(SysInterface ? SysInterface->GetProcessorMHz() : 0.0f);
}

CivilianPathList::~CivilianPathList() { FreePaths(); }

// Both limits belong to the lower step: 1400 MHz gives 50 and 1000 MHz gives 30. An unknown speed
// (0) gives 100, the largest capacity, which LoadState uses as its upper bound.
int CivilianPathList::CapacityFor(float processorMHz) {
  if (processorMHz <= 0.0f || processorMHz > 1400.0f) return 100;
  return processorMHz > 1000.0f ? 50 : 30;
}

void CivilianPathList::FreePaths() {
  for (Route& route : m_routes) {
    ZPfPath::Release(route.path);
    route.path = nullptr;
  }
}

// A route is known by its index in m_routes, which the civilians store in a byte. Routes are
// therefore only added at the end, and their number is capped. Note that flag2 comes before flag1
// in the parameters.
bool CivilianPathList::AddRoute(ZLIST* list, s32 userLimit, float spawnInterval, bool flag2, bool flag1,
                                bool repeat) {
  if (GetRouteCount() >= MaxRoutes) {
    SysCom->SetSource(ZSRC)->Printf("Warning: Too many civilian paths\n");
    return false;
  }
  Route route;
  route.list = ZGEOM::RefOf(list);
  route.userLimit = userLimit;
  route.spawnInterval = spawnInterval;
  route.flag1 = flag1 ? 1 : 0;
  route.flag2 = flag2 ? 1 : 0;
  route.repeat = repeat ? 1 : 0;
  // The first civilian may set out at once; SendOnRoute spaces the later ones.
  route.nextSpawn = EngineSeconds();
  const std::vector<ZVec3> points = RoutePoints(route.list);
  route.pointCount = s32(points.size());
  if (!points.empty()) {
    route.boxMin = route.boxMax = points[0];
    ZVec3 sum = {0.0f, 0.0f, 0.0f};
    for (const ZVec3& p : points) {
      route.boxMin = {std::min(route.boxMin.x, p.x), std::min(route.boxMin.y, p.y),
                      std::min(route.boxMin.z, p.z)};
      route.boxMax = {std::max(route.boxMax.x, p.x), std::max(route.boxMax.y, p.y),
                      std::max(route.boxMax.z, p.z)};
      sum = sum + p;
    }
    route.average = sum * (1.0f / float(points.size()));
  }
  m_routes.push_back(route);
  // Built on the stored element, not on the local, so that the path pointer has one holder in
  // m_routes.
  BuildPath(&m_routes.back());
  return true;
}

void CivilianPathList::OnStart() {
  for (Route& route : m_routes) BuildPath(&route);
}

// Path building ---------------------------------------------------------------------------------

void CivilianPathList::BuildPath(Route* route) {
  // Asks for a path between each pair of neighbouring points and joins the pieces into one. The
  // old path is released first, so the method can be run again on the same route, as OnStart does.
  ZPfPath::Release(route->path);
  route->path = nullptr;
  std::vector<ZVec3> points = RoutePoints(route->list);
  // A repeating route is closed by a last leg back to its first point: 4 points give 4 segments,
  // against 3 for a route walked once.
  if (route->repeat && !points.empty()) points.push_back(points.front());
  ZPathfinder3* pathfinder = ZPathfinder3::Published();
  std::vector<ZPfPath*> segments;
  bool failed = !pathfinder;
  for (size_t i = 1; !failed && i < points.size(); i++) {
    ZPfPath* segment = RequestSegment(pathfinder, points[i - 1], points[i]);
    failed = !segment || segment->count < 1;
    // A segment without vertices counts as a failure but is still collected, so that the loop at
    // the end releases it.
    if (segment) segments.push_back(segment);
  }
  if (failed) {
    SysCom->SetSource(ZSRC)->Printf("Warning: CivilianPath got a path error, ignoring the path.\n");
    // One bad segment gives up the whole route. With no path and a limit of 0, OnFrameUpdate sends
    // no waiting civilian there.
    route->userLimit = 0;
  } else {
    s32 total = 0;
    for (ZPfPath* segment : segments) total += segment->count;
    route->path = ZPfPath::Create(total);
    float offset = 0.0f;
    s32 at = 0;
    for (ZPfPath* segment : segments) {
      for (s32 v = 0; route->path && v < segment->count; v++, at++) {
        ZPfPathVertex vertex = segment->vertices[v];
        // Lengths within a segment count from that segment's start and are shifted to count from
        // the route's start. After a first segment of 300, a vertex at 50 in the second gets 350;
        // if the second is 200 long, the total is 500.
        vertex.length += offset;
        vertex.position.y -= HeightDrop;
        route->path->vertices[at] = vertex;
      }
      offset += segment->totalLength;
    }
    if (route->path) route->path->totalLength = offset;
  }
  for (ZPfPath* segment : segments) ZPfPath::Release(segment);
}

// Turns the pathfinder's answer by message into a plain call. It drives the pathfinder itself
// until OnMessage has stored a response, and gives up after MaxSlicesPerSegment updates so that a
// search without an answer cannot hang the level. Returns null on a refused request (number 0) or
// no response; otherwise the caller owns the path.
ZPfPath* CivilianPathList::RequestSegment(ZPathfinder3* pathfinder, const ZVec3& from, const ZVec3& to) {
  m_response = nullptr;
  m_waitingForResponse = true;
  ZGEOM* requester = GetAttachedGeom();
  const s32 number = pathfinder->RequestPath(s32(ZGEOM::RefOf(requester)), &from, &to, 0, 0.0f, false, false);
  for (int slice = 0; number != 0 && !m_response && slice < MaxSlicesPerSegment; slice++)
    pathfinder->FrameUpdate();
  m_waitingForResponse = false;
  PathResponseData* response = m_response;
  m_response = nullptr;
  if (!response) return nullptr;
  ZPfPath* path = response->path;
  // Taken out of the response before that is released, since the caller goes on using the path and
  // releases it itself.
  response->path = nullptr;
  ZPathfinder3::ReleaseResponse(response);
  return path;
}

// Messages --------------------------------------------------------------------------------------

int CivilianPathList::OnMessage(u16 message, uword data) {
  if (!message) return 0;
  if (message == m_msgPathResponse) {
    PathResponseData* response = ZMsgRecord<PathResponseData>::From(data);
    // Only the first response that comes while RequestSegment waits is taken; at other times
    // nobody would release it.
    if (response && m_waitingForResponse && !m_response) {
      // The record is used after this handler has returned, so it is marked as kept;
      // RequestSegment releases it.
      response->kept = true;
      m_response = response;
    }
  } else if (message == m_msgRequestNewPath) {
    RequestNewPath(u32(data));
  }
  return 0;
}

// A civilian sends this both to sign up and when it needs its next walk. An unknown one gets a
// slot and waits, or is deactivated when the table is full. A known one without a route is already
// counted as waiting, so nothing changes. One with a route gives up its place there, then is
// queued for the same route if that repeats, else waits for a new one.
void CivilianPathList::RequestNewPath(u32 civilianRef) {
  auto found = std::find_if(m_civilians.begin(), m_civilians.end(),
                            [civilianRef](const Civilian& c) { return c.geom == civilianRef; });
  if (found == m_civilians.end()) {
    // A slot a gone civilian left is taken first.
    auto free =
        std::find_if(m_civilians.begin(), m_civilians.end(), [](const Civilian& c) { return !c.geom; });
    if (free != m_civilians.end()) {
      *free = {civilianRef, NoRoute};
    } else if (GetCivilianCount() < m_capacity) {
      m_civilians.push_back({civilianRef, NoRoute});
    } else {
      if (ZGEOM* civilian = ZGEOM::GeomOf(civilianRef)) civilian->Deactivate();
      return;
    }
    m_waiting++;
    return;
  }
  if (found->route == NoRoute) return;
  Route& route = m_routes[found->route];
  route.users = std::max(0, route.users - 1);
  if (route.repeat) {
    // The civilian keeps its route index while queued, as OnFrameUpdate reads from it where to
    // send the civilian. The queue holds slot numbers, so slots must not be moved.
    m_queue.push_back(s32(found - m_civilians.begin()));
  } else {
    found->route = NoRoute;
    m_waiting++;
  }
}

// The frame -------------------------------------------------------------------------------------

void CivilianPathList::OnFrameUpdate() {
  // Looks at one route a frame, so at most one waiting civilian sets out per frame. The cursor
  // moves on even when the route is refused, so a full or unseen route does not block the others.
  if (m_waiting > 0 && !m_routes.empty()) {
    // Also catches a loaded cursor that lies beyond the last route, since LoadState only keeps it
    // from being negative.
    if (m_routeCursor >= GetRouteCount()) m_routeCursor = 0;
    const Route& route = m_routes[size_t(m_routeCursor)];
    if (route.path && route.users < route.userLimit && EngineSeconds() >= route.nextSpawn &&
        IsInView(route)) {
      const int civilian = NextWaiting();
      // The count can still include civilians that are gone, in which case none is found;
      // ForgetGone corrects it at the end of the frame.
      if (civilian >= 0) {
        m_waiting--;
        SendOnRoute(civilian, m_routeCursor);
      }
    }
    m_routeCursor++;
  }
  std::vector<s32> queue;
  // Emptied by a swap, so a request that arrives while the civilians are being sent goes into the
  // fresh queue and waits for the next frame.
  queue.swap(m_queue);
  // Repeating walkers go straight back without the tests of limit, spawn time and view made above.
  for (s32 civilian : queue) SendOnRoute(civilian, m_civilians[size_t(civilian)].route);
  // Must come after the queue. A queued civilian has already left its route's user count, so
  // clearing it here first would lower the count twice and leave the queue pointing at a slot
  // without a route.
  ForgetGone();
}

void CivilianPathList::ForgetGone() {
  for (Civilian& civilian : m_civilians) {
    // Free slots are skipped; they have no route either, and would otherwise be taken off the
    // waiting count every frame.
    if (!civilian.geom || ZGEOM::GeomOf(civilian.geom)) continue;
    if (civilian.route == NoRoute)
      m_waiting = std::max(0, m_waiting - 1);
    else
      m_routes[civilian.route].users = std::max(0, m_routes[civilian.route].users - 1);
    civilian = Civilian{};
  }
}

// Goes once round the table from where the last search stopped, so that the waiting civilians take
// turns. With 5 slots and the cursor at 4, it tries 4, 0, 1, 2, 3. Returns -1 when no living
// civilian waits.
int CivilianPathList::NextWaiting() {
  for (int n = 0; n < GetCivilianCount(); n++) {
    if (m_civilianCursor >= GetCivilianCount()) m_civilianCursor = 0;
    const int index = m_civilianCursor++;
    Civilian& civilian = m_civilians[size_t(index)];
    if (civilian.route == NoRoute && ZGEOM::GeomOf(civilian.geom)) return index;
  }
  return -1;
}

void CivilianPathList::SendOnRoute(int civilianIndex, int routeIndex) {
  Civilian& civilian = m_civilians[size_t(civilianIndex)];
  Route& route = m_routes[size_t(routeIndex)];
  ZGEOM* geom = ZGEOM::GeomOf(civilian.geom);
  if (!geom) {
    // Gone while queued: its route already let it go.
    civilian = Civilian{};
    return;
  }
  civilian.route = u8(routeIndex);
  auto* list = dynamic_cast<ZLIST*>(ZGEOM::GeomOf(route.list));
  const u32 firstPoint = list && list->GetMemberCount() > 0 ? list->GetMember(0) : 0;
  ZScriptEventSender(CivilianPathMessage, {firstPoint, s32(route.flag1), s32(route.flag2)},
                     ZScriptEventSender::Name::Own)
      .SendTo(geom, GetAttachedGeom());
  // Looked up again because handling the message may have removed the civilian. It is still
  // counted as a user below, and ForgetGone takes it off again. The actor gets its own copy of the
  // path; the route keeps the original for the next walker.
  if (auto* actor = dynamic_cast<ZActor*>(ZGEOM::GeomOf(civilian.geom)))
    if (ZPfPath* copy = CopyPath(route.path)) actor->FollowPath(copy, false);
  route.users++;
  const float random = EngineRandomUnit();
  // The next waiting civilian comes one to two intervals later: with an interval of 10 seconds, 10
  // to 20 seconds from now. Queued walkers push this time back as well.
  route.nextSpawn = EngineSeconds() + (random + 1.0f) * route.spawnInterval;
}

// Tests the route's box against a wedge of 45 degrees to either side of the camera's view
// direction. Without a hero or a camera, and in multiplayer, every route counts as in view.
bool CivilianPathList::IsInView(const Route& route) const {
  auto* hero = dynamic_cast<ZLWHERO*>(VanguardGround());
  if (!hero || hero->IsMultiplayer()) return true;
  ZGEOM* camera = hero->GetCameraGeom();
  if (!camera) return true;
  ZMat3 mat;
  ZVec3 cameraPos{};
  camera->GetWorldMatPos(&mat, &cameraPos);
  const ZVec3 view = mat.r[0];
  const float quarter = 0.78539816f;
  const ZVec3 left = TurnedAboutY(view, quarter), right = TurnedAboutY(view, -quarter);
  bool leftSeen = false, rightSeen = false;
  for (int corner = 0; corner < 4; corner++) {
    const ZVec3 at = {corner & 1 ? route.boxMax.x : route.boxMin.x, route.boxMin.y,
                      corner & 2 ? route.boxMax.z : route.boxMin.z};
    const ZVec3 toward = at - cameraPos;
    // The two sides may be met by different corners, so a box wider than the wedge still counts.
    // With the view along +x, the offset (10, 0, 20) lies only on the right side and (10, 0, -20)
    // only on the left; together they give true, though each is about 63 degrees off.
    leftSeen = leftSeen || Vec3Dot(toward, left) > 0.0f;
    rightSeen = rightSeen || Vec3Dot(toward, right) > 0.0f;
    if (leftSeen && rightSeen) return true;
  }
  return false;
}

// Saved state -----------------------------------------------------------------------------------

bool CivilianPathList::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  for (s32 value :
       {GetRouteCount(), GetCivilianCount(), m_capacity, m_waiting, m_routeCursor, m_civilianCursor})
    writer->Write(value);
  // The path itself is not written; LoadState builds it again from the list. The order of the
  // fields here must match the reads there.
  for (const Route& r : m_routes) {
    writer->Write(r.list)->Write(r.pointCount)->Write(r.flag1)->Write(r.flag2);
    writer->Write(r.userLimit)->Write(r.users)->Write(r.spawnInterval);
    for (const ZVec3& v : {r.boxMin, r.boxMax, r.average}) writer->Write(v.x)->Write(v.y)->Write(v.z);
    writer->Write(r.nextSpawn)->Write(r.repeat);
  }
  for (const Civilian& c : m_civilians) writer->Write(c.geom)->Write(c.route);
  writer->Write(s32(m_queue.size()));
  for (s32 index : m_queue) writer->Write(index);
  return true;
}

bool CivilianPathList::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  s32 routes = 0, civilians = 0, capacity = 0, waiting = 0, routeCursor = 0, civilianCursor = 0;
  for (s32* value : {&routes, &civilians, &capacity, &waiting, &routeCursor, &civilianCursor})
    reader->Read(value);
  // The counts are checked before they size a table. The capacity comes from the save and not from
  // this machine's speed, so any value up to the largest step is accepted.
  bool valid = !reader->HasFailed() && routes >= 0 && routes <= MaxRoutes && capacity > 0 &&
               capacity <= CapacityFor(0.0f) && civilians >= 0 && civilians <= capacity;
  std::vector<Route> loaded(valid ? size_t(routes) : 0);
  for (Route& r : loaded) {
    r.path = nullptr;
    reader->Read(&r.list);
    reader->Read(&r.pointCount);
    reader->Read(&r.flag1);
    reader->Read(&r.flag2);
    reader->Read(&r.userLimit);
    reader->Read(&r.users);
    reader->Read(&r.spawnInterval);
    for (ZVec3* v : {&r.boxMin, &r.boxMax, &r.average}) {
      reader->Read(&v->x);
      reader->Read(&v->y);
      reader->Read(&v->z);
    }
    reader->Read(&r.nextSpawn);
    reader->Read(&r.repeat);
    // A spawn time that is not a number would fail every comparison with the clock, and the route
    // would never send anyone.
    valid = valid && r.users >= 0 && std::isfinite(r.spawnInterval) && std::isfinite(r.nextSpawn);
  }
  std::vector<Civilian> table(valid ? size_t(civilians) : 0);
  for (Civilian& c : table) {
    reader->Read(&c.geom);
    reader->Read(&c.route);
    // The route index is later used on m_routes without a check, so it must name a loaded route or
    // be NoRoute.
    valid = valid && (c.route == NoRoute || c.route < routes);
  }
  s32 queued = 0;
  if (valid) reader->Read(&queued);
  valid = valid && !reader->HasFailed() && queued >= 0 && queued <= civilians;
  std::vector<s32> queue(valid ? size_t(queued) : 0);
  for (s32& index : queue) {
    reader->Read(&index);
    // The range is tested before the table is read. A queued civilian needs a route, because
    // OnFrameUpdate sends it to the one in its slot.
    valid = valid && index >= 0 && index < civilians && table[size_t(index)].route != NoRoute;
  }
  // Up to here the values read sit in locals, so a damaged save leaves the present routes,
  // civilians and queue untouched.
  if (!valid || reader->HasFailed()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: CivilianPathList: the saved state is damaged or ends early\n");
    reader->SetFailed();
    return false;
  }
  // Must come before the swap, after which the old routes, and with them the only pointers to
  // their paths, are in a local.
  FreePaths();
  m_routes.swap(loaded);
  m_civilians.swap(table);
  m_queue.swap(queue);
  m_capacity = capacity;
  m_waiting = std::clamp(waiting, 0, civilians);
  m_routeCursor = std::max(0, routeCursor);
  m_civilianCursor = std::max(0, civilianCursor);
  for (Route& route : m_routes) {
    const s32 limit = route.userLimit;
    BuildPath(&route);
    if (route.path) route.userLimit = limit;
  }
  return true;
}

// One route -------------------------------------------------------------------------------------

void CivilianPath::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The reads follow the order of the stored properties, with flag2 before flag1, so they must not
  // be rearranged.
  m_group = u32(reader->GetInt());
  m_userLimit = reader->GetInt();
  m_spawnInterval = float(reader->GetFloat());
  m_flag2 = reader->GetInt() != 0;
  m_flag1 = reader->GetInt() != 0;
  m_repeat = reader->GetInt() != 0;
}

// Needs the group's CivilianPathList to exist already; without it the route is dropped with a
// warning. The result of AddRoute is not needed, as a refusal prints its own warning.
void CivilianPath::OnInit() {
  ZGEOM* group = ZGEOM::GeomOf(m_group);
  auto* list = dynamic_cast<CivilianPathList*>(group ? group->FindEvent("CivilianPathList") : nullptr);
  if (!list) {
    SysCom->SetSource(ZSRC)->Printf("Warning: CivilianPath found no civilian path list on its group\n");
    return;
  }
  list->AddRoute(GetOwnerAs<ZLIST>(), m_userLimit, m_spawnInterval, m_flag2, m_flag1, m_repeat);
}
