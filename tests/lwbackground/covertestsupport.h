// Shared set-up of the cover suites: a running scene with the game data, a floor and walls that the
// scene's line query meets (a collision object of the renderer answering from world boxes), a
// pathfinder whose walkability the test decides, marker boxes, arrows and splines, and characters
// whose routine records the messages they hear and may answer "RenewCover" with "Msg_TakeCover".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LWBackground/lwcoverlist.h"
#include "LWBackground/teammember.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/pathfinder/zpathfinder3.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/geomsbase/geomtestsupport.h"

// Walls as world boxes: every line query with a class mask meets them.
class WallCollision : public ZCollisionBase {
 public:
  struct Wall {
    ZBaseGeom* node;
    ZVec3 low, high;
  };
  bool CollideSegment(ZCollisionBoxHit* hit, int kind, const ZVec3& start, const ZVec3& delta, u32 classMask,
                      s32 surfaceKind, bool testStatic, bool testMoving) override;
  std::vector<Wall> walls;
  // The class masks the queries asked with, in order.
  std::vector<u32> masks;
};

// Walkable everywhere but inside its blocked boxes; the nearest walkable point is the one set.
class CoverPathfinder : public ZPathfinder3 {
 public:
  static constexpr u32 TypeId = 0x2F1101;
  CoverPathfinder(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZPathfinder3(info, name, node) {}
  bool IsWalkable(const ZVec3& position) override;
  bool FindNearestWalkable(ZVec3* position, float depth, float radius, float heightWeight) override;
  std::vector<std::pair<ZVec3, ZVec3>> blocked;
  std::optional<ZVec3> nearest;
};

// Records "<geom>:<message>[:<first argument>]" for "RenewCover" and "CoverNoGood"; when answering,
// keeps a spot it is offered by "Msg_TakeCover" to the cover list's geom.
class CoverHolder : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override;
  static std::vector<std::string> heard;
  static bool answers;
  static u32 listOwner;
};

class CoverTest : public GeomTest {
 protected:
  explicit CoverTest(u32 nodes = 256, u32 objectBytes = 1u << 21);
  ~CoverTest() override;

  // A wall (world box) the line queries meet.
  ZGEOM* Wall(const ZVec3& low, const ZVec3& high);
  // A marker box standing on the floor at the point, of the half-sizes, turned by the matrix.
  ZGEOM* Box(const char* name, const ZVec3& base, const ZVec3& half, const ZMat3* turn = nullptr,
             ZGEOM* parent = nullptr);
  // A marker arrow at the point, pointing along the direction.
  ZGEOM* Arrow(const char* name, const ZVec3& at, const ZVec3& direction);
  // A spline marker with straight segments through the points.
  ZGEOM* Spline(const char* name, std::initializer_list<ZVec3> points);
  // A character of the game at the point that hears what the cover list tells it.
  ZGEOM* Character(const char* name, const ZVec3& at);
  // The cover list on its level geom, generated from the markers made so far.
  LWCoverList* Generate();
  // Runs one frame of the list.
  void Frame() { list->HandleEvent(EVENT_FRAME, 0, 0); }
  void SetPlayer(ZGEOM* player);
  // Puts the character of the game on the team (a record of the test's when it has none).
  void SetTeam(ZGEOM* character, s32 team);
  void ClockAtSeconds(double seconds) { system->SetEngineTime(ZTime(seconds * 1024.0)); }
  std::vector<ZVec3> SpotPositions() const;

  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  ZPrimControlBase* prims = new ZPrimControlWintel();
  WallCollision* collision = new WallCollision();
  CoverPathfinder* pathfinder = nullptr;
  ZGEOM* level = nullptr;
  LWCoverList* list = nullptr;

 private:
  std::vector<std::pair<u32, std::unique_ptr<TeamMember>>> m_teams;
};

// Near enough for positions made from float sums.
inline bool Near(const ZVec3& a, const ZVec3& b, float tolerance = 1e-3f) {
  return Vec3DistanceSq(a, b) <= tolerance * tolerance;
}
