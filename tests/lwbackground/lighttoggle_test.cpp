// Light toggles in a loaded scene: six lamps (standard objects, shown and hidden), a recorder
// "Panel" that hears the notifications, and the toggle on "Switch". Time is the scene's clock.
#include "LWBackground/lighttoggle.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zscalar.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

enum : u32 { PanelRef = 7 };

// Tests fill this by position, so the field order matters: {ModeBlinking, false, 1.0f, 2.0f, 3.0f,
// 1.0f} means a start delay of 1 s, 2 s on, 3 s off and 1 s of flicker.
struct ToggleSetup {
  s32 mode = LightToggle::ModeOn;
  bool blinkOnMessage = false;
  float startDelay = 0.0f, onTime = 0.0f, offTime = 0.0f, flickerTime = 0.0f;
  u16 soundPeriod = 1;
};

class LightToggleTest : public LevelObjectSceneTest {
 protected:
  void LoadToggle(const ToggleSetup& setup) {
    SceneWriter scene = SceneWithMessages({"LightsOn", "LightsStop"});
    // The lamps are added first and so take references 1 to 6, which makes the panel 7. A geom
    // added ahead of them would shift both the reference table and PanelRef.
    for (const char* name : {"Lamp1", "Lamp2", "Lamp3", "Lamp4", "Lamp5", "Lamp6"})
      scene.Add(name, TestTypeStdObj);
    const int panel = scene.Add("Panel", TestTypeStdObj);
    scene[panel].routines = {{"MessageLog", 0.0f}};
    const int toggle = scene.Add("Switch", TestTypeStdObj);
    scene[toggle].routines = {{"ZGEOM_LightToggle", 0.0f}};
    // The values carry no names, so their order here is the format. The message numbers are places
    // in the list given to SceneWithMessages: 1 is LightsOn, 2 is LightsStop.
    scene[toggle].properties = SceneWriter::Block([&](DBLKWriter& w) {
      WriteRefTab(w, {1, 2, 3, 4, 5, 6});
      w.WriteLong(setup.mode);
      w.WriteMsg(1);
      w.WriteMsg(2);
      w.WriteBool(setup.blinkOnMessage);
      w.WriteFloat(setup.startDelay);
      w.WriteFloat(setup.onTime);
      w.WriteFloat(setup.offTime);
      w.WriteFloat(setup.flickerTime);
      w.WriteGeomRef(PanelRef);
      w.WriteLong(0);
      w.WriteLong(setup.soundPeriod);
      w.WriteGroup();
    });
    LoadLevel(scene);
    toggle_ = RoutineOf<LightToggle>("Switch", "LightToggle");
    ASSERT_NE(toggle_, nullptr) << log.text();
  }

  bool LampShown(const char* name) { return !Find(name)->GetNode()->Has(ZBaseGeom::Hidden); }
  // True only when all six lamps agree. A mixture fails both AllLamps(true) and AllLamps(false),
  // so one is not the negation of the other.
  bool AllLamps(bool shown) {
    for (const char* name : {"Lamp1", "Lamp2", "Lamp3", "Lamp4", "Lamp5", "Lamp6"})
      if (LampShown(name) != shown) return false;
    return true;
  }
  int Notifications() {
    int count = 0;
    // TakeCalls empties the log, so each count covers only the time since the log was last taken.
    for (const std::string& call : TakeCalls())
      if (call == Heard("Panel", "Activate", 0) || call == Heard("Panel", "Deactivate", 0)) ++count;
    return count;
  }

  LightToggle* toggle_ = nullptr;
};

TEST_F(LightToggleTest, OffModeStartsHiddenAndTheSwitchOnMessageShowsAndNotifies) {
  LoadToggle({LightToggle::ModeOff});
  EXPECT_TRUE(AllLamps(false));
  EXPECT_FALSE(toggle_->IsOn());
  // Drops whatever was heard while loading, so that the list below holds the answer to LightsOn
  // alone.
  TakeCalls();
  Send(Find("Switch"), "LightsOn", 0);
  EXPECT_TRUE(AllLamps(true));
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Panel", "Activate", 0)});
}

TEST_F(LightToggleTest, BlinkCycleOnFlickerOffAndNotifiesOnlyOnCycleSwitches) {
  // A fixed seed makes the random part of the run the same each time.
  system->SeedRandom(7, ZSRC);
  LoadToggle({LightToggle::ModeBlinking, false, 1.0f, 2.0f, 3.0f, 1.0f});
  TakeCalls();
  // Nothing before the start delay.
  FrameAt(512);
  // The clock has 1024 ticks to the second, so 512 is half a second, short of the 1 s delay.
  EXPECT_EQ(Notifications(), 0);
  EXPECT_FALSE(toggle_->IsFlickering());
  // At 1 s the lights go off into their flicker (the next switch time starts at 0).
  FrameAt(1024);
  EXPECT_TRUE(toggle_->IsFlickering());
  EXPECT_FALSE(toggle_->IsOn());
  EXPECT_EQ(Notifications(), 1);
  // These frames run from tick 1064 to 2024, all inside the flicker second that ends at 2048.
  for (ZTime t = 1064; t < 2048; t += 40) FrameAt(t);
  EXPECT_EQ(Notifications(), 0) << "flicker toggles do not notify";
  // At 2 s the flicker ends: off until 5 s.
  FrameAt(2048);
  EXPECT_FALSE(toggle_->IsFlickering());
  EXPECT_TRUE(AllLamps(false));
  EXPECT_EQ(Notifications(), 1);
  // Off for 3 s from 2048 gives 2048 + 3072 = 5120. The switch comes only once the clock is past
  // that time, so the lamps are still hidden at 5120 and shown at 5121.
  FrameAt(5 * 1024);
  EXPECT_TRUE(AllLamps(false));
  FrameAt(5 * 1024 + 1);
  EXPECT_TRUE(AllLamps(true));
  EXPECT_EQ(Notifications(), 1);
  // On for 2 s, then the flicker again.
  FrameAt(7 * 1024 + 1);
  // The on time counts from the frame that switched: 5121 + 2048 = 7169 is still on, and 7170
  // starts the flicker.
  EXPECT_TRUE(AllLamps(true));
  EXPECT_FALSE(toggle_->IsFlickering());
  FrameAt(7 * 1024 + 2);
  EXPECT_TRUE(toggle_->IsFlickering());
  EXPECT_EQ(Notifications(), 1);
}

TEST_F(LightToggleTest, BlinkStateSurvivesSaveAndLoad) {
  LoadToggle({LightToggle::ModeBlinking, false, 1.0f, 2.0f, 3.0f, 1.0f});
  FrameAt(1024);
  FrameAt(2048);
  ExpectSaveLoadSaveSame(toggle_);
  SaveAndRestore(2048);
  // Restoring may replace the routine, so the pointer is looked up again before use.
  toggle_ = RoutineOf<LightToggle>("Switch", "LightToggle");
  ASSERT_NE(toggle_, nullptr);
  // The off time began at 2048 before the save, so 5121 is the first tick past its end.
  FrameAt(5 * 1024 + 1);
  EXPECT_TRUE(AllLamps(true)) << "the restored cycle keeps its off time";
}

TEST_F(LightToggleTest, StopMessageLeavesTheLightsOnAndEndsTheCycle) {
  LoadToggle({LightToggle::ModeBlinking, false, 0.0f, 2.0f, 3.0f, 1.0f});
  FrameAt(10);
  Send(Find("Switch"), "LightsStop", 0);
  EXPECT_TRUE(AllLamps(true));
  // The last frame is at 8036. A cycle still running from tick 10 would flicker until about 1034,
  // stay off until 4106, on until 6154, flicker until 7178 and then be off, so the check below
  // would fail.
  for (ZTime t = 100; t < 8 * 1024; t += 256) FrameAt(t);
  EXPECT_TRUE(AllLamps(true));
}

// The counter starts at the period, so the first object switched on sounds, then every period-th.
TEST(LightToggleSound, PeriodThreeOverSixObjectsSoundsAtTheFirstAndFourth) {
  const u16 period = 3;
  u8 counter = u8(period);
  std::vector<int> sounding;
  // The counter is passed by address and carries over between calls. Objects 1 and 2 stay silent,
  // and object 3 sounds again.
  for (int i = 0; i < 6; i++)
    if (LightToggle::CountSwitchedOn(&counter, period)) sounding.push_back(i);
  EXPECT_EQ(sounding, (std::vector<int>{0, 3}));
}

}  // namespace
