// The sewer opener in loaded scenes: its entrances in the game data's list (in data order, once,
// at most 32), the published controller handle, the sewer menu that pauses the game and its sounds,
// and the entrance the hero comes back through.
#include "LWBackground/opensewer.h"

#include <gtest/gtest.h>

#include <string>

#include "LWBackground/zlwgamedata.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinevent.h"
#include "tests/lwbackground/levelobjectscene.h"

namespace {

// Geom-table positions of the scene below.
enum : u32 { HoleOneRef = 1, HoleTwoRef };

// Each test loads the scene through LoadSewers, or LoadLevel for an odd entrance list, then calls
// the opener directly. What it did is read back from the game data, the message log, the pause
// request and the recorded sound pauses.
class OpenSewerTest : public LevelObjectSceneTest {
 protected:
  // Two manholes, entered in the order Hole02, Hole01; the window system with the sewer menu and
  // a pause menu; the level geom notes what it hears.
  SceneWriter SewerScene(std::vector<u32> entrances = {HoleTwoRef, HoleOneRef}) {
    SceneWriter scene;
    // The two holes have to be added first: HoleOneRef and HoleTwoRef are fixed positions in the
    // geom table, and anything added before them would shift those.
    scene.Add("Hole01", TestTypeRecorder);
    scene.Add("Hole02", TestTypeRecorder);
    const int level = AddLevelController(scene);
    // Appended, not assigned, so that the routines AddLevelController set up stay on the geom.
    scene[level].routines.push_back({"MessageLog", 0.0f});
    const int manholes = scene.Add("Manholes", TestTypeStdObj);
    scene[manholes].routines = {{"ZGEOM_OpenSewer", 0.0f}};
    scene[manholes].properties = SceneWriter::Block([&](DBLKWriter& w) {
      WriteRefTab(w, entrances);
      w.WriteGroup();
    });
    const int screens = scene.Add("Screens", WINTYPE_ZWINDOWS);
    // The menus are children of Screens, which is how a test can find one by a path such as
    // Screens\PauseMenu.
    const int menu = scene.Add(OpenSewer::MenuName, WINTYPE_ZWINDOW, screens);
    scene[menu].routines = {{"MessageLog", 0.0f}};
    scene.Add("PauseMenu", WINTYPE_ZWINDOW, screens);
    return scene;
  }
  void LoadSewers() {
    LoadLevel(SewerScene(), "xxC03A");
    opener = RoutineOf<OpenSewer>("Manholes", "OpenSewer");
    ASSERT_NE(opener, nullptr) << log.text();
    data = ZLWGameData::Get();
  }
  // Null if the geom is missing or is not a window system, so tests assert on it before use.
  ZWINDOWS* Screens() { return dynamic_cast<ZWINDOWS*>(Find("Screens")); }

  OpenSewer* opener = nullptr;
  ZLWGameData* data = nullptr;
};

TEST_F(OpenSewerTest, TheEntrancesAreListedInDataOrderAndTheOpenerIsPublished) {
  LoadSewers();
  ASSERT_EQ(data->openSewers.count, 2);
  // Hole02 comes first although Hole01 was added to the scene first: the order is that of the
  // opener's property data.
  EXPECT_EQ(data->openSewers.entries[0].value, Ref(Find("Hole02")));
  EXPECT_EQ(data->openSewers.entries[1].value, Ref(Find("Hole01")));
  for (const ZLWOpenSewer& record : data->openSewers) {
    EXPECT_EQ(record.opener, opener);
    EXPECT_EQ(record.open, 0);
  }
  s32 handle = 0;
  ASSERT_TRUE(database->GetSceneCom()->GetLongValue(OpenSewer::PublishedName, &handle));
  EXPECT_EQ(OpenSewer::FromHandle(REF(handle)), opener);
  EXPECT_EQ(OpenSewer::FromHandle(REF(handle) + 1), nullptr);
  ExpectSaveLoadSaveSame(opener);
}

TEST_F(OpenSewerTest, ALoadedGameDoesNotListTheEntrancesAgain) {
  LoadSewers();
  // A freshly listed entrance starts with open at 0, so a 1 after the restore shows that the
  // record came from the save and was not listed anew.
  data->openSewers.entries[1].open = 1;
  SaveAndRestore(100);
  // The game data and the opener are looked up again after the restore, and the record's opener
  // must be the routine of the restored scene.
  data = ZLWGameData::Get();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->openSewers.count, 2) << log.text();
  EXPECT_EQ(data->openSewers.entries[0].value, Ref(Find("Hole02")));
  EXPECT_EQ(data->openSewers.entries[1].open, 1);
  EXPECT_EQ(data->openSewers.entries[0].opener, RoutineOf<OpenSewer>("Manholes", "OpenSewer"));
}

TEST_F(OpenSewerTest, ATooLongListKeepsThirtyTwoEntrancesAndWarns) {
  // The same hole is given 33 times. Repeats are not merged, so 32 records are kept and the one
  // left over causes a single warning.
  LoadLevel(SewerScene(std::vector<u32>(ZLWGameData::MaxOpenSewers + 1, HoleOneRef)), "xxC03A");
  ZLWGameData* gameData = ZLWGameData::Get();
  ASSERT_NE(gameData, nullptr);
  EXPECT_EQ(gameData->openSewers.count, ZLWGameData::MaxOpenSewers);
  EXPECT_EQ(Occurrences(log.text(), "open sewers is full"), 1) << log.text();
}

TEST_F(OpenSewerTest, OpeningTheMenuStoresTheHeroPositionPausesGameAndSoundsAndOpensTheMenu) {
  LoadSewers();
  ASSERT_NE(Screens(), nullptr) << log.text();
  const u32 hole = Ref(Find("Hole01"));
  opener->OpenMenu(hole);
  // The order matters here: the level hears of the hero's position, with the entrance's ref as the
  // argument, before the menu is told to open.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{Heard("Level", "Msg_SaveHeroPosMat", hole),
                                                   Heard(OpenSewer::MenuName, "Msg_OpenWindow", 0)}));
  EXPECT_TRUE(database->IsPauseRequested());
  EXPECT_EQ(sound.pauses, std::vector<bool>{true});
}

TEST_F(OpenSewerTest, WithAnotherWindowOpenOnlyTheHeroPositionIsStored) {
  LoadSewers();
  ASSERT_NE(Screens(), nullptr);
  Screens()->PushWindow(Find("Screens\\PauseMenu"));
  // Throws away whatever pushing the pause menu logged, so that the next comparison sees only the
  // messages from OpenMenu.
  TakeCalls();
  const u32 hole = Ref(Find("Hole02"));
  opener->OpenMenu(hole);
  // The position is stored before the check for other windows takes effect; the menu, the game
  // pause and the sound pause are all held back.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Level", "Msg_SaveHeroPosMat", hole)});
  EXPECT_FALSE(database->IsPauseRequested());
  EXPECT_TRUE(sound.pauses.empty());
}

TEST_F(OpenSewerTest, OpeningAnEntranceJumpsItsAnimationAndMarksItOpen) {
  LoadSewers();
  // Entry 1 is Hole01, because the data lists Hole02 first. One message sets the frame directly to
  // OpenFrame.
  opener->OpenEntrance(&data->openSewers.entries[1]);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{Heard("Hole01", "FrameCurrent", OpenSewer::OpenFrame)});
  EXPECT_EQ(data->openSewers.entries[1].open, 1);
}

}  // namespace
