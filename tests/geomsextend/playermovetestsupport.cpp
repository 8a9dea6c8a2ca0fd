/*
 * Builds players that can be moved frame by frame through a world the test describes with boxes,
 * strips and geom lists. The fixture fixes the clock and frame step, then makes one player; Frame
 * reads its placement, lets Move work out the next one and stores it. Animations are added after
 * the movements exist, so FindAnims is there to make the movements look again.
 */
#include "tests/geomsextend/playermovetestsupport.h"

#include <algorithm>

#include "engine/geomsbase/zclassinfo.h"

ZGEOM_CLASSINFO(MovingPlayer, "ZPlayerTest", MovingPlayer::TypeId, 0);

const ZAnimRecord* MovingPlayer::FindActionAnim(const char* name) {
  const auto found = anims.find(name);
  return found == anims.end() ? nullptr : found->second->Header();
}

// The hit's t is both input and output: a box counts when it is entered before the t already
// there, so the caller must set it first.
bool MoveWorld::CollideSegment(ZCollisionBoxHit* hit, int, const ZVec3& start, const ZVec3& delta, u32, s32,
                               bool, bool) {
  bool any = false;
  for (const Box& box : boxes) {
    // The slab test: where the segment is inside on every axis.
    float enter = 0.0f, leave = 1.0f;
    for (int a = 0; a < 3 && enter <= leave; a++) {
      // A segment parallel to this axis cannot be divided by its delta; outside the slab, leave
      // drops below enter and the box is missed.
      if (delta[a] == 0.0f) {
        if (start[a] < box.low[a] || start[a] > box.high[a]) leave = -1.0f;
        continue;
      }
      // From 0 with delta 10, a box from 4 to 6 gives t 0.4 and 0.6; a negative delta gives them
      // reversed, hence the swap.
      float t0 = (box.low[a] - start[a]) / delta[a], t1 = (box.high[a] - start[a]) / delta[a];
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      leave = std::min(leave, t1);
    }
    // Of boxes entered at the same t the first in the list wins. A segment that starts inside a
    // box hits it at 0.
    if (enter > leave || enter >= hit->t) continue;
    hit->t = enter;
    hit->point = start + delta * enter;
    hit->node = box.node;
    any = true;
  }
  return any;
}

int MoveWorld::CollectGeomsInBox(ZGEOM** out, ZGEOM** end, int, const ZMat3&, const ZVec3&, const ZVec3&, u32,
                                 bool, bool, bool) {
  int n = 0;
  // The box passed in is ignored: the test's list is the answer, cut off where the caller's buffer
  // ends.
  for (ZGEOM* geom : inBox)
    if (out + n < end) out[n++] = geom;
  return n;
}

PlayerMoveTest::PlayerMoveTest() {
  renderer->SetCollisionObject(world);
  gameData = std::make_unique<ZGameData>();
  GameData = gameData.get();
  system->SetEngineTime(1000);
  system->SetClockTime(1000);
  system->SetTimeDelta(Step);
  system->SetFrameDuration(Step);
  system->SetFrameRateReference(100.0f);
  player = MakePlayer("Hero");
}

PlayerMoveTest::~PlayerMoveTest() {
  DeleteGeoms();
  gameData.reset();
}

MovingPlayer* PlayerMoveTest::MakePlayer(const char* name, const ZVec3& feet) {
  ZGROUP* group = AddGroup((std::string(name) + "Group").c_str());
  group->GetNode()->SetPos(feet);
  auto* who = static_cast<MovingPlayer*>(Add(name, "MovingPlayer", group));
  who->GetNode()->SetBoundSize({35.0f, 100.0f, 35.0f});
  who->CreateMovements();
  who->SetReady(true);
  return who;
}

const ZAnimRecord* PlayerMoveTest::Anim(MovingPlayer* who, const char* pattern, const ZVec3& travel,
                                        s32 frames) {
  // Each animation is allocated on its own, so the pointers kept in the player's table stay valid
  // when this vector grows.
  anims.push_back(std::make_unique<TestAnim>(travel, 0, frames, 25));
  who->anims[pattern] = anims.back().get();
  return anims.back()->Header();
}

void PlayerMoveTest::FindAnims(ZPlayer* who) {
  // Movements are numbered from 1, and a number may have none.
  for (s32 i = 1; i <= s32(who->GetMovementCount()); i++)
    if (ZMovement* movement = who->GetMovement(i)) movement->FindAnims();
}

ZVec3 PlayerMoveTest::Reference(ZPlayer* who) {
  ZMat3 mat;
  ZVec3 pos{};
  who->GetPlacement(&mat, &pos);
  return pos;
}

ZVec3 PlayerMoveTest::Frame(ZPlayer* who) {
  ZMat3 mat, newMat;
  ZVec3 pos{}, newPos{};
  who->GetPlacement(&mat, &pos);
  who->Move(mat, pos, &newMat, &newPos);
  who->SetPlacement(newMat, newPos);
  return newPos;
}

void PlayerMoveTest::AddFloor(ZGEOM* owner, float y, float half) {
  // Four corners in strip order make two triangles that share the middle edge.
  world->strips.push_back(
      {Ref(owner), {{-half, y, -half}, {half, y, -half}, {-half, y, half}, {half, y, half}}});
}

ZGROUP* PlayerMoveTest::MovingGround(const char* name, const ZVec3& position, const char* className) {
  auto* ground = static_cast<ZGROUP*>(Add(name, className));
  ground->GetNode()->SetPos(position);
  ground->GetNode()->ModifyFlags(ZBaseGeom::Dynamic, 0);
  return ground;
}
