#include "LWBackground/zonscreendisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/camera/cameratestsupport.h"

namespace {

constexpr float Frame = 0.01f;

class OnScreenDisplayTest : public CameraTest {
 protected:
  // Runs the display for the time in steps of one frame.
  void Run(float seconds) {
    for (int i = 0; i < int(seconds / Frame + 0.5f); ++i) display.Update(Frame);
  }
  ZOnScreenDisplay display;
};

TEST_F(OnScreenDisplayTest, LowHealthBlinksTheBar) {
  display.SetHealthBar(0.25f);
  std::string pattern;
  for (int i = 0; i < 90; ++i) {
    display.Update(Frame);
    pattern += display.IsHealthBarVisible() ? '+' : '-';
  }
  // Three periods of 0.2 s shown and 0.1 s hidden (a frame either way at the edges).
  EXPECT_EQ(pattern.substr(0, 18), std::string(18, '+')) << pattern;
  EXPECT_EQ(pattern.substr(21, 8), std::string(8, '-')) << pattern;
  EXPECT_NEAR(std::count(pattern.begin(), pattern.end(), '-'), 30, 3) << pattern;
  int hiddenRuns = 0;
  for (size_t i = 1; i < pattern.size(); ++i) hiddenRuns += pattern[i] == '-' && pattern[i - 1] == '+';
  EXPECT_EQ(hiddenRuns, 3) << pattern;

  display.SetHealthBar(0.3f);
  for (int i = 0; i < 60; ++i) {
    display.Update(Frame);
    ASSERT_TRUE(display.IsHealthBarVisible()) << i;
  }
}

TEST_F(OnScreenDisplayTest, HealthBarWidthAndColour) {
  EXPECT_EQ(ZOnScreenDisplay::HealthBarWidth(1.0f, false), 120.0f);
  EXPECT_EQ(ZOnScreenDisplay::HealthBarWidth(1.0f, true), 56.0f);
  EXPECT_EQ(ZOnScreenDisplay::HealthBarWidth(0.5f, false), 60.5f);
  EXPECT_EQ(ZOnScreenDisplay::HealthBarWidth(0.0f, false), 0.0f);
  EXPECT_EQ(ZOnScreenDisplay::HealthBarColour(0.5f), 0xFFFFFF00u) << "yellow";
  EXPECT_EQ(ZOnScreenDisplay::HealthBarColour(0.0f), 0xFFFF0000u);
  EXPECT_EQ(ZOnScreenDisplay::HealthBarColour(1.0f), 0xFF00FF00u);
  display.SetHealthBar(4.0f);
  EXPECT_EQ(display.GetHealth(), 1.0f);
  display.SetHealthBar(-1.0f);
  EXPECT_EQ(display.GetHealth(), 0.0f);
}

TEST_F(OnScreenDisplayTest, ARefreshedPromptPulsesAndFadesAfterTheLastRefresh) {
  const std::string text = "Open";
  float lowest = 2.0f, highest = -1.0f;
  for (int i = 0; i < 300; ++i) {
    display.ShowActionPrompt(text.c_str());
    display.Update(Frame);
    lowest = std::min(lowest, display.GetPromptAlpha());
    highest = std::max(highest, display.GetPromptAlpha());
  }
  EXPECT_GE(lowest, 0.5f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_LT(lowest, 0.55f) << "it pulses";
  EXPECT_STREQ(display.GetPromptText(), "Open");
  Run(1.0f);
  EXPECT_FALSE(display.IsPromptVisible());
  EXPECT_EQ(display.GetPromptText(), nullptr);
  display.ShowActionPrompt(nullptr);
  EXPECT_FALSE(display.IsPromptVisible());
}

TEST_F(OnScreenDisplayTest, StatisticsCountUnlessTheHudIsOff) {
  display.CountDeathStat1();
  display.CountDeathStat2();
  display.CountDeathStat2();
  display.CountDeathStat3();
  display.CountHeroShot();
  display.AddStatValue(3);
  display.CountMedicKitUsed();
  display.CountHeroStat();
  display.Update(0.5f);
  u32 stats[ZOnScreenDisplay::StatCount];
  display.GetStats(stats);
  float seconds;
  std::memcpy(&seconds, &stats[3], sizeof seconds);
  EXPECT_EQ(seconds, 0.5f);
  stats[3] = 0;
  EXPECT_EQ(std::vector<u32>(stats, stats + 8), (std::vector<u32>{1, 2, 1, 0, 1, 3, 1, 1}));

  display.SetMode(ZOnScreenDisplay::ModeOff);
  display.CountDeathStat1();
  display.AddStatValue(5);
  display.Update(0.5f);
  u32 off[ZOnScreenDisplay::StatCount];
  display.GetStats(off);
  EXPECT_EQ(off[0], 1u);
  EXPECT_EQ(off[5], 3u);
  std::memcpy(&seconds, &off[3], sizeof seconds);
  EXPECT_EQ(seconds, 0.5f);
}

TEST_F(OnScreenDisplayTest, TwelveSquadIconsFillTheCharismaBar) {
  display.SetCharismaBar(40);
  for (int i = 0; i < 11; ++i) display.AddSquadBarIcon(i % 5);
  EXPECT_EQ(display.GetCharismaBarValue(), 40);
  display.AddSquadBarIcon(7);  // no such icon
  EXPECT_EQ(display.GetSquadIconCount(), 11);
  display.AddSquadBarIcon(4);
  display.AddSquadBarIcon(0);
  EXPECT_EQ(display.GetSquadIconCount(), 12);
  EXPECT_EQ(display.GetSquadIcon(11), 4);
  EXPECT_EQ(display.GetCharismaBarValue(), 100);
  display.ResetSquadBar();
  EXPECT_EQ(display.GetCharismaBarValue(), 40);
}

TEST_F(OnScreenDisplayTest, IconListsAndMapIconsKeepTheirCapacities) {
  const ZVec3 at = {1.0f, 2.0f, 3.0f};
  for (int i = 0; i < 13; ++i) display.AddProjectedIcon(at, 3, 1.0f, 0xFFFFFFFF);
  for (int i = 0; i < 257; ++i) display.AddProjectedIcon(at, ZOnScreenDisplay::ItemIconKind, 2.0f, 0);
  for (s32 kind : {0, -1, 13}) display.AddProjectedIcon(at, kind, 1.0f, 0);
  EXPECT_EQ(display.GetProjectedIcons(3).size(), 12u);
  EXPECT_EQ(display.GetProjectedIcons(ZOnScreenDisplay::ItemIconKind).size(), 256u);
  EXPECT_TRUE(display.GetProjectedIcons(0).empty());
  display.ClearIconLists();
  EXPECT_TRUE(display.GetProjectedIcons(3).empty());

  EXPECT_EQ(display.AddMapIcon(at, 13, 0, 0), -1);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(display.AddMapIcon(at, i % 13, 1, 0), i);
  EXPECT_EQ(display.AddMapIcon(at, 0, 0, 0), -1);
  EXPECT_TRUE(display.MapIconsChanged());
  display.ClearMapIcons();
  EXPECT_EQ(display.GetMapIconCount(), 0);
}

TEST_F(OnScreenDisplayTest, CrossHairKindsOutsideTheTableAreIgnored) {
  display.SetCrossHairMode(16);
  display.SetCrossHairMode(20);
  display.SetCrossHairMode(-1);
  EXPECT_EQ(display.GetCrossHairMode(), 16);
}

TEST_F(OnScreenDisplayTest, InventoryIconsFollowTheClassText) {
  EXPECT_EQ(display.GetItemIconTexture(), ZOnScreenDisplay::TextureIndex("EmptyHands"));
  std::string name = "Rpg7V";
  display.InventoryAdd(name.c_str());
  EXPECT_EQ(display.GetItemIconTexture(), ZOnScreenDisplay::TextureIndex("imgRPG7V"));
  // The same buffer holding another class changes the icon.
  name = "RPG7VRocket";
  display.InventoryAdd(name.c_str());
  EXPECT_EQ(display.GetItemIconTexture(), ZOnScreenDisplay::TextureIndex("imgDragunov"));
  display.InventoryAdd("Teapot");
  EXPECT_TRUE(log.Contains("IMPORTANT: ZOnScreenDisplay::InventoryAdd -> unknown inventory item [Teapot]"));
  EXPECT_EQ(display.GetItemIconTexture(), ZOnScreenDisplay::TextureIndex("imgDragunov"));
  display.InventoryAdd(nullptr);
  EXPECT_EQ(display.GetItemIconTexture(), ZOnScreenDisplay::TextureIndex("EmptyHands"));
}

}  // namespace
