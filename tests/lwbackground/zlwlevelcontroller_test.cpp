// The level controller: the level a scene's name gives, the level start, the messages of the
// mission variables, the console variables of its frame and its saved state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LWBackground/cprofilestore.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"

namespace {

// The scene name and demoMode are the input, the rest is the expected identity. The flags are
// compared one by one, so a row also states which of them must stay 0.
struct LevelNameCase {
  const char* scene;
  bool demoMode;
  const char* level;
  u8 menu, hub, multiplayer, remapped, demoEnd, demo2A, demo7A;
};

class LevelNameTest : public ::testing::TestWithParam<LevelNameCase> {};

TEST_P(LevelNameTest, SceneNameGivesTheLevel) {
  const LevelNameCase& c = GetParam();
  const ZLWLevelIdentity id = ZLWLevelController::ParseLevelName(c.scene, c.demoMode);
  EXPECT_STREQ(id.levelName, c.level);
  EXPECT_EQ(id.menuLevel, c.menu);
  EXPECT_EQ(id.hub, c.hub);
  EXPECT_EQ(id.multiplayer, c.multiplayer);
  EXPECT_EQ(id.remappedC09R, c.remapped);
  EXPECT_EQ(id.demoEndScreen, c.demoEnd);
  EXPECT_EQ(id.demo2A, c.demo2A);
  EXPECT_EQ(id.demo7A, c.demo7A);
}

// A code is found in any case, cut to four characters and given in capitals: "C04RB" gives "C04R",
// whose R makes it a hub. Some scenes do not give the code they contain: "xxc09r" becomes "C08R"
// with the remapped flag, and C05A below heroplayground becomes "C00A". The last two rows differ
// only in demoMode, which decides demo7A but not demo2A.
INSTANTIATE_TEST_SUITE_P(
    Scenes, LevelNameTest,
    ::testing::Values(LevelNameCase{"xxC03b", false, "C03B", 0, 0, 0, 0, 0, 0, 0},
                      LevelNameCase{"xxc09r", false, "C08R", 0, 1, 0, 1, 0, 0, 0},
                      LevelNameCase{"Singleplayer\\C04RB\\Level", false, "C04R", 0, 1, 0, 0, 0, 0, 0},
                      LevelNameCase{"xxLW_MP_KOTH_03", false, "KH03", 0, 0, 1, 0, 0, 0, 0},
                      LevelNameCase{"xxLW_MP_KOTH_02", false, "KH02", 0, 0, 1, 0, 0, 0, 0},
                      LevelNameCase{"xxLW_MP_Arena", false, "KH04", 0, 0, 1, 0, 0, 0, 0},
                      // The first two characters are never searched.
                      LevelNameCase{"C03A_Harbour", false, "NA", 0, 0, 0, 0, 0, 0, 0},
                      // The code needs four characters.
                      LevelNameCase{"xxHarbourC03", false, "NA", 0, 0, 0, 0, 0, 0, 0},
                      LevelNameCase{"C", false, "NA", 0, 0, 0, 0, 0, 0, 0},
                      LevelNameCase{"", false, "NA", 0, 0, 0, 0, 0, 0, 0},
                      LevelNameCase{"xx_test\\heroplayground\\C05A", false, "C00A", 0, 0, 0, 0, 0, 0, 0},
                      LevelNameCase{"xxLW-Startup", false, "MENU", 1, 0, 0, 0, 0, 0, 0},
                      LevelNameCase{"xxDemoEndScreen", false, "MENU", 1, 0, 0, 0, 1, 0, 0},
                      LevelNameCase{"xxLW-DEMO\\C07A", true, "C07A", 0, 0, 0, 0, 0, 1, 1},
                      LevelNameCase{"xxLW-DEMO\\C07A", false, "C07A", 0, 0, 0, 0, 0, 1, 0}));

// The level is read below the project's scenes folder, whatever the folders above it are called.
struct LevelPartCase {
  const char* scene;
  const char* scenes;
  const char* level;
};

class LevelPartTest : public ::testing::TestWithParam<LevelPartCase> {};

TEST_P(LevelPartTest, TheScenesFolderNamesNoLevel) {
  const LevelPartCase& c = GetParam();
  // The two functions depend on each other. ParseLevelName skips the first two characters, so the
  // part cut off here must keep at least two in front of a code that directly follows the folder.
  // For "SCENES\C03B.gms" a part starting at the separator would put the C in second place and
  // give "NA".
  const char* part = ZLWLevelController::LevelPartOf(c.scene, c.scenes);
  EXPECT_STREQ(ZLWLevelController::ParseLevelName(part, false).levelName, c.level) << part;
}

// In the first row the folder's "c06f" stands before the real code, so a search of the whole path
// would give "C06F" instead of "C02R".
INSTANTIATE_TEST_SUITE_P(
    Folders, LevelPartTest,
    ::testing::Values(
        // A temporary or home folder with "c0" and two characters in its name.
        LevelPartCase{"\\tmp\\run.NPc06f\\SCENES\\Singleplayer\\C02RB\\Camp.gms", "\\tmp\\run.NPc06f\\SCENES",
                      "C02R"},
        LevelPartCase{"/home/c0de/game/SCENES\\C03B.gms", "/home/c0de/game/SCENES", "C03B"},
        // The folder is matched in any case and with either separator.
        LevelPartCase{"/home/c0de/game/scenes\\C03B.gms", "/home/c0de/game/SCENES", "C03B"},
        LevelPartCase{"/home/c0de/game/SCENES/C03B.gms", "\\home\\c0de\\game\\SCENES", "C03B"},
        // A scene outside the folder, or no folder known: the whole name, as before.
        LevelPartCase{"xx/elsewhere/C04A.gms", "/home/c0de/game/SCENES", "C04A"},
        LevelPartCase{"xxSingleplayer\\C05A\\Level", "", "C05A"}));

struct CharismaCase {
  char digit;
  s32 experience, level;
};

class CharismaStartTest : public ::testing::TestWithParam<CharismaCase> {};

TEST_P(CharismaStartTest, ZoneDigitGivesTheStartValues) {
  // Both values start at -1, which no case expects, so a digit that should give 0 fails the test
  // if nothing is written.
  s32 experience = -1, level = -1;
  ZLWLevelController::CharismaStartValues(GetParam().digit, &experience, &level);
  EXPECT_EQ(experience, GetParam().experience);
  EXPECT_EQ(level, GetParam().level);
}

// The values follow no formula: '6' and '7' give the same level, and '8' gives 12 while '9' gives
// only 8. A digit without start values, like '0' or the null character, must still write zeros to
// both.
INSTANTIATE_TEST_SUITE_P(Digits, CharismaStartTest,
                         ::testing::Values(CharismaCase{'1', 75, 0}, CharismaCase{'2', 25, 1},
                                           CharismaCase{'5', 0, 6}, CharismaCase{'6', 0, 7},
                                           CharismaCase{'7', 0, 7}, CharismaCase{'8', 0, 12},
                                           CharismaCase{'9', 0, 8}, CharismaCase{'0', 0, 0},
                                           CharismaCase{0, 0, 0}));

TEST_F(LevelControllerTest, MultiplayerSceneSetsTheMultiplayerModeAndAnotherClearsIt) {
  ZLWLevelController* controller = Controller("xxLW_MP_KOTH_03");
  ASSERT_NE(controller, nullptr);
  EXPECT_STREQ(controller->GetLevelName(), "KH03");
  EXPECT_EQ(system->MultiplayerMode, 1);
  // The same controller reads a second name, so ReadLevelName has to write the mode both ways. If
  // it only ever set it, the 1 of the multiplayer map would remain for C02A.
  database->SetSceneName("xxC02A");
  controller->ReadLevelName();
  EXPECT_STREQ(controller->GetLevelName(), "C02A");
  EXPECT_EQ(system->MultiplayerMode, 0);
}

TEST_F(LevelControllerTest, LevelStartPublishesTheControllerAndGivesANewProfileTheZoneStart) {
  ZLWLevelController* controller = Start("xxC01A");
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(data->levelController, controller);
  s32 ref = 0;
  // The scene variable holds the reference of the geom that carries the controller, not a pointer
  // to the controller; data->levelController is the direct way to it.
  database->GetSceneCom()->GetLongValue(ZLWLevelController::PublishedName, &ref);
  EXPECT_EQ(ZGEOM::GeomOf(u32(ref)), controller->GetAttachedGeom());
  EXPECT_TRUE(system->IsGameLevel());
  EXPECT_TRUE(controller->GetSaveDevice()->ArePathsReady());
  EXPECT_EQ(controller->GetSaveDevice()->GetProfile(), controller->GetProfile());
  EXPECT_STREQ(controller->GetSaveDevice()->GetStatusText(), "Not Initialized");
  // No profile was stored: this one is new and starts with zone 1's charisma.
  EXPECT_TRUE(controller->WasProfileFetched());
  // The zone digit of "C01A" is its third character, '1', for which CharismaStartValues gives
  // experience 75 and level 0.
  EXPECT_EQ(hud.experience, 75);
  EXPECT_EQ(hud.level, 0);
  EXPECT_EQ(CProfileStore::GetLong("AutoSaveDisabled"), 1);
  // A flag, as the menus read it.
  ASSERT_NE(GlobalCom.GetType("AutoSaveDisabled"), nullptr);
  EXPECT_EQ(GlobalCom.GetType("AutoSaveDisabled")->id, COMTYPE_BOOL);
  // A level start that fetches a profile also leaves a backup in the store; the next test relies
  // on this key being absent when no profile was fetched.
  EXPECT_TRUE(CProfileStore::Exists(CPlayerProfile::BackupKey, CPlayerProfile::BackupKeyLength));
}

TEST_F(LevelControllerTest, MenuAndMultiplayerMapsAreNoGameLevelsAndFetchNoProfile) {
  for (const char* scene : {"xxLW-Startup", "xxLW_MP_KOTH_02"}) {
    ZLWLevelController* controller = Start(scene);
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(system->IsGameLevel()) << scene;
    EXPECT_FALSE(controller->WasProfileFetched()) << scene;
    // Each scene is cleared before the next one starts, so the second controller does not meet the
    // first one's geoms.
    ClearScene();
  }
  EXPECT_FALSE(CProfileStore::Exists(CPlayerProfile::BackupKey, CPlayerProfile::BackupKeyLength));
}

TEST_F(LevelControllerTest, DeepZoneLevelsSetTheZoneEffectFlagButTheirHubsDoNot) {
  Start("xxC05B");
  EXPECT_EQ(data->ZoneEffectFlag, 1);
  ClearScene();
  // The game data outlives ClearScene and still holds the 1 set by C05B. Without this reset the
  // check below could not tell whether the hub had set the flag.
  data->ZoneEffectFlag = 0;
  Start("xxC05R");
  EXPECT_EQ(data->ZoneEffectFlag, 0);
}

// Mission variables ---------------------------------------------------------------------------------

class MissionVarTest : public LevelControllerTest {
 protected:
  // Each test begins with a started C02A level. The messages go to the geom the controller is
  // attached to, so they take the same way to it as those of other geoms.
  MissionVarTest() {
    controller = Start("xxC02A");
    level = controller->GetAttachedGeom();
  }
  void Send(const char* message, uword data) {
    // The name is turned into a message number on each call, so a test can send any message by its
    // name.
    level->ReceiveMessage(database->RegisterMessageName(message, 0, ZSRC), data, nullptr);
  }
  ZLWLevelController* controller;
  ZGEOM* level;
};

TEST_F(MissionVarTest, SetByMessageStoresOneWhateverTheValueWas) {
  controller->SetMissionVar("C02A_FuelDepot", 5);
  EXPECT_EQ(controller->GetMissionVar("C02A_FuelDepot"), 5);
  const char* name = "C02A_FuelDepot";
  // The record wraps the pointer to the name, and Data() gives the word that travels with the
  // message. The record has to live until Send returns.
  ZMsgRecord<const char> record(name);
  Send("SETMISSIONVAR", record.Data());
  // The message carries only a name, so it works as a flag: the stored 5 becomes 1, not 6.
  // SetMissionVar is the way to store another number.
  EXPECT_EQ(controller->GetMissionVar("C02A_FuelDepot"), 1);
}

TEST_F(MissionVarTest, IntegerDataSentByNameChangesNothing) {
  controller->SetMissionVar("C02A_FuelDepot", 5);
  const char* name = "C02A_FuelDepot";
  // This is the address of a valid name, but sent as a bare number without a record. It must be
  // ignored like the 0 below, so the variable keeps its 5.
  Send("SETMISSIONVAR", uword(name));
  Send("SETMISSIONVAR", 0);
  EXPECT_EQ(controller->GetMissionVar("C02A_FuelDepot"), 5);
  // The -7 is a marker: if the bare address were taken for a request, the value would turn into 5.
  MissionVarRequest request{-7, name};
  Send("GETMISSIONVAR", uword(&request));
  EXPECT_EQ(request.value, -7);
}

TEST_F(MissionVarTest, GetByMessageAnswersTheValueAndNothingWithoutAName) {
  controller->SetMissionVar("C02A_FuelDepot", 3);
  MissionVarRequest request{-7, "C02A_FuelDepot"};
  {
    ZMsgRecord<MissionVarRequest> record(&request);
    Send("GetMissionVar", record.Data());
  }
  // The answer is written into the sender's own request, which the record only points to.
  EXPECT_EQ(request.value, 3);
  // A request without a name is left as it was, so its sender still finds the -7 it put there and
  // not a 0.
  MissionVarRequest nameless{-7, nullptr};
  ZMsgRecord<MissionVarRequest> record(&nameless);
  Send("GETMISSIONVAR", record.Data());
  EXPECT_EQ(nameless.value, -7);
}

TEST_F(MissionVarTest, AnUndeclaredVariableReadsZeroAndCannotBeSet) {
  // The direct call and the message are both tried, and neither creates the variable. A reader
  // gets 0, the same as for a declared variable that holds 0, so a misspelt name shows up only as
  // a value that never changes.
  controller->SetMissionVar("C02A_Nowhere", 4);
  const char* name = "C02A_Nowhere";
  ZMsgRecord<const char> record(name);
  Send("SETMISSIONVAR", record.Data());
  EXPECT_EQ(controller->GetMissionVar("C02A_Nowhere"), 0);
}

TEST_F(MissionVarTest, PointerMessagesAnswerInTheirSlots) {
  CPlayerProfile* profile = nullptr;
  CWindowCoordinator* coordinator = nullptr;
  s32 difficulty = -1;
  // A difficulty of 3 differs from both the -1 in the slot and a plain zero, so the answer must
  // come from the profile's statistics.
  controller->GetProfile()->GetStats()->SetDifficulty(3);
  {
    // Each record is typed by what its slot receives, here a pointer to a pointer, and the
    // controller writes through it into the local variable.
    ZMsgRecord<CPlayerProfile*> profileSlot(&profile);
    ZMsgRecord<CWindowCoordinator*> coordinatorSlot(&coordinator);
    ZMsgRecord<s32> difficultySlot(&difficulty);
    Send("Msg_GetPtrToPlayerProfile", profileSlot.Data());
    Send("Msg_GetPtrToWindowCoordinator", coordinatorSlot.Data());
    Send("Msg_GetDifficultyLevel", difficultySlot.Data());
  }
  EXPECT_EQ(profile, controller->GetProfile());
  EXPECT_EQ(coordinator, controller->GetWindowCoordinator());
  EXPECT_EQ(difficulty, 3);
}

// The frame -----------------------------------------------------------------------------------------

TEST_F(LevelControllerTest, ShowSquadsOfZeroSwitchesTheDrawingOffOnceAPositiveValueStays) {
  ZLWLevelController* controller = Start("xxC02A");
  EXPECT_EQ(controller->GetShowSquads(), 0.0f);
  // The value starts at 0, which a frame turns into -1, the state in which nothing is drawn.
  controller->OnFrameUpdate();
  EXPECT_EQ(controller->GetShowSquads(), -1.0f);
  system->ExecuteConsoleLine("Show_Squads 2");
  controller->OnFrameUpdate();
  // The second frame shows that a positive value is kept: 2 stays 2 until the console changes it,
  // while 0 lasts for one frame only.
  controller->OnFrameUpdate();
  EXPECT_EQ(controller->GetShowSquads(), 2.0f);
}

TEST_F(LevelControllerTest, DumpAIOnANonActorWarnsAndResets) {
  ZLWLevelController* controller = Start("xxC02A");
  EXPECT_EQ(controller->GetDumpAI(), -1.0f);
  // 0 is a valid place and passes the console's check, so the frame tries the dump and finds no
  // actor there. The value then returns to -1, so one command leads to one attempt and not to a
  // warning on every frame.
  system->ExecuteConsoleLine("DumpAI 0");
  controller->OnFrameUpdate();
  EXPECT_TRUE(log.Contains("WARNING: Cannot dump AI for non-actors")) << log.text();
  EXPECT_EQ(controller->GetDumpAI(), -1.0f);
}

// DumpAI names a character by its place in the list of tracked characters: a typed value that is
// no such place is refused, said, and the frame dumps nothing.
TEST_F(LevelControllerTest, DumpAIRefusesWhatNamesNoPlace) {
  ZLWLevelController* controller = Start("xxC02A");
  // The values are not finite or lie outside -1 to 1000000. The last two lie just past 32 bits:
  // 4294967296 is 2 to the power of 32 and would become 0, a valid place, if it were cut to 32
  // bits before the check.
  for (const char* value : {"1e11", "inf", "nan", "-1e11", "-2147483649", "4294967296"}) {
    system->ExecuteConsoleLine((std::string("DumpAI ") + value).c_str());
    controller->OnFrameUpdate();
    EXPECT_EQ(controller->GetDumpAI(), -1.0f) << value;
    // The error quotes the value as it was typed, not as it was converted, and names the value
    // that stays in force.
    EXPECT_TRUE(log.Contains(std::string("ERROR: DumpAI needs a finite number from -1 to 1000000: '") +
                             value + "'; it stays -1"))
        << value;
  }
  EXPECT_FALSE(log.Contains("Cannot dump AI")) << "nothing was dumped";
}

TEST_F(LevelControllerTest, FirstUpdateShowsTheSubLevelStatisticsOrPushesInAHub) {
  ZLWLevelController* controller = Start("xxC02B");
  // The 9 marks one entry of the area record that belongs to C02B. Finding it at the same index on
  // the HUD shows that the right record was copied in the right order.
  controller->GetProfile()->GetStats()->GetAreaRecord(1)[4] = 9;
  controller->OnFrameUpdate();
  ASSERT_EQ(hud.display.stats.size(), 8u);
  EXPECT_EQ(hud.display.stats[4], 9u);
  ClearScene();

  // The hero is added before the hub starts, because the hub's first update acts on it: it changes
  // the mass checked below.
  auto* hero = dynamic_cast<ZPlayer*>(AddHero({}));
  ASSERT_NE(hero, nullptr);
  controller = Start("xxC02R");
  // The HUD belongs to the fixture and still holds the eight values from C02B, which would hide
  // that the hub shows none.
  hud.display.stats.clear();
  controller->OnFrameUpdate();
  EXPECT_TRUE(hud.display.stats.empty());
  EXPECT_FLOAT_EQ(hero->GetMass(), 0.01f);
  EXPECT_EQ(hud.hints, std::vector<s32>{37});
}

// Saved state ---------------------------------------------------------------------------------------

TEST_F(LevelControllerTest, SaveLoadSaveGivesTheSameRecord) {
  ZLWLevelController* controller = Start("xxC03B");
  // The two counters get different values, 2 and 1, so a load that mixes them up is noticed.
  controller->NextCounter(1);
  controller->NextCounter(1);
  controller->NextCounter(2);
  controller->SetMissionVar("C03B_Flag", 1);
  controller->GetProfile()->SetFileName("Rook.dat");
  controller->GetProfile()->SetSaveSlot(4);
  ZSaveGame writer;
  // A buffer is selected before SaveState, which writes to the current one; the reader below must
  // select the same buffer.
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(controller->SaveState(&writer));
  const std::vector<u8> saved = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_EQ(saved.size(), size_t(ZLWLevelController::SavedRecordSize));
  // The record begins with the level's name. Five bytes are compared, the four characters and the
  // terminating null.
  EXPECT_EQ(std::memcmp(saved.data(), "C03B", 5), 0);
  ClearScene();

  // The loading controller belongs to another level, so "C03B" and the values checked below can
  // come only from the record.
  ZLWLevelController* loaded = Controller("xxC01A");
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(loaded->LoadState(&reader)) << log.text();
  EXPECT_STREQ(loaded->GetLevelName(), "C03B");
  EXPECT_EQ(loaded->GetTargetCounter(1), 2);
  EXPECT_EQ(loaded->GetTargetCounter(2), 1);
  EXPECT_EQ(loaded->GetMissionVar("C03B_Flag"), 1);
  EXPECT_STREQ(loaded->GetProfile()->GetFileName(), "Rook.dat");
  ZSaveGame again;
  again.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(loaded->SaveState(&again));
  // Equal bytes also cover the fields that have no check of their own: one that is saved but not
  // loaded back shows up here as soon as its value differs from the fresh controller's.
  EXPECT_EQ(again.GetBuffer(SAVEBUFFER_EVENTSDATA), saved);
}

// A level restored from its save, in a run that started the same level afresh: once the load has
// ended the level writes the record it was saved with. The zone's entry is the record's, not made
// again: a first visit stays one ("FirstTimeInZone"), and a match keeps its profile's current area
// and leaves the profile store as it was.
class RestoredLevelTest : public LevelControllerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RestoredLevelTest, SavesTheRecordItWasSavedWith) {
  ZLWLevelController* controller = Start(GetParam());
  // Both values are noted before the scene is cleared, since the second start below runs with the
  // profile store the first one left behind and may change them.
  const s32 firstTime = controller->GetMissionVar("FirstTimeInZone");
  const bool initialised = CProfileStore::GetFlag(CPlayerProfile::InitializedKey);
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(controller->SaveState(&writer));
  const std::vector<u8> saved = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  ClearScene();

  ZLWLevelController* loaded = Start(GetParam());
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(loaded->LoadState(&reader)) << log.text();
  // Both passes of PostLoad run before anything is compared, because the record is only promised
  // to match once the load has ended.
  loaded->PostLoad(0);
  loaded->PostLoad(1);
  EXPECT_EQ(loaded->GetMissionVar("FirstTimeInZone"), firstTime);
  EXPECT_EQ(CProfileStore::GetFlag(CPlayerProfile::InitializedKey), initialised)
      << "the saved values hold whether a profile was kept";
  ZSaveGame again;
  again.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  ASSERT_TRUE(loaded->SaveState(&again));
  EXPECT_EQ(again.GetBuffer(SAVEBUFFER_EVENTSDATA), saved)
      << ByteDifferences(saved, again.GetBuffer(SAVEBUFFER_EVENTSDATA));
}

// The three scenes stand for the kinds of level that enter differently: an ordinary level, a hub
// and a multiplayer map, which fetches no profile.
INSTANTIATE_TEST_SUITE_P(Levels, RestoredLevelTest, ::testing::Values("xxC01A", "xxC03R", "xxLW_MP_KOTH_04"));

TEST_F(LevelControllerTest, ATruncatedRecordFailsTheLoad) {
  ZLWLevelController* controller = Start("xxC03B");
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  controller->SaveState(&writer);
  std::vector<u8> saved = writer.GetBuffer(SAVEBUFFER_EVENTSDATA);
  // The record has a fixed length, SavedRecordSize, so 600 bytes end in the middle of it.
  // LoadState has to report this by returning false.
  saved.resize(600);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_EVENTSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
  EXPECT_FALSE(controller->LoadState(&reader));
}

TEST_F(LevelControllerTest, RestoredLevelReadsItsNameAgainAndMarksTheSave) {
  ZLWLevelController* controller = Controller("xxC04A");
  // The controller was made without a level start, so the flag, the save mark and the ready paths
  // below are the work of PostLoad alone.
  controller->PostLoad(0);
  EXPECT_STREQ(controller->GetLevelName(), "C04A");
  EXPECT_EQ(CProfileStore::GetLong("SaveGameOnThisLevel"), 1);
  EXPECT_EQ(data->ZoneEffectFlag, 1);
  EXPECT_TRUE(controller->GetSaveDevice()->ArePathsReady());
}

}  // namespace
