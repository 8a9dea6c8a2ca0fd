// Players that move in a small scene: a renderer module with a primitive control (for guide splines)
// and a collision object whose strips, segment hits and box lists the tests set in world space. The
// player looks its animations up by the exact pattern in its table and notes its footsteps; each
// stands under a group of its own, which carries its placement.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/enginedata/zgamedata.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/geomsextend/zplayertest.h"
#include "tests/enginedata/fakecollision.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/geomsextend/actortestsupport.h"

class MovingPlayer : public ZPlayerTest {
 public:
  static constexpr u32 TypeId = 0x2F0C41;
  MovingPlayer(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZPlayerTest(info, name, node) {}
  const ZAnimRecord* FindActionAnim(const char* name) override;
  // Notes the foot (true: right) and answers the sound the test gave.
  u32 PlayFootstep(bool rightFoot) override {
    footsteps.push_back(rightFoot);
    return footstepSound;
  }

  std::map<std::string, const TestAnim*> anims;
  std::vector<bool> footsteps;
  u32 footstepSound = 0;
};

// The collision object of the tests: the fake's strips, plus segments against axis-aligned boxes and
// the geoms a box query lists.
class MoveWorld : public FakeCollision {
 public:
  struct Box {
    ZBaseGeom* node;
    ZVec3 low, high;
  };
  bool CollideSegment(ZCollisionBoxHit* hit, int kind, const ZVec3& start, const ZVec3& delta, u32 classMask,
                      s32 surfaceKind, bool testStatic, bool testMoving) override;
  int CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int kind, const ZMat3& orientation, const ZVec3& centre,
                        const ZVec3& halfExtents, u32 classMask, bool testStatic, bool testMoving,
                        bool exact) override;

  // Counts the primitive tests of a mover.
  ZStripRefSet* GetPrimitiveStrips(u32 primitive) override {
    ++primitiveQueries;
    return FakeCollision::GetPrimitiveStrips(primitive);
  }

  std::vector<Box> boxes;
  std::vector<ZGEOM*> inBox;
  int primitiveQueries = 0;
};

class PlayerMoveTest : public PrimTest {
 protected:
  static constexpr float Step = 0.02f;

  PlayerMoveTest();
  ~PlayerMoveTest() override;

  // A new player whose feet stand at the position, its movements built and ready.
  MovingPlayer* MakePlayer(const char* name, const ZVec3& feet = {});
  // An animation of the player: the root travel over its frames (25 a second).
  const ZAnimRecord* Anim(MovingPlayer* who, const char* pattern, const ZVec3& travel, s32 frames = 24);
  // Every movement looks its animations up again.
  static void FindAnims(ZPlayer* who);
  // One frame: Move from the player's placement, and the result placed.
  ZVec3 Frame(ZPlayer* who);
  static ZVec3 Reference(ZPlayer* who);
  // A floor of two triangles at the height, facing up, from -half to half on x and z.
  void AddFloor(ZGEOM* owner, float y, float half = 2000.0f);
  // A geom with a moving (dynamic) node at the position.
  ZGROUP* MovingGround(const char* name, const ZVec3& position, const char* className = "ZGROUP");

  MoveWorld* world = new MoveWorld();
  // The target-list entries the tests make; they outlive the geoms.
  std::deque<ZActorRecord> records;
  std::unique_ptr<ZGameData> gameData;
  MovingPlayer* player = nullptr;
  std::vector<std::unique_ptr<TestAnim>> anims;
};
