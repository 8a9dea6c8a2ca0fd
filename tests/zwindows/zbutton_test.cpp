// Controls and buttons: looks by state, neighbours and keyboard navigation, the disabled state,
// check buttons, the press and release of the mouse button, the command event and the focus pulse.
#include "engine/zwindows/zbutton.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "tests/zwindows/buttontestsupport.h"
#include "tests/zwindows/winsoundtestsupport.h"

namespace {

using Log = std::vector<std::string>;
using Looks = std::vector<int>;

constexpr unsigned DikReturn = 0x1C;
constexpr unsigned DikDown = 0xD0;

// A key pressed for one frame and released in the next.
class ControlTest : public ButtonTest {
 protected:
  // Press and release fall in separate frames, so the input update sees the key down once before
  // it sees it up. Keeping both in one frame would leave it nothing but the final, released state.
  void Tap(unsigned key) {
    Key(key, true);
    Frame();
    Key(key, false);
    Frame();
  }
};

// The numbers ShownLooks gives are the state values: 1 normal, 2 pressed, 8 highlighted. The first
// button has no pressed look, so that state falls back to 1, while 0x80 is shown throughout. The
// second button has a pressed look and shows 2 alone.
TEST_F(ControlTest, AStateWithoutALookShowsTheNormalLookAndTheAlwaysShownLookStays) {
  ButtonSpec spec;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_HIGHLIGHTED, 0x80};
  ZBUTTON* button = AddButton("button", spec);
  EXPECT_EQ(ShownLooks(button), (Looks{1, 0x80}));
  button->SetState(ZCONTROL::STATE_PRESSED);
  EXPECT_EQ(ShownLooks(button), (Looks{1, 0x80}));
  button->SetState(ZCONTROL::STATE_HIGHLIGHTED);
  EXPECT_EQ(ShownLooks(button), (Looks{8, 0x80}));

  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_PRESSED};
  ZBUTTON* pressable = AddButton("pressable", spec);
  pressable->SetState(ZCONTROL::STATE_PRESSED);
  EXPECT_EQ(ShownLooks(pressable), (Looks{2}));
}

TEST_F(ControlTest, EveryStateChangeIsBroadcastOnce) {
  ZBUTTON* button = AddButton("button");
  auto* listener = AddAs<ListenerProbe>("listener", "ListenerProbe", windows);
  windows->AddListener(WINEVENT_STATECHANGED, Ref(button), listener, 1.0f, true);
  button->SetState(ZCONTROL::STATE_HIGHLIGHTED);
  // Setting the state it already has must add no second line to the log.
  button->SetState(ZCONTROL::STATE_HIGHLIGHTED);
  EXPECT_EQ(g_winLog, (Log{EventText("listener", WINEVENT_STATECHANGED, Ref(button), 8)}));
}

TEST_F(ControlTest, DownPassesOverADisabledNeighbourToItsOwnDownNeighbour) {
  ButtonSpec off;
  off.disabled = true;
  ZBUTTON* top = AddButton("top");
  ZBUTTON* middle = AddButton("middle", off);
  ZBUTTON* bottom = AddButton("bottom");
  top->SetNeighbour(middle, ZCONTROL::NEIGHBOUR_DOWN);
  middle->SetNeighbour(bottom, ZCONTROL::NEIGHBOUR_DOWN);
  windows->SetFocus(top);
  // Drops what the set-up and the focus change logged, so that the count below covers the key tap
  // alone.
  g_winLog.clear();
  Tap(DikDown);
  EXPECT_EQ(windows->GetFocus(), bottom);
  EXPECT_EQ(bottom->GetState(), ZCONTROL::STATE_HIGHLIGHTED);
  EXPECT_EQ(top->GetState(), ZCONTROL::STATE_NORMAL);
  // The arrow is not taken: the window above still hears it.
  EXPECT_EQ(WindowEvents(WINEVENT_KEYDOWN).size(), 1u);
}

// The two disabled buttons point at each other, so a search that merely skips disabled controls
// would go round without end. It has to notice the ring and answer null, both for one direction
// and for any.
TEST_F(ControlTest, DisabledNeighboursInARingGiveNoNeighbour) {
  ButtonSpec off;
  off.disabled = true;
  ZBUTTON* start = AddButton("start");
  ZBUTTON* first = AddButton("first", off);
  ZBUTTON* second = AddButton("second", off);
  start->SetNeighbour(first, ZCONTROL::NEIGHBOUR_RIGHT);
  first->SetNeighbour(second, ZCONTROL::NEIGHBOUR_RIGHT);
  second->SetNeighbour(first, ZCONTROL::NEIGHBOUR_RIGHT);
  EXPECT_EQ(start->GetNeighbour(ZCONTROL::NEIGHBOUR_RIGHT), nullptr);
  EXPECT_EQ(start->GetNeighbour(ZCONTROL::NEIGHBOUR_ANY), nullptr);
  // A neighbour that is deleted is none.
  ZBUTTON* gone = AddButton("gone");
  start->SetNeighbour(gone, ZCONTROL::NEIGHBOUR_UP);
  // The neighbour is deleted while start still refers to it; the look-up must then answer null and
  // not a stale control.
  gone->GetNode()->Delete();
  EXPECT_EQ(start->GetNeighbour(ZCONTROL::NEIGHBOUR_UP), nullptr);
}

TEST_F(ControlTest, ADisabledControlIgnoresFocusPressActivationAndHover) {
  ButtonSpec spec;
  spec.disabled = true;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_HIGHLIGHTED, ZCONTROL::STATE_DISABLED};
  ZBUTTON* button = AddButton("button", spec);
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_DISABLED);
  EXPECT_EQ(ShownLooks(button), (Looks{32}));
  g_winLog.clear();
  // The disabled button is tried in two ways: through the pointer and mouse button, then by
  // calling the control's operations directly, which leaves out any check made by the window
  // system on the way.
  PointAt(300.0f, 200.0f);
  Button(true);
  Button(false);
  button->OnFocus(false);
  button->OnPress(true);
  button->ActivateControl();
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_DISABLED);
  EXPECT_NE(windows->GetFocus(), button);
  EXPECT_EQ(WindowEvents(WINEVENT_COMMAND), Log{});
  // Enabling goes to the normal state, even though the pointer was placed and clicked before;
  // nothing that was ignored is made up for later.
  button->Enable();
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_NORMAL);
  EXPECT_EQ(ShownLooks(button), (Looks{1}));
}

TEST_F(ControlTest, DisablingTheFocusHandsItToANeighbour) {
  ZBUTTON* first = AddButton("first");
  ZBUTTON* second = AddButton("second");
  // The only neighbour lies to the left and no direction is pressed, so the focus must be handed
  // over whatever the direction of the link.
  first->SetNeighbour(second, ZCONTROL::NEIGHBOUR_LEFT);
  windows->SetFocus(first);
  first->Disable();
  EXPECT_EQ(windows->GetFocus(), second);
  EXPECT_TRUE(first->IsDisabled());
}

TEST_F(ControlTest, ACheckButtonFlipsItsCheckedLookOnEachActivation) {
  ButtonSpec spec;
  spec.kind = ZBUTTON::KIND_CHECK;
  spec.value = 12;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_CHECKED};
  ZBUTTON* box = AddButton("box", spec);
  MenuSound sound;
  system->InstallSound(&sound);
  box->ActivateControl();
  // The bank also holds a scroll sound, so the exact list shows that activation starts the select
  // sound, and starts it once.
  EXPECT_EQ(sound.started, (std::vector<u32>{sound.select}));
  // The sound module is local to this test and has to be taken out of the system before it is
  // destroyed. The second activation below therefore runs without sound.
  system->InstallSound(nullptr);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(ShownLooks(box), (Looks{16}));
  box->ActivateControl();
  EXPECT_FALSE(box->IsChecked());
  EXPECT_EQ(ShownLooks(box), (Looks{1}));
  // Checking and unchecking send the same command: the value is 12 both times and the last field
  // stays 0, so the receiver cannot tell the new state from the event.
  EXPECT_EQ(WindowEvents(WINEVENT_COMMAND), (Log{"window:1:12:0", "window:1:12:0"}));
  // The pointer coming over it leaves the checked state alone.
  box->SetChecked(true);
  box->OnFocus(false);
  EXPECT_TRUE(box->IsChecked());
}

// The look must be right from the start: 16, the checked look, is shown without any activation or
// state change by the test.
TEST_F(ControlTest, TheCheckedPropertyStartsACheckButtonChecked) {
  ButtonSpec spec;
  spec.kind = ZBUTTON::KIND_CHECK;
  spec.checked = true;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_CHECKED};
  ZBUTTON* box = AddButton("box", spec);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(ShownLooks(box), (Looks{16}));
}

// Follows one click through its states: highlighted under the pointer, pressed while the button is
// down, highlighted again after the release. The command is sent on the release, so the log is
// still without one while the button is held.
TEST_F(ControlTest, AClickSendsTheCommandWithTheValueToTheWindow) {
  ButtonSpec spec;
  spec.value = 7;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_PRESSED, ZCONTROL::STATE_HIGHLIGHTED};
  ZBUTTON* button = AddButton("button", spec);
  PointAt(300.0f, 200.0f);
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_HIGHLIGHTED);
  Button(true);
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_PRESSED);
  EXPECT_EQ(ShownLooks(button), (Looks{2}));
  EXPECT_EQ(WindowEvents(WINEVENT_COMMAND), Log{});
  Button(false);
  EXPECT_EQ(WindowEvents(WINEVENT_COMMAND), (Log{"window:1:7:0"}));
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_HIGHLIGHTED);
}

TEST_F(ControlTest, TheSelectKeySendsTheCommandOfTheFocus) {
  ButtonSpec spec;
  spec.value = 9;
  ZBUTTON* button = AddButton("button", spec);
  windows->SetFocus(button);
  Tap(DikReturn);
  // One line is expected although the tap lasts two frames: the release of the key must not send
  // the command again.
  EXPECT_EQ(WindowEvents(WINEVENT_COMMAND), (Log{"window:1:9:0"}));
}

TEST_F(ControlTest, DraggingOffAPressedButtonAndReleasingReturnsItToNormalWithoutACommand) {
  ButtonSpec spec;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_PRESSED, ZCONTROL::STATE_HIGHLIGHTED};
  ZBUTTON* button = AddButton("button", spec);
  PointAt(300.0f, 200.0f);
  Button(true);
  // The pointer leaves while the mouse button is still held. The look stays pressed until the
  // release, which then leads to normal, not highlighted, as the pointer is elsewhere.
  PointAt(500.0f, 400.0f);
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_PRESSED);
  Button(false);
  EXPECT_EQ(button->GetState(), ZCONTROL::STATE_NORMAL);
  EXPECT_EQ(ShownLooks(button), (Looks{1}));
  EXPECT_EQ(WindowEvents(WINEVENT_COMMAND), Log{});
}

TEST_F(ControlTest, AFocusChangeDuringThePulseGivesTheOldHighlightFullAlpha) {
  ButtonSpec spec;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_HIGHLIGHTED};
  ZBUTTON* first = AddButton("first", spec);
  ZBUTTON* second = AddButton("second", spec);
  windows->SetFocus(first);
  // Ten frames of 0.01 s take the pulse about 0.1 s on, far enough for the highlight's alpha to be
  // below its full value.
  Frames(10);
  WinBox* highlight = Look(first, ZCONTROL::STATE_HIGHLIGHTED);
  EXPECT_LT(highlight->alpha, ZWINDOWS::PulseFull);
  EXPECT_EQ(Look(first, ZCONTROL::STATE_NORMAL)->alpha, 0);  // only the highlight pulses
  windows->SetFocus(second);
  // No frame runs after the focus change, so the full alpha must be set by SetFocus itself and not
  // by a later update. Otherwise the old highlight would stay at whatever level the pulse had
  // reached.
  EXPECT_EQ(highlight->alpha, ZWINDOWS::PulseFull);
}

// A menu over the paused game pulses too: the engine time stands still, the frame clock goes on.
TEST_F(ControlTest, TheFocusPulseGoesOnWhileTheGameIsPaused) {
  ButtonSpec spec;
  spec.looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_HIGHLIGHTED};
  ZBUTTON* button = AddButton("button", spec);
  windows->SetFocus(button);
  Frame();
  database->SetPausedNow(true);
  windows->SetFocusPulse(false);  // a menu opening over the paused game switches it on anew
  windows->SetFocusPulse(true);
  WinBox* highlight = Look(button, ZCONTROL::STATE_HIGHLIGHTED);
  int changes = 0;
  // Steps of 16 ticks up to 1024 make 64 updates over one second. At least 32 of them must change
  // the alpha, so a pulse that stands still or moves in a few large steps fails.
  for (s32 ticks = 16; ticks <= 1024; ticks += 16) {
    const u8 before = highlight->alpha;
    system->SetGameTicks(ticks);
    // Update is called directly because Frame would also move the engine time on, which has to
    // stand still here.
    windows->Update();
    changes += highlight->alpha != before;
  }
  // The pause is lifted before the check and the teardown, so that it does not stay set in the
  // database.
  database->SetPausedNow(false);
  EXPECT_GE(changes, 32) << "a step about every 15 ms of the second";
}

// Hiding acts like disabling as far as the focus goes: it passes to the linked neighbour at once,
// without a frame. Showing the control again is checked for the visible flag alone, not for the
// return of the focus.
TEST_F(ControlTest, HidingAControlGivesUpItsFocusAndClearsTheVisibleFlag) {
  ZBUTTON* first = AddButton("first");
  ZBUTTON* second = AddButton("second");
  first->SetNeighbour(second, ZCONTROL::NEIGHBOUR_DOWN);
  windows->SetFocus(first);
  first->SetHidden(true);
  EXPECT_EQ(windows->GetFocus(), second);
  EXPECT_EQ(first->GetControlFlags() & ZCONTROL::FLAG_VISIBLE, 0u);
  EXPECT_FALSE(Shown(first));
  first->SetHidden(false);
  EXPECT_NE(first->GetControlFlags() & ZCONTROL::FLAG_VISIBLE, 0u);
}

}  // namespace
