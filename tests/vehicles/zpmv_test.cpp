// Armoured cars: the reach of a target, fire only at a usable target, the cannon that turns toward
// its target and back, the weapon it keeps loaded and aims, the cannon's pivot, and the record.
#include "engine/shared/vehicles/zpmv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "tests/vehicles/cartestsupport.h"

// A weapon that notes the states it is put in, for the cannon's template.
class RecordingCannon : public ZItemWeapon {
 public:
  using ZItemWeapon::ZItemWeapon;
  // Accepting any template lets the weapon be made from CannonTemplate without further setup.
  bool IsTemplateKind(ZItemTemplate*) override { return true; }
  // The state is noted and not passed to the base class, so the tests see what the car asks for
  // while the weapon itself does nothing.
  bool SetState(s32 state, CCom*) override {
    states.push_back(state);
    return true;
  }
  std::vector<s32> states;
};

class CannonTemplate : public ZItemTemplateWeapon {
 public:
  using ZItemTemplateWeapon::ZItemTemplateWeapon;
  // The class name decides what the template creates, and it has to match the name registered
  // below.
  const char* GetItemClassName() override { return "RecordingCannon"; }
};

ZGEOM_CLASSINFO(RecordingCannon, "ZItemWeapon", 0x2F7D31, 0);
ZGEOM_CLASSINFO(CannonTemplate, "ZItemTemplateWeapon", 0x2F7D32, 0);

namespace {

class PmvTest : public CarTestBase {
 protected:
  // With a template of 0 the car has no weapon, and without a box it has no cannon position of its
  // own. Both are valid and just logged.
  RecordingPmv* Pmv(u32 weaponTemplate = 0, const ZVec3* cannonBox = nullptr) {
    return static_cast<RecordingPmv*>(BuildCar("RecordingPmv", road, "Pmv", weaponTemplate, cannonBox));
  }
  // A plain object the distance to the side of the cannon's pivot (x), and rise above the car's
  // height, measured at the point 150 above the object's origin.
  ZGEOM* Target(ZPmv* pmv, float side, float rise = 0.0f, float ahead = 0.0f) {
    // Side and ahead count from the cannon's pivot, but the height counts from the car. With a
    // rise of 500 the origin is put 350 above the car, and the point measured, 150 higher, is at
    // 500.
    ZVec3 pivot = pmv->LocalToWorldPoint(pmv->GetCannonPosition());
    ZGEOM* target = Add("Target", "ZSTDOBJ");
    target->SetPos({pivot.x + side, pmv->GetCachedPos().y - ZPmv::TargetPointHeight + rise, pivot.z + ahead});
    return target;
  }
};

// Side distance, rise, usable.
class ReachTest : public PmvTest, public ::testing::WithParamInterface<std::tuple<float, float, bool>> {};

TEST_P(ReachTest, ATargetIsUsableFrom150To10000AwayAndWithin500AboveOrBelow) {
  auto [side, rise, usable] = GetParam();
  ZPmv* pmv = Pmv();
  ZGEOM* target = Target(pmv, side, rise);
  // The query and the setter must agree: a target that is not usable is not stored, and the car is
  // left with none.
  EXPECT_EQ(pmv->IsGeomUsable(Ref(target)), usable);
  pmv->SetTarget(Ref(target));
  EXPECT_EQ(pmv->GetTarget(), usable ? Ref(target) : 0u);
}

// The limits themselves are usable: 150 passes and 149 fails, 10000 passes and 10001 fails. The
// case at -150 shows that the side does not matter, and -501 that the height limit also holds
// downward.
INSTANTIATE_TEST_SUITE_P(
    Distances, ReachTest,
    ::testing::Values(std::make_tuple(150.0f, 0.0f, true), std::make_tuple(149.0f, 0.0f, false),
                      std::make_tuple(-150.0f, 0.0f, true), std::make_tuple(10000.0f, 0.0f, true),
                      std::make_tuple(10001.0f, 0.0f, false), std::make_tuple(1000.0f, 500.0f, true),
                      std::make_tuple(1000.0f, -501.0f, false)));

// Fire needs a target both when it is requested and in each later frame. The request is refused at
// once, with the return value as the answer.
TEST_F(PmvTest, FiringWithoutAUsableTargetIsRefused) {
  ZPmv* pmv = Pmv();
  EXPECT_FALSE(pmv->SetFiring(true));
  EXPECT_FALSE(pmv->IsFireActive());
  ZGEOM* target = Target(pmv, 1000.0f);
  pmv->SetTarget(Ref(target));
  EXPECT_TRUE(pmv->SetFiring(true));
  EXPECT_TRUE(pmv->IsFireActive());
  // A target that goes is no target: fire stops with it.
  delete target;
  Run(pmv);
  EXPECT_FALSE(pmv->IsFireActive());
  EXPECT_EQ(pmv->GetTarget(), 0u);
  EXPECT_FALSE(pmv->SetFiring(true));
}

TEST_F(PmvTest, EachFiringFrameTopsAnEmptyWeaponUpAndAimsIt) {
  auto* gun = Add("Cannon", "CannonTemplate");
  RecordingPmv* pmv = Pmv(Ref(gun));
  auto* weapon = dynamic_cast<RecordingCannon*>(pmv->GetWeapon());
  ASSERT_NE(weapon, nullptr) << log.text();
  pmv->SetTarget(Ref(Target(pmv, 1000.0f)));
  ASSERT_TRUE(pmv->SetFiring(true));
  // Emptying the weapon in each round shows that it is filled whenever it runs dry, not just when
  // fire starts. Clearing the states makes the last one belong to this frame.
  for (int i = 0; i < 3; ++i) {
    weapon->SetAmmoLeft(0);
    weapon->states.clear();
    Run(pmv);
    EXPECT_EQ(weapon->GetAmmoLeft(), 100);
    EXPECT_EQ(weapon->GetFireMode(), 3);
    ASSERT_FALSE(weapon->states.empty());
    EXPECT_EQ(weapon->states.back(), IS_ACTIVATE);
    EXPECT_EQ(weapon->GetAimTargetRef(), pmv->GetAimPoint());
  }
  // The request alone does not reach the weapon. The next frame puts it back to normal.
  pmv->SetFiring(false);
  Run(pmv);
  EXPECT_EQ(weapon->states.back(), IS_NORMAL);
}

// The turn takes time, so 192 frames are run before each check.
TEST_F(PmvTest, TheCannonTurnsTowardItsTargetAndBackForwardWithoutOne) {
  ZPmv* pmv = Pmv();
  EXPECT_NEAR(pmv->GetCannonDirection().z, 1.0f, 1e-3f);
  pmv->SetTarget(Ref(Target(pmv, 3000.0f)));
  Run(pmv, 3 * 64);
  ZVec3 dir = pmv->GetCannonDirection();
  // The direction is brought to length 1 first, so the check depends on the angle alone.
  dir = dir * (1.0f / dir.Length());
  EXPECT_NEAR(std::fabs(dir.x), 1.0f, 0.01f) << "facing the target across";
  pmv->SetTarget(0);
  Run(pmv, 3 * 64);
  dir = pmv->GetCannonDirection();
  EXPECT_NEAR(dir.z / dir.Length(), 1.0f, 0.01f);
}

TEST_F(PmvTest, TheCannonPivotsOnItsBoxOrOnTheCentre) {
  const ZVec3 box = {0.0f, 80.0f, 40.0f};
  ZPmv* withBox = Pmv(0, &box);
  EXPECT_NEAR(withBox->GetCannonPosition().y, 80.0f, 1e-3f);
  EXPECT_NEAR(withBox->GetCannonPosition().z, 40.0f, 1e-3f);
  // These log checks must come before the second car is built: the log keeps growing, and that car
  // does write the missing-box line.
  EXPECT_TRUE(log.Contains("HAS NO WEAPON"));
  EXPECT_FALSE(log.Contains("HAS NO CannonPosBox"));
  ZPmv* without = Pmv();
  EXPECT_EQ(without->GetCannonPosition(), (ZVec3{0, 0, 0}));
  EXPECT_TRUE(log.Contains("HAS NO CannonPosBox... Using PMV center."));
}

TEST_F(PmvTest, SavingLoadingAndSavingAgainGivesTheSameBytes) {
  auto* gun = Add("Cannon", "CannonTemplate");
  RecordingPmv* pmv = Pmv(Ref(gun));
  pmv->SetTarget(Ref(Target(pmv, 1000.0f)));
  pmv->SetFiring(true);
  Drive(pmv, 100.0f);
  Run(pmv, 20);
  // The car is saved with a target, fire on and after a drive, so the record is not that of an
  // idle one.
  const std::vector<u8> bytes = Saved(*pmv);
  RecordingPmv* other = Pmv();
  ASSERT_TRUE(Load(*other, bytes));
  EXPECT_EQ(Saved(*other), bytes);
  // The second car was built without a weapon and now has the very same object as the first, so
  // the record refers to the weapon and does not describe a new one.
  EXPECT_EQ(other->GetWeapon(), pmv->GetWeapon());
  EXPECT_EQ(other->GetTarget(), pmv->GetTarget());
  EXPECT_TRUE(other->IsFireActive());
}

}  // namespace
