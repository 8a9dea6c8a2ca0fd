// The objectives page: the sub-zone it is given, its summary, one line per listed mission with its
// icon, the legend of the early areas, the eight lines as the limit, and the keys that return to
// the sub-zone map.
#include "LWGui/zobjectives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/LWGui/maptestsupport.h"

namespace {

// Build comes first in each test, since objectives is null until then and Lines reads through it.
// After that, Show opens the page for a zone and the tests compare its lines, its icons and the
// window stack.
class ObjectivesTest : public MapTest {
 protected:
  void Build(const char* scene = "xxC02A") {
    BuildLevel(scene);
    BuildMap();
    MakeSubZoneProbe();
    objectives = MakeObjectives();
  }
  void SetMap(const char* code) {
    // The zone code travels as a record, so the message carries the record's data and not the bare
    // text pointer.
    ZMsgRecord<const char> record(code);
    subZoneWindow->SendMessage(objectivesWindow, EngineMessageId("Msg_SetMap"), record.Data());
  }
  // Shows the sub-zone's page over the sub-zone map.
  void Show(const char* code) {
    // The code is sent before the page is pushed, so the page knows its zone when it opens. The
    // sub-zone map goes on the stack first because it has to be the window left when the page
    // closes.
    SetMap(code);
    windows->PushWindow(subZoneWindow);
    windows->PushWindow(objectivesWindow);
  }
  // Declares a mission of the zone (kind 1, a target) with the map icon and value.
  void AddMission(const char* name, s32 icon, s32 value = 0) {
    CSaveMissions* missions = controller->GetProfile()->GetMissions();
    // A failed ASSERT leaves this helper alone and not the calling test, so the mission then gets
    // no value but the test runs on.
    ASSERT_TRUE(missions->AddMission(MISSIONKIND_TARGET, name, nullptr, icon));
    missions->SetLevelVar(name, value);
  }
  // The texts of the objective lines in use.
  std::vector<std::string> Lines() {
    std::vector<std::string> texts;
    // Lines not in use are skipped, so text left in them by an earlier page can't enter a
    // comparison.
    for (int i = 0; i < objectives->GetUsedLines(); ++i)
      texts.push_back(TextOf(objectives->GetObjectiveLine(i)));
    return texts;
  }

  ZWINDOW_Objectives* objectives = nullptr;
};

TEST_F(ObjectivesTest, ListsTheMissionsWithIconsButNotTypeNineteenThenTheLegend) {
  Build();
  Show("C02A");
  // The order counts: two missions come first, then the three legend entries. The icon kinds below
  // match these lines index by index.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"C02A_Flag", "C02A_FuelDepot", "Hero", "LarkspurWardenPos",
                                               "WoundedLarkspurWardenPos"}));
  EXPECT_EQ(IconKinds(), (std::vector<s32>{0, 6, 12, 9, 11}));
  EXPECT_EQ(hud->GetMapIcon(0).project, 0) << "drawn at the cursor";
  const ZVec3 first = hud->GetMapIcon(0).position;
  // Worked offsets from the first icon: the missions sit at 0 and 33, the legend starts at 66, and
  // its second line is at 86, because legend lines step by 20 and not 33.
  EXPECT_EQ(hud->GetMapIcon(1).position.y, first.y + 33.0f);
  EXPECT_EQ(hud->GetMapIcon(3).position.y, first.y + 2 * 33.0f + 20.0f) << "legend lines are closer";
  ZCHAROBJ* line = objectives->GetObjectiveLine(0);
  // The text starts 30 units right of its icon, at the same height.
  EXPECT_EQ(line->GetNode()->GetPos(), (ZVec3{first.x + 30.0f, first.y, 0.0f}));
  EXPECT_EQ(line->GetAlign(), 0x41);
  EXPECT_EQ(first.x, 0.125f * Width + 20.0f);
  EXPECT_EQ(TextOf(title), "C02A");
  EXPECT_EQ(TextOf(infoText), "Page 2/2");
  EXPECT_EQ(TextOf(objectiveText), "C02A_Summary");
  EXPECT_EQ(hud->GetMode(), ZOnScreenDisplay::ModeMap);
  EXPECT_EQ(controller->GetWindowCoordinator()->objectivesWindow, Ref(objectivesWindow));
}

TEST_F(ObjectivesTest, TheTestLevelShowsAnEmptySummaryAndOnlyTheHeroInTheLegend) {
  Build("xxC01A");
  Show("C01A");
  // The summary is a single space here and not the "_Summary" text that C02A gets.
  EXPECT_EQ(TextOf(objectiveText), " ");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Hero"}));
}

TEST_F(ObjectivesTest, FromTheFourthAreaOnNoLegendIsShown) {
  Build("xxC04B");
  Show("C04B");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"C04B_Flag", "C04B_Helipad"}));
}

TEST_F(ObjectivesTest, InAHubTheLegendShowsTheHeroOnlyWhenTheSubZonesSewerEntryIsKnown) {
  Build("xxC02R");
  Show("C02A");
  EXPECT_EQ(objectives->GetUsedLines(), 2) << "the missions only: no sewer entry for C02A";
  windows->PopWindow();
  ZMat3 facing;
  facing.SetIdentity();
  // The entrance is recorded while the page is closed. The page is then pushed again without a new
  // Msg_SetMap, which shows that it keeps its zone across a close and builds its list anew on
  // opening.
  controller->GetProfile()->GetSewers()->SetEntrance("C02A", 1, {0.0f, 0.0f, 0.0f}, facing);
  windows->PushWindow(objectivesWindow);
  EXPECT_EQ(Lines().back(), "Hero");
  EXPECT_EQ(objectives->GetUsedLines(), 3);
}

// In C05A a mission is done by its own value alone; elsewhere also when every zone flag is set.
struct DoneRow {
  const char* zone;
  const char* flag;
  const char* target;
  // The expected icon kind of the target: 6 while it is not done, 7 once it counts as done. The
  // flag's icon steps up in the same way, from 0 when unset to 1 when set.
  s32 targetKind;
};

class ObjectivesDoneTest : public ObjectivesTest, public ::testing::WithParamInterface<DoneRow> {};

TEST_P(ObjectivesDoneTest, AnUnsetTargetShowsDoneOnlyOutsideC05AOnceTheZoneIsDone) {
  Build();
  AddMission(GetParam().target, 5);
  // The target's own value stays 0. In C02B this flag is enough to finish the zone, so the target
  // shows as done too, while in C05A the same step leaves it undone.
  controller->SetMissionVar(GetParam().flag, 1);
  Show(GetParam().zone);
  const std::vector<s32> kinds = IconKinds();
  // This has to be an ASSERT, because the checks below index the first two entries.
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], 1) << "the set flag";
  EXPECT_EQ(kinds[1], GetParam().targetKind);
}

INSTANTIATE_TEST_SUITE_P(Zones, ObjectivesDoneTest,
                         ::testing::Values(DoneRow{"C05A", "C05A_Drozdov", "C05A_Bomb", 6},
                                           DoneRow{"C02B", "C02B_Flag", "C02B_Bomb", 7}));

TEST_F(ObjectivesTest, FiveMissionsAndTheLegendFillTheEightLinesAndASixthMissionDropsALegendLine) {
  Build();
  // C03D has five missions and three legend lines, exactly eight. C03E has six missions, which
  // would need nine, so the last legend line gives way and the missions all stay: the sixth is at
  // index 5.
  for (const char* name : {"C03D_M1", "C03D_M2", "C03D_M3", "C03D_M4", "C03D_M5"}) AddMission(name, 4);
  for (const char* name : {"C03E_M1", "C03E_M2", "C03E_M3", "C03E_M4", "C03E_M5", "C03E_M6"})
    AddMission(name, 4);
  Show("C03D");
  EXPECT_EQ(objectives->GetUsedLines(), 8);
  EXPECT_EQ(Lines().back(), "WoundedLarkspurWardenPos");
  EXPECT_EQ(hud->GetMapIconCount(), 8);
  windows->PopWindow();
  SetMap("C03E");
  windows->PushWindow(objectivesWindow);
  EXPECT_EQ(Lines().back(), "LarkspurWardenPos");
  EXPECT_EQ(Lines()[5], "C03E_M6");
  EXPECT_EQ(hud->GetMapIconCount(), 8) << "no icon without its line";
}

TEST_F(ObjectivesTest, LeftRightAndBackReturnToTheSubZoneMap) {
  Build();
  // The casts give the braced list a single element type. Each pass opens both windows afresh and
  // ends by popping the map, so the size check of the next key starts from the same stack.
  for (u32 key : {u32(WINKEY_LEFT), u32(WINKEY_RIGHT), u32(WINKEY_CANCEL)}) {
    Show("C02A");
    windows->SendEvent(WINEVENT_KEYDOWN, key, 0, objectivesWindow);
    ASSERT_EQ(windows->GetWindowStack().size(), 1u) << key;
    EXPECT_EQ(windows->GetWindowStack().back(), Ref(subZoneWindow));
    windows->PopWindow();
  }
}

TEST_F(ObjectivesTest, SetMapTakesOnlyAFourCharacterZoneCodeRecord) {
  Build();
  SetMap("C02A");
  // Codes that are too short, too long or empty must leave the zone set before them in place, and
  // so must the bare number sent after them.
  for (const char* code : {"C02", "C02AB", ""}) SetMap(code);
  subZoneWindow->SendMessage(objectivesWindow, EngineMessageId("Msg_SetMap"), 0x43303241);
  EXPECT_STREQ(objectives->GetZone(), "C02A");
}

}  // namespace
