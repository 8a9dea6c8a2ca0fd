// The aiming point walks from wander points around the target over a character's toes to the
// target itself; the phases keep their times when the same target is set again, a target that goes
// is no target, and the aimer carries on after a save.
#include "engine/shared/moveutils/caimattarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "tests/moveutils/movetestsupport.h"

// A character whose toes and pelvis stand at fixed points of its own frame.
class BonedCharacter : public ZCTRLIKLNKOBJ {
 public:
  using ZCTRLIKLNKOBJ::ZCTRLIKLNKOBJ;
  static constexpr int LeftToe = 11, RightToe = 12, Pelvis = 13;
  int GetLeftToeBone() override { return LeftToe; }
  int GetRightToeBone() override { return RightToe; }
  int GetPelvisBone() override { return Pelvis; }
  void GetBonePosition(int bone, ZVec3* pos) override { *pos = bones.at(bone); }
  std::map<int, ZVec3> bones = {{LeftToe, {-10, 0, 5}}, {RightToe, {10, 0, 5}}, {Pelvis, {0, 90, 0}}};
};

ZGEOM_CLASSINFO(BonedCharacter, "ZCTRLIKLNKOBJ", 0x2F7C01, 0);

namespace {

constexpr float WanderSeconds = CAimAtTarget::DefaultPhaseSeconds;
const ZVec3 TargetAt = {1000, 20, -300};

class AimTest : public SceneClockTest {
 protected:
  // A geom of the class standing at TargetAt, unturned.
  ZGEOM* Target(const char* className) {
    ZGEOM* geom = Add("Target", className);
    ZMat3 mat;
    mat.SetIdentity();
    geom->SetMatPos(mat, TargetAt);
    return geom;
  }
  // Runs the clock on to the seconds after the target was set.
  void RunTo(float seconds) {
    while (float(system->GetEngineTime() - start) < seconds * 1024.0f) Frame();
  }
  ZVec3 Aim(CAimAtTarget& aimer) {
    ZVec3 out = {-1, -1, -1};
    EXPECT_TRUE(aimer.GetAimPoint(&out));
    return out;
  }
  void Set(CAimAtTarget& aimer, ZGEOM* target) {
    start = system->GetEngineTime();
    aimer.SetTarget(Ref(target));
  }
  ZTime start = 0;
};

void ExpectNear(const ZVec3& got, const ZVec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
  EXPECT_NEAR(got.z, want.z, 1e-3f);
}

TEST_F(AimTest, WithoutATargetThatResolvesTheOutputIsLeftAlone) {
  CAimAtTarget aimer;
  ZVec3 out = {7, 8, 9};
  EXPECT_FALSE(aimer.GetAimPoint(&out));
  ZGEOM* target = Target("ZGEOM");
  Set(aimer, target);
  delete target;
  EXPECT_FALSE(aimer.GetAimPoint(&out));
  EXPECT_EQ(out.x, 7.0f);
  EXPECT_EQ(out.y, 8.0f);
  EXPECT_EQ(out.z, 9.0f);
}

TEST_F(AimTest, SettingTheSameTargetAgainKeepsThePhases) {
  CAimAtTarget aimer;
  ZGEOM* target = Target("ZGEOM");
  Set(aimer, target);
  const float wanderEnd = aimer.GetWanderEnd();
  EXPECT_FLOAT_EQ(aimer.GetBoneEnd() - wanderEnd, 8.0f);
  RunTo(3.0f);
  aimer.SetTarget(Ref(target));
  EXPECT_EQ(aimer.GetWanderEnd(), wanderEnd);
  // Another target restarts them.
  ZGEOM* other = Target("ZGEOM");
  aimer.SetTarget(Ref(other));
  EXPECT_FLOAT_EQ(aimer.GetWanderEnd(), wanderEnd + 3.0f);
}

TEST_F(AimTest, APlainObjectGetsWanderPointsThenItsOrigin) {
  CAimAtTarget aimer;
  Set(aimer, Target("ZGEOM"));
  // Two signed draws a point: x, then z.
  system->Push({0.5f, -0.25f});
  ExpectNear(Aim(aimer), TargetAt + ZVec3{50, 0, -25});
  system->Push({-1.0f, 1.0f});
  RunTo(WanderSeconds - 0.05f);
  ExpectNear(Aim(aimer), TargetAt + ZVec3{-100, 0, 100});
  // The bone phase hands out the point prepared last, then the origin.
  RunTo(WanderSeconds);
  const int draws = system->Draws();
  ExpectNear(Aim(aimer), TargetAt + ZVec3{-100, 0, 100});
  RunTo(WanderSeconds + CAimAtTarget::RefreshSeconds);
  ExpectNear(Aim(aimer), TargetAt);
  RunTo(2 * WanderSeconds + 1.0f);
  ExpectNear(Aim(aimer), TargetAt);
  EXPECT_EQ(system->Draws(), draws) << "a plain object draws no toe";
}

TEST_F(AimTest, ToePointsChangeAtMostEveryTenthOfASecondAndLagOneRefresh) {
  CAimAtTarget aimer;
  auto* character = static_cast<BonedCharacter*>(Target("BonedCharacter"));
  Set(aimer, character);
  RunTo(WanderSeconds);
  // Below 0.5 the left toe, else the right: left, right, left, right.
  system->Push({0.2f, 0.7f, 0.4999f, 0.5f});
  const ZVec3 left = TargetAt + character->bones[BonedCharacter::LeftToe];
  const ZVec3 right = TargetAt + character->bones[BonedCharacter::RightToe];
  std::vector<ZVec3> changes;
  std::vector<ZTime> changedAt;
  ZVec3 last = Aim(aimer);
  while (changes.size() < 4) {
    Frame();
    ZVec3 now = Aim(aimer);
    if ((now - last).Length() == 0.0f) continue;
    changes.push_back(now);
    changedAt.push_back(system->GetEngineTime());
    last = now;
  }
  for (size_t i = 1; i < changedAt.size(); ++i)
    EXPECT_GE(float(changedAt[i] - changedAt[i - 1]), CAimAtTarget::RefreshSeconds * 1024.0f);
  ExpectNear(changes[0], left);
  ExpectNear(changes[1], right);
  ExpectNear(changes[2], left);
  ExpectNear(changes[3], right);
}

TEST_F(AimTest, ACharacterIsAimedAtItsPelvisAtLast) {
  CAimAtTarget aimer;
  aimer.SetWanderTime(1.0f);
  aimer.SetBoneTime(0.5f);
  auto* character = static_cast<BonedCharacter*>(Target("BonedCharacter"));
  Set(aimer, character);
  RunTo(1.5f);
  ExpectNear(Aim(aimer), TargetAt + character->bones[BonedCharacter::Pelvis]);
}

TEST_F(AimTest, SaveLoadSaveGivesTheSameBytesAndTheSamePoints) {
  CAimAtTarget aimer;
  aimer.SetBoneTime(4.0f);
  Set(aimer, Target("BonedCharacter"));
  RunTo(WanderSeconds + 0.05f);
  system->Push({0.2f, 0.9f});
  Aim(aimer);
  const std::vector<u8> bytes = SavedRecord(aimer);
  CAimAtTarget loaded;
  EXPECT_TRUE(ReadBack(bytes, [&](ZLoadGame* reader) { return loaded.Load(reader); }));
  EXPECT_EQ(SavedRecord(loaded), bytes);
  EXPECT_EQ(loaded.GetBoneTime(), 4.0f);
  RunTo(WanderSeconds + 0.3f);
  system->Push({0.2f, 0.2f});
  ExpectNear(Aim(loaded), Aim(aimer));
  // Short of one field the load fails.
  CAimAtTarget shortened;
  EXPECT_FALSE(ReadBack(std::vector<u8>(bytes.begin(), bytes.end() - 1),
                        [&](ZLoadGame* reader) { return shortened.Load(reader); }));
}

}  // namespace
