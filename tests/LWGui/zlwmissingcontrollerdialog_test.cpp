// The missing-controller dialog over a multiplayer level and a single-player level: which
// controllers it watches, when it shows and pauses, how each player's answer dismisses it, and the
// round-over and sewer-menu flags that hold it back.
#include "LWGui/zlwmissingcontrollerdialog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWGui/lwguiwindowclasses.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zwindows/zcharobj.h"
#include "tests/LWGui/multiplayertestsupport.h"

namespace {

using Dialog = ZWINDOW_ZLWMissingControllerDialog;

class MissingControllerTest : public MultiplayerMenuTest {
 protected:
  // The level, the active players' flags and the dialog, with every controller connected.
  void Build(const char* sceneName, u32 activePlayers) {
    for (int i = 0; i < 4; ++i) {
      const std::string name = "MP_Player" + std::to_string(i) + "Active";
      CProfileStore::PutFlag(name.c_str(), (activePlayers >> i) & 1u);
    }
    SetLocale({{"HelpText", "ControllerMissing", "Player %d has no controller"}});
    BuildLevel(sceneName);
    pads.SetConnected(0xF);
    window = AddWindow("Dialog", windows, nullptr, windows);
    overlay = static_cast<ZGROUP*>(Add("Overlay", "ZWINGROUP", window));
    square = static_cast<ZWINOBJ*>(Add("BlackSquare", "ZWINOBJ", overlay));
    AddText("Message", "", "ZCHAROBJ", overlay);
    dialog = static_cast<Dialog*>(AttachWindowRoutine(window, "ZWINDOW_ZLWMissingControllerDialog", {}));
    ASSERT_NE(dialog, nullptr);
  }
  // A frame with the controllers as they are: the dialog sees them connected.
  void PlayAFrame() {
    Step();
    ASSERT_EQ(Stacked(), 0u);
  }
  void Dismiss(s32 player) {
    ZMsgRecord<s32> record(&player);
    window->SendMessage(window, EngineMessageId("Msg_CloseAllWindows"), record.Data());
  }
  std::string Text() {
    const char* text = dialog->GetMessage() ? dialog->GetMessage()->GetText() : nullptr;
    return text ? text : "";
  }
  static std::string Line(int player) {
    return "Player " + std::to_string(player) + " has no controller\n\n";
  }

  ZWINDOW* window = nullptr;
  ZGROUP* overlay = nullptr;
  ZWINOBJ* square = nullptr;
  Dialog* dialog = nullptr;
};

// Player 1 plays with the keyboard and is not watched; player k watches controller k - 1 (bit k - 2).
TEST_F(MissingControllerTest, AMultiplayerLevelWatchesTheActivePlayersFromItsStart) {
  Build(MultiplayerScene, 0b0111);
  const s32 expected[4] = {Dialog::NotWatched, 0, 1, Dialog::NotWatched};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog->GetExpected(i), expected[i]) << i;
  dialog->Activate();
  EXPECT_EQ(dialog->GetExpected(0), Dialog::NotWatched) << "the activation keeps the match's players";
  EXPECT_EQ(Coordinator()->controllerDialogWindow, Ref(window));
  // The black square covers the 640 x 480 screen in 16-pixel cells, at the screen's corner.
  EXPECT_EQ(square->GetSize().x, 41.0f);
  EXPECT_EQ(square->GetSize().y, 31.0f);
  EXPECT_EQ(square->GetNode()->GetPos().x, -overlay->GetNode()->GetPos().x);
  // The dialog has never been shown, yet a pulled controller brings it up and pauses the game.
  PlayAFrame();
  EXPECT_TRUE(dialog->IsInFrameList());
  pads.SetConnected(0b1000);
  Steps(2);
  ASSERT_EQ(Stacked(), 1u);
  EXPECT_TRUE(database->IsPauseRequested());
  EXPECT_EQ(Text(), Line(2) + Line(3));
}

TEST_F(MissingControllerTest, AControllerNeverConnectedIsNeverMissing) {
  // A player on the keyboard alone.
  Build("xxC02A", 0);
  pads.SetConnected(0);
  Steps(3);
  EXPECT_EQ(Stacked(), 0u);
  EXPECT_FALSE(dialog->IsMissing(0));
  // Plugged in, then pulled: now it is missing.
  pads.SetConnected(0b0001);
  Step();
  pads.SetConnected(0);
  Step();
  EXPECT_EQ(Stacked(), 1u);
  EXPECT_TRUE(dialog->IsMissing(0));
}

TEST_F(MissingControllerTest, TwoMissingPlayersShareOneDialogThatEachAnswerShortens) {
  Build(MultiplayerScene, 0b1111);
  PlayAFrame();
  pads.SetConnected(0b1100);
  Steps(2);
  ASSERT_EQ(Stacked(), 1u);
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_TRUE(database->IsPauseRequested());
  EXPECT_EQ(Text(), Line(2) + Line(3));
  // A controller that comes back does not clear its player's flag.
  pads.SetConnected(0xF);
  Steps(2);
  EXPECT_TRUE(dialog->IsMissing(1));

  Dismiss(4);  // a player who is not flagged
  EXPECT_EQ(Stacked(), 1u);
  EXPECT_EQ(Text(), Line(2) + Line(3));
  Dismiss(2);
  EXPECT_EQ(Stacked(), 1u);
  EXPECT_EQ(Text(), Line(3));
  Dismiss(3);
  EXPECT_EQ(Stacked(), 0u);
  EXPECT_FALSE(database->IsPauseRequested());
  // Watching goes on while no window is up.
  EXPECT_TRUE(dialog->IsInFrameList());
  pads.SetConnected(0b1101);
  Steps(2);
  EXPECT_EQ(Stacked(), 1u);
  EXPECT_EQ(Text(), Line(3));
}

TEST_F(MissingControllerTest, ADismissalWithoutAPlayerNumberOfOneToFourChangesNothing) {
  Build(MultiplayerScene, 0b0011);
  PlayAFrame();
  pads.SetConnected(0b0010);
  Steps(2);
  ASSERT_EQ(Stacked(), 1u);
  for (s32 player : {0, 5, -1, 1000}) Dismiss(player);
  window->SendMessage(window, EngineMessageId("Msg_CloseAllWindows"), 2);  // a number, not a record
  window->SendMessage(window, EngineMessageId("Msg_CloseAllWindows"), 0);
  EXPECT_EQ(Stacked(), 1u);
  EXPECT_TRUE(dialog->IsMissing(1));
}

struct HoldBackRow {
  const char* name;
  bool roundOver;
  bool sewerMenuUp;
};

// A row prints as its name in the test report.
void PrintTo(const HoldBackRow& row, std::ostream* out) { *out << row.name; }

class MissingControllerHeldBack : public MissingControllerTest,
                                  public ::testing::WithParamInterface<HoldBackRow> {};

TEST_P(MissingControllerHeldBack, NothingShowsUntilTheFlagIsCleared) {
  Build(MultiplayerScene, 0b0011);
  PlayAFrame();
  Coordinator()->roundOver = GetParam().roundOver;
  Coordinator()->sewerMenuUp = GetParam().sewerMenuUp;
  pads.SetConnected(0b0010);
  Steps(3);
  EXPECT_EQ(Stacked(), 0u);
  EXPECT_TRUE(dialog->IsChanged());
  Coordinator()->roundOver = Coordinator()->sewerMenuUp = false;
  Step();
  EXPECT_EQ(Stacked(), 1u);
  EXPECT_FALSE(dialog->IsChanged());
  EXPECT_EQ(Text(), Line(2));
}

INSTANTIATE_TEST_SUITE_P(Flags, MissingControllerHeldBack,
                         ::testing::Values(HoldBackRow{"RoundOver", true, false},
                                           HoldBackRow{"SewerMenu", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissingControllerTest, InSinglePlayerTheAnswerChoosesTheActiveControllerAndWatchingFollowsIt) {
  pads.SetChosenController(0);
  pads.SetActiveController(0);
  CProfileStore::PutFlag("ActiveControllerChosen", true);
  Build("xxC02A", 0);
  EXPECT_EQ(dialog->GetExpected(0), 0);
  PlayAFrame();
  pads.SetConnected(0b0010);
  Steps(2);
  ASSERT_EQ(Stacked(), 1u);
  EXPECT_EQ(Text(), Line(1));

  pads.SetActiveController(1);
  Dismiss(1);
  EXPECT_EQ(Stacked(), 0u);
  EXPECT_EQ(pads.GetChosenController(), 1);
  EXPECT_EQ(dialog->GetExpected(0), 1);
  EXPECT_FALSE(dialog->IsMissing(0));
  Steps(2);
  EXPECT_EQ(Stacked(), 0u) << "controller 1 is connected";
  pads.SetConnected(0b0001);
  Steps(2);
  EXPECT_EQ(Stacked(), 1u);
}

TEST_F(MissingControllerTest, InSinglePlayerWithoutAChosenControllerTheActiveOneStartsAtZero) {
  pads.SetActiveController(2);
  pads.SetChosenController(3);
  Build("xxC02A", 0);
  EXPECT_EQ(pads.GetActiveController(), 0);
  EXPECT_EQ(dialog->GetExpected(0), 3);
}

}  // namespace
