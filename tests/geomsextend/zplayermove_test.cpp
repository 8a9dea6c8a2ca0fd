/*
 * Drives a player against a simulated world and checks how it moves: how a frame is cut into
 * steps, which movement has control, what becomes its ground, and how movers and characters push
 * or stop it. The tests arrange geoms, collision shapes and settings first, then run a frame or
 * call one player method, and read the result from the player, the message record, the character
 * entries or the world's record of queries. Helpers swap in a recording movement, deliver mover
 * records and fill the character list that the pushing code works through. Settings have to be in
 * place before the frame or call that uses them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactorrecord.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/system/zinputactions.h"
#include "tests/geomsextend/itemtestsupport.h"
#include "tests/geomsextend/playermovetestsupport.h"

namespace {

// A movement that notes each step it is moved through and answers what the test sets.
class StepRecorder : public ZMovement {
 public:
  StepRecorder(ZPlayer* owner, s32 type) : ZMovement(owner, type) {}
  // Ignores its arguments, so the test alone decides through wants whether this movement asks for
  // control.
  bool TryEnter(const ZMat3&, const ZVec3&, const ZVec3&) override { return wants; }
  // False keeps this movement in control even while a higher one wants to take over.
  bool Leave(bool) override { return mayLeave; }
  void Enter() override { ++entered; }
  // Runs once for each step of a frame, so the number of entries is the number of steps. The
  // placement goes out as it came in, and the last vector is left unwritten.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3*) override {
    // The step time is the end of the step counted from the start of the frame, not its duration:
    // steps of 0.02, 0.02 and 0.01 are noted as 0.02, 0.04 and 0.05.
    ends.push_back(GetStepTime());
    lengths.push_back(GetStepLength());
    *newMat = mat;
    *newPos = pos;
    return true;
  }
  bool wants = true;
  bool mayLeave = true;
  int entered = 0;
  std::vector<float> ends, lengths;
};

// A car (its class record descends from the car's): players do not step onto another one from the
// ground they stand on.
class TestCar : public ZGROUP {
 public:
  static constexpr u32 TypeId = 0x2F7D01;
  using ZGROUP::ZGROUP;
};

// Input actions whose answers the test sets by action name.
class PressedActions : public ZInputActions {
 public:
  // A null action counts as not pressed, and the second argument makes no difference. Names have
  // to match exactly, including case.
  bool IsActive(ZInputActionBase* object, uword) override {
    return object && active.count(object->GetName()) != 0;
  }
  std::set<std::string> active;
};

}  // namespace

// The parent is named in the class record while the C++ class derives from ZGROUP, so the test
// holds only if cars are told apart by class record and not by a C++ cast. Tests create the car
// through the string "TestCar".
ZGEOM_CLASSINFO(TestCar, "ZCar", TestCar::TypeId, 0);

namespace {

ZMat3 Identity() {
  ZMat3 mat;
  mat.SetIdentity();
  return mat;
}

// Turned by a quarter about y.
ZMat3 QuarterTurn() {
  ZMat3 mat;
  mat.r[0] = {1, 0, 0};
  mat.r[1] = {0, 1, 0};
  mat.r[2] = {0, 0, -1};
  return mat;
}

// GoogleTest builds a new fixture for each test and each parameter, so members changed by one case
// do not reach the next. State outside the fixture, such as the input actions, has to be put back
// by the test itself.
class MoveTest : public PlayerMoveTest {
 protected:
  // Replaces the movement of the type with a recorder.
  StepRecorder* Recorder(s32 type) {
    // The caller keeps the pointer to change wants and mayLeave between frames and to read the
    // steps; no test here deletes it.
    auto* recorder = new StepRecorder(player, type);
    player->AddMovement(recorder);
    return recorder;
  }
  // Sends the record as a mover does.
  void Send(ZPlayer* who, ZMoveModify* record) {
    // The record is question and answer in one: after the call the tests read handled, fraction
    // and endPos from the same object, so it must outlive the call.
    ZMsgRecord<ZMoveModify> scope(record);
    who->ReceiveMessage(EngineMessageId("MSG_MOVEMODIFY"), scope.Data(), nullptr);
  }
  // A character of the target list, its feet at the position, under a group of its own.
  ZActorRecord* Character(const char* name, const ZVec3& feet, float mass = ZActorRecord::DefaultPushMass) {
    ZGROUP* group = AddGroup((std::string(name) + "Group").c_str());
    // Node and entry start at the same place. A test that later finds them apart can tell which of
    // the two a push has moved.
    group->GetNode()->SetPos(feet);
    group->GetNode()->SetBoundSize({30, 100, 30});
    // The game data is handed the address of this element, so records must be a container that
    // leaves its elements in place when it grows; one test adds five.
    records.push_back({});
    ZActorRecord* record = &records.back();
    record->owner = static_cast<ZActor*>(Add(name, "TestActor", group));
    // The entry refers to the group and not to the actor, because a push moves the group and the
    // actor goes along as its child.
    record->ref = s32(Ref(group));
    record->position = feet;
    record->mat = Identity();
    record->pushMass = mass;
    gameData->AddActorRecord(record);
    return record;
  }
  static ZVec3 WorldPos(ZGEOM* geom) {
    ZMat3 mat;
    ZVec3 pos{};
    geom->GetWorldMatPos(&mat, &pos);
    return pos;
  }
};

// Time steps -----------------------------------------------------------------------------------------

struct StepCase {
  const char* name;
  float frame;
  float rate;
  // Expected end of each step, counted from the start of the frame. The last one equals the frame,
  // so no time is lost by the cutting.
  std::vector<float> ends;
};

class MoveStepTest : public MoveTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MoveStepTest, AFrameIsCutIntoStepsOfTwoOverTheFrameRate) {
  const StepCase& c = GetParam();
  system->SetTimeDelta(c.frame);
  system->SetFrameRateReference(c.rate);
  StepRecorder* stand = Recorder(ZMovement::TypeStand);
  // Comes after the recorder is added, so that the movement made current is the recorder and not
  // the one it replaces.
  player->SetMovement(ZMovement::TypeStand);
  Frame(player);
  // Stops the test on a wrong count, since the loop indexes the recorded steps by the expected
  // number.
  ASSERT_EQ(stand->ends.size(), c.ends.size());
  float previous = 0.0f;
  for (size_t i = 0; i < c.ends.size(); i++) {
    EXPECT_NEAR(stand->ends[i], c.ends[i], 1e-6f) << "step " << i;
    EXPECT_NEAR(stand->lengths[i], c.ends[i] - previous, 1e-6f) << "step " << i;
    previous = c.ends[i];
  }
  EXPECT_EQ(stand->GetStepTime(), 0.0f) << "reset after the move";
  EXPECT_EQ(stand->GetCollisionBox(), nullptr);
}

// At a rate of 100 a step lasts 2 / 100 = 0.02. A frame of 0.05 ends its steps at 0.02, 0.04 and
// 0.05, while in 0.0205 the remaining 0.0005 is too short for a step of its own and lengthens the
// first. Rates of zero, below zero or NaN give one step for the whole frame. NaN needs its own
// case because every ordered comparison with it is false, so a check for rate <= 0 alone would let
// it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveStepTest,
    ::testing::Values(StepCase{"LastStepTakesTheRest", 0.05f, 100.0f, {0.02f, 0.04f, 0.05f}},
                      StepCase{"ShortRemainderJoinsTheStep", 0.0205f, 100.0f, {0.0205f}},
                      StepCase{"NoRate", 0.05f, 0.0f, {0.05f}},
                      StepCase{"NegativeRate", 0.05f, -30.0f, {0.05f}},
                      StepCase{"RateNotFinite", 0.05f, std::numeric_limits<float>::quiet_NaN(), {0.05f}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Selection ------------------------------------------------------------------------------------------

TEST_F(MoveTest, AHigherMovementTakesOverOnlyWhenTheCurrentMayBeLeft) {
  StepRecorder* stand = Recorder(ZMovement::TypeStand);
  StepRecorder* climbOn = Recorder(ZMovement::TypeClimbOn);
  player->SetMovement(ZMovement::TypeStand);
  // The climbing recorder wants control from the start, so the refusal to leave is all that keeps
  // the standing one current.
  stand->mayLeave = false;
  Frame(player);
  EXPECT_EQ(player->GetMovementIndex(), ZMovement::TypeStand);
  EXPECT_EQ(climbOn->entered, 0);
  EXPECT_EQ(stand->ends.size(), 1u) << "the current one moved";
  stand->mayLeave = true;
  Frame(player);
  EXPECT_EQ(player->GetMovementIndex(), ZMovement::TypeClimbOn);
  EXPECT_EQ(climbOn->entered, 1);
  // The climbing movement still wants control here, but it is already current, so it is not
  // entered a second time.
  Frame(player);
  EXPECT_EQ(climbOn->entered, 1) << "the current movement is the first that wants control";
}

// Ground ---------------------------------------------------------------------------------------------

TEST_F(MoveTest, ThePlayerRidesAMovingPlatform) {
  ZGROUP* platform = MovingGround("Platform", {});
  // Set while the platform is still at the origin, so that its move to x = 100 afterwards is what
  // the next frame passes on to the player.
  player->SetGroundRef(Ref(platform));
  // Takes collision out of the result, so the 100 units come from the ride alone.
  player->DisableCollision();
  platform->SetMatPos(QuarterTurn(), {100, 0, 0});
  const ZVec3 moved = Frame(player);
  EXPECT_NEAR(moved.x, 100.0f, 1e-3f);
  EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
  ZMat3 mat;
  ZVec3 pos{};
  player->GetPlacement(&mat, &pos);
  EXPECT_TRUE(Near(mat.r[0], QuarterTurn().r[0]));
  EXPECT_EQ(player->GetGroundRef(), Ref(platform));
  // The platform has not moved since the last frame. Applying its displacement again would put the
  // player at 200.
  EXPECT_NEAR(Frame(player).x, 100.0f, 1e-3f) << "carried once";
}

struct GroundCase {
  const char* name;
  const char* floorClass;
  bool moving;
  bool taken;
};

class GroundTakenTest : public MoveTest, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(GroundTakenTest, TheFloorEndedOnBecomesTheGroundButNotAnotherCar) {
  const GroundCase& c = GetParam();
  // The car is the current ground but lies 500 below, so the floor added next is what the player
  // ends the frame on.
  ZGROUP* car = MovingGround("Car", {0, -500, 0}, "TestCar");
  player->SetGroundRef(Ref(car));
  ZGROUP* floor =
      c.moving ? MovingGround("Floor", {}, c.floorClass) : static_cast<ZGROUP*>(Add("Floor", c.floorClass));
  AddFloor(floor, 2.0f);
  Frame(player);
  EXPECT_EQ(player->GetGroundRef(), c.taken ? Ref(floor) : Ref(car));
  EXPECT_TRUE(player->IsOnGround());
}

// Only the third case combines a car as ground with a car as floor, and there the old ground ref
// stays. The player still counts as standing on the ground, so that flag does not tell which geom
// the ref names.
INSTANTIATE_TEST_SUITE_P(Cases, GroundTakenTest,
                         ::testing::Values(GroundCase{"StaticFloor", "ZGROUP", false, true},
                                           GroundCase{"MovingPlatform", "ZGROUP", true, true},
                                           GroundCase{"AnotherCar", "TestCar", true, false}),
                         [](const ::testing::TestParamInfo<GroundCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MoveTest, PlacingOnTheGroundSweepsFromFiftyAboveToTenBelow) {
  AddFloor(root, 0.0f);
  // The sweep runs from y = 145 down to 85. The player's reference stands 100 above a floor it
  // rests on, so with the floor at 0 the sweep stops at about 100, even though the requested 95
  // lies 5 too low.
  player->PlaceOnGround(Identity(), {0, 95, 0});
  EXPECT_TRUE(Near(world->lastHalfSizes, {60, 180, 60}));
  EXPECT_TRUE(player->IsOnGround());
  EXPECT_NEAR(Reference(player).y, 100.0f, 0.5f) << "standing on the floor";
  // A floor that belongs to the root gives no ground ref, so a zero ref does not mean that the
  // player is in the air.
  EXPECT_EQ(player->GetGroundRef(), 0u);
}

TEST_F(MoveTest, PlacingAboveTheReachOfTheSweepKeepsThePlacement) {
  AddFloor(root, -500.0f);
  // Starts from a velocity other than zero, so that the zero read at the end shows that placing
  // clears it even when no floor is found.
  player->SetDesiredVelocity({1, 2, 3});
  player->PlaceOnGround(Identity(), {0, 95, 0});
  EXPECT_FALSE(player->IsOnGround());
  EXPECT_TRUE(Near(Reference(player), {0, 95, 0}));
  ZVec3 desired{};
  player->GetDesiredVelocity(&desired);
  EXPECT_TRUE(Near(desired, {0, 0, 0}));
}

TEST_F(MoveTest, CollideWithGroundFindsALivingActorsGroundChild) {
  ZGROUP* vehicle = AddGroup("Vehicle");
  auto* ground = static_cast<ZActor*>(Add("ground", "TestActor", vehicle));
  ground->GetNode()->SetPos({0, 90, 20});
  ZGROUP* far = AddGroup("Far");
  Add("ground", "TestActor", far)->GetNode()->SetPos({0, 90, 500});
  // The world reports all three as lying in the box, so the player has to choose: the crate has no
  // child named "ground", and the one under Far is at z = 500.
  world->inBox = {vehicle, far, Add("Crate")};
  EXPECT_EQ(player->CollideWithGround({0, 0, 0}, {50, 50, 50}), Ref(ground));
  // The child under Far was not killed, so a zero answer also shows that it is out of reach and
  // not merely later in the list.
  ground->SetAlive(0);
  EXPECT_EQ(player->CollideWithGround({0, 0, 0}, {50, 50, 50}), 0u);
}

// Movers ---------------------------------------------------------------------------------------------

// A mover beside the player moving along z: it pushes the player 25 aside.
ZMoveModify SidePush(ZGEOM* mover) {
  ZMoveModify record;
  record.mover = mover;
  record.strength = 2.0f;
  // A record of strength 2 is stored as a push, while those of strength 1 in MoverStopTest are
  // answered during the call.
  record.radii = {50, 50, 50};
  record.startMat = Identity();
  record.endMat = Identity();
  // The centres are 60 apart in x and the radii are 50 for the mover and 35 for the player, so
  // they overlap by 50 + 35 - 60 = 25.
  record.startPos = {-60, 100, -40};
  record.endPos = {-60, 100, 0};
  return record;
}

TEST_F(MoveTest, APushIsStoredForTheNextMoveOnlyUnlessThePlayerStandsOnTheMover) {
  ZGEOM* lift = Add("Lift", "ZSTDOBJ");
  lift->GetNode()->SetPos({-60, 100, 0});
  // With 100 the order message stays out of the log; the next test uses 0.5 to bring it out.
  player->SetMoverUpdateTime(100.0f);
  player->SetGroundRef(Ref(lift));
  ZMoveModify record = SidePush(lift);
  Send(player, &record);
  EXPECT_FALSE(player->IsMoverPending()) << "standing on it";
  player->SetGroundRef(0);
  Send(player, &record);
  EXPECT_TRUE(player->IsMoverPending());
  EXPECT_FALSE(record.handled) << "a push is not answered";
  // This frame uses up the stored push. Its box reaches 50 further in x, 110 instead of 60, and
  // the frame after it is back at 60.
  Frame(player);
  EXPECT_NEAR(world->lastHalfSizes.x, 110.0f, 1e-3f) << "the box reaches further while a mover is pending";
  EXPECT_FALSE(player->IsMoverPending());
  Frame(player);
  EXPECT_NEAR(world->lastHalfSizes.x, 60.0f, 1e-3f) << "the stored push is not replayed";
}

TEST_F(MoveTest, APushAfterTheMoversUpdateTimeIsLoggedAndStillStored) {
  ZGEOM* lift = Add("Lift", "ZSTDOBJ");
  lift->GetNode()->SetPos({-60, 100, 0});
  ZMoveModify record = SidePush(lift);
  {
    // The inner scope ends this capture before the second begins, so each check sees only the
    // messages of its own send.
    LogCapture log;
    player->SetMoverUpdateTime(100.0f);
    Send(player, &record);
    EXPECT_FALSE(log.Contains("ERROR: MoveModify must be updated before zplayer"));
  }
  LogCapture log;
  player->SetMoverUpdateTime(0.5f);
  Send(player, &record);
  EXPECT_TRUE(log.Contains("ERROR: MoveModify must be updated before zplayer"));
  EXPECT_TRUE(player->IsMoverPending());
}

struct CarryCase {
  const char* name;
  const char* moverClass;
  u32 nodeFlags;
  std::vector<ZVec3> strip;  // the mover primitive's collision strip, in its frame
  // A range, because the stop may fall a little short of the exact contact. Equal bounds demand an
  // exact fraction.
  float lowest, highest;     // the fraction answered
  bool refused;
  int tests;  // of the mover's primitive against the player; 0: any number
};

class MoverStopTest : public MoveTest, public ::testing::WithParamInterface<CarryCase> {};

// The mover slides from x = 300 to x = 0 through the player standing at the origin.
TEST_P(MoverStopTest, ThePlayerAnswersHowFarTheMoverMayGo) {
  const CarryCase& c = GetParam();
  ZGEOM* mover = Add("Mover", c.moverClass);
  mover->GetNode()->ModifyFlags(c.nodeFlags, 0);
  // Links the mover to the strip stored under 77. The strip is given in the mover's frame, so it
  // travels with the slide.
  mover->GetNode()->SetPrimitive(77);
  world->primitiveStrips[77] = {c.strip};
  ZMoveModify record;
  record.mover = mover;
  record.strength = 1.0f;
  record.radii = {50, 50, 50};
  record.startMat = Identity();
  record.endMat = Identity();
  record.startPos = {300, 0, 0};
  record.endPos = {0, 0, 0};
  LogCapture log;
  Send(player, &record);
  EXPECT_TRUE(record.handled);
  EXPECT_EQ(log.Contains("MoveModify from an object which is not a STDOBJ or does not have bg COLI"),
            c.refused);
  // For the wall, contact at x = 35 is (300 - 35) / 300 = 0.8833. The bounds 0.875 and 0.8834
  // allow stops between x = 37.5 and just under 35.
  EXPECT_GE(record.fraction, c.lowest);
  EXPECT_LE(record.fraction, c.highest);
  // The receiver overwrites endPos, which went in as the full slide to 0. A fraction of 0
  // therefore gives back 300, the start.
  EXPECT_NEAR(record.endPos.x, 300.0f * (1.0f - record.fraction), 1e-2f) << "the placement at the fraction";
  if (c.tests) EXPECT_EQ(world->primitiveQueries, c.tests);
}

// A wall across the slide meets the player when it is nearer than 35 (its x radius): after 88.3%.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoverStopTest,
    ::testing::Values(CarryCase{"Free",
                                "ZSTDOBJ",
                                0x20,
                                {{-9, -9, 900}, {9, -9, 900}, {-9, 9, 900}, {9, 9, 900}},
                                1,
                                1,
                                false,
                                1},
                      CarryCase{"BlockedAtOnce",
                                "ZSTDOBJ",
                                0x20,
                                {{-900, -900, 0}, {-900, 900, 0}, {900, -900, 0}, {900, 900, 0}},
                                0,
                                0,
                                false,
                                0},
                      CarryCase{"StoppedBeforeTheWall",
                                "ZSTDOBJ",
                                0x20,
                                {{0, -900, -900}, {0, -900, 900}, {0, 900, -900}, {0, 900, 900}},
                                0.875f,
                                0.8834f,
                                false,
                                0},
                      CarryCase{"WithoutCollision", "ZSTDOBJ", 0, {}, 0, 0, true, 0},
                      CarryCase{"AGroup", "ZGROUP", 0x20, {}, 0, 0, true, 0}),
    [](const ::testing::TestParamInfo<CarryCase>& info) { return std::string(info.param.name); });

// Pushing characters ---------------------------------------------------------------------------------

TEST_F(MoveTest, AHeavyContactAheadStopsThePlayerOnItsCircle) {
  ZActorRecord* heavy = Character("Boulder", {0, 0, 60}, 20000.0f);
  player->PushObjects();
  ASSERT_EQ(player->GetHeavyContactCount(), 1);
  const ZVec3 pos = Reference(player);
  // Over a step of 1.2 this covers 12 units towards the boulder at z = 60. The clamp must bring
  // the distance between the centres to the push radius plus 20, and leave the fall in y alone.
  ZVec3 velocity{0, -1, 10};
  player->ClampToHeavyObjects(pos, &velocity, 1.2f);
  const ZVec3 end = pos + velocity * 1.2f;
  EXPECT_NEAR(std::hypot(end.x - heavy->position.x, end.z - heavy->position.z), heavy->pushRadius + 20.0f,
              1e-3f);
  EXPECT_EQ(velocity.y, -1.0f);
  ZVec3 away{0, 0, -10};
  player->ClampToHeavyObjects(pos, &away, 1.2f);
  EXPECT_TRUE(Near(away, {0, 0, -10})) << "moving away is not clamped";
  ZVec3 still{0, 0, 10};
  player->ClampToHeavyObjects(pos, &still, 0.0f);
  EXPECT_TRUE(Near(still, {0, 0, 10})) << "a step of no time";
}

TEST_F(MoveTest, AFifthHeavyContactLogsThePoolMessageOnce) {
  // All five stand at the same spot and are equally heavy, so only the room for four contacts
  // decides that one is dropped.
  for (const char* name : {"A", "B", "C", "D", "E"}) Character(name, {0, 0, 50}, 20000.0f);
  LogCapture log;
  player->PushObjects();
  EXPECT_EQ(player->GetHeavyContactCount(), 4);
  const std::string& text = log.text();
  const std::string line = "Player: Special movepool full, increase size";
  const size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}

struct PushCase {
  const char* name;
  bool wall;
  bool floor;
  float z;  // where the character stands after the push
};

class PushTest : public MoveTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, ALightPlayerPushesACharacterThatDoesNotEnterAWall) {
  const PushCase& c = GetParam();
  ZGEOM* blocks = Add("Blocks");
  if (c.floor) world->boxes.push_back({blocks->GetNode(), {-500, -10, -500}, {500, 0, 500}});
  if (c.wall) world->boxes.push_back({blocks->GetNode(), {-500, 0, 70}, {500, 200, 80}});
  ZActorRecord* character = Character("Walker", {0, 0, 40});
  // Has to come before SetMass, which already carries out the push and needs a direction for it.
  player->SetDesiredVelocity({0, 0, 5});
  player->SetMass(0.01f);  // pushes at once
  EXPECT_TRUE(Near(WorldPos(character->owner->GetParent()), {0, 0, c.z}));
  EXPECT_TRUE(Near(character->position, {0, 0, 40})) << "the entry keeps its own position";
  EXPECT_EQ(character->placedTime, 1000);
}

// The walker gets from 40 to 50 only with a floor below and no wall ahead. Otherwise the push is
// dropped whole and not shortened, and the entry is still stamped as placed.
INSTANTIATE_TEST_SUITE_P(Cases, PushTest,
                         ::testing::Values(PushCase{"Free", false, true, 50.0f},
                                           PushCase{"IntoAWall", true, true, 40.0f},
                                           PushCase{"OffTheFloor", false, false, 40.0f}),
                         [](const ::testing::TestParamInfo<PushCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MoveTest, CharactersOutOfReachKeepTheirPlacementOncePerFrame) {
  ZActorRecord* character = Character("Far", {0, 0, 500});
  character->placedTime = ZActorRecord::NeverPlaced;
  // The group stands at 500 and the entry says 520, so finding the group at 520 shows that the
  // placement was taken from the entry although nobody pushed.
  character->position = {0, 0, 520};
  player->PushObjects();
  EXPECT_TRUE(Near(WorldPos(character->owner->GetParent()), {0, 0, 520}));
  EXPECT_EQ(character->placedTime, 1000);
  EXPECT_EQ(player->GetHeavyContactCount(), 0);
}

// The test player ------------------------------------------------------------------------------------

TEST_F(MoveTest, TheTestPlayerWalksForwardWithMovementUp) {
  // Installed before the walker is made and updated, so that its control reads these answers.
  SysInterface->RestoreInputActions(new PressedActions);
  auto* actions = static_cast<PressedActions*>(SysInterface->GetInputActions());
  MovingPlayer* walker = MakePlayer("Walker", {300, 0, 0});
  Anim(walker, "Walk_Forward", {0, 0, 57.6f});
  FindAnims(walker);
  actions->active = {"MovementUp"};
  for (int i = 0; i < 3; i++) {
    // Turns the pressed actions into control first; the frame then moves by it.
    walker->UpdateControl();
    Frame(walker);
  }
  EXPECT_EQ(walker->GetMovementIndex(), ZMovement::TypeRun);
  // Speed 1 per tick, 1.2 ticks a frame, along -r0; the test player's control word also carries
  // 0x20, which the movements read as turning left, so the walk bends a little.
  const ZVec3 walked = Reference(walker) - ZVec3{300, 100, 0};
  EXPECT_LT(walked.z, -3.0f);
  // Three frames of 1.2 ticks at speed 1 make 3.6. The length is compared and not z alone, because
  // the bend moves part of the way into x.
  EXPECT_NEAR(std::hypot(walked.x, walked.z), 3.6f, 0.1f);
  // The geoms go first, so the input actions still exist while the players are destroyed. Removing
  // the actions afterwards keeps later tests from meeting them.
  DeleteGeoms();
  SysInterface->DeleteInputActions();
}

}  // namespace
