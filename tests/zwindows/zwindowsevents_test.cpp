// The window system's events: listeners and their order, the climb up the toolkit groups, the
// window stack, the modal window, focus changes, the windows' clock and saved state.
#include <gtest/gtest.h>

#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zwindows/zpanel.h"
#include "tests/common/savedrecord.h"
#include "tests/zwindows/wintestsupport.h"

namespace {

using Log = std::vector<std::string>;

// Probes placed under the window system log the events that reach them by climbing; listeners log
// those they registered for. Both write to g_winLog, so its order is the order of delivery.
class EventTest : public WinTest {
 protected:
  // A listener has no parent, so events do not climb to it and it hears only what AddListener
  // signs it up for.
  ListenerProbe* AddListener(const char* name) {
    return AddAs<ListenerProbe>(name, "ListenerProbe", nullptr);
  }
};

TEST_F(EventTest, AnEventClimbsTheToolkitGroupsUntilOneHandlesIt) {
  WinProbe* outer = AddProbe("outer", windows);
  WinProbe* inner = AddProbe("inner", outer);
  WinProbe* leaf = AddProbe("leaf", inner);
  inner->handles = WINEVENT_COMMAND;
  EXPECT_TRUE(windows->SendEvent(WINEVENT_COMMAND, 7, 0, leaf));
  // The outer probe is missing because the inner one handled the command and ended the climb.
  EXPECT_EQ(g_winLog, (Log{EventText("leaf", 1, 7, 0), EventText("inner", 1, 7, 0)}));
  // Nobody handles a key: it climbs to the window system, not beyond.
  g_winLog.clear();
  EXPECT_FALSE(windows->SendEvent(WINEVENT_KEYDOWN, 3, 0, leaf));
  // One entry each for leaf, inner and outer.
  EXPECT_EQ(g_winLog.size(), 3u);
}

TEST_F(EventTest, APanelsEventIsHandledByItsParent) {
  WinProbe* holder = AddProbe("holder", windows);
  auto* panel = AddAs<ZPANEL>("panel", "ZPANEL", holder);
  holder->handles = WINEVENT_COMMAND;
  EXPECT_TRUE(windows->SendEvent(WINEVENT_COMMAND, 5, 0, panel));
  ASSERT_FALSE(g_winLog.empty());
  // The panel is no probe and logs nothing itself, so the first entry is its parent's.
  EXPECT_EQ(g_winLog[0], EventText("holder", 1, 5, 0));
}

TEST_F(EventTest, EventsFromValueChangedUpReachListenersOnly) {
  WinProbe* target = AddProbe("target", windows);
  ListenerProbe* listener = AddListener("listener");
  // Event types are mask bits, so one record can cover several. The scrolled event is left out of
  // the mask and must not be heard.
  windows->AddListener(WINEVENT_VALUECHANGED | WINEVENT_FOCUSCHANGED, 0, listener, 1.0f, false);
  for (u32 type : {u32(WINEVENT_VALUECHANGED), u32(WINEVENT_SCROLLED), u32(WINEVENT_FOCUSCHANGED)})
    windows->SendEvent(type, 1, 2, target);
  // The target is a probe and would have logged an event sent on to it; its absence shows that
  // these types stop at the listeners.
  EXPECT_EQ(g_winLog, (Log{EventText("listener", WINEVENT_VALUECHANGED, 1, 2),
                           EventText("listener", WINEVENT_FOCUSCHANGED, 1, 2)}));
}

TEST_F(EventTest, ListenersHearInPriorityOrderAndAKeyedOneOnlyItsKey) {
  ListenerProbe* late = AddListener("late");
  ListenerProbe* early = AddListener("early");
  ListenerProbe* keyed = AddListener("keyed");
  // Added in the order 5, 1, 3, so a result in the order 1, 3, 5 comes from the priorities and not
  // from the order of adding.
  windows->AddListener(WINEVENT_KEYDOWN, 0, late, 5.0f, false);
  windows->AddListener(WINEVENT_KEYDOWN, 0, early, 1.0f, false);
  windows->AddListener(WINEVENT_KEYDOWN, 260, keyed, 3.0f, true);
  windows->SendEvent(WINEVENT_KEYDOWN, 259, 0, nullptr);
  EXPECT_EQ(g_winLog, (Log{EventText("early", 4, 259, 0), EventText("late", 4, 259, 0)}));
  g_winLog.clear();
  keyed->handles = WINEVENT_KEYDOWN;
  EXPECT_TRUE(windows->SendEvent(WINEVENT_KEYDOWN, 260, 0, nullptr));
  // The keyed listener at priority 3 handles the key, so the late one at 5 is not called any more.
  EXPECT_EQ(g_winLog, (Log{EventText("early", 4, 260, 0), EventText("keyed", 4, 260, 0)}));
  // Removing clears the mask bits; a record without bits goes.
  windows->RemoveListener(WINEVENT_KEYDOWN, 0, early);
  // The early listener was registered for this one type only, so its whole record goes and two of
  // three are left.
  EXPECT_EQ(windows->GetListeners().size(), 2u);
}

TEST_F(EventTest, ListenersKeepTheirOrderAcrossSaveAndLoad) {
  ListenerProbe* a = AddListener("a");
  ListenerProbe* b = AddListener("b");
  ListenerProbe* c = AddListener("c");
  windows->AddListener(WINEVENT_COMMAND, 0, a, 2.0f, false);
  // Same priority as the record before it: equal ones keep the order in which they were added, and
  // the load must keep it too.
  windows->AddListener(WINEVENT_COMMAND, 0, b, 2.0f, false);
  windows->AddListener(WINEVENT_KEYUP, 9, c, -1.0f, true);
  // Puts an entry on the stack, so that comparing the stacks after the load does not just compare
  // two empty ones.
  windows->PushWindow(AddProbe("page", windows));
  std::vector<u8> bytes = SavedRecord(windows, SAVEBUFFER_EVENTSDATA);
  ZWINDOWS* restored = AddSystem("Restored");
  ASSERT_TRUE(LoadRecord(restored, bytes, SAVEBUFFER_EVENTSDATA));
  const auto& listeners = restored->GetListeners();
  ASSERT_EQ(listeners.size(), 3u);
  EXPECT_EQ(listeners[0].ref, Ref(c));
  EXPECT_EQ(listeners[0].keyed, 1u);
  EXPECT_EQ(listeners[0].key, 9u);
  EXPECT_EQ(listeners[1].ref, Ref(a));
  EXPECT_EQ(listeners[2].ref, Ref(b));
  EXPECT_EQ(restored->GetWindowStack(), windows->GetWindowStack());
  EXPECT_EQ(restored->GetCameraRef(), windows->GetCameraRef());
  // A count beyond what the save holds fails the load.
  bytes.resize(bytes.size() - 8);
  EXPECT_FALSE(LoadRecord(AddSystem("Broken"), bytes, SAVEBUFFER_EVENTSDATA));
}

// Frames as the program runs them, a pause requested on the tenth and lifted on the thirtieth: the
// clock the menus animate on runs on at the frame's pace throughout, before and after the pause.
TEST_F(EventTest, TheWindowClockRunsOnEvenlyThroughAPauseAndPastItsEnd) {
  // 0.015625 is 1/64 of a second, which a float holds exactly, so the steps can be compared
  // without a tolerance; 16 ticks for it means 1024 ticks a second.
  system->SetOption("FixedFrameStep", "0.015625");  // 16 ticks a frame
  system->ReadOptions();
  system->UpdateTime();  // the engine time from the frame clock
  std::vector<ZTime> steps;
  ZTime last = ZWINDOWS::ClockTicks();
  for (int frame = 0; frame < 40; ++frame) {
    // The argument is true on frame 10 and false on frame 30, so one line both starts and ends the
    // pause.
    if (frame == 10 || frame == 30) database->SetPaused(frame == 10);
    system->UpdateTime();
    database->Frame(0);
    const ZTime now = ZWINDOWS::ClockTicks();
    steps.push_back(now - last);
    last = now;
  }
  EXPECT_FALSE(database->IsPaused());
  // All 40 steps must be equal, those of the paused frames included: a clock that stood still
  // would give a 0, and one that caught up later a step above 16.
  EXPECT_EQ(steps, std::vector<ZTime>(40, 16));
  system->ClearBusyFlag();  // the scene is taken down outside a frame
}

TEST_F(EventTest, TheWindowStackShowsTheTopAndHidesWhatItCovers) {
  WinProbe* first = AddProbe("first", windows);
  WinProbe* second = AddProbe("second", windows);
  windows->PushWindow(first);
  EXPECT_EQ(g_winLog, (Log{EventText("first", WINEVENT_SHOW, 0, 1)}));
  g_winLog.clear();
  windows->PushWindow(second);
  // The covered window is hidden before the new one is shown, and each event names the other
  // window. The last value is 1 for the window being pushed or popped and 0 for the one it covers
  // or uncovers.
  EXPECT_EQ(g_winLog, (Log{EventText("first", WINEVENT_HIDE, Ref(second), 0),
                           EventText("second", WINEVENT_SHOW, Ref(first), 1)}));
  g_winLog.clear();
  windows->PopWindow();
  EXPECT_EQ(g_winLog, (Log{EventText("second", WINEVENT_HIDE, Ref(first), 1),
                           EventText("first", WINEVENT_SHOW, Ref(second), 0)}));
  g_winLog.clear();
  windows->PopWindow();
  EXPECT_EQ(g_winLog, (Log{EventText("first", WINEVENT_HIDE, 0, 1)}));
  EXPECT_TRUE(windows->GetWindowStack().empty());
}

TEST_F(EventTest, AWindowGoneFromTheStackIsSkipped) {
  WinProbe* first = AddProbe("first", windows);
  WinProbe* second = AddProbe("second", windows);
  windows->PushWindow(first);
  windows->PushWindow(second);
  second->GetNode()->Delete();
  g_winLog.clear();
  windows->PopWindow();
  // One pop passes over the deleted window and takes the first one off as well. The 0 says that no
  // window is left to show.
  EXPECT_EQ(g_winLog, (Log{EventText("first", WINEVENT_HIDE, 0, 1)}));
}

TEST_F(EventTest, ATargetDeletedByAListenerIsNotReached) {
  WinProbe* target = AddProbe("target", windows);
  WinProbe* gone = AddProbe("gone", target);
  // The probe deletes itself while it receives the event, in the middle of the climb; its parent
  // must then stay out of the log.
  gone->deleteOnEvent = true;
  EXPECT_FALSE(windows->SendEvent(WINEVENT_COMMAND, 1, 0, gone));
  // The deleted receiver's parent is not found through it.
  EXPECT_EQ(g_winLog, (Log{EventText("gone", 1, 1, 0)}));
}

TEST_F(EventTest, AnIntegerSentUnderTheEventNumberIsNoEvent) {
  WinProbe* target = AddProbe("target", windows);
  // The message number alone does not make an event: a plain integer sent under it has to be told
  // apart and ignored.
  windows->SendMessage(target, WinEventMessage, 12345);
  EXPECT_TRUE(g_winLog.empty());
}

TEST_F(EventTest, TheFocusMovesWithLostGainedAndChangedEvents) {
  ListenerProbe* listener = AddListener("listener");
  windows->AddListener(WINEVENT_FOCUSCHANGED, 0, listener, 0.0f, false);
  WinProbe* a = AddProbe("a", windows);
  WinProbe* b = AddProbe("b", windows);
  windows->SetFocus(a);
  g_winLog.clear();
  windows->SetFocus(b);
  EXPECT_EQ(windows->GetFocus(), b);
  // The old holder hears first and is told who takes over, then the new one is told who had the
  // focus. Listeners come last, when the change is done, and get both references, old then new.
  EXPECT_EQ(g_winLog, (Log{EventText("a", WINEVENT_FOCUSLOST, Ref(b), 0),
                           EventText("b", WINEVENT_FOCUSGAINED, Ref(a), 0),
                           EventText("listener", WINEVENT_FOCUSCHANGED, Ref(a), Ref(b))}));
  g_winLog.clear();
  windows->ReleaseFocus(b, true);
  EXPECT_EQ(windows->GetFocus(), nullptr);
  // Nobody gains the focus here, so the new holder is 0 and there is no gained event.
  EXPECT_EQ(g_winLog, (Log{EventText("b", WINEVENT_FOCUSLOST, 0, 0),
                           EventText("listener", WINEVENT_FOCUSCHANGED, Ref(b), 0)}));
}

TEST_F(EventTest, SettingTheModalWindowDeletesThePreviousOneButNeverTheSameOne) {
  WinProbe* modal = AddProbe("modal", windows);
  // Kept for the last check, since the pointer is no longer valid once the window has been
  // deleted.
  const u32 ref = Ref(modal);
  windows->SetModalWindow(modal);
  // Setting the same window again must not count as replacing it, or the window would be deleted
  // while still in use.
  windows->SetModalWindow(modal);
  EXPECT_EQ(windows->GetModalWindow(), modal);
  // Null also replaces the current window, so this call deletes it.
  windows->SetModalWindow(nullptr);
  EXPECT_EQ(windows->GetModalWindow(), nullptr);
  EXPECT_FALSE(Alive(ref));
}

}  // namespace
