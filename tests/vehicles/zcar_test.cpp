// Cars on a flat floor and straight or bent roads: settling on the wheels, handing the path point
// between the axles when reversing, re-placing on a far path, keeping still on an idle path, the
// steering limit, the sound cues, the move told to the player ground, and the record.
#include "engine/shared/vehicles/zcar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zmovemodify.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/zstdlib/ccom.h"
#include "tests/vehicles/cartestsupport.h"

// A player ground that keeps the move records it hears.
class MoveListener : public ZSTDOBJ {
 public:
  MoveListener(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    // From gives null when the data word carries no move record, so other messages skip the copy.
    // The record is copied so that a test can read it after the sender's call has returned.
    if (const ZMoveModify* move = ZMsgRecord<ZMoveModify>::From(data)) moves.push_back(*move);
    return ZSTDOBJ::OnMessage(message, data);
  }
  std::vector<ZMoveModify> moves;
};

// The ground test creates its listener by this class name through Add, so the name here and the
// one there must match.
ZGEOM_CLASSINFO(MoveListener, "ZSTDOBJ", 0x2F7D21, 0);

namespace {

class DrivenCarTest : public CarTestBase {
 protected:
  DrivenCarTest() { car = MakeCar<RecordingCar>("RecordingCar", road); }
  // Moved from one frame to the next, horizontally.
  static float Step(const ZVec3& a, const ZVec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

  RecordingCar* car = nullptr;
};

TEST_F(DrivenCarTest, ACarOnItsWheelsSettlesLevelOnTheFloor) {
  ASSERT_TRUE(car->IsUndercarriageReady());
  // 64 frames advance the simulation by about one second, so the car gets three seconds to come to
  // rest and then half a second in which its height may no longer change.
  Run(car, 3 * 64);
  float settled = car->GetCachedPos().y;
  Run(car, 32);
  EXPECT_NEAR(car->GetCachedPos().y, settled, 0.05f);
  EXPECT_LT(settled, ZCar::PlaceHeight) << "it came down from where it was placed";
  EXPECT_GT(settled, 0.0f);
  EXPECT_NEAR(car->GetCachedMat().r[1].y, 1.0f, 1e-3f) << "level";
}

TEST_F(DrivenCarTest, ReversingHandsThePathPointToTheBackAxleWithoutAJump) {
  Drive(car, 30.0f);
  Run(car, 2 * 64);
  ASSERT_GT(car->GetPath()->GetSpeed(), 0.0f);
  ZVec3 last = car->GetCachedPos();
  const float startZ = last.z;
  // The spline position is a fraction of the path, so it is multiplied by the path's length to
  // compare distances.
  const float before = car->GetSplinePos() * car->GetPathLength();
  car->DriveBackwardTo(0.0f, false);
  EXPECT_EQ(car->GetDrivingDirection(), ZCar::DriveBackward);
  EXPECT_EQ(car->GetJumpBlend(), 1.0f);
  const float wheelbase = layout.front + layout.back;
  // The path point moves from the front axle to the back one, so its distance along the road drops
  // by front plus back although the body stays where it is.
  EXPECT_NEAR(before - car->GetSplinePos() * car->GetPathLength(), wheelbase, 1.0f);
  int fadingFrames = 0;
  for (int i = 0; i < 300; ++i) {
    // The blend fades only while the path moves, so idle frames are left out of the count. Both
    // values are read before Run, which lowers the blend: the frame that starts at 1.0 is counted
    // and the one that starts at 0 is not.
    bool moving = car->GetPath()->GetMovingState() != MOVE_IDLE;
    if (car->GetJumpBlend() > 0.0f && moving) ++fadingFrames;
    Run(car);
    // At a speed of 30 and 64 frames a second a frame covers about 0.47, so a limit of 1.0 passes
    // normal driving and catches a jump at the handover.
    ASSERT_LT(Step(last, car->GetCachedPos()), 1.0f) << "frame " << i;
    last = car->GetCachedPos();
  }
  EXPECT_EQ(fadingFrames, 100) << "1.0 in steps of 0.01";
  EXPECT_EQ(car->GetJumpBlend(), 0.0f);
  EXPECT_GT(car->GetHeading().z, 0.999f) << "backing up, it still faces up the road";
  EXPECT_LT(last.z, startZ - 50.0f) << "and it went back";
  // And forward again.
  car->DriveForwardTo(1.0f, false);
  EXPECT_EQ(car->GetDrivingDirection(), ZCar::DriveForward);
  EXPECT_EQ(car->GetJumpSteerAngle(), 0.0f);
}

TEST_F(DrivenCarTest, DriveToGoesForwardToAPointAheadAndBackwardToOneBehind) {
  car->SetSpeedParams(50.0f, 300.0f, 300.0f, 50.0f);
  car->DriveTo(0.5f, true);
  EXPECT_EQ(car->GetDrivingDirection(), ZCar::DriveForward);
  EXPECT_EQ(car->GetJumpBlend(), 0.0f) << "no handover while the direction stays";
  // The target is a fraction of the path, and 0.01 lies behind the car. DriveTo picks the
  // direction itself, so it reverses without the warning that DriveForwardTo gives below.
  car->DriveTo(0.01f, true);
  EXPECT_EQ(car->GetDrivingDirection(), ZCar::DriveBackward);
  EXPECT_EQ(car->GetJumpBlend(), 1.0f);
  EXPECT_FALSE(log.Contains("Trying to drive"));
  // Asked the wrong way round, it says so and drives all the same.
  car->DriveForwardTo(0.0f, true);
  EXPECT_TRUE(log.Contains("WARNING (Car): Trying to drive forward to point behind car"));
  EXPECT_EQ(car->GetDrivingDirection(), ZCar::DriveForward);
}

TEST_F(DrivenCarTest, APathFarAboveTheCarPlacesItThereAtOnce) {
  Run(car, 10);
  // Beside the car and far above it: followed without a new placement, the car would head across.
  ZSHAPE* high = Road({{1500, 1000, 0}, {1500, 1000, 5000}, {1500, 1000, 10000}}, "HighRoad");
  car->SetPath(Ref(high), 0.0f);
  car->InitAt(0.1f);
  Drive(car, 30.0f);
  // One frame only: at a speed of 30 the car could not drive the 1500 across in that time, so
  // arriving there proves a placement.
  Run(car);
  EXPECT_NEAR(car->GetHeading().z, 1.0f, 1e-3f);
  EXPECT_NEAR(car->GetCachedPos().x, 1500.0f, 1.0f);
  EXPECT_NEAR(car->GetPathPoint().y, 1000.0f, 1.0f);
}

TEST_F(DrivenCarTest, OnAnIdlePathTheCarKeepsItsPlaceAndHeadingAndStillSettles) {
  ASSERT_EQ(car->GetPath()->GetMovingState(), MOVE_IDLE);
  const ZVec3 origin = car->GetCachedPos();
  const ZVec3 heading = car->GetHeading();
  const float simulated = car->GetUndercarriage().simulationTime;
  Run(car, 64);
  EXPECT_NEAR(car->GetCachedPos().x, origin.x, 1e-3f);
  EXPECT_NEAR(car->GetCachedPos().z, origin.z, 1e-3f);
  EXPECT_EQ(car->GetHeading(), heading);
  // The tolerance is smaller than one frame, 1/64 or about 0.016, so even a single frame without
  // wheel simulation would fail here.
  EXPECT_NEAR(car->GetUndercarriage().simulationTime - simulated, 1.0f, 0.01f) << "the wheels went on";
}

TEST_F(DrivenCarTest, TheSteerAngleStaysWithin45DegreesOnSharpBends) {
  ZSHAPE* zigzag =
      Road({{0, 0, 0}, {0, 0, 400}, {400, 0, 400}, {400, 0, 0}, {800, 0, 0}, {800, 0, 800}}, "Zigzag");
  car->SetPath(Ref(zigzag), 0.0f);
  car->PlaceOnSpline(true);
  Drive(car, 400.0f, 2000.0f);
  float widest = 0.0f;
  // Eight seconds at 400 are enough for 3200, while the straight lines between the corners add up
  // to 2400, so the run is long enough to take in the bends.
  for (int i = 0; i < 8 * 64; ++i) {
    Run(car);
    ASSERT_LE(std::fabs(car->GetSteerAngle()), ZCar::MaxSteerAngle);
    widest = std::max(widest, std::fabs(car->GetSteerAngle()));
  }
  // Equality with the limit shows that the angle was really clamped. Without it the loop would
  // also pass for a car that hardly steers.
  EXPECT_EQ(widest, ZCar::MaxSteerAngle) << "the bends ask for more";
}

TEST_F(DrivenCarTest, TheSpeedUpCuePlaysOncePerAcceleration) {
  Drive(car, 200.0f, 300.0f);
  // Reaching 200 at 300 a second takes about 0.67 seconds, so after 64 frames the acceleration is
  // over and the cue is armed for the next one.
  Run(car, 64);
  EXPECT_EQ(Plays(car->played, speedUp), 1);
  EXPECT_EQ(car->GetPath()->GetAcc(), 0.0f) << "at cruise speed";
  EXPECT_TRUE(car->IsSpeedUpArmed());
  // From 200 to 250 at 150 a second takes about a third of a second, or 21 frames, so the 30
  // frames below contain the whole acceleration.
  car->GetPath()->SetSpeed(250.0f, 150.0f);
  Run(car, 30);
  EXPECT_EQ(Plays(car->played, speedUp), 1);
  EXPECT_EQ(Plays(car->played, speedUpLow), 1) << "a gentler acceleration, the low cue";
}

TEST_F(DrivenCarTest, UpToOneScrambleSoundMoreThanTheMaximumRunsAndEachStopMakesRoom) {
  car->SetScrambleSound(-6.0f, 2.0f, 3);
  // The volume is given in decibels and kept as a factor: 10 to the power of -6/20 is 0.501.
  EXPECT_NEAR(car->GetScrambleVolume(), 0.501f, 1e-3f);
  car->SetScrambleSound(0.0f, 1.0f, 3);
  EXPECT_NEAR(car->GetScrambleVolume(), 0.501f, 1e-3f) << "0 keeps the volume";
  for (int i = 0; i < 10; ++i) {
    // Set again before each frame, so that ten frames ask for far more sounds than the maximum of
    // 3 lets through.
    car->GetUndercarriage().bottomedOut = 1.0f;
    Run(car);
  }
  EXPECT_EQ(Plays(car->played, scramble), 4);
  EXPECT_EQ(car->GetScrambleCount(), 4u);
  ZSoundStopNotice notice{1, scramble};
  ZMsgRecord<ZSoundStopNotice> record(&notice);
  // Five notices for four running sounds: the last one finds the count at 0 and must leave it
  // there, as an unsigned count would otherwise wrap round.
  for (u32 left : {3u, 2u, 1u, 0u, 0u}) {
    car->ReceiveMessage(EngineMessageId("MSG_SOUNDNOTIFYSTOPPED"), record.Data(), nullptr);
    EXPECT_EQ(car->GetScrambleCount(), left);
  }
}

TEST_F(DrivenCarTest, ScrambleSoundsAskToBeToldWhenTheyEnd) {
  car->SetScrambleSound(-6.0f, 2.0f, 3);
  // Bottoming out reaches the sounds a frame later.
  for (int i = 0; i < 2; ++i) {
    car->GetUndercarriage().bottomedOut = 1.0f;
    Run(car);
  }
  ASSERT_EQ(Plays(car->played, scramble), 1);
  // The lists of played sounds and of their ids run in parallel, so the index of the first
  // scramble cue in one finds its id in the other.
  const u32 soundId =
      car->ids[std::find(car->played.begin(), car->played.end(), scramble) - car->played.begin()];
  ZSoundObject* record = module.sound->GetSoundObject(soundId);
  ASSERT_NE(record, nullptr);
  EXPECT_FLOAT_EQ(record->minDistance, 200.0f);
  EXPECT_EQ(car->GetScrambleCount(), 1u);
  // The notice goes out through the sound's own stopNotify entry, so the count falls only if the
  // car registered itself there when it started the sound.
  module.sound->SendStopNotifications(record->stopNotify, soundId, record->sound);
  EXPECT_EQ(car->GetScrambleCount(), 0u);
}

TEST_F(DrivenCarTest, AnUndrawnCarStopsItsTyreSoundsAndStillFollowsItsPath) {
  Drive(car, 100.0f);
  // The grip reaches the sounds a frame later.
  for (int i = 0; i < 2; ++i) {
    car->GetUndercarriage().backWheels[0].skidState = WHEEL_SPINNING;
    Run(car);
  }
  ASSERT_NE(car->GetSpinningSound(), 0u);
  Run(car, 20, false);
  EXPECT_EQ(car->GetSkidState(), 0);
  EXPECT_EQ(car->GetSpinningSound(), 0u);
  const ZVec3& path = car->GetPath()->GetWorldPos();
  // An undrawn car takes the path point exactly, hence the comparison without a tolerance.
  EXPECT_EQ(car->GetCachedPos(), path);
  ZMat3 mat;
  ZVec3 pos{};
  car->GetWorldMatPos(&mat, &pos);
  EXPECT_NEAR(pos.z, path.z, 1e-3f);
}

TEST_F(DrivenCarTest, ASkiddingCarStartsSkidAndBrakeOnceWithTheSkidPitch) {
  Drive(car, 500.0f);
  car->SetSkidPitch(-40);
  // The skid is held for three frames, yet each cue may start only once.
  for (int i = 0; i < 3; ++i) {
    car->GetUndercarriage().backWheels[0].skidState = WHEEL_SKIDDING;
    Run(car);
  }
  EXPECT_EQ(Plays(car->played, skid), 1);
  EXPECT_EQ(Plays(car->played, brake), 1);
  ZSoundObject* record = module.sound->GetSoundObject(car->GetSkidSound());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->pitch, -40);
  EXPECT_FLOAT_EQ(record->startDelay, 0.3f);
}

TEST_F(DrivenCarTest, APlayerGroundWithinReachHearsTheMoveAndOneFarAwayDoesNot) {
  auto* player = static_cast<MoveListener*>(Add("Hero", "MoveListener"));
  // The scene variable holds the reference that makes this object the player ground. It is set
  // before the car drives.
  database->GetSceneCom()->SetIntTyped("VanguardGround", s32(Ref(player)), COMTYPE_GEOMREF);
  car->GetNode()->SetBox({0, 0, 0}, {100, 60, 200});
  Drive(car, 100.0f);
  Run(car, 10);
  player->SetPos(car->GetCachedPos() + ZVec3{0, 50, 0});
  // Taken before the frame runs, because the record must carry both the position the frame began
  // with and the one it ended with.
  const ZVec3 before = car->GetCachedPos();
  Run(car);
  ASSERT_FALSE(player->moves.empty());
  const ZMoveModify& move = player->moves.back();
  EXPECT_EQ(move.handled, 0);
  EXPECT_EQ(move.mover, car->GetBody());
  EXPECT_EQ(move.strength, 100.0f);
  EXPECT_EQ(move.fraction, 1.0f);
  EXPECT_EQ(move.startPos, before);
  EXPECT_EQ(move.endPos, car->GetCachedPos());
  EXPECT_NEAR(move.radii.y, 60.0f + 50.0f, 1e-3f);
  EXPECT_NEAR(move.endMat.r[0].z, 1.0f, 1e-3f);
  // Earlier moves stay in the list, so silence shows as an unchanged count and not as an empty
  // list.
  const size_t heard = player->moves.size();
  player->SetPos({5000, 0, 0});
  Run(car, 5);
  EXPECT_EQ(player->moves.size(), heard);
}

TEST_F(DrivenCarTest, SavingLoadingAndSavingAgainGivesTheSameBytes) {
  car->SetScrambleSound(-6.0f, 2.0f, 5);
  car->SetSkidPitch(12);
  Drive(car, 100.0f);
  Run(car, 40);
  car->DriveBackwardTo(0.0f, false);
  // The handover needs 100 moving frames to fade, so after five the blend is still above 0 and the
  // record holds a value that a fresh car does not have.
  Run(car, 5);
  const std::vector<u8> bytes = Saved(*car);
  auto* other = MakeCar<RecordingCar>("RecordingCar", road, "Other");
  ASSERT_TRUE(Load(*other, bytes));
  EXPECT_EQ(Saved(*other), bytes);
  // A field left out of both saving and loading would still give equal bytes, so some values are
  // also compared directly.
  EXPECT_EQ(other->GetJumpBlend(), car->GetJumpBlend());
  EXPECT_EQ(other->GetScrambleMax(), 5u);
}

}  // namespace
