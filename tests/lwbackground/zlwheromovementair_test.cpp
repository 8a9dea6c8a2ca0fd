// The hero's jump, fall, wall climb and ladder states on the item suite's hero, in its room of boxes
// whose line queries the states probe with. The states are driven directly: their polls with
// placements the tests choose, the clock in ticks of 1/1024 s.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwheromovementclimbwall.h"
#include "LWBackground/zlwheromovementfall.h"
#include "LWBackground/zlwheromovementjump.h"
#include "LWBackground/zlwheromovementladder.h"
#include "engine/enginedata/zeffecttable.h"
#include "engine/geomsbase/basicshape.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zshape.h"
#include "engine/zstdlib/zanimfile.h"
#include "tests/audio/soundscenetest.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/heroitemtestsupport.h"

namespace {

constexpr u32 LineClass = 1;

// A climb whose animations are stand-ins, one per name.
class ClimbWall : public ZLWHeroMovementClimbWall {
 public:
  using ZLWHeroMovementClimbWall::ZLWHeroMovementClimbWall;
  const ZAnimRecord* FindAnim(const char* pattern) override {
    names.emplace(pattern, names.size());
    return reinterpret_cast<const ZAnimRecord*>(&stand[names[pattern]]);
  }
  std::string NameOf(const ZAnimRecord* anim) const {
    for (const auto& [name, index] : names)
      if (anim == reinterpret_cast<const ZAnimRecord*>(&stand[index])) return name;
    return "";
  }
  std::map<std::string, size_t> names;
  u32 stand[16] = {};
};

// A jump against a wall ahead along x: the collision lets through the share of the wanted step
// along x (below 0 when the wall pushes the hero back).
class WalledJump : public ZLWHeroMovementJump {
 public:
  using ZLWHeroMovementJump::ZLWHeroMovementJump;
  bool Collide(const ZMat3&, const ZVec3& pos, const ZMat3&, ZVec3* newPos, const ZVec3&) override {
    newPos->x = pos.x + (newPos->x - pos.x) * share;
    return share < 1.0f;
  }
  float share = 1.0f;
};

ZMat3 Facing(float x) {
  ZMat3 mat;
  mat.SetIdentity();
  // The hero faces along -r0.
  mat.r[0] = {-x, 0.0f, 0.0f};
  mat.r[2] = {0.0f, 0.0f, -x};
  return mat;
}

class HeroAirTest : public HeroItemsTest {
 protected:
  HeroAirTest() { AddTarget("Floor", {-5000, -50, -5000}, {5000, 0, 5000}, LineClass); }
  // The placement position of feet at the height (the reference point is the hero's height above).
  ZVec3 Feet(float x, float y) { return {x, y + lw->GetHeight(), 0.0f}; }
  // A block 400 deep in front of a hero at the origin facing along x (dir 1) or against it (-1), from
  // its near face on, up to the height.
  void Block(float nearFace, float height, float dir = 1.0f) {
    const float a = nearFace * dir, b = (nearFace + 400.0f) * dir;
    AddTarget("Block", {std::fmin(a, b), 0.0f, -300.0f}, {std::fmax(a, b), height, 300.0f}, LineClass);
  }
  float Radius() { return lw->GetCollisionRadii().z; }
};

// Wall climbing -----------------------------------------------------------------------------------------

struct ClimbCase {
  float height;
  const char* anim;  // "" for no climb
};

class HeroClimbTest : public HeroAirTest, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(HeroClimbTest, TheEdgeHeightChoosesTheClimb) {
  const ClimbCase& c = GetParam();
  Block(Radius() - 5.0f, c.height);
  ClimbWall climb(lw);
  climb.FindAnims();
  lw->SetControlFlags(ZLWHeroMovementClimbWall::FlagClimb);
  const bool climbs = climb.TryEnter(Facing(1.0f), Feet(0, 0), {});
  EXPECT_EQ(climbs, *c.anim != 0);
  if (climbs) {
    EXPECT_EQ(climb.NameOf(climb.GetChosen()).rfind(c.anim, 0), 0u) << climb.NameOf(climb.GetChosen());
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, HeroClimbTest,
                         ::testing::Values(ClimbCase{25, ""}, ClimbCase{26, "Climb_Wall_50_"},
                                           ClimbCase{90, "Climb_Wall_50_"}, ClimbCase{91, "Climb_Wall_100_"},
                                           ClimbCase{200, "Climb_Wall_150_"},
                                           ClimbCase{220, "Climb_Wall_210_"}, ClimbCase{221, ""}));

TEST_F(HeroAirTest, AnEdgeTooHighIsLoggedAndNotClimbed) {
  Block(Radius() - 5.0f, 221.0f);
  ClimbWall climb(lw);
  climb.FindAnims();
  lw->SetControlFlags(ZLWHeroMovementClimbWall::FlagClimb);
  LogCapture log;
  EXPECT_FALSE(climb.TryEnter(Facing(1.0f), Feet(0, 0), {}));
  EXPECT_TRUE(log.Contains("climb height 221.000000 not supported")) << log.text();
}

TEST_F(HeroAirTest, BothSidesOfTheLowestClassPlayItsRightHandAnimation) {
  for (float side : {1.0f, -1.0f}) {
    Block(Radius() - 5.0f, 60.0f, side);
    ClimbWall climb(lw);
    climb.FindAnims();
    lw->SetControlFlags(ZLWHeroMovementClimbWall::FlagClimb);
    ASSERT_TRUE(climb.TryEnter(Facing(side), Feet(0, 0), {})) << side;
    EXPECT_EQ(climb.NameOf(climb.GetChosen()), "Climb_Wall_50_Right") << side;
    EXPECT_NEAR(climb.GetStartPosition().y, 60.0f - 50.0f, 1e-3f) << "the class height below the edge";
    room->boxes.pop_back();
  }
}

TEST_F(HeroAirTest, WithoutTheClimbInputNothingIsClimbed) {
  Block(Radius() - 5.0f, 60.0f);
  ClimbWall climb(lw);
  climb.FindAnims();
  lw->SetControlFlags(0);
  EXPECT_FALSE(climb.TryEnter(Facing(1.0f), Feet(0, 0), {}));
}

// Steps of the rise under each probe: 14 apart make a flat top, 15 apart none.
TEST_F(HeroAirTest, ProbesFourteenApartAreAFlatTopAndFifteenAreNot) {
  for (float rise : {14.0f, 15.0f}) {
    const size_t before = room->boxes.size();
    for (int i = 0; i < 4; i++) {
      const float x = Radius() + 15.0f * float(i) - 5.0f;
      AddTarget("Step", {x, 0.0f, -300.0f}, {x + 15.0f, 60.0f + rise * float(i), 300.0f}, LineClass);
    }
    ClimbWall climb(lw);
    climb.FindAnims();
    lw->SetControlFlags(ZLWHeroMovementClimbWall::FlagClimb);
    EXPECT_EQ(climb.TryEnter(Facing(1.0f), Feet(0, 0), {}), rise == 14.0f) << rise;
    room->boxes.resize(before);
  }
}

// The probes look down from 390 above the feet: a ceiling above that, within 180 of a 215 edge, is
// only met by the look up from the edge.
TEST_F(HeroAirTest, AnObstacleWithinTheHeadRoomAboveTheEdgePreventsTheClimb) {
  Block(Radius() - 5.0f, 215.0f);
  AddTarget("Ceiling", {0.0f, 215.0f + 177.0f, -300.0f}, {600.0f, 500.0f, 300.0f}, LineClass);
  ClimbWall climb(lw);
  climb.FindAnims();
  lw->SetControlFlags(ZLWHeroMovementClimbWall::FlagClimb);
  EXPECT_FALSE(climb.TryEnter(Facing(1.0f), Feet(0, 0), {}));
  room->boxes.back().low.y = 215.0f + 182.0f;
  EXPECT_TRUE(climb.TryEnter(Facing(1.0f), Feet(0, 0), {}));
  EXPECT_EQ(climb.NameOf(climb.GetChosen()).rfind("Climb_Wall_210_", 0), 0u);
}

// Falling ---------------------------------------------------------------------------------------------

struct FallCase {
  float drop;
  float damageShare;  // of the maximum health
};

class HeroFallTest : public HeroAirTest, public ::testing::WithParamInterface<FallCase> {
 protected:
  // A fall from the drop onto the floor: armed while falling, landed on the floor.
  void FallFrom(float drop) {
    ZLWHeroMovementFall fall(lw);
    fall.FindAnims();
    ZMat3 mat = Facing(1.0f);
    ASSERT_FALSE(fall.TryEnter(mat, Feet(0, drop + 20.0f), {})) << "not yet falling";
    Frame(41);
    ASSERT_TRUE(fall.TryEnter(mat, Feet(0, drop), {}));
    fall.Enter();
    const ZAnimRecord* header = nullptr;
    fall.GetAnim(&header, mat, Feet(0, drop), mat, Feet(0, drop));
    EXPECT_TRUE(fall.IsInAir());
    Frame(41);
    fall.GetAnim(&header, mat, Feet(0, drop), mat, Feet(0, 0));
    EXPECT_TRUE(fall.IsLanding());
  }
};

TEST_P(HeroFallTest, ADropBeyondThreeHundredCostsAQuarterOfTheMaximumPerHundred) {
  lw->SetHealth(lw->GetMaxHealth());
  FallFrom(GetParam().drop);
  EXPECT_NEAR(lw->GetHealth(), lw->GetMaxHealth() * (1.0f - GetParam().damageShare), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Drops, HeroFallTest,
                         ::testing::Values(FallCase{300, 0.0f}, FallCase{400, 0.25f}, FallCase{500, 0.5f}));

TEST_F(HeroFallTest, AFallIntoSwimmingWaterCostsNothing) {
  ZGEOM* pool = Add("Pool", "WaterSwimPool", room);
  lw->SetGroundRef(Ref(pool));
  lw->SetHealth(lw->GetMaxHealth());
  FallFrom(800.0f);
  EXPECT_EQ(lw->GetHealth(), lw->GetMaxHealth());
}

// Swimming water up to height 40 over the floor, the hero's ground its pool, and the level's splash
// effect: the template group "Splash" with one child.
class HeroSplashTest : public HeroFallTest {
 protected:
  static constexpr float WaterTop = 40.0f;
  HeroSplashTest() {
    AddTarget("Water", {-300, -50, -300}, {300, WaterTop, 300}, LineClass);
    splash = AddGroup("Splash", room);
    Add("Drop", "ZGEOM", splash);
    database->GetEffectTable().SetGroup(ZLWHERO::WaterEffectKey, "Splash");
    lw->SetGroundRef(Ref(Add("Pool", "WaterSwimPool", room)));
  }
  ~HeroSplashTest() override { database->GetEffectTable().SetGroup(ZLWHERO::WaterEffectKey, ""); }
  // The copies of the splash below the root, the template not counted.
  std::vector<ZGEOM*> Splashes() {
    std::vector<ZGEOM*> copies;
    for (ZBaseGeom* after = nullptr; ZGEOM* geom = room->FindChild("Splash", after); after = geom->GetNode())
      if (geom != splash) copies.push_back(geom);
    return copies;
  }
  ZGROUP* splash = nullptr;
};

// The line looks down from 200 above and 50 behind the hero, moved by the two draws (each from -25
// to 25): 0.75 and 0.25 put it 12.5 to the side and 12.5 further back.
TEST_F(HeroSplashTest, AFallIntoWaterSplashesWhereTheLineFromBehindMeetsTheSurface) {
  TestSoundModule sounds(system);
  lw->SetHealth(lw->GetMaxHealth());
  system->Push({0.75f, 0.25f});
  FallFrom(800.0f);
  EXPECT_EQ(lw->GetHealth(), lw->GetMaxHealth());
  const std::vector<ZGEOM*> splashes = Splashes();
  ASSERT_EQ(splashes.size(), 1u);
  ZMat3 mat;
  ZVec3 pos{};
  splashes[0]->GetWorldMatPos(&mat, &pos);
  EXPECT_EQ(pos, (ZVec3{12.5f, WaterTop, -62.5f}));
}

TEST_F(HeroSplashTest, AJumpLandingSplashesOnlyInWater) {
  for (bool water : {true, false}) {
    const size_t before = Splashes().size();
    const u32 ground = lw->GetGroundRef();
    if (!water) lw->SetGroundRef(0);
    ZLWHeroMovementJump jump(lw);
    jump.FindAnims();
    ZMat3 mat = Facing(1.0f), newMat;
    ZVec3 newPos{}, velocity{}, rotation{};
    lw->SetControlFlags(ZLWHeroMovementJump::FlagJump);
    ASSERT_TRUE(jump.TryEnter(mat, Feet(0, 0), {}));
    jump.Enter();
    Frame(ZLWHeroMovementJump::EarliestLanding);
    jump.ChooseMotion(mat, Feet(0, 0), &velocity, &rotation);
    velocity = {};
    jump.Move(mat, Feet(0, 0), &newMat, &newPos, &velocity);
    ASSERT_TRUE(jump.IsLanding()) << water;
    EXPECT_EQ(Splashes().size(), before + (water ? 1u : 0u)) << water;
    lw->SetGroundRef(ground);
  }
}

TEST(HeroFallDamage, TheDamageOfADrop) {
  EXPECT_EQ(ZLWHeroMovementFall::FallDamage(200.0f, 300.0f), 0.0f);
  EXPECT_EQ(ZLWHeroMovementFall::FallDamage(200.0f, 100.0f), 0.0f);
  EXPECT_NEAR(ZLWHeroMovementFall::FallDamage(200.0f, 400.0f), 50.0f, 1e-4f);
}

TEST_F(HeroAirTest, AHeroOnTheGroundOrRisingDoesNotFall) {
  ZLWHeroMovementFall fall(lw);
  ZMat3 mat = Facing(1.0f);
  EXPECT_FALSE(fall.TryEnter(mat, Feet(0, 4), {0, -10, 0})) << "less than 5 above the ground";
  EXPECT_FALSE(fall.TryEnter(mat, Feet(0, 200), {0, 0, 0})) << "not dropping";
  EXPECT_TRUE(fall.TryEnter(mat, Feet(0, 200), {0, -1, 0})) << "60 a second down";
}

// Jumping ------------------------------------------------------------------------------------------------

TEST_F(HeroAirTest, TheJumpNeedsItsInputTheGroundAndDryFeet) {
  ZLWHeroMovementJump jump(lw);
  ZMat3 mat = Facing(1.0f);
  lw->SetControlFlags(ZLWHeroMovementJump::FlagJump);
  EXPECT_TRUE(jump.TryEnter(mat, Feet(0, 0), {}));
  EXPECT_FALSE(jump.TryEnter(mat, Feet(0, 50), {})) << "in the air";
  lw->SetControlFlags(ZLWHeroMovementJump::FlagJump | ZLWHeroMovement::FlagWading);
  EXPECT_FALSE(jump.TryEnter(mat, Feet(0, 0), {})) << "wading";
  lw->SetControlFlags(0);
  EXPECT_FALSE(jump.TryEnter(mat, Feet(0, 0), {})) << "no input";
}

TEST_F(HeroAirTest, AJumpTakesOffAfterTwoFramesAndLandsNoSoonerThanAFifthOfASecond) {
  ZLWHeroMovementJump jump(lw);
  jump.FindAnims();
  ZMat3 mat = Facing(1.0f);
  lw->SetControlFlags(ZLWHeroMovementJump::FlagJump);
  ASSERT_TRUE(jump.TryEnter(mat, Feet(0, 0), {}));
  jump.Enter();
  ZVec3 velocity{}, rotation{};
  jump.ChooseMotion(mat, Feet(0, 0), &velocity, &rotation);
  EXPECT_TRUE(jump.IsTakeOffPending());
  Frame(80);
  jump.ChooseMotion(mat, Feet(0, 0), &velocity, &rotation);
  EXPECT_TRUE(jump.IsTakeOffPending()) << "not before 0.08 s have passed";
  Frame(4);
  jump.ChooseMotion(mat, Feet(0, 0), &velocity, &rotation);
  EXPECT_FALSE(jump.IsTakeOffPending());
  EXPECT_EQ(velocity.y, ZLWHeroMovementJump::LiftPerTick);
  EXPECT_NE(lw->GetControlFlags() & ZLWHeroMovement::FlagAirborne, 0u);
  // Back on the floor at once: no landing before 205 ticks.
  ZMat3 newMat;
  ZVec3 newPos{};
  ZVec3 still{};
  jump.Move(mat, Feet(0, 0), &newMat, &newPos, &still);
  EXPECT_FALSE(jump.IsLanding());
  Frame(205 - 84);
  jump.Move(mat, Feet(0, 0), &newMat, &newPos, &still);
  EXPECT_TRUE(jump.IsLanding());
}

TEST_F(HeroAirTest, AJumpFarBelowItsTakeOffGivesWayToTheFall) {
  ZLWHeroMovementJump jump(lw);
  jump.FindAnims();
  ZMat3 mat = Facing(1.0f);
  lw->SetControlFlags(ZLWHeroMovementJump::FlagJump);
  ASSERT_TRUE(jump.TryEnter(mat, Feet(0, 0), {}));
  jump.Enter();
  const ZAnimRecord* header = nullptr;
  jump.GetAnim(&header, mat, Feet(0, 0), mat, Feet(0, -99));
  EXPECT_TRUE(jump.IsBusy());
  jump.GetAnim(&header, mat, Feet(0, 0), mat, Feet(0, -101));
  EXPECT_FALSE(jump.IsBusy());
  EXPECT_TRUE(jump.Leave(false));
  EXPECT_EQ(lw->GetControlFlags() & ZLWHeroMovement::FlagAirborne, 0u);
}

// A jump blocked head-on keeps none of its forward speed; one slowed by the wall keeps the share it
// made.
struct BlockCase {
  float share;  // of the wanted step along x the wall lets through
  float kept;   // of the forward speed
};

class HeroBlockedJumpTest : public HeroAirTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(HeroBlockedJumpTest, TheWallTakesTheForwardSpeedItBlocks) {
  const BlockCase& c = GetParam();
  system->SetFrameDuration(0.04f);
  WalledJump jump(lw);
  jump.FindAnims();
  ZMat3 mat = Facing(1.0f), newMat;
  ZVec3 newPos{}, velocity{};
  lw->SetDesiredVelocity({1.0f, 0.0f, 0.0f});
  lw->SetControlFlags(ZLWHeroMovementJump::FlagJump | ZMovement::ControlRun);
  ASSERT_TRUE(jump.TryEnter(mat, Feet(0, 0), {}));
  jump.Enter();
  const ZVec3 before = jump.GetJumpVelocity();
  ASSERT_GT(before.x, 0.0f);
  jump.share = c.share;
  jump.Move(mat, Feet(0, 0), &newMat, &newPos, &velocity);
  EXPECT_NEAR(jump.GetJumpVelocity().x, before.x * c.kept, 1e-6f);
  EXPECT_EQ(jump.GetJumpVelocity().z, before.z);
}

INSTANTIATE_TEST_SUITE_P(Walls, HeroBlockedJumpTest,
                         ::testing::Values(BlockCase{-0.5f, 0.0f}, BlockCase{0.0f, 0.0f},
                                           BlockCase{0.5f, 0.5f}, BlockCase{1.0f, 1.0f}));

// Ladders ----------------------------------------------------------------------------------------------

TEST(HeroLadderCycles, TheBottomLeavesAWholeNumberOfCyclesBelowTheTop) {
  for (float low : {0.0f, 37.0f, 99.0f, 150.0f}) {
    const float bottom = ZLWHeroMovementLadder::BottomHeight(500.0f, low);
    const float cycles = (500.0f - bottom) / 100.0f;
    EXPECT_NEAR(cycles, std::round(cycles), 1e-4f) << low;
    EXPECT_LE(bottom, low + 100.0f) << low;
  }
  EXPECT_NEAR(ZLWHeroMovementLadder::CyclePosition(500.0f, 400.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(ZLWHeroMovementLadder::CyclePosition(500.0f, 375.0f), 0.75f, 1e-5f);
  EXPECT_NEAR(ZLWHeroMovementLadder::CyclePosition(500.0f, 325.0f), 0.25f, 1e-5f);
}

// A ladder guide of the level's list: from its foot at (170, 110) it leans to (200, 120) and rises to
// 610, a hero standing 20 before the foot.
class HeroLadderTest : public HeroAirTest {
 protected:
  HeroLadderTest() {
    system->SetFrameDuration(0.04f);
    auto* list =
        static_cast<ZLIST*>(room->CreateChild(ZLWHeroMovementLadder::GuideListName, "ZLIST", false, true));
    guide = static_cast<ZSHAPE*>(Add("Ladder", "ZSHAPE", room));
    const ZVec3 points[3] = {{170, 110, 0}, {200, 120, 0}, {200, 610, 0}};
    guide->GetShape()->DefineCatmullRom(NewSegmentArray(2), points, 3, 1000.0f, 0.01f);
    list->AddGeom(guide);
    ladder = std::make_unique<ZLWHeroMovementLadder>(lw);
    ladder->Init();
    ladder->FindAnims();
  }
  ~HeroLadderTest() override { guide->GetShape()->Release(); }
  // A frame of the ladder from the placement; the new placement.
  ZVec3 Step(const ZVec3& pos) {
    Frame(41);
    ZMat3 mat = Facing(1.0f), newMat;
    ZVec3 newPos{}, velocity{};
    ladder->Move(mat, pos, &newMat, &newPos, &velocity);
    const ZAnimRecord* header = nullptr;
    ladder->GetAnim(&header, mat, pos, newMat, newPos);
    return newPos;
  }
  bool Offer(const ZVec3& pos) { return ladder->TryEnter(Facing(1.0f), pos, {1, 0, 0}); }

  ZSHAPE* guide = nullptr;
  std::unique_ptr<ZLWHeroMovementLadder> ladder;
};

TEST_F(HeroLadderTest, TheLadderIsOfferedNearItsFootAndTakenWhenChosenWithUse) {
  EXPECT_FALSE(Offer(Feet(90, 0))) << "beyond 50 of either end";
  EXPECT_EQ(lw->GetContextCandidateKind(), 0);
  EXPECT_FALSE(Offer(Feet(150, 0))) << "offered, not yet chosen";
  EXPECT_EQ(lw->GetContextCandidateKind(), ZLWHERO::ContextClimbLadder);
  lw->ResolveContextAction();
  EXPECT_FALSE(Offer(Feet(150, 0))) << "chosen, use not pressed";
  lw->SetActionButton(true);
  ASSERT_TRUE(Offer(Feet(150, 0)));
  EXPECT_FALSE(ladder->IsFromTop());
}

TEST_F(HeroLadderTest, TheHeroClimbsUpWhileMovingDownWhileBackingAndLeavesAtTheTopStepBack) {
  Offer(Feet(150, 0));
  lw->ResolveContextAction();
  lw->SetActionButton(true);
  ASSERT_TRUE(Offer(Feet(150, 0)));
  ladder->Enter();
  EXPECT_NE(lw->GetControlFlags() & ZMovement::ControlOnLadder, 0u);
  const float cycles = (ladder->GetTop().y - ladder->GetBottom().y) / 100.0f;
  EXPECT_NEAR(cycles, std::round(cycles), 1e-3f);
  ZVec3 pos = Feet(150, 0);
  for (int n = 0; n < 30 && ladder->GetSubState() != ZLWHeroMovementLadder::Climbing; n++) pos = Step(pos);
  ASSERT_EQ(ladder->GetSubState(), ZLWHeroMovementLadder::Climbing);
  EXPECT_EQ(pos, ladder->GetBottom());
  EXPECT_FALSE(ladder->Leave(false)) << "on the ladder the hero stays";
  lw->SetControlFlags(lw->GetControlFlags() | ZMovement::ControlRun);
  pos = Step(pos);
  const float before = pos.y;
  pos = Step(pos);
  EXPECT_NEAR(pos.y - before, ZLWHeroMovementLadder::ClimbSpeed * 0.04f, 1e-3f);
  lw->SetControlFlags(lw->GetControlFlags() | ZMovement::ControlBackward);
  pos = Step(pos);
  EXPECT_NEAR(pos.y, before, 1e-3f) << "backing climbs down";
  EXPECT_EQ(ladder->GetSubState(), ZLWHeroMovementLadder::Climbing);
  lw->SetControlFlags((lw->GetControlFlags() & ~ZMovement::ControlBackward) | ZMovement::ControlRun);
  for (int n = 0; n < 300 && ladder->GetGuide(); n++) pos = Step(pos);
  EXPECT_EQ(ladder->GetGuide(), nullptr);
  EXPECT_TRUE(Vec3Distance(pos, ladder->TopExit()) < 1e-3f);
  EXPECT_NEAR(Vec3Distance(ladder->TopExit(), ladder->GetTop()), ZLWHeroMovementLadder::TopStepBack, 1e-3f);
  EXPECT_EQ(lw->GetControlFlags() & ZMovement::ControlOnLadder, 0u);
  EXPECT_TRUE(ladder->Leave(false));
}

// Climbing up from the bottom, a cycle of 100 units: the right foot steps as the cycle passes a
// quarter, the left as it passes three quarters, and no step comes as one cycle ends and the next
// begins.
TEST_F(HeroLadderTest, AFootstepFallsAtAQuarterAndThreeQuartersOfEveryCycleClimbed) {
  EXPECT_EQ(lw->GetControlFlags() & ZMovement::ControlOnLadder, 0u) << "not before the ladder";
  Offer(Feet(150, 0));
  lw->ResolveContextAction();
  lw->SetActionButton(true);
  ASSERT_TRUE(Offer(Feet(150, 0)));
  ladder->Enter();
  ZVec3 pos = Feet(150, 0);
  for (int n = 0; n < 30 && ladder->GetSubState() != ZLWHeroMovementLadder::Climbing; n++) pos = Step(pos);
  ASSERT_EQ(ladder->GetSubState(), ZLWHeroMovementLadder::Climbing);
  lw->footsteps.clear();
  lw->SetControlFlags(lw->GetControlFlags() | ZMovement::ControlRun);
  const float top = ladder->GetTop().y;
  std::vector<bool> crossings;
  for (int n = 0; n < 300 && ladder->GetSubState() == ZLWHeroMovementLadder::Climbing; n++) {
    const float from = ZLWHeroMovementLadder::CyclePosition(top, pos.y);
    pos = Step(pos);
    const float to = ZLWHeroMovementLadder::CyclePosition(top, pos.y);
    if (to < from) continue;  // the next cycle began
    if (from <= 0.25f && 0.25f < to) crossings.push_back(true);
    if (from <= 0.75f && 0.75f < to) crossings.push_back(false);
  }
  EXPECT_EQ(ladder->GetSubState(), ZLWHeroMovementLadder::LeaveTop);
  EXPECT_EQ(lw->footsteps, crossings);
  // From the bottom the hero climbs all but the top cycle before getting off.
  const float cycles = std::round((top - ladder->GetBottom().y) / ZLWHeroMovementLadder::Cycle) - 1.0f;
  ASSERT_GE(cycles, 2.0f);
  EXPECT_EQ(lw->footsteps.size(), size_t(2.0f * cycles));
}

}  // namespace
