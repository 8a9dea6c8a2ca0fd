// The level controller's progress: targets and prisoners, zone completion and its charisma, the
// next scene's path and request, and the sewer entrance the hero comes out at.
#include <gtest/gtest.h>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwcheats.h"
#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"

namespace {

// Targets ------------------------------------------------------------------------------------------

TEST_F(LevelControllerTest, CountersHandOutTheirValueBeforeCounting) {
  // NextCounter gives the old value and then adds one: three calls return 0, 1 and 2 and leave 3.
  // Each index counts by itself, so index 3 still begins at 0, and the index -1 reads as 0 instead
  // of reaching outside the counters.
  ZLWLevelController* controller = Start("xxC03A");
  EXPECT_EQ(controller->NextCounter(1), 0);
  EXPECT_EQ(controller->NextCounter(1), 1);
  EXPECT_EQ(controller->NextCounter(1), 2);
  EXPECT_EQ(controller->GetTargetCounter(1), 3);
  EXPECT_EQ(controller->NextCounter(3), 0);
  EXPECT_EQ(controller->GetTargetCounter(-1), 0);
}

// Freeing the last prisoner sets the level's variable inside SetTargetFlag itself, with no call of
// OnZoneCompleted. Two calls of NextCounter make two prisoners, so one flag is not enough and the
// second one completes the set.
TEST_F(LevelControllerTest, TheLastPrisonerOfASubLevelSetsItsVariableAtOnce) {
  ZLWLevelController* controller = Start("xxC03C");
  controller->NextCounter(1);
  controller->NextCounter(1);
  CPlayerStats* stats = controller->GetProfile()->GetStats();
  // Both prisoners begin as pending, bits 0 and 1. Freeing prisoner 0 takes out bit 0 and leaves
  // 0x2.
  stats->SetLevelBits(0x3);
  controller->SetTargetFlag(1, 0, 1);
  EXPECT_EQ(controller->GetMissionVar("C03C_PrisonersFreed"), 0);
  EXPECT_EQ(stats->GetLevelBits(), 0x2u) << "a prisoner freed here is no longer pending";
  controller->SetTargetFlag(1, 1, 1);
  EXPECT_EQ(controller->GetMissionVar("C03C_PrisonersFreed"), 1);
  // The flags are kept in the mask of the third sub-level, index 2 for the letter C: 0x1 for
  // prisoner 0 and 0x2 for prisoner 1 make 0x3.
  EXPECT_EQ(stats->GetObjectiveMask(1, 2), 0x3u);
  EXPECT_TRUE(controller->GetTargetValue(1));
  EXPECT_EQ(controller->CountTargetFlags(1), 2);
}

// The letter R gives sub-level index 4 and not a place in the alphabet. A flag set in the hub has
// to turn up in mask 4, where target 0 is bit 0.
TEST_F(LevelControllerTest, AHubKeepsItsTargetsInTheLastMask) {
  ZLWLevelController* controller = Start("xxC03R");
  EXPECT_EQ(controller->GetSubLevelIndex(), 4);
  controller->NextCounter(0);
  controller->SetTargetFlag(0, 0, 1);
  EXPECT_EQ(controller->GetProfile()->GetStats()->GetObjectiveMask(0, 4), 0x1u);
  EXPECT_TRUE(controller->GetTargetFlag(0, 0));
}

// Zone completion ----------------------------------------------------------------------------------

TEST_F(LevelControllerTest, TheFirstZoneNeverAwardsCharisma) {
  ZLWLevelController* controller = Start("xxC01A");
  // A start can give awards of its own, so the list is emptied to leave only what OnZoneCompleted
  // adds.
  hud.awards.clear();
  // The same kind of flag completes C02A in a later test, but here it brings neither an award nor
  // a completed level.
  controller->SetMissionVar("C01A_Flag", 1);
  controller->OnZoneCompleted();
  EXPECT_TRUE(hud.awards.empty());
  EXPECT_FALSE(controller->IsLevelCompleted());
}

TEST_F(LevelControllerTest, ThePlaygroundAlwaysAwardsAndEveryPrisonerFreedAddsOne) {
  ZLWLevelController* controller = Start("xx_Test\\HeroPlayground");
  // The expectations below hold for this zone only, so the test stops if the scene's path is not
  // turned into C00A.
  ASSERT_STREQ(controller->GetLevelName(), "C00A");
  hud.awards.clear();
  // One prisoner is counted and not yet freed, which holds the award back. After the flag is set
  // the same call gives a single award of 1, though no zone flag was set.
  controller->NextCounter(1);
  controller->OnZoneCompleted();
  EXPECT_TRUE(hud.awards.empty()) << "a prisoner is still held";
  controller->SetTargetFlag(1, 0, 1);
  controller->OnZoneCompleted();
  EXPECT_EQ(hud.awards, std::vector<s32>{1});
  EXPECT_TRUE(controller->IsLevelCompleted());
}

// Completion depends on the zone's flag: without it the call awards nothing. With it, each target
// still open gives 3 and a final 1 follows, so two open targets would give 3, 3, 1.
TEST_F(LevelControllerTest, ACompletedZoneAwardsEachOpenTarget) {
  ZLWLevelController* controller = Start("xxC02A");
  hud.awards.clear();
  controller->OnZoneCompleted();
  EXPECT_TRUE(hud.awards.empty()) << "the zone's flag is not set";
  controller->SetMissionVar("C02A_Flag", 1);
  ASSERT_TRUE(controller->IsLevelCompleted());
  // The open targets are counted from the profile before the completing call, so the expected list
  // does not depend on what that call changes.
  CZoneMissionList list{};
  controller->GetProfile()->GetZoneMissionList("C02A", &list);
  int open = 0;
  // The comparison adds 1 for an entry that is a target with value 0, and 0 for any other entry.
  for (int i = 0; i < list.count; i++) open += list.kinds[i] == MISSIONKIND_TARGET && list.values[i] == 0;
  // With no open target the awards of 3 would go unchecked, so the test insists on at least one.
  ASSERT_GT(open, 0);
  controller->OnZoneCompleted();
  std::vector<s32> expected(size_t(open), 3);
  expected.push_back(1);
  EXPECT_EQ(hud.awards, expected);
}

// A prisoner counts as free by its flag or by its pending bit. Of two prisoners, number 0 has the
// flag and number 1 the bit 0x2, which together give true. Without the bit the next call writes
// false again, so the note follows the latest call. With no prisoners counted it is false.
TEST_F(LevelControllerTest, AnUnfinishedZoneNotesWhetherEveryPrisonerIsFree) {
  ZLWLevelController* controller = Start("xxC02A");
  CPlayerStats* stats = controller->GetProfile()->GetStats();
  controller->OnZoneCompleted();
  EXPECT_FALSE(stats->GetAllPrisonersFreed()) << "no prisoners at all";
  controller->NextCounter(1);
  controller->NextCounter(1);
  controller->SetTargetFlag(1, 0, 1);
  stats->SetLevelBits(0x2);
  controller->OnZoneCompleted();
  EXPECT_TRUE(stats->GetAllPrisonersFreed());
  stats->SetLevelBits(0);
  controller->OnZoneCompleted();
  EXPECT_FALSE(stats->GetAllPrisonersFreed());
}

// What the previous level left pending is put into the profile between EVENT_INIT and EVENT_START,
// because the start is what pays it out.
TEST_F(LevelControllerTest, PendingAwardsOfThePreviousLevelArriveAtTheNextStart) {
  ZLWLevelController* controller = Controller("xxC03C");
  controller->CallTimed(EVENT_INIT, 0, 0);
  CPlayerStats* stats = controller->GetProfile()->GetStats();
  // 0x5 is bits 0 and 2, two pending prisoners. They match the two awards of 0 below, and the
  // noted full rescue brings the 1 after them.
  stats->SetLevelBits(0x5);
  stats->SetAllPrisonersFreed(true);
  controller->CallTimed(EVENT_START, 0, 0);
  EXPECT_EQ(hud.awards, (std::vector<s32>{0, 0, 1}));
  EXPECT_EQ(controller->GetMissionVar("C03C_PrisonersFreed"), 1);
  // The pending bits move into the sub-level's own mask, and both they and the note are cleared,
  // so another start would not find them again.
  EXPECT_EQ(stats->GetObjectiveMask(1, 2), 0x5u);
  EXPECT_EQ(stats->GetLevelBits(), 0u);
  EXPECT_FALSE(stats->GetAllPrisonersFreed());
}

// The level is one less than the number in the zone's name: C09A gives 9 - 1 = 8. A name too short
// for two digits gives 0, and because 8 was set just before, the 0 shows that it is written and
// not merely left alone.
TEST_F(LevelControllerTest, StartZoneTakesTheDigitsCharisma) {
  ZLWLevelController* controller = Start("xxC02A");
  controller->SetStartZone("C09A");
  EXPECT_EQ(controller->GetProfile()->GetStats()->GetCharismaLevel(), 8);
  controller->SetStartZone("C0");
  EXPECT_EQ(controller->GetProfile()->GetStats()->GetCharismaLevel(), 0);
}

// The next scene -----------------------------------------------------------------------------------

struct PathCase {
  // The level name as the controller holds it for the next level.
  const char* next;
  // The whole path expected, letter case included.
  const char* path;
};

// No scene or controller is needed, because BuildScenePath works on its two arguments alone.
class ScenePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ScenePathTest, NextLevelGivesTheLoaderPath) {
  // One more than the longest path, for the terminating zero.
  char path[ZLWLevelController::MaxScenePath + 1];
  ZLWLevelController::BuildScenePath(GetParam().next, path);
  EXPECT_STREQ(path, GetParam().path);
}

// The rules and their exceptions. KH plus a number goes to Koth_ and the number, but KH04 has a
// path of its own with a capital P in MultiPlayer. C04R gains a B, MENU has no folder, and a slash
// becomes a backslash. Short names still give a path: an empty one leaves two backslashes side by
// side, and a lone K is enough for the multiplayer folder, with no number after Koth_.
INSTANTIATE_TEST_SUITE_P(Names, ScenePathTest,
                         ::testing::Values(PathCase{"KH03", "Multiplayer\\Koth_03\\Loader"},
                                           PathCase{"KH02", "Multiplayer\\Koth_02\\Loader"},
                                           PathCase{"KH04", "MultiPlayer\\Demo_01\\Loader"},
                                           PathCase{"C04R", "Singleplayer\\C04RB\\Loader"},
                                           PathCase{"C03A", "Singleplayer\\C03A\\Loader"},
                                           PathCase{"MENU", "StartLoader"},
                                           PathCase{"MC02", "Cutscenes\\MovieCuts\\LW_MC02\\Loader"},
                                           PathCase{"", "Singleplayer\\\\Loader"},
                                           PathCase{"K", "Multiplayer\\Koth_\\Loader"},
                                           PathCase{"C02/A", "Singleplayer\\C02\\A\\Loader"}));

TEST_F(LevelControllerTest, StartNextLevelPopsTheSceneAndRequestsTheLoaderWithoutABar) {
  // The current level's record, so that there is a scene for the controller to pop.
  database->PushSceneRequest("Levels\\Current");
  database->HeadRecord()->active = 0;  // as if it had loaded
  ZLWLevelController* controller = Start("xxC02A");
  // Paused on purpose, so the check at the end shows that starting the next level lifts the pause.
  database->SetPausedNow(true);
  controller->SetNextLevel("KH03");
  controller->StartNextLevel();
  // The order matters here: the list shows the loader's request ahead of the pop of the current
  // scene.
  EXPECT_EQ(database->SceneList(), (std::vector<std::string>{"push Multiplayer\\Koth_03\\Loader", "pop"}));
  const float* bar = system->GetLoadBarRect();
  // The sides of the loading bar are added up, so a rectangle of zeros passes.
  EXPECT_EQ(bar[0] + bar[1] + bar[2] + bar[3], 0.0f);
  EXPECT_FALSE(database->IsPauseRequested());
}

// Eleven characters are the limit. Singleplayer has twelve and is refused with an error in the
// log, while the name set before it stays in place. Eleven_Char fits exactly.
TEST_F(LevelControllerTest, ATooLongNextLevelNameIsRefused) {
  ZLWLevelController* controller = Start("xxC02A");
  controller->SetNextLevel("C03A");
  controller->SetNextLevel("Singleplayer");
  EXPECT_STREQ(controller->GetNextLevelName(), "C03A");
  EXPECT_TRUE(log.Contains("ERROR: ZLWLevelController::SetNextLevel")) << log.text();
  controller->SetNextLevel("Eleven_Char");
  EXPECT_STREQ(controller->GetNextLevelName(), "Eleven_Char");
}

// The same move to C09A is made from two hubs. Coming from C08R the weapon of kind 5 is gone from
// the inventory; coming from C09R it is still there.
TEST_F(LevelControllerTest, LeavingTheLastHubLeavesTheWeaponsUnlessItWasEnteredAsTheNinth) {
  for (const char* scene : {"xxC08R", "xxC09R"}) {
    ZLWLevelController* controller = Start(scene);
    CPlayerInventory* inventory = controller->GetProfile()->GetInventory();
    inventory->SetPrimaryWeapon(5, 30);
    controller->SetNextLevel("C09A");
    controller->StartNextLevel();
    // The right side is true for xxC09R only, so one line checks both outcomes.
    EXPECT_EQ(inventory->HasKind(5), std::string(scene) == "xxC09R") << scene;
    // The next pass starts another controller, so the scene of this one has to go first.
    ClearScene();
  }
}

// A cheat goes off only if its Completed key is stored as 1. Both cheats are on but only
// CompletedInvisible is set, so invisibility ends and god mode stays. The key itself goes back to
// 0, so it does not count again at the next level.
TEST_F(LevelControllerTest, CheatsOfAFinishedLevelGoOffWhenThePlayerMovesOn) {
  ZLWLevelController* controller = Start("xxC02A");
  ZLWCheats::Invisible() = 1.0f;
  ZLWCheats::GodMode() = 1.0f;
  CProfileStore::PutLong("CompletedInvisible", 1);
  controller->StartNextLevel();
  EXPECT_EQ(ZLWCheats::Invisible(), 0.0f);
  EXPECT_EQ(ZLWCheats::GodMode(), 1.0f) << "god mode was not switched on for a finished level";
  EXPECT_EQ(CProfileStore::GetLong("CompletedInvisible"), 0);
}

TEST_F(LevelControllerTest, QuitLevelEndsOnTheDemoEndScreenAndThatScreenPopsEverything) {
  database->PushSceneRequest("Levels\\Current");
  // Marked as loaded, like the record in the test of StartNextLevel, so that it is the current
  // scene and not a request still waiting.
  database->HeadRecord()->active = 0;
  ZLWLevelController* controller = Start("xxC07A");
  controller->QuitLevel();
  EXPECT_EQ(database->SceneList(), (std::vector<std::string>{"push DemoEndScreen", "pop"}));
}

// Sewer entrances ----------------------------------------------------------------------------------

class SewerTest : public LevelControllerTest {
 protected:
  // The hero stands at x = 120, which is 20 from Manhole07 and 780 from Manhole03. Manhole03 is
  // made last and so stands last among the open sewers, which the test without a match relies on.
  SewerTest() {
    near = Recorder("Manhole07", true, {100, 0, 0});
    far = Recorder("Manhole03", true, {900, 0, 0});
    hero = AddHero({120, 0, 0});
  }
  // A level whose profile remembers the state for its zone.
  ZLWLevelController* StartWithState(s32 state, const ZVec3& position = {}) {
    ZLWLevelController* controller = Controller("xxC02A");
    // The profile's entrance has to be set after EVENT_INIT and before EVENT_START: the start is
    // what reads it and opens an entrance.
    controller->CallTimed(EVENT_INIT, 0, 0);
    ZMat3 orientation;
    orientation.SetIdentity();
    controller->GetProfile()->GetSewers()->SetEntrance("C02A", state, position, orientation);
    controller->CallTimed(EVENT_START, 0, 0);
    return controller;
  }
  static const std::vector<std::string> Opened;
  LevelMessageRecorder* near;
  LevelMessageRecorder* far;
  ZGEOM* hero;
};

// The one message an opened entrance receives. The tests compare the whole list, so opening it
// twice would fail.
const std::vector<std::string> SewerTest::Opened{"FRAMECURRENT 1000"};

// A state of -1 names no entrance, so the hero's distance decides: Manhole07 at 20 wins over
// Manhole03 at 780. It was made first, so its entry in the sewer list is number 0, and that entry
// is marked open.
TEST_F(SewerTest, StateMinusOneOpensTheEntranceNearestTheHero) {
  ZLWLevelController* controller = StartWithState(-1);
  EXPECT_EQ(near->received, Opened);
  EXPECT_TRUE(far->received.empty());
  EXPECT_EQ(data->openSewers.entries[0].open, 1);
  EXPECT_EQ(controller->GetSewerController(), near->GetAttachedGeom());
}

// State 3 matches the digits at the end of Manhole03, and the hero's distance plays no part: the
// far entrance opens and the near one stays shut. The stored position goes to the hero's place,
// checked by its z of 7.
TEST_F(SewerTest, ANumberedStatePlacesTheHeroAndOpensThatEntrance) {
  ZLWLevelController* controller = StartWithState(3, {5, 6, 7});
  EXPECT_EQ(far->received, Opened);
  EXPECT_TRUE(near->received.empty());
  EXPECT_EQ(heroPlace->GetNode()->GetPos().z, 7.0f);
  EXPECT_EQ(controller->GetSewerController(), far->GetAttachedGeom());
}

TEST_F(SewerTest, AnEntranceWhoseNameEndsInNoNumberOpensNothing) {
  // Ends in one digit only, so a careless reading of the name could take it for entrance 7.
  LevelMessageRecorder* odd = Recorder("Manholee7", true);
  StartWithState(7);
  // "e7" reads as ('e' - '0') x 10 + 7 and never matches a stored state; Manhole07 opens.
  EXPECT_EQ(near->received, Opened);
  EXPECT_TRUE(odd->received.empty());
  // 'e' is 101 and '0' is 48, so the sum is 53 x 10 + 7 = 537. A name of one character has no two
  // digits to read and gives -2.
  EXPECT_EQ(ZLWLevelController::SewerNumberOf("Manholee7"), 537);
  EXPECT_EQ(ZLWLevelController::SewerNumberOf("7"), -2);
}

// 12 is neither 7 nor 3. The search still leaves the last entrance it looked at as the current
// one, so a current sewer controller does not mean that an entrance was opened.
TEST_F(SewerTest, NoMatchingEntranceLeavesTheLastCurrentAndOpensNothing) {
  ZLWLevelController* controller = StartWithState(12);
  EXPECT_TRUE(near->received.empty());
  EXPECT_TRUE(far->received.empty());
  EXPECT_EQ(controller->GetSewerController(), far->GetAttachedGeom());
}

// This zone has no remembered entrance, which reads as -2. Unlike a number without a match, it
// leaves no current entrance either.
TEST_F(SewerTest, AnUnknownZoneOpensNothing) {
  ZLWLevelController* controller = Start("xxC06C");
  EXPECT_EQ(controller->GetSewerEntranceState(), -2);
  EXPECT_EQ(controller->GetSewerController(), nullptr);
  EXPECT_TRUE(near->received.empty());
}

TEST_F(SewerTest, SaveHeroPosMatRecordsTheEntranceNumberAndThePlacement) {
  ZLWLevelController* controller = Start("xxC02A");
  // The message carries a reference to the entrance used. Manhole03 is stored as state 3, together
  // with the hero's own position, x = 120, and not the entrance's x of 900.
  controller->GetAttachedGeom()->ReceiveMessage(database->RegisterMessageName("Msg_SaveHeroPosMat", 0, ZSRC),
                                                ZGEOM::RefOf(far->GetAttachedGeom()), nullptr);
  s32 state = 0;
  ZVec3 position;
  ZMat3 orientation;
  controller->GetProfile()->GetSewers()->GetEntrance("C02A", &state, &position, &orientation);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(position.x, 120.0f);
  // A reference of 0 names no entrance and overwrites the stored 3 with -2, so the earlier
  // entrance is not kept.
  controller->GetAttachedGeom()->ReceiveMessage(database->RegisterMessageName("Msg_SaveHeroPosMat", 0, ZSRC),
                                                0, nullptr);
  controller->GetProfile()->GetSewers()->GetEntrance("C02A", &state, &position, &orientation);
  EXPECT_EQ(state, -2);
}

}  // namespace
