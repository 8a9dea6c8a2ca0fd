// The zone map of area C02: the sub-zone buttons and icons it takes from the scene, the focus when
// it opens, the pointer's hover, the done markers, the back button's link, the levels without a
// zone map, and choosing a sub-zone.
#include "LWGui/zzonemap.h"

#include <gtest/gtest.h>

#include "LWBackground/zlwlevelcontroller.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zwindows/zcontrol.h"
#include "tests/LWGui/maptestsupport.h"

namespace {

// A fixture for the zone map on its own level and map scene. Both pointers stay null until Build
// has run, so a test calls it first, or makes the zone map itself as the C03 test does.
class ZoneMapTest : public MapTest {
 protected:
  // The level, the map scene, the sub-zone map and the zone map.
  void Build(const char* scene = "xxC02A", const MapScene& map = MapScene()) {
    BuildLevel(scene);
    BuildMap(map);
    subZone = MakeSubZoneProbe();
    zoneMap = MakeZoneMap();
  }
  // The lookup goes through the group named C02, whatever level was built, so it serves the tests
  // of that area only.
  ZGEOM* Button(const char* name) {
    return CBaseMap::FindChild(CBaseMap::FindChild(zoneWindow, "C02"), name);
  }
  ZCONTROL* Back() {
    return AsControl(CBaseMap::FindChild(CBaseMap::FindChild(zoneWindow, "Buttons"), "Back"));
  }
  // The zone camera's view reaches its helper: the icons' rectangles are found.
  void DrawZoneView() { HelperOf(zoneCam)->CustomDraw(nullptr, zoneCam); }

  ZWINDOW_MapProbe* subZone = nullptr;
  ZWINDOW_ZoneMap* zoneMap = nullptr;
};

// The entries come in the order C02A, C02B. Later tests rely on it when they read entry 0 or 1.
TEST_F(ZoneMapTest, TakesTheAreasButtonsIconsAndModelPlacingTheButtonsOnTheScreen) {
  Build();
  ASSERT_EQ(zoneMap->GetEntryCount(), 2) << "controls only";
  EXPECT_EQ(zoneMap->GetEntry(0).button, Ref(Button("C02A")));
  EXPECT_EQ(zoneMap->GetEntry(1).icon, Ref(CBaseMap::FindChild(model, "C02B")));
  EXPECT_EQ(zoneMap->GetMapModel(), model);
  EXPECT_EQ(zoneWindow->GetDefaultFocus(), Button("C02A"));
  // The expected place is a fraction of the screen, three quarters across and half way down, so
  // the check follows Width and Height if they change.
  EXPECT_EQ(Button("C02B")->GetNode()->GetPos(), (ZVec3{0.75f * Width, 0.5f * Height, 0.0f}));
  EXPECT_TRUE(CBaseMap::FindChild(zoneCam->GetParent(), "Loose")->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_FALSE(HelperOf(zoneCam)->GetNode()->Has(ZBaseGeom::Hidden)) << "the zone camera's walk reaches it";
  EXPECT_EQ(HelperOf(zoneCam)->GetMapType(), CBaseMap::MapTypeZone);
  EXPECT_EQ(zoneMap->GetHelpGroup(), std::string("HelpGroup9"));
  // Starting from 0 keeps a value that was never published from passing for the window's
  // reference.
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("ZoneMap", &published);
  EXPECT_EQ(u32(published), Ref(zoneWindow));
}

// The level is xxC02A, which is why the first opening focuses C02A and shows that icon alone. The
// focus held when another window covers the map is the one that comes back, here C02B.
TEST_F(ZoneMapTest, OpeningWithShowFocusesThePlayersSubZoneAndOpeningAgainRestoresTheLastFocus) {
  Build();
  windows->PushWindow(zoneWindow);
  EXPECT_EQ(windows->GetFocus(), Button("C02A"));
  EXPECT_TRUE(zoneCam->IsRendering());
  EXPECT_FALSE(CBaseMap::FindChild(model, "C02A")->GetNode()->Has(ZBaseGeom::Hidden)) << "the focused icon";
  EXPECT_TRUE(CBaseMap::FindChild(model, "C02B")->GetNode()->Has(ZBaseGeom::Hidden));
  DrawZoneView();
  windows->SetFocus(Button("C02B"));
  FrameStep();
  EXPECT_TRUE(zoneMap->IsFocusOnSubZone());
  EXPECT_FALSE(CBaseMap::FindChild(model, "C02B")->GetNode()->Has(ZBaseGeom::Hidden));
  windows->PushWindow(subZoneWindow);  // the zone map is covered
  EXPECT_FALSE(zoneCam->IsRendering());
  // Moving the focus away while the map is covered proves that popping restores C02B, and does not
  // merely leave the focus where it was.
  windows->SetFocus(Back());
  windows->PopWindow();
  EXPECT_EQ(windows->GetFocus(), Button("C02B"));
}

// Two sub-zones whose rectangles overlap where the pointer is: the deeper button wins.
struct HoverRow {
  // The depths go into the z of the two button positions, and winner names the button expected to
  // have the focus.
  float depthA, depthB;
  const char* winner;
};

class ZoneMapHoverTest : public ZoneMapTest, public ::testing::WithParamInterface<HoverRow> {};

TEST_P(ZoneMapHoverTest, TheButtonOfTheLargerDepthTakesTheFocus) {
  Build();
  Button("C02A")->SetPos({200.0f, 300.0f, GetParam().depthA});
  Button("C02B")->SetPos({600.0f, 300.0f, GetParam().depthB});
  windows->PushWindow(zoneWindow);
  // Opening has already focused C02A, which two of the rows expect as winner. Starting from the
  // back button makes sure that the hover itself moved the focus.
  windows->SetFocus(Back());
  // The hover needs the icons' rectangles, which are found when the zone view is drawn. The assert
  // stops the test if they are still pending.
  DrawZoneView();
  ASSERT_FALSE(zoneMap->AreRectsPending());
  const ZZoneMap::Entry& a = zoneMap->GetEntry(0);
  const ZZoneMap::Entry& b = zoneMap->GetEntry(1);
  ASSERT_LT(a.rectMin.x, b.rectMin.x) << "the larger icon's rectangle holds the smaller one";
  ASSERT_GT(a.rectMax.x, b.rectMax.x);
  const float centre[2] = {Width / 2.0f, Height / 2.0f};
  windows->WarpPointer(centre);
  FrameStep();
  EXPECT_EQ(windows->GetFocus(), Button(GetParam().winner));
}

// Depth 2 beats depth 1 whichever entry holds it, so the order of the entries does not decide
// those rows. At equal depths the first entry, C02A, wins.
INSTANTIATE_TEST_SUITE_P(Depths, ZoneMapHoverTest,
                         ::testing::Values(HoverRow{1.0f, 2.0f, "C02B"}, HoverRow{2.0f, 1.0f, "C02A"},
                                           HoverRow{0.0f, 0.0f, "C02A"}));

TEST_F(ZoneMapTest, ACompletedSubZoneShowsTheDoneIconWithItsLabel) {
  Build();
  // The flag is set after the map is built and before it opens, so completion has to be picked up
  // later than the loading of the buttons and icons.
  controller->SetMissionVar("C02A_Flag", 1);
  windows->PushWindow(zoneWindow);
  EXPECT_EQ(IconKinds(), (std::vector<s32>{1, 0}));
  ZCHAROBJ* label = zoneMap->GetObjectiveLine(0);
  EXPECT_EQ(hud->GetMapIcon(0).label, Ref(label));
  EXPECT_EQ(hud->GetMapIcon(0).project, 1);
  EXPECT_EQ(TextOf(label), "C02A");
  EXPECT_FALSE(label->GetNode()->Has(ZBaseGeom::Hidden));
  EXPECT_EQ(label->GetAlign(), 0x14);
  EXPECT_EQ(TextOf(title), "C02") << "the area's title";
}

// The link is two settings, one on each control: neighbour 4 leads from C02A down to the back
// button and neighbour 3 leads back. Both are checked, as one could be set without the other.
TEST_F(ZoneMapTest, DownFromTheFirstSubZoneReachesTheBackButton) {
  Build();
  EXPECT_EQ(AsControl(Button("C02A"))->GetNeighbour(4), Back());
  EXPECT_EQ(Back()->GetNeighbour(3), AsControl(Button("C02A")));
}

TEST_F(ZoneMapTest, WithoutAnAreaGroupTheBackButtonKeepsItsLinks) {
  BuildLevel("xxC03A");
  BuildMap();
  // No sub-zone map is made here, so subZone stays null. With no entry for C03 there is no first
  // sub-zone to link the back button to.
  zoneMap = MakeZoneMap();
  EXPECT_EQ(zoneMap->GetEntryCount(), 0);
  EXPECT_EQ(Back()->GetNeighbour(3), nullptr);
}

TEST_F(ZoneMapTest, AMissingDoneIconIsLoggedAndItsSubZoneGetsNoMarker) {
  MapScene scene;
  // This has to be set before Build, as the message is logged while the zone map loads. Neither
  // sub-zone then gets a marker, and no label line is used up.
  scene.doneIcons = false;
  Build("xxC02A", scene);
  EXPECT_TRUE(log.Contains("ZZoneMap::LoadInit(), did not find icon: IconCompleted_C02A."));
  windows->PushWindow(zoneWindow);
  EXPECT_TRUE(IconKinds().empty());
  EXPECT_EQ(zoneMap->GetUsedLines(), 0);
}

class EmptyZoneMapTest : public ZoneMapTest, public ::testing::WithParamInterface<const char*> {};

// Neither level name leads to an area with buttons. The window must still open, with no entries,
// model or markers, and choosing must report false.
TEST_P(EmptyZoneMapTest, ShowsAnEmptyMap) {
  Build(GetParam());
  EXPECT_EQ(zoneMap->GetEntryCount(), 0);
  EXPECT_EQ(zoneMap->GetMapModel(), nullptr);
  windows->PushWindow(zoneWindow);
  EXPECT_TRUE(IconKinds().empty());
  EXPECT_FALSE(zoneMap->GoToSubZone());
}

INSTANTIATE_TEST_SUITE_P(Levels, EmptyZoneMapTest,
                         ::testing::Values("xxSomewhere", "xx_Test\\HeroPlayground"));

TEST_F(ZoneMapTest, ChoosingASubZoneHandsItToTheSubZoneMapAndOpensThatOnTop) {
  Build();
  windows->PushWindow(zoneWindow);
  windows->SetFocus(Back());
  EXPECT_FALSE(zoneMap->GoToSubZone()) << "the back button is no sub-zone";
  windows->SetFocus(Button("C02B"));
  // The command carries no sub-zone: the focused button decides which one is chosen. The sub-zone
  // map has to hear SetMap before Brief, and the zone map stays below it on the stack.
  windows->SendEvent(WINEVENT_COMMAND, 1, 0, zoneWindow);
  EXPECT_EQ(subZone->heard, (std::vector<std::string>{"SetMap C02B", "Brief"}));
  ASSERT_EQ(windows->GetWindowStack().size(), 2u);
  EXPECT_EQ(windows->GetWindowStack().back(), Ref(subZoneWindow));
}

TEST_F(ZoneMapTest, InTheHubsWhereTheSubZoneMapIsTheZoneMapTheWindowIsNotPublished) {
  Build("xxC05R");
  // The check passes whether the name has no value or holds 0; what it rules out is a reference to
  // the window.
  s32 published = 0;
  database->GetSceneCom()->GetLongValue("ZoneMap", &published);
  EXPECT_EQ(published, 0);
}

}  // namespace
