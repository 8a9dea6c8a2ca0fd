// Edit controls: typing through the keyboard layout, refused characters, the maximum width,
// backspace over multi-byte characters, the caret and its blinking, focus and the hold on the game's
// input, escape and arrows to the neighbours, and key repeat through the window system.
#include "engine/zwindows/zeditcontrol.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/system/zinputactions.h"
#include "tests/common/lwtest.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zwindows/winobjtestsupport.h"

namespace {

// Virtual keys of the test layout and the characters they give.
constexpr int VkA = 0x41, VkB = 0x42, VkV = 0x56, VkTilde = 0xC0, VkUmlaut = 0xDE, VkSpace = 0x20;
// In the layout below VkControl gives the control code 0x1B and VkHigh the code 0x80. VkNone has
// no entry there, so it gives no character.
constexpr int VkStar = 0x6A, VkColon = 0xBA, VkControl = 0x11, VkHigh = 0x90, VkNone = 0x70;
constexpr int VkLess = 0xBC, VkGreater = 0xBE, VkSemicolon = 0xBF, VkEAcute = 0xBD;

// A null object counts as not shown. Only the object's own hidden flag is read, not those of its
// parents.
bool Shown(ZGEOM* geom) { return geom && !geom->GetNode()->Has(ZBaseGeom::Hidden); }

class EditTest : public WinObjTest {
 protected:
  EditTest() {
    system->keyChars = {{VkA, 'A'},       {VkB, 'B'},       {VkV, 'V'},         {VkTilde, '~'},
                        {VkUmlaut, 0xC4}, {VkSpace, ' '},   {VkStar, '*'},      {VkColon, ':'},
                        {VkLess, '<'},    {VkGreater, '>'}, {VkSemicolon, ';'}, {VkControl, 0x1B},
                        {VkHigh, 0x80},   {VkEAcute, 0xE9}};
    // 1000 pixels is far more than these tests type, so the maximum width plays no part unless a
    // test adds a narrower control.
    edit = AddEdit("Edit", 1000);
  }
  ZEditControl* AddEdit(const char* name, s32 maxWidth, bool withFont = true) {
    // The base class is named because this method hides the base's method of the same name.
    return WinObjTest::AddEdit(name, windows, maxWidth, withFont);
  }
  // The key as the window system delivers it to the focused control: down, then up.
  void Type(int key) {
    windows->SendEvent(WINEVENT_KEYDOWN, u32(key), 0, windows->GetFocus());
    // The focus is read again for the up event. If the down event moved it, the release goes to
    // the newly focused control.
    windows->SendEvent(WINEVENT_KEYUP, u32(key), 0, windows->GetFocus());
  }
  void Type(std::initializer_list<int> keys) {
    for (int key : keys) Type(key);
  }
  // The number of holds on the game's input. Tests compare it with its value at their start and
  // don't expect a fixed number.
  s32 SuspendCount() { return system->GetInputActions()->GetSuspendCount(); }
  float CaretX() { return edit->GetCaret()->GetNode()->GetPos().x; }

  ZEditControl* edit = nullptr;
};

TEST_F(EditTest, InitialisationCollectsTheTextObjectsAndMakesAHiddenCaret) {
  ASSERT_EQ(edit->GetTextObjects().size(), 1u);
  ZCHAROBJ* caret = edit->GetCaret();
  ASSERT_NE(caret, nullptr);
  EXPECT_STREQ(caret->GetShownName(), "Carret");
  EXPECT_STREQ(caret->GetText(), "I");
  EXPECT_FALSE(Shown(caret));
  // The mask leaves the alpha byte out of the comparison.
  EXPECT_EQ(caret->GetColour() & 0xFFFFFF, EditCaretColour);
  EXPECT_EQ(edit->GetKeptValue(), EditKeptValue);
  EXPECT_EQ(edit->GetMaxWidth(), 1000);
}

TEST_F(EditTest, WithoutAFontTheControlTakesNoCharactersAndLeavesKeysToNavigation) {
  ZEditControl* bare = AddEdit("Bare", 1000, false);
  EXPECT_EQ(bare->GetCaret(), nullptr);
  EXPECT_TRUE(bare->GetTextObjects().empty());
  // False means the key was not used, so it stays free for moving between controls. A refused
  // character on a control with a font returns true instead.
  EXPECT_FALSE(bare->HandleKey(VkA));
  EXPECT_STREQ(bare->GetText(), "");
}

TEST_F(EditTest, AFontReferenceThatIsNoFontIsLogged) {
  LogCapture log;
  auto* control = AddAs<ZEditControl>("Odd", "ZEditControl", windows);
  Properties properties;
  properties.WriteGroup();
  for (s32 value : {1, 0, 0}) properties.WriteLong(value);
  properties.WriteGroup();
  // The reference is to a living object, but to an edit control where a font is expected. This
  // tests the check of the type, not of a missing object.
  properties.WriteGeomRef(Ref(edit));
  for (s32 value : {0, 0, 100}) properties.WriteLong(value);
  properties.WriteGroup();
  DBLK block = properties.Read();
  control->ReadProperties(&block);
  EXPECT_TRUE(log.Contains("Font parameter for")) << log.text();
  EXPECT_TRUE(log.Contains("Odd if not a ZFONT")) << log.text();
  // The wrong object must not be kept as the font, since later layout would use it as one.
  EXPECT_EQ(control->GetFont(), nullptr);
}

TEST_F(EditTest, TypedCharactersAppendAndTheCaretFollowsTheText) {
  windows->SetFocus(edit);
  Type({VkA, VkV, VkB});
  EXPECT_STREQ(edit->GetText(), "AVB");
  EXPECT_STREQ(edit->GetFirstTextObject()->GetText(), "AVB");
  EXPECT_EQ(edit->GetCursor(), 3);
  EXPECT_EQ(CaretX(), float(edit->GetFirstTextObject()->GetTextWidth(3)));
  // The caret stands at the kerned width of the text before it: 3 * 8 - 2 = 22, not 24.
  EXPECT_EQ(CaretX(), float(3 * SmallBitmapFont::Advance - KerningAV));
}

TEST_F(EditTest, BackspaceOnAnEmptyTextIsHandledAndChangesNothing) {
  windows->SetFocus(edit);
  // The key counts as used even with nothing to delete, and the cursor must not go below 0.
  EXPECT_TRUE(edit->HandleKey(ZEditControl::KEY_BACKSPACE));
  EXPECT_STREQ(edit->GetText(), "");
  EXPECT_EQ(edit->GetCursor(), 0);
}

TEST_F(EditTest, ASpaceIsRefusedAtTheStartAndAcceptedAfterACharacter) {
  windows->SetFocus(edit);
  Type(VkSpace);
  EXPECT_STREQ(edit->GetText(), "");
  // The same key is accepted now, so the refusal above was for the position and not for the
  // character.
  Type({VkA, VkSpace});
  EXPECT_STREQ(edit->GetText(), "A ");
}

class RefusedKeyTest : public EditTest, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedKeyTest, IsDroppedButCountsAsHandled) {
  windows->SetFocus(edit);
  // With an A in place the keys are not refused for standing at the start, as a space would be,
  // but for what they are.
  Type(VkA);
  // HandleKey is called directly because its result matters here: the character is dropped, yet
  // the key must not be passed on.
  EXPECT_TRUE(edit->HandleKey(u32(GetParam())));
  EXPECT_STREQ(edit->GetText(), "A");
}

// Reserved characters, a control character, the code 0x80, a key without a character and a
// character the font has no glyph for.
INSTANTIATE_TEST_SUITE_P(Table, RefusedKeyTest,
                         ::testing::Values(VkStar, VkLess, VkGreater, VkColon, VkSemicolon, VkControl, VkHigh,
                                           VkNone, VkEAcute));

TEST_F(EditTest, TextAsWideAsTheMaximumTakesNoMoreUntilBackspaceMakesRoom) {
  ZEditControl* narrow = AddEdit("Narrow", 100);
  windows->SetFocus(narrow);
  // 70 + (8 + 8 - 2) + 8 + 8 = 100 pixels.
  Type({VkTilde, VkA, VkV, VkB, VkB});
  ASSERT_STREQ(narrow->GetText(), "~AVBB");
  // The width is pinned to exactly the maximum, so the next key tests the limit itself and not a
  // text already past it.
  ASSERT_EQ(narrow->GetFirstTextObject()->GetTextWidth(5), 100);
  Type(VkA);
  EXPECT_STREQ(narrow->GetText(), "~AVBB");
  // Backspace takes the last B's 8 pixels off, 100 to 92, and the A then fits again.
  Type({ZEditControl::KEY_BACKSPACE, VkA});
  EXPECT_STREQ(narrow->GetText(), "~AVBA");
}

TEST_F(EditTest, BackspaceCutsAWholeCharacterAndTheCursorCountsCharacters) {
  windows->SetFocus(edit);
  // The layout gives 0xC4, which is stored as the two bytes C3 84. The text is three bytes long,
  // but the cursor counts two characters.
  Type({VkUmlaut, VkB});
  ASSERT_STREQ(edit->GetText(),
               "\xC3\x84"
               "B");
  EXPECT_EQ(edit->GetCursor(), 2);
  Type(ZEditControl::KEY_BACKSPACE);
  EXPECT_STREQ(edit->GetText(), "\xC3\x84");
  EXPECT_EQ(edit->GetCursor(), 1);
  EXPECT_EQ(CaretX(), float(edit->GetFirstTextObject()->GetTextWidth(1)));
  // Cutting one byte only would leave C3 behind, which is no character. Both bytes have to go with
  // one key.
  Type(ZEditControl::KEY_BACKSPACE);
  EXPECT_STREQ(edit->GetText(), "");
}

TEST_F(EditTest, SetTextAndTheFocusPlaceTheCaretAfterTheLastCharacterNotByte) {
  edit->SetText(
      "\xC3\x84\xC3\x84"
      "A");
  EXPECT_EQ(edit->GetCursor(), 3);
  // The cursor is moved away first, so that the 3 after SetFocus is seen to come from the focus
  // and not from SetText.
  edit->SetCursor(0);
  windows->SetFocus(edit);
  EXPECT_EQ(edit->GetCursor(), 3);
  edit->Clear();
  EXPECT_STREQ(edit->GetText(), "");
  EXPECT_EQ(edit->GetCursor(), 0);
  EXPECT_EQ(CaretX(), 0.0f);
}

TEST_F(EditTest, TheCaretShowsAWholeBlinkFromTheFocusThenTogglesEvery307Ticks) {
  // A start far from 0 shows that the blink is timed from the moment of the focus and not from the
  // clock's zero.
  const s32 start = 20000;
  system->SetEngineTime(start);
  windows->SetFocus(edit);
  ZCHAROBJ* caret = edit->GetCaret();
  std::vector<bool> shown;
  // The caret toggles once more than 307 ticks have passed since the last change: still shown at
  // 307, hidden at 308. From there the count starts anew, so it is still hidden at 615 = 308 + 307
  // and shown at 616.
  for (s32 at : {start, start + 100, start + 307, start + 308, start + 615, start + 616}) {
    system->SetEngineTime(at);
    edit->Update();
    shown.push_back(Shown(caret));
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, true}));
  // The blinking is the control's per-frame call while it has the focus.
  system->SetEngineTime(start + 1000);
  // At 1000, 384 ticks have passed since the change at 616, so this call hides the caret again.
  database->RunFrameList();
  EXPECT_FALSE(Shown(caret));
  windows->SetFocus(nullptr);
  EXPECT_FALSE(Shown(caret));
  system->SetEngineTime(start + 2000);
  // Without the focus the per-frame call must not toggle the caret, however much time has passed.
  database->RunFrameList();
  EXPECT_FALSE(Shown(caret));
}

// A name typed in a menu over the paused game: the engine time stands still, the frame clock goes on.
TEST_F(EditTest, TheCaretBlinksInAMenuOverThePausedGame) {
  database->SetPausedNow(true);
  windows->SetFocus(edit);
  ZCHAROBJ* caret = edit->GetCaret();
  int toggles = 0;
  // Frames come every 16 ticks, so a toggle falls on the first frame more than 307 ticks after the
  // last one. Counted from 0 that is 320, 640 and 960, and the next would be past 1024.
  for (s32 ticks = 16; ticks <= 1024; ticks += 16) {
    const bool before = Shown(caret);
    system->SetGameTicks(ticks);
    database->RunFrameList();
    toggles += Shown(caret) != before;
  }
  database->SetPausedNow(false);
  EXPECT_EQ(toggles, 3) << "a toggle about every 0.3 s of the second";
}

TEST_F(EditTest, FocusGainedThenLostLeavesTheInputHoldWhereItWas) {
  // The second round starts with the input already held by someone else. The focus must not add a
  // hold of its own then, nor end the other one when it is lost.
  for (bool heldBefore : {false, true}) {
    if (heldBefore) windows->DisableInput();
    const s32 before = SuspendCount();
    windows->SetFocus(edit);
    EXPECT_FALSE(windows->IsInputEnabled()) << heldBefore;
    EXPECT_EQ(SuspendCount(), heldBefore ? before : before + 1);
    windows->SetFocus(nullptr);
    EXPECT_EQ(SuspendCount(), before) << heldBefore;
    EXPECT_EQ(windows->IsInputEnabled(), !heldBefore);
  }
}

TEST_F(EditTest, AControlDeletedWhileFocusedGivesTheInputBack) {
  const s32 before = SuspendCount();
  windows->SetFocus(edit);
  ASSERT_EQ(SuspendCount(), before + 1);
  // The control is deleted without losing the focus first, so its removal has to end the hold and
  // take its listeners out. Otherwise the game would stay without input.
  edit->GetNode()->Delete();
  EXPECT_EQ(SuspendCount(), before);
  EXPECT_TRUE(windows->IsInputEnabled());
  EXPECT_TRUE(windows->GetListeners().empty());
}

TEST_F(EditTest, WhileFocusedTheControlHearsKeysBeforeOtherListeners) {
  auto* listener = AddAs<ListenerProbe>("listener", "ListenerProbe", windows);
  windows->AddListener(ZEditControl::KeyEvents, 0, listener, 1.0f, false);
  windows->SetFocus(edit);
  g_winLog.clear();
  // The event names no target, so it reaches the edit control only through the listener it has
  // while focused.
  windows->SendEvent(WINEVENT_KEYDOWN, VkA, 0, nullptr);
  EXPECT_STREQ(edit->GetText(), "A");
  // The control uses the key up, and the probe hears nothing of it.
  EXPECT_TRUE(g_winLog.empty());
  windows->SetFocus(nullptr);
  windows->SendEvent(WINEVENT_KEYDOWN, VkA, 0, nullptr);
  EXPECT_STREQ(edit->GetText(), "A");
  EXPECT_EQ(g_winLog, std::vector<std::string>{EventText("listener", WINEVENT_KEYDOWN, VkA, 0)});
}

TEST_F(EditTest, EscapeMovesTheFocusToANeighbourOrReleasesIt) {
  ZEditControl* right = AddEdit("Right", 1000);
  edit->SetNeighbour(right, ZCONTROL::NEIGHBOUR_RIGHT);
  windows->SetFocus(edit);
  Type(ZEditControl::KEY_ESCAPE);
  EXPECT_EQ(windows->GetFocus(), right);
  // The right control has no neighbour of its own, so there is nowhere to move and the focus is
  // released, and with it the hold on the input.
  Type(ZEditControl::KEY_ESCAPE);
  EXPECT_EQ(windows->GetFocus(), nullptr);
  EXPECT_TRUE(windows->IsInputEnabled());
}

TEST_F(EditTest, AnArrowMovesTheFocusOnlyWhenItWentDownWhileFocused) {
  ZEditControl* below = AddEdit("Below", 1000);
  edit->SetNeighbour(below, ZCONTROL::NEIGHBOUR_DOWN);
  windows->SetFocus(edit);
  // A release alone, as a control receives it when the arrow's press moved the focus to it. Acting
  // on it would pass the focus on one control too far.
  windows->SendEvent(WINEVENT_KEYUP, ZEditControl::KEY_ARROW_DOWN, 0, edit);
  EXPECT_EQ(windows->GetFocus(), edit);
  Type(ZEditControl::KEY_ARROW_DOWN);
  EXPECT_EQ(windows->GetFocus(), below);
}

TEST_F(EditTest, AHeldKeyRepeatsAfterSevenTenthsThenEverySixHundredths) {
  // Frames of 30 ms keep every repeat time well clear of a frame's end.
  system->SetRealFrameDuration(0.03f);
  windows->SetFocus(edit);
  std::vector<int> lengths;
  for (int frame = 1; frame <= 29; ++frame) {
    // The key is reported as held anew for each frame, before Frame scans the keys.
    system->HoldKey(VkA);
    Frame();
    lengths.push_back(edit->GetCursor());
  }
  // Down in frame 1; the key has been held 0.72 s when frame 25 scans it, then every 2 frames.
  EXPECT_EQ(lengths[0], 1);
  // In frame 24 the key has been held for 23 * 0.03 = 0.69 s, just short of the first repeat.
  EXPECT_EQ(lengths[23], 1);
  EXPECT_EQ(lengths[24], 2);
  EXPECT_EQ(lengths[25], 2);
  EXPECT_EQ(lengths[26], 3);
  // Repeats fall in frames 25, 27 and 29, which with the first press makes four characters.
  EXPECT_EQ(lengths[28], 4);
}

}  // namespace
