// Civilians walking the designers' routes. A CivilianPath routine sits on a list of point markers and
// hands its route to the CivilianPathList routine of the group it names. The list (at most MaxRoutes
// routes) turns each route into one walkable path through the level's pathfinder, registers the
// civilians that ask for a route ("Msg_RequestNewPath", data: the civilian's GeomRef) and, one route
// a frame, sends a waiting civilian on a route that is in the hero's view, below its user limit and
// due for its next walker. A civilian sent on a route gets "Msg_CivilianPath" (a ScriptEventRecord
// {name, first point GeomRef, flag 1, flag 2}) and its own copy of the route's path.
//
// Path building asks the pathfinder for each segment and runs its request processing at most
// MaxSlicesPerSegment times for the answer; a missing pathfinder, a segment without path or no answer
// is a path error: the route keeps no users. Civilians past the table's capacity (chosen from the
// processor's clock) are deactivated. Civilians and route points are kept by GeomRef: a civilian that
// no longer resolves is skipped and its route loses that user.
//
// The saved state: route count, civilian count, capacity, waiting count, route cursor, civilian
// cursor (each 32 bits); per route the list GeomRef, point count, flag 1, flag 2 (bytes), user limit,
// users (32 bits), spawn interval (float), box minimum and maximum, average (three floats each),
// next spawn (float seconds), repeat (byte); per civilian its GeomRef and route (byte); the queue
// length and its civilian indices (32 bits each). Paths are built again after a load. Counts past
// the tables or the stream, or indices outside them, fail the load and leave the list as it was.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZLIST;
class ZPathfinder3;
struct PathResponseData;
struct ZPfPath;

class CivilianPathList : public ZRoutineBase {
 public:
  static constexpr int MaxRoutes = 30;
  static constexpr u8 NoRoute = 255;
  static constexpr int MaxSlicesPerSegment = 10000;
  static constexpr float HeightDrop = 15.0f;

  struct Route {
    u32 list = 0;  // GeomRef of the list whose members are the points
    s32 pointCount = 0;
    u8 flag1 = 0;
    u8 flag2 = 0;
    s32 userLimit = 0;
    s32 users = 0;
    float spawnInterval = 0.0f;
    ZPfPath* path = nullptr;  // owned
    ZVec3 boxMin = {0.0f, 0.0f, 0.0f};
    ZVec3 boxMax = {0.0f, 0.0f, 0.0f};
    ZVec3 average = {0.0f, 0.0f, 0.0f};
    float nextSpawn = 0.0f;
    u8 repeat = 0;
  };
  struct Civilian {
    u32 geom = 0;
    u8 route = NoRoute;
  };

  // Registers the three messages and chooses the capacity from the processor's clock.
  CivilianPathList();
  ~CivilianPathList() override;

  // 30 at 1,000 MHz or below, 50 up to 1,400 MHz, else (and when unknown, 0) 100.
  static int CapacityFor(float processorMHz);

  // Stores the route and builds its path; false, with a warning, for a route past MaxRoutes.
  bool AddRoute(ZLIST* list, s32 userLimit, float spawnInterval, bool flag2, bool flag1, bool repeat);
  // Builds every route's path again.
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  int GetRouteCount() const { return int(m_routes.size()); }
  const Route& GetRoute(int index) const { return m_routes[size_t(index)]; }
  int GetCapacity() const { return m_capacity; }
  int GetCivilianCount() const { return int(m_civilians.size()); }
  const Civilian& GetCivilian(int index) const { return m_civilians[size_t(index)]; }
  int GetWaitingCount() const { return m_waiting; }
  // Whether the route counts as in the hero's view (always without a view hero).
  bool IsInView(const Route& route) const;

 private:
  void BuildPath(Route* route);
  // The segment's path from the pathfinder, or null after the bound or for no path.
  ZPfPath* RequestSegment(ZPathfinder3* pathfinder, const ZVec3& from, const ZVec3& to);
  void FreePaths();
  void RequestNewPath(u32 civilianRef);
  void SendOnRoute(int civilian, int route);
  // The next civilian without route from the civilian cursor; -1 when none.
  int NextWaiting();
  // Civilians that no longer resolve leave the table; their route loses them as a user.
  void ForgetGone();

  std::vector<Route> m_routes;
  std::vector<Civilian> m_civilians;
  std::vector<s32> m_queue;
  int m_capacity = 30;
  int m_waiting = 0;
  int m_routeCursor = 0;
  int m_civilianCursor = 0;
  u16 m_msgRequestNewPath = 0;
  u16 m_msgCivilianPath = 0;
  u16 m_msgPathResponse = 0;
  // The answer the running request waits for (set by "PathResponse").
  PathResponseData* m_response = nullptr;
  bool m_waitingForResponse = false;
};

// One route: its properties, handed to the named group's list at init.
class CivilianPath : public ZRoutineBase {
 public:
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;

 private:
  u32 m_group = 0;
  s32 m_userLimit = 0;
  float m_spawnInterval = 0.0f;
  bool m_flag2 = false;
  bool m_flag1 = false;
  bool m_repeat = false;
};

// The routine classes the level data names.
class ZLIST_CivilianPath : public CivilianPath {};
class ZGROUP_CivilianPathList : public CivilianPathList {};
