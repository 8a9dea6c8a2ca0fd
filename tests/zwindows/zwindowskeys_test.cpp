// The window system's keys: the scan with repeat, the navigation actions of keyboard and
// controller, and the choice of action map.
#include <gtest/gtest.h>

#include "engine/system/zinputactions.h"
#include "tests/zwindows/wintestsupport.h"

namespace {

constexpr unsigned DikDown = 0xD0;
constexpr int PadDown = 14;  // GC1_DOWN: controller button 15
constexpr int KeyA = 0x41;

class KeyTest : public WinTest {
 protected:
  KeyTest() { focus = AddProbe("focus", windows); }
  void SetUp() override {
    windows->SetFocus(focus);
    g_winLog.clear();
  }
  // The times (seconds from the first frame held) of the focus's events of the type.
  std::vector<std::string> Events(u32 type) {
    std::vector<std::string> out;
    const std::string prefix = "focus:" + std::to_string(type) + ":";
    for (const std::string& line : g_winLog)
      if (line.starts_with(prefix)) out.push_back(line);
    return out;
  }
  WinProbe* focus;
};

TEST_F(KeyTest, AKeyHeldOneSecondGoesDownOnceRepeatsFromSevenTenthsAndGoesUpOnce) {
  std::vector<int> repeatFrames;
  for (int frame = 0; frame < 100; ++frame) {
    system->HoldKey(KeyA);
    const size_t before = g_winLog.size();
    Frame();
    for (size_t i = before; i < g_winLog.size(); ++i)
      if (g_winLog[i] == EventText("focus", WINEVENT_KEYREPEAT, KeyA, 0)) repeatFrames.push_back(frame);
  }
  system->GetKeyRecord(KeyA)->flags = 0;
  Frame();
  EXPECT_EQ(Events(WINEVENT_KEYDOWN),
            std::vector<std::string>{EventText("focus", WINEVENT_KEYDOWN, KeyA, 0)});
  EXPECT_EQ(Events(WINEVENT_KEYUP), std::vector<std::string>{EventText("focus", WINEVENT_KEYUP, KeyA, 0)});
  // Frame n is held for n x 10 ms when it is scanned: repeats at about 0.70, 0.76, 0.82 ... s.
  ASSERT_GE(repeatFrames.size(), 4u);
  const std::vector<int> first = {repeatFrames[0], repeatFrames[1], repeatFrames[2], repeatFrames[3]};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(first[size_t(i)], 71 + 6 * i, 1) << "repeat " << i;
  EXPECT_EQ(repeatFrames.size(), 5u);
}

// The scene's frame runs the window system, also while the game is paused.
TEST_F(KeyTest, TheScenesFrameRunsTheSystemWhilePaused) {
  database->SetPausedNow(true);
  system->HoldKey(KeyA);
  database->RunFrameList();
  EXPECT_EQ(Events(WINEVENT_KEYDOWN),
            std::vector<std::string>{EventText("focus", WINEVENT_KEYDOWN, KeyA, 0)});
  database->SetPausedNow(false);
}

TEST_F(KeyTest, TheArrowKeyAndThePadEachGiveKeyDownToTheFocus) {
  Key(DikDown, true);
  Frame();
  Key(DikDown, false);
  Frames(2);
  EXPECT_EQ(Events(WINEVENT_KEYDOWN),
            std::vector<std::string>{EventText("focus", WINEVENT_KEYDOWN, WINKEY_DOWN, 0)});
  g_winLog.clear();
  PadButton(PadDown, true);
  Frame();
  PadButton(PadDown, false);
  Frames(2);
  EXPECT_EQ(Events(WINEVENT_KEYDOWN),
            std::vector<std::string>{EventText("focus", WINEVENT_KEYDOWN, WINKEY_DOWN, 0)});
  EXPECT_EQ(Events(WINEVENT_KEYUP),
            std::vector<std::string>{EventText("focus", WINEVENT_KEYUP, WINKEY_DOWN, 0)});
}

TEST_F(KeyTest, WithoutActionMapsNeitherTheArrowKeyNorThePadGiveNavigationKeys) {
  ZWINDOWS* plain = AddSystem("Plain", nullptr, false);
  WinProbe* target = AddProbe("target", plain);
  plain->SetFocus(target);
  EXPECT_FALSE(plain->SetActionMap(2));
  g_winLog.clear();
  Key(DikDown, true);
  PadButton(PadDown, true);
  Frame();
  plain->Update();
  for (const std::string& line : g_winLog) EXPECT_FALSE(line.starts_with("target:")) << line;
}

TEST_F(KeyTest, AnInvalidMapIdIsLoggedAndMapOneUsed) {
  EXPECT_TRUE(windows->SetActionMap(9));
  EXPECT_TRUE(log.Contains("Trying to set invalid map ID(9) in ZWINDOWS::SetActionMap"));
  EXPECT_EQ(windows->GetActionMapId(), 1);
  ASSERT_NE(windows->GetActionMap(), nullptr);
  EXPECT_STREQ(windows->GetActionMap()->GetName(), "ZWINDOWSKEYS_1");
}

// The map of all players holds each player's actions and the group actions that join them, every
// one of them on input nodes that exist (player 3's second cancel too).
TEST_F(KeyTest, TheAllPlayersMapJoinsTheFourPlayersKeysAndPads) {
  ASSERT_TRUE(windows->SetActionMap(ZWINDOWS::AllPlayersMapId));
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  ZActionMap* map = windows->GetActionMap();
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->GetName(), "ZWINDOWSKEYS_ALL");
  for (const char* name :
       {"ZW1_DOWN", "ZW4_APPLY_CHANGES", "ZW3_CANCEL2", "ZW_DOWN1", "ZW_SELECT", "ZW_PAD_DOWN"})
    EXPECT_NE(map->FindAction(name), nullptr) << name;
  Key(DikDown, true);
  Frame();
  EXPECT_EQ(Events(WINEVENT_KEYDOWN),
            std::vector<std::string>{EventText("focus", WINEVENT_KEYDOWN, WINKEY_DOWN, 0)});
  Key(DikDown, false);
  Frame();
  // The map it made goes with its release.
  windows->ReleaseActionMap();
  EXPECT_EQ(system->GetInputActions()->FindActionMap("ZWINDOWSKEYS_ALL"), nullptr);
}

}  // namespace
