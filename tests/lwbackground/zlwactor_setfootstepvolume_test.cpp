// The level designers' footstep volume: the routine hands its percentage to the actor it is on.
#include "LWBackground/zlwactor_setfootstepvolume.h"

#include <gtest/gtest.h>

#include "engine/zstdlib/dbread.h"
#include "tests/common/lwtest.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

class SetFootstepVolumeTest : public GameDataTest {
 protected:
  // The routine attached to the geom and given the percentage as its one property.
  void Attach(ZGEOM* geom, s32 percent) {
    ZEventBase* routine = geom->CreateEvent("ZLWActor_SetFootstepVolume", 0);
    ASSERT_NE(routine, nullptr);
    Properties properties;
    properties.WriteLong(percent);
    properties.WriteGroup();
    DBLK block = properties.Read();
    DBREAD reader(block);
    routine->ReadProperties(&reader);
  }
};

TEST_F(SetFootstepVolumeTest, ThePercentageReachesTheActor) {
  auto* actor = MakeAt<RecordingActor>("Guard", "RecordingActor", {});
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->GetMoveSoundPercent(), 100) << "steps sound as the sound set has them";
  Attach(actor, 50);
  EXPECT_EQ(actor->GetMoveSoundPercent(), 50);
}

TEST_F(SetFootstepVolumeTest, OnAGeomThatIsNoActorItChangesNothing) {
  auto* bystander = MakeAt<RecordingActor>("Guard", "RecordingActor", {});
  ZGEOM* group = MakeAt("Group", "ZGROUP", {});
  ASSERT_NE(bystander, nullptr);
  LogCapture log;
  Attach(group, 50);
  EXPECT_TRUE(log.Contains("Routine SetFootstepVolume on Group needs an owner of class ZLWActor"))
      << log.text();
  EXPECT_EQ(bystander->GetMoveSoundPercent(), 100) << "no other actor takes the percentage";
}

}  // namespace
