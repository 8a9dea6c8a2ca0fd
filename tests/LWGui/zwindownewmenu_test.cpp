// The boot menu, the new-profile menu and the difficulty selector in the front end's scene.
#include "LWGui/zwindownewmenu.h"

#include "LWBackground/cprofilestore.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/zwindows/zeditcontrol.h"
#include "tests/LWGui/frontendtestsupport.h"

namespace {

class NewMenuTest : public FrontEndTest {
 protected:
  // Seven buttons match the seven keys of the test texts; a smaller number leaves the last keys
  // without one. With `open` false the menu is only built, for a test in which another window
  // leads to it.
  void Build(int keyButtons = 7, bool open = true) {
    menu = MakeNewMenu(keyButtons);
    window = static_cast<ZWINDOW*>(menu->GetAttachedGeom());
    cursor = dynamic_cast<ZWINOBJ*>(Find(window, "Overlay/Cursor"));
    nameText = dynamic_cast<ZCHAROBJ*>(Find(window, "Overlay/NameText"));
    edit = dynamic_cast<ZEditControl*>(Find(window, "Overlay/NameEdit"));
    if (!open) return;
    Open(window);
    // An ASSERT in a helper leaves only the helper: the failure is recorded, but the test that
    // called Build goes on.
    ASSERT_EQ(menu->GetStatus(), CBaseWindow::STATUS_OPEN);
  }
  // Only the lower 24 bits are compared, so the top byte of the cursor's colour does not matter.
  bool Red() const { return (cursor->GetColour() & 0xFFFFFF) == ZWINDOW_NewMenu::CursorRed; }
  std::string Name() const { return menu->GetTypedName(); }
  // The key's command: the keys are A B C Space D ~ Delete.
  static u32 KeyOf(char letter) {
    // A letter's position is its key's index and also its command: 'A' gives 0, 'D' gives 4, '~'
    // gives 5. The blank at 3 only keeps the later positions right; Space is typed through
    // CommandSpace. A letter that is not in the string gives no valid key.
    const std::string order = "ABC D~";
    return u32(order.find(letter));
  }
  void SetStartOption(const std::string& line) { SetOptions(line); }

  ZWINDOW_NewMenu* menu = nullptr;
  ZWINDOW* window = nullptr;
  ZWINOBJ* cursor = nullptr;
  ZCHAROBJ* nameText = nullptr;
  ZEditControl* edit = nullptr;
};

TEST_F(NewMenuTest, TheKeyboardHasALetterPerLineWithSpaceAfterTheFirstRowAndDeleteLast) {
  Build();
  const std::vector<std::string> expected = {"A", "B", "C", "Space", "D", "~", "Delete"};
  ASSERT_EQ(menu->GetKeyCount(), int(expected.size()));
  for (int i = 0; i < menu->GetKeyCount(); ++i) {
    EXPECT_EQ(menu->GetKeyText(i), expected[size_t(i)]);
    auto* key = AsButton(ZGEOM::GeomOf(menu->GetKeyButton(i)));
    ASSERT_NE(key, nullptr) << i;
    EXPECT_EQ(TextOf(key), expected[size_t(i)]);
  }
  auto* space = AsButton(ZGEOM::GeomOf(menu->GetKeyButton(3)));
  auto* remove = AsButton(ZGEOM::GeomOf(menu->GetKeyButton(6)));
  // Space and Delete carry commands of their own, while a letter's button carries its index, as
  // '~' does with 5.
  EXPECT_EQ(space->GetValue(), s32(ZWINDOW_NewMenu::CommandSpace));
  EXPECT_EQ(remove->GetValue(), s32(ZWINDOW_NewMenu::CommandDelete));
  EXPECT_EQ(AsButton(ZGEOM::GeomOf(menu->GetKeyButton(5)))->GetValue(), 5);
  EXPECT_EQ(space->GetNode()->GetPos().y, ZWINDOW_NewMenu::SpaceDeleteY);
  EXPECT_EQ(remove->GetNode()->GetPos().y, ZWINDOW_NewMenu::SpaceDeleteY);
  // Space and Delete stand side by side on their own line: the arrows lead across between them.
  EXPECT_EQ(space->GetNeighbour(ZCONTROL::NEIGHBOUR_RIGHT), remove);
  EXPECT_EQ(remove->GetNeighbour(ZCONTROL::NEIGHBOUR_LEFT), space);
  // A row is three keys 20 pixels apart; the first row leads up to the name above it.
  auto* a = AsButton(ZGEOM::GeomOf(menu->GetKeyButton(0)));
  auto* b = AsButton(ZGEOM::GeomOf(menu->GetKeyButton(1)));
  EXPECT_EQ(b->GetNode()->GetPos().x - a->GetNode()->GetPos().x, ZWINDOW_NewMenu::KeySpacing);
  // The cast checks the kind of control as well: up from the first row must lead to the name edit,
  // not just to something.
  EXPECT_NE(dynamic_cast<ZEditControl*>(a->GetNeighbour(ZCONTROL::NEIGHBOUR_UP)), nullptr);
  EXPECT_EQ(a->GetNeighbour(ZCONTROL::NEIGHBOUR_LEFT), nullptr);
}

// Below the letters, on their own line, Space stands under the first letter and Delete past Space's
// text: at their places in the rows (here both the third row's first key) they would cover each other.
TEST_F(NewMenuTest, SpaceAndDeleteStandSideBySideOnTheirOwnLine) {
  Build();
  ZGEOM* a = ZGEOM::GeomOf(menu->GetKeyButton(0));
  ZGEOM* space = ZGEOM::GeomOf(menu->GetKeyButton(3));
  ZGEOM* remove = ZGEOM::GeomOf(menu->GetKeyButton(6));
  ASSERT_TRUE(a && space && remove);
  const float spaceWidth = CBaseWindow::GroupTextWidth(space);
  // A width of 0 would let the position check below pass without showing that Delete clears the
  // text of Space.
  EXPECT_GT(spaceWidth, 0.0f);
  EXPECT_EQ(space->GetNode()->GetPos().x, a->GetNode()->GetPos().x);
  EXPECT_EQ(remove->GetNode()->GetPos().x,
            space->GetNode()->GetPos().x + spaceWidth + ZWINDOW_NewMenu::KeySpacing);
  EXPECT_EQ(remove->GetNode()->GetPos().y, space->GetNode()->GetPos().y);
}

TEST_F(NewMenuTest, KeysWithoutAButtonAreSkipped) {
  // Four buttons cover indexes 0 to 3. The keys from 4 on, the closing Delete included, have a
  // reference of 0, which callers must take as "no button".
  Build(4);
  EXPECT_NE(menu->GetKeyButton(3), 0u);
  EXPECT_EQ(menu->GetKeyButton(4), 0u);
  EXPECT_EQ(menu->GetKeyButton(6), 0u);
}

TEST_F(NewMenuTest, LettersPastTheFortySixthLineAreLeftOut) {
  std::string letters;
  // The line break goes before every entry but the first, so the text has exactly 50 lines, L0 to
  // L49, with no empty one.
  for (int i = 0; i < 50; ++i) letters += (i ? "\n" : "") + ("L" + std::to_string(i));
  WriteTexts(letters);
  Build(4);
  ASSERT_EQ(menu->GetKeyCount(), ZWINDOW_NewMenu::MaxKeyTexts);
  // L0 to L22 come before Space at 23, and each later letter moves up by one, so L45 stands at 46.
  // Delete takes 47, which makes 46 letters and two special keys, 48 in all.
  EXPECT_STREQ(menu->GetKeyText(23), "Space");
  EXPECT_STREQ(menu->GetKeyText(46), "L45");
  EXPECT_STREQ(menu->GetKeyText(47), "Delete");
}

TEST_F(NewMenuTest, TypingPastThirtyOneBytesOrALeadingBlankIsRefusedWithARedCursor) {
  Build();
  Command(window, ZWINDOW_NewMenu::CommandSpace);
  EXPECT_EQ(Name(), "");
  EXPECT_TRUE(Red()) << "a leading blank";
  // An accepted key turns the cursor back from red, so the colour tells about the latest key only.
  Command(window, KeyOf('A'));
  EXPECT_FALSE(Red());
  // Two-byte letters: fifteen of them fill the 31 bytes exactly.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(menu->TypeText("\xC3\xA9")) << i;
  EXPECT_EQ(Name().size(), 31u);
  EXPECT_FALSE(Red());
  EXPECT_FALSE(menu->TypeText("\xC3\xA9"));
  Command(window, KeyOf('B'));
  EXPECT_EQ(Name().size(), 31u);
  EXPECT_TRUE(Red());
  EXPECT_EQ(TextOf(nameText), Name());
}

TEST_F(NewMenuTest, ACharacterThatMakesTheNameTooWideIsRemovedAgain) {
  Build();
  // Two keys make 140 pixels and fit; the third would make 210, so it is taken out again and the
  // cursor turns red although the byte limit is far away.
  for (int i = 0; i < 3; ++i) Command(window, KeyOf('~'));  // 70 pixels each
  EXPECT_EQ(Name(), "~~");
  EXPECT_TRUE(Red());
  EXPECT_EQ(menu->GetTypedCount(), 2) << "the removed key counts as never typed";
  // The cursor stands right behind the text that is shown, so it must have moved back together
  // with the removed character.
  EXPECT_EQ(cursor->GetNode()->GetPos().x,
            nameText->GetNode()->GetPos().x + float(nameText->GetTextWidth(32)));
  // Delete takes the second '~'. Had the removed third key stayed in the count, this Delete would
  // have been spent on it.
  Command(window, ZWINDOW_NewMenu::CommandDelete);
  EXPECT_EQ(Name(), "~");
}

TEST_F(NewMenuTest, DeleteTakesBackExactlyTheLastTypedText) {
  Build();
  ASSERT_TRUE(menu->TypeText("Pl"));
  // Each call is remembered as one entry whatever its length, so Delete removes "ayer" as a whole
  // and then "Pl", not one letter at a time.
  ASSERT_TRUE(menu->TypeText("ayer"));
  Command(window, ZWINDOW_NewMenu::CommandDelete);
  EXPECT_EQ(Name(), "Pl");
  EXPECT_FALSE(Red());
  Command(window, ZWINDOW_NewMenu::CommandDelete);
  EXPECT_EQ(Name(), "");
  Command(window, ZWINDOW_NewMenu::CommandDelete);
  EXPECT_EQ(Name(), "");
  EXPECT_TRUE(Red()) << "deleting from an empty name";
}

TEST_F(NewMenuTest, TheSixtyFifthTypedTextAndUnknownCommandsAreRefused) {
  Build();
  // Empty texts fill the list of typed entries without lengthening the name, so the limit on
  // entries is reached while the limits on bytes and width play no part.
  for (int i = 0; i < ZWINDOW_NewMenu::MaxTyped; ++i) ASSERT_TRUE(menu->TypeText("")) << i;
  EXPECT_FALSE(menu->TypeText(""));
  EXPECT_TRUE(Red());
  for (u32 command : {3u, 6u, 7u, 47u, 48u, 51u, 999u}) Command(window, command, 16);
  EXPECT_EQ(Name(), "") << "Space and Delete type only through their own commands";
}

TEST_F(NewMenuTest, TheDefaultNameIsTypedOnceIntoTheEdit) {
  Build();
  // The timer is called directly instead of waiting for it. The second call below must not type
  // the default name again behind the first.
  menu->CallTimed(EVENT_TIMER, 0, 0);
  EXPECT_EQ(Name(), "Player");
  EXPECT_STREQ(edit->GetText(), "Player");
  menu->CallTimed(EVENT_TIMER, 0, 0);
  EXPECT_EQ(Name(), "Player");
  Command(window, ZWINDOW_NewMenu::CommandDelete);
  // Only the last entry goes: the default name is typed in more than one piece, the last being
  // "ayer", so one Delete leaves "Pl".
  EXPECT_EQ(Name(), "Pl");
}

// The player mixes the on-screen keys with the keyboard, whose keys reach the name edit once it has
// the focus: it is all one name, and OK takes that name.
TEST_F(NewMenuTest, TheOnScreenKeysAndTheKeyboardTypeOneNameThatOkTakes) {
  constexpr int VkC = 0x43;
  system->keyChars = {{VkC, 'C'}};
  Build();
  Command(window, KeyOf('A'));
  Command(window, KeyOf('B'));
  EXPECT_STREQ(edit->GetText(), "AB") << "the edit shows what the keys typed";
  // The keyboard event is sent to the edit, which must have the focus first, as it would when a
  // player types into it.
  windows->SetFocus(edit);
  windows->SendEvent(WINEVENT_KEYDOWN, VkC, 0, edit);
  ASSERT_STREQ(edit->GetText(), "ABC");
  // The on-screen key is added to what the edit holds, with the keyboard's C in it. A menu that
  // kept only its own keys would give "ABD" here.
  Command(window, KeyOf('D'));
  EXPECT_EQ(Name(), "ABCD");
  EXPECT_STREQ(edit->GetText(), "ABCD");
  EXPECT_EQ(TextOf(nameText), "ABCD");
  // Delete takes back the key's D, then the keyboard's C.
  Command(window, ZWINDOW_NewMenu::CommandDelete);
  Command(window, ZWINDOW_NewMenu::CommandDelete);
  EXPECT_EQ(Name(), "AB");
  // No on-screen key follows this C before OK, so the final "ABC" shows that OK reads the edit
  // itself and not the name the menu last knew.
  windows->SendEvent(WINEVENT_KEYDOWN, VkC, 0, edit);
  Command(window, ZWINDOW_NewMenu::CommandOk, 16);
  EXPECT_STREQ(controller->GetProfile()->GetStats()->GetPlayerName(), "ABC");
}

TEST_F(NewMenuTest, OkWithAnEmptyNameDoesNothing) {
  Build();
  edit->SetText("");
  Command(window, ZWINDOW_NewMenu::CommandOk);
  // The menu stays open and no level is asked for, so the player can still enter a name.
  EXPECT_EQ(menu->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_STREQ(controller->GetNextLevelName(), "");
}

TEST_F(NewMenuTest, OkTakesAtMostThirtyOneBytesOfTheEditCutBeforeAWholeCharacter) {
  Build();
  std::string typed;
  for (int i = 0; i < 20; ++i) typed += "\xC3\xA9";
  edit->SetText(typed.c_str());
  Command(window, ZWINDOW_NewMenu::CommandOk, 16);
  // Twenty letters of two bytes are 40 bytes. A cut at 31 would split the sixteenth letter, so the
  // name ends after fifteen whole ones, at 30 bytes.
  EXPECT_EQ(std::string(controller->GetProfile()->GetStats()->GetPlayerName()), typed.substr(0, 30));
}

struct StartZoneRow {
  const char* option;
  s32 message;  // -1: none
  const char* zone;
};

class StartZoneTest : public NewMenuTest, public ::testing::WithParamInterface<StartZoneRow> {};

TEST_P(StartZoneTest, TheZoneComesFromTheOptionOrTheMessage) {
  const StartZoneRow& row = GetParam();
  // The option is set before Build, so it is in place when the menu is made and opened; the
  // message, in contrast, goes to the open menu.
  SetStartOption(row.option);
  Build();
  if (row.message >= 0) {
    s32 zone = row.message;
    ZMsgRecord<s32> record(&zone);
    window->SendMessage(window, EngineMessageId("SetStartZone"), record.Data());
  }
  EXPECT_STREQ(menu->GetStartZone(), row.zone);
}

// The number picks the zone and its own last letter: 3 gives C03R but 6 gives C06A and 9 gives
// C09A. The number 12 has no zone and falls back to C01A, the start without an option, whether it
// comes from the option or from the message.
INSTANTIATE_TEST_SUITE_P(
    Zones, StartZoneTest,
    ::testing::Values(StartZoneRow{"", -1, "C01A"}, StartZoneRow{"StartZone 3", -1, "C03R"},
                      StartZoneRow{"StartZone 6", -1, "C06A"}, StartZoneRow{"StartZone 9", -1, "C09A"},
                      StartZoneRow{"StartZone 12", -1, "C01A"}, StartZoneRow{"", 6, "C06A"},
                      StartZoneRow{"", 4, "C04R"}, StartZoneRow{"", 12, "C01A"}));

TEST_F(NewMenuTest, OkStartsAFreshProfileAndTheAutoSaveWindowWritesItsFile) {
  // The auto-save window is made before the new-profile menu, which holds a reference to it; the
  // check below makes sure that the menu found this very window.
  ZWINDOW_LoadMenu* autoSave = MakeLoadMenu(ZWINDOW_LoadMenu::TypeAutoSaveNew, "AutoSave");
  Build(7, false);
  ASSERT_EQ(menu->GetAutoSaveRef(), ZGEOM::RefOf(autoSave->GetAttachedGeom()));
  // Whatever the level's profile held before is gone.
  controller->GetProfile()->SetMissionVar("C02A_Flag", 1);
  controller->GetProfile()->SetFileName("Old.dat");

  ZWINDOW* selectorWindow = AddMenuWindow("Selector");
  AttachRoutine(selectorWindow, "ZWINDOW_DifficultySelector", {});
  windows->PushWindow(selectorWindow);
  Run(1024);
  // The selector gives way to the new-profile menu with the difficulty chosen.
  Command(selectorWindow, 4);
  EXPECT_EQ(menu->GetDifficulty(), 3);
  ASSERT_EQ(menu->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_EQ(TextOf(Find(window, "Overlay/Difficulty")), "Difficulty: Hard");

  edit->SetText("Kim");
  Command(window, ZWINDOW_NewMenu::CommandOk, 16);
  CPlayerProfile* profile = controller->GetProfile();
  EXPECT_STREQ(profile->GetStats()->GetPlayerName(), "Kim");
  EXPECT_EQ(profile->GetStats()->GetDifficulty(), 3);
  // The flag set before is back at 0, so OK cleared the old profile's contents and did not just
  // rename it.
  EXPECT_EQ(profile->GetMissionVar("C02A_Flag"), 0);
  // The start zone is C01A, but the level asked for is its film, the same name with an M in front;
  // the scene list below shows the path it leads to.
  EXPECT_STREQ(controller->GetNextLevelName(), "MC01A");
  // The order matters: the first run lets the auto-save window take over, RunOperation completes
  // its writing, and the last run gives it the frames to go on to the scene.
  Run(2048);
  RunOperation(autoSave);
  Run(1024);
  EXPECT_TRUE(ProfileExists("Kim.dat"));
  EXPECT_FALSE(ProfileExists("Old.dat"));
  EXPECT_EQ(database->SceneList(), (std::vector<std::string>{"push Cutscenes\\MovieCuts\\LW_MC01A\\Loader"}));
  // The default of -1 tells a stored 0 from a missing value, so the key must really be there and
  // hold 0.
  EXPECT_EQ(CProfileStore::GetLong(CPlayerProfile::InMemoryKey, -1), 0);
}

// Auto-save off (a level started without a profile turns it off for the run): OK leads to the scene's
// warning window; a front end without one saves the new profile as with auto-save on rather than
// closing the menu on nothing.
class NewMenuAutoSaveOffTest : public NewMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NewMenuAutoSaveOffTest, OkWarnsThroughTheScenesWarningElseSavesTheProfile) {
  const bool hasWarning = GetParam();
  ZWINDOW_LoadMenu* autoSave = MakeLoadMenu(ZWINDOW_LoadMenu::TypeAutoSaveNew, "AutoSave");
  ZWINDOW* warning = hasWarning ? AddMenuWindow("AutoSaveDisabledWarning") : nullptr;
  Build();
  // Turned off only after Build, so the menu opens in the usual way and the setting matters first
  // when OK is pressed.
  CBaseWindow::SetAutoSaveEnabled(false);
  edit->SetText("Kim");
  Command(window, ZWINDOW_NewMenu::CommandOk, 2048);
  const u32 shown = hasWarning ? ZGEOM::RefOf(warning) : ZGEOM::RefOf(autoSave->GetAttachedGeom());
  ASSERT_FALSE(windows->GetWindowStack().empty());
  EXPECT_EQ(windows->GetWindowStack().back(), shown);
  // With the warning up nothing is being saved yet, so there is no operation to run and no file to
  // expect.
  if (hasWarning) return;
  RunOperation(autoSave);
  Run(1024);
  EXPECT_TRUE(ProfileExists("Kim.dat"));
}

INSTANTIATE_TEST_SUITE_P(WarningWindow, NewMenuAutoSaveOffTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InTheScene" : "Missing");
                         });

// The boot menu -----------------------------------------------------------------------------------------

TEST_F(FrontEndTest, TheBootMenuIgnoresBackAndItsOperationEndsAtOnce) {
  ZWINDOW* window = AddMenuWindow("Boot");
  AddFileObjects(window);
  auto* boot = static_cast<ZWINDOW_BootMenu*>(AttachRoutine(window, "ZWINDOW_BootMenu", {}));
  Open(window);
  ASSERT_EQ(boot->GetStatus(), CBaseWindow::STATUS_OPEN);
  // Opening starts an operation that ends without waiting for a file, so the menu is idle without
  // RunOperation being called.
  EXPECT_EQ(boot->GetCurrentOperation(), CFileWindow::Idle);
  EXPECT_EQ(boot->GetMessageIndex(), CFileWindow::NoStatus) << "ended with its next value";
  Command(window, ZWINDOW_BootMenu::CommandBoot, 16);
  EXPECT_EQ(boot->GetCurrentOperation(), CFileWindow::Idle) << "one frame later";
  for (u32 key : {CBaseWindow::KeyBack, u32(WINKEY_LEFT)}) KeyDown(window, key);
  // Back can arrive as a key or as a command; both must leave the boot menu open, as the only
  // window on the stack.
  Command(window, CBaseWindow::CommandBack);
  EXPECT_EQ(boot->GetStatus(), CBaseWindow::STATUS_OPEN);
  EXPECT_EQ(windows->GetWindowStack().size(), 1u);
}

}  // namespace
