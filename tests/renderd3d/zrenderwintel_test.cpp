// The Windows render window: placing the program's window, key and mouse messages into the key
// records, the relative mouse, focus and closing, restart requests, console variables, options, the
// text grid, the clickable timer table and the debug keys.
#include "engine/drawing/_wintel/zrenderwintel.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <utility>

#include "engine/drawing/_wintel/zexceptionrender.h"
#include "engine/drawing/zcounters.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zconsole.h"
#include "platform/win/psharedcounter.h"
#include "platform/win/pwinkeys.h"
#include "tests/drawing/trianglerecorder.h"
#include "tests/renderd3d/renderwindowtest.h"

namespace {

// Drives a real render window with window messages and direct calls, then reads the outcome from
// the system's key records, the cursor, the platform's window state or the device calls the window
// object recorded. A case makes its window with SetUpWindow or MakeWindow, feeds it through Send,
// and sets the engine time by hand, so gaps are exact at 1024 ticks a second. A key release waits
// for EndFrameInput, so checks before and after that call differ. A test that lends the system a
// console of its own has to destroy the window first and then take the console away, because the
// window's commands are registered with it.
constexpr int ScanA = 0x1E;

// A console that keeps the commands registered with it and the keys it is given.
class RecordingConsole : public ZConsole {
 public:
  // The name is noted and the command still goes to the base class, so ExecuteText can run it
  // while a test compares the list of names.
  void RegisterCommand(CConsoleCommand* command) override {
    names.push_back(command->GetName());
    ZConsole::RegisterCommand(command);
  }
  // Takes every equal name off the list, so an empty list after the window has gone shows that
  // each registration was paired with a removal.
  void UnregisterCommand(CConsoleCommand* command) override {
    std::erase(names, std::string(command->GetName()));
    ZConsole::UnregisterCommand(command);
  }
  // Keys and characters are noted here and not handed to the base class, so typing in a test never
  // edits or runs a console line.
  void OnKeyDown(int virtualKey, int) override { keys.push_back(virtualKey); }
  void OnChar(int character, int) override { typed += char(character); }
  std::vector<std::string> names;
  std::vector<int> keys;
  std::string typed;
};

// Placing the window ---------------------------------------------------------------------------------

struct PlaceCase {
  // Pixels throughout: left is where the first copy would stand, width is the window's and desktop
  // is the room across. The place below counts from 0, the first copy.
  s32 left, width, desktop;
  int place;
  s32 expected;
};

class RunningCopyPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(RunningCopyPlaceTest, StaysOnTheDesktop) {
  // PlaceForRunningCopy is called without any window, so the cases can use desktops of any size.
  const PlaceCase& c = GetParam();
  EXPECT_EQ(ZRenderWintel::PlaceForRunningCopy(c.left, c.width, c.desktop, c.place), c.expected);
}

// The places form columns one window width apart. With left 412 and width 200 they start at 12,
// 212, 412, 612 and 812; the last ends at 1012, and another would pass 1024. The first copy has
// the third column, so place 109 gives (2 + 109) mod 5 = 1, which is 212. With width 640 and left
// 192 there is a single column, so the place no longer matters.
INSTANTIATE_TEST_SUITE_P(
    Places, RunningCopyPlaceTest,
    ::testing::Values(PlaceCase{412, 200, 1024, 0, 412},  // the first copy where it was put
                      PlaceCase{412, 200, 1024, 1, 612},  // one width to the right
                      PlaceCase{412, 200, 1024, 2, 812},
                      PlaceCase{412, 200, 1024, 3, 12},  // the next would leave: round to the left edge
                      PlaceCase{412, 200, 1024, 4, 212}, PlaceCase{412, 200, 1024, 5, 412},  // and on round
                      PlaceCase{412, 200, 1024, 109, 212},    // however many copies have run
                      PlaceCase{192, 640, 1024, 1, 192},      // only one fits: every copy centred
                      PlaceCase{0, 1024, 1024, 3, 0},         // full screen
                      PlaceCase{-100, 1200, 1024, 2, -100},   // wider than the desktop
                      PlaceCase{1000, 640, 3840, 2, 2280}));  // two screens side by side

class RunningCopiesTest : public RenderWindowTest, public ::testing::WithParamInterface<int> {};

// The places are taken in this very process before the window exists, so the window finds them
// occupied and gets the next one, numbered GetParam().
TEST_P(RunningCopiesTest, EachCopyRunningBeforeMovesTheWindowOnTheDesktop) {
  for (int copy = 0; copy < GetParam(); ++copy) {
    u32 taken = 0;
    ASSERT_TRUE(PlatformTakeSharedCounter(counterName.c_str(), &taken));
  }
  int desktop = 0, height = 0;
  ASSERT_TRUE(PlatformGetWorkArea(&desktop, &height));
  SetUpWindow(200, 150);
  ZWindowRect rect = ClientRect();
  s32 centred = desktop / 2 - 100;
  // The expected place comes from the function tested above, so the test holds for whatever width
  // the work area reports. On a desktop 1024 wide the centred left edge is 412, and seven places
  // taken lead to column (2 + 7) mod 5 = 4, at 812.
  EXPECT_EQ(rect.left, ZRenderWintel::PlaceForRunningCopy(centred, 200, desktop, GetParam()));
  EXPECT_GE(rect.left, 0);
  EXPECT_LE(rect.right, desktop);
  EXPECT_EQ(rect.top, height / 2 - 75);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(window->GetWidth(), 200);
  EXPECT_EQ(window->GetHeight(), 150);
  EXPECT_TRUE(log.Contains("Resolution=200x150"));

  // A restart makes the window again in the same process: it keeps its place.
  SetUpWindow(200, 150);
  // The second window must not take a further place, or each restart would push it one width along
  // the desktop.
  EXPECT_EQ(ClientRect().left, rect.left);
}

INSTANTIATE_TEST_SUITE_P(Copies, RunningCopiesTest, ::testing::Values(0, 1, 2, 7));

// A copy started in a process of its own: it takes its place, tells it, and holds it until told to
// end (a byte through its pipe: copies started later share the pipe's ends, so its closing is no
// sign).
class OtherCopy {
 public:
  // The constructor returns once the child has reported its place, since the read on the pipe
  // blocks until then. The place is therefore settled before the next copy starts, and the order
  // of construction decides who gets which number.
  explicit OtherCopy(const std::string& name) {
    int toChild[2], toParent[2];
    // Without pipes there is no child: the place stays 255 and End finds nothing to do.
    if (pipe(toChild) != 0 || pipe(toParent) != 0) return;
    m_child = fork();
    if (m_child == 0) {
      u32 taken = 0;
      // The place travels as one byte, with 255 kept for a failure, so it can't be mistaken for
      // one of the low places the tests expect.
      u8 told = PlatformTakeSharedCounter(name.c_str(), &taken) ? u8(taken) : 255;
      char end = 0;
      // The child blocks in the read and so keeps its place until End sends the byte. It leaves
      // through _exit because it is a fork of the test program: a normal exit would run the
      // parent's exit handlers and flush its buffered output a second time.
      _exit(write(toParent[1], &told, 1) == 1 && read(toChild[0], &end, 1) == 1 ? 0 : 1);
    }
    // Each side keeps just the end it uses; the parent's write end of the first pipe stays open in
    // m_end for the message that ends the child.
    close(toChild[0]);
    close(toParent[1]);
    m_end = toChild[1];
    u8 told = 255;
    if (read(toParent[0], &told, 1) == 1) m_place = told;
    close(toParent[0]);
  }
  ~OtherCopy() { End(); }
  // Both members go back to -1, so the destructor does nothing more after an explicit End.
  void End() {
    if (m_end >= 0) {
      const char end = 1;
      if (write(m_end, &end, 1) != 1) kill(m_child, SIGKILL);
      close(m_end);
    }
    m_end = -1;
    // Waiting for the child matters to the callers: when End returns the process is gone, and its
    // place can be given to the next copy.
    if (m_child > 0) waitpid(m_child, nullptr, 0);
    m_child = -1;
  }
  int Place() const { return m_place; }

 private:
  pid_t m_child = -1;
  int m_end = -1;
  int m_place = 255;
};

// A temporary OtherCopy lives until its check has been evaluated, so it has started, reported and
// ended before the next line. That is why both first checks see place 0. Later this process holds
// 0, middle 1 and last 2; when middle ends, the gap at 1 is filled, rather than 3 being handed
// out.
TEST_F(RenderWindowTest, APlaceIsHeldWhileItsCopyRunsAndFreedWhenItEnds) {
  EXPECT_EQ(OtherCopy(counterName).Place(), 0);
  EXPECT_EQ(OtherCopy(counterName).Place(), 0) << "the copy before has ended";
  u32 taken = 0;
  ASSERT_TRUE(PlatformTakeSharedCounter(counterName.c_str(), &taken));
  EXPECT_EQ(taken, 0u);
  OtherCopy middle(counterName), last(counterName);
  EXPECT_EQ(middle.Place(), 1);
  EXPECT_EQ(last.Place(), 2);
  middle.End();
  EXPECT_EQ(OtherCopy(counterName).Place(), 1) << "the place of a copy in the middle that ended";
  EXPECT_EQ(OtherCopy(counterName).Place(), 1);
}

// The figures belong to a desktop of 1024 by 768: its centre is 512, 384, so an 800 by 600 client
// area starts at 112, 84 and the cursor rests on the shared centre.
TEST_F(RenderWindowTest, SetupPlacesACentredWindowAndKeepsTheCursorInItsMiddle) {
  SetUpWindow(800, 600);
  ZWindowRect rect = ClientRect();
  EXPECT_EQ(rect.left, 512 - 400);
  EXPECT_EQ(rect.top, 384 - 300);
  EXPECT_EQ(system->GetWindowX(), 112) << "the centred place becomes the system's";
  EXPECT_EQ(system->PendingDisplayMode().width, 800);
  EXPECT_TRUE(window->IsCursorClipped());
  EXPECT_EQ(PlatformGetCursorClipWindow(), MainWindow());
  int x = 0, y = 0;
  PlatformGetCursorPos(&x, &y);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 384);
  EXPECT_STREQ(PlatformGetWindowText(MainWindow()), "Test");
}

TEST_F(RenderWindowTest, ADesktopOf256ColoursFailsAWindowedStartAndLeavesNoCommandBehind) {
  RecordingConsole console;
  system->SetConsole(&console);
  PlatformOverrideDesktopColorDepth(8);
  // A plain try block is used because both the title and the message are checked; ADD_FAILURE
  // covers the case where nothing is thrown, which would otherwise pass.
  try {
    MakeWindow();
    ADD_FAILURE() << "the window was made";
  } catch (const ZExceptionRender& exception) {
    EXPECT_STREQ(exception.GetTitle(), "Fatal");
    EXPECT_STREQ(exception.GetMessage(),
                 "This program requires that the display settings are set to high color or true color.");
  }
  // The constructor failed part of the way, so no destructor of the window ran; the list is empty
  // only if the failing path left no command registered.
  EXPECT_TRUE(console.names.empty());
  EXPECT_EQ(system->GetDisplayMode().colorDepth, 8);

  // A full-screen depth of the options is taken as it is.
  system->SetResolution(640, 480, true);
  system->SetColorDepth(32);
  // The desktop is still overridden to 8 bits here, so success shows that a full-screen start goes
  // by the option's depth.
  EXPECT_NO_THROW(MakeWindow());
  EXPECT_EQ(system->GetDisplayMode().colorDepth, 32);
  // The order counts: the console is a local object and the window belongs to the fixture, which
  // outlives it. Left alone, the window would unregister its commands from a console that no
  // longer exists.
  window.reset();
  system->SetConsole(nullptr);
}

TEST_F(RenderWindowTest, APixelFormatThatNeedsAPaletteIsRefused) {
  MakeWindow();
  EXPECT_NO_THROW(window->CheckPixelFormat(0));
  EXPECT_THROW(window->CheckPixelFormat(ZRenderWintel::PixelFormatNeedsPalette), ZExceptionRender);
}

TEST_F(RenderWindowTest, AWindowOfItsOwnGetsItsMessagesUntilTheObjectGoes) {
  MakeWindow();
  // The rectangle holds edges, not sizes: 10 to 330 and 20 to 260 make a window of 320 by 240.
  ASSERT_TRUE(window->CreateRenderWindow(nullptr, "Own", 0, 0, {10, 20, 330, 260}, nullptr));
  PWindow* own = window->GetWindowHandle();
  ASSERT_NE(own, MainWindow());
  EXPECT_EQ(window->calls.front(), "InitDevice") << "WM_CREATE makes the device";
  EXPECT_TRUE(PlatformIsWindowClassRegistered(ZRenderWintel::GetWindowClassName()));
  // WM_SIZE carries the width in the low word of its second parameter and the height in the high
  // word, hence 300 before 200.
  PlatformSendMessage(own, WM_SIZE, 0, MakeLParam(300, 200));
  EXPECT_EQ(window->calls.back(), "OnResize 300x200");
  window.reset();
  EXPECT_FALSE(PlatformIsWindow(own));
}

// Keys ------------------------------------------------------------------------------------------------

TEST_F(RenderWindowTest, AKeyDownAndItsRepeatSetPressedOnce) {
  // With the keyboard flag off the window's messages are the source for both sets of records, the
  // virtual-key one and the scan-code one. The test for keys read through the input devices covers
  // the other setting.
  system->SetDeviceFlag(DEVICEFLAG_KEYBOARD, false);
  SetUpWindow(640, 480);
  system->SetEngineTime(5000);
  Send(WM_KEYDOWN, 'A', KeyData(ScanA));
  ZKeyRecord* key = system->GetKeyRecord('A');
  ZKeyRecord* scan = system->GetInputRecord(ScanA);
  // The mask leaves the other flags out of the comparison, so a further flag on the record doesn't
  // fail the test.
  EXPECT_EQ(key->flags & (KEYREC_DOWN | KEYREC_PRESSED), KEYREC_DOWN | KEYREC_PRESSED);
  EXPECT_EQ(scan->flags & (KEYREC_DOWN | KEYREC_PRESSED | KEYREC_LATCHED),
            KEYREC_DOWN | KEYREC_PRESSED | KEYREC_LATCHED);
  // Key times are in seconds: 5000 ticks divided by 1024 is about 4.88.
  EXPECT_FLOAT_EQ(key->time, 5000.0f / 1024.0f);
  EXPECT_TRUE(system->KeyPressed('A'));
  EXPECT_FALSE(system->KeyPressed('A')) << "reading the press takes it";

  // The repeat comes 100 ticks after the press, well inside the double-tap gap of 255. If it
  // counted as a press, both the time and KEYREC_DOUBLE would change, and the checks below would
  // show it.
  system->SetEngineTime(5100);
  Send(WM_KEYDOWN, 'A', KeyData(ScanA, true));
  EXPECT_FALSE(system->KeyPressed('A')) << "an auto-repeat is no new press";
  EXPECT_TRUE(system->KeyDown('A'));
  EXPECT_FLOAT_EQ(key->time, 5000.0f / 1024.0f);
  EXPECT_FALSE(key->flags & KEYREC_DOUBLE);

  // The release takes effect once the frame that sees it is over.
  Send(WM_KEYUP, 'A', KeyData(ScanA));
  EXPECT_TRUE(system->KeyDown('A'));
  system->EndFrameInput();
  EXPECT_FALSE(system->KeyDown('A'));
  EXPECT_FALSE(scan->flags & KEYREC_DOWN);
}

// Ctrl+S typed quicker than a frame, Control held from an earlier frame or not: the frame sees S
// pressed with Control down, as the quick-save key asks.
TEST_F(RenderWindowTest, AChordTypedBetweenTwoFramesIsSeenWholeByTheNextFrame) {
  SetUpWindow(640, 480);
  const int ScanControl = 0x1D, ScanS = 0x1F;
  for (bool controlHeldBefore : {false, true}) {
    SCOPED_TRACE(controlHeldBefore ? "Control held from the frame before" : "the whole chord between frames");
    Send(WM_KEYDOWN, VK_CONTROL, KeyData(ScanControl));
    // Ending a frame releases a key just when its key-up has arrived. None has come for Control
    // yet, so it stays down into the next frame.
    if (controlHeldBefore) system->EndFrameInput();
    Send(WM_KEYDOWN, 'S', KeyData(ScanS));
    Send(WM_KEYUP, 'S', KeyData(ScanS));
    Send(WM_KEYUP, VK_CONTROL, KeyData(ScanControl));
    EXPECT_TRUE(system->KeyPressed('S'));
    EXPECT_TRUE(system->KeyDown(VK_CONTROL));
    // This frame end carries out both waiting releases, which also leaves the records clean for
    // the second round of the loop.
    system->EndFrameInput();
    EXPECT_FALSE(system->KeyDown(VK_CONTROL));
    EXPECT_FALSE(system->KeyDown('S'));
  }
}

TEST_F(RenderWindowTest, KeysReadThroughTheInputDevicesLeaveTheScanCodesAlone) {
  system->SetDeviceFlag(DEVICEFLAG_KEYBOARD, true);
  SetUpWindow(640, 480);
  Send(WM_KEYDOWN, 'A', KeyData(ScanA));
  EXPECT_TRUE(system->KeyDown('A'));
  // The virtual-key record still follows the message, while the scan-code record is left to the
  // input devices, so one press isn't entered from two sources.
  EXPECT_EQ(system->GetInputRecord(ScanA)->flags & KEYREC_DOWN, 0);
}

// A second press (or click) after a gap: double tap at up to 255 ticks.
struct DoubleTapCase {
  const char* name;
  unsigned secondMessage;
  ZTime gap;
  bool doubleTap;
};

class DoubleTapTest : public RenderWindowTest, public ::testing::WithParamInterface<DoubleTapCase> {};

TEST_P(DoubleTapTest, ASecondPressWithinTheGapIsADoubleTap) {
  const DoubleTapCase& c = GetParam();
  bool key = c.secondMessage == WM_KEYDOWN;
  // The first press is a plain button-down even in the double-click case, because Windows sends
  // WM_RBUTTONDBLCLK in place of the second button-down only.
  unsigned first = key ? WM_KEYDOWN : WM_RBUTTONDOWN;
  PWParam wParam = key ? 'A' : 0;
  PLParam lParam = key ? KeyData(ScanA) : MakeLParam(320, 240);
  SetUpWindow(640, 480);
  system->SetEngineTime(10000);
  Send(first, wParam, lParam);
  // The button is let go between the presses. The key gets no key-up, but its second message lacks
  // the repeat mark and so counts as a fresh press.
  if (!key) Send(WM_RBUTTONUP, 0, lParam);
  system->SetEngineTime(10000 + c.gap);
  Send(c.secondMessage, wParam, lParam);
  ZKeyRecord* record = system->GetKeyRecord(key ? int('A') : int(VK_RBUTTON));
  EXPECT_EQ((record->flags & KEYREC_DOUBLE) != 0, c.doubleTap);
  // The record keeps the time of the later press, double tap or not: for a gap of 255 that is
  // 10255 / 1024, about 10.01 seconds.
  EXPECT_FLOAT_EQ(record->time, float(10000 + c.gap) / 1024.0f);
}

INSTANTIATE_TEST_SUITE_P(Gaps, DoubleTapTest,
                         ::testing::Values(DoubleTapCase{"KeyAt255", WM_KEYDOWN, 255, true},
                                           DoubleTapCase{"KeyAt256", WM_KEYDOWN, 256, false},
                                           DoubleTapCase{"RightAt255", WM_RBUTTONDOWN, 255, true},
                                           DoubleTapCase{"RightDoubleClick", WM_RBUTTONDBLCLK, 100, true},
                                           DoubleTapCase{"RightAt256", WM_RBUTTONDOWN, 256, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderWindowTest, TheConsoleKeyAsksForTheToggleAndIsNotTyped) {
  RecordingConsole console;
  system->SetConsole(&console);
  SetUpWindow(640, 480);
  Send(WM_KEYDOWN, 0xC0, KeyData(ZRenderWintel::ConsoleScanCode, true));
  EXPECT_FALSE(window->ConsoleTogglePending()) << "an auto-repeat of the console key toggles nothing";
  Send(WM_KEYDOWN, 0xC0, KeyData(ZRenderWintel::ConsoleScanCode));
  EXPECT_TRUE(window->ConsoleTogglePending());
  // Clears what the press with the console closed may have left, so that the check further down
  // depends on the press with the console open alone.
  system->GetKeyRecord(0xC0)->flags = 0;

  console.Toggle();
  Send(WM_CHAR, '`', 1);
  EXPECT_EQ(console.typed, "") << "the toggle's own character is not typed";
  Send(WM_KEYDOWN, 0xC0, KeyData(ZRenderWintel::ConsoleScanCode));
  EXPECT_FALSE(system->KeyDown(0xC0)) << "the console key is no key of the game";
  Send(WM_KEYDOWN, 'A', KeyData(ScanA));
  // The comparison is with the whole list, so it also shows that the console key pressed just
  // before wasn't passed to the console as input.
  EXPECT_EQ(console.keys, std::vector<int>{'A'}) << "an open console takes the keys";
  EXPECT_FALSE(system->KeyDown('A'));
  window.reset();
  system->SetConsole(nullptr);
}

TEST_F(RenderWindowTest, Message2030SwitchesKeysAndButtonsOffUntilItIsCleared) {
  SetUpWindow(640, 480);
  Send(ZRenderWintel::WM_DISABLE_INPUT, 1);
  Send(WM_KEYDOWN, 'A', KeyData(ScanA));
  // A left button-down is normally entered as VK_LBUTTON and as an input record; while input is
  // off neither the key nor the button reaches the key records. The same click is repeated after
  // the switch to show the difference.
  Send(WM_LBUTTONDOWN, 0, MakeLParam(320, 240));
  EXPECT_FALSE(system->KeyDown('A'));
  EXPECT_FALSE(system->KeyDown(VK_LBUTTON));
  Send(ZRenderWintel::WM_DISABLE_INPUT, 0);
  Send(WM_LBUTTONDOWN, 0, MakeLParam(320, 240));
  EXPECT_TRUE(system->KeyDown(VK_LBUTTON));
  EXPECT_TRUE(system->GetInputRecord(ZRenderWintel::LeftButtonInput)->flags & KEYREC_PRESSED);
}

TEST_F(RenderWindowTest, ALeftDoubleClickSetsTheDoubleClickRecordsUntilTheNextPress) {
  SetUpWindow(640, 480);
  Send(WM_LBUTTONDBLCLK, 0, MakeLParam(320, 240));
  // A double click has records of its own, one among the keys and one among the inputs. There is
  // no message for its end, so it is the next single press that clears the key.
  EXPECT_TRUE(system->KeyDown(ZRenderWintel::DoubleClickKey));
  EXPECT_TRUE(system->GetInputRecord(ZRenderWintel::DoubleClickInput)->flags & KEYREC_DOWN);
  Send(WM_LBUTTONDOWN, 0, MakeLParam(320, 240));
  EXPECT_FALSE(system->KeyDown(ZRenderWintel::DoubleClickKey));
}

// Mouse -----------------------------------------------------------------------------------------------

TEST_F(RenderWindowTest, MovementInAClippedWindowIsTakenFromTheCentreAndTheCursorGoesBack) {
  SetUpWindow(800, 600);
  ZWindowRect client = ClientRect();
  float* position = system->GetMousePosition();
  // In a window of 800 by 600 the centre is 400, 300. Putting the cursor back there can itself
  // produce a mouse message, which must count as no movement.
  window->OnMouseMove(0, 400, 300);
  EXPECT_EQ(position[0], 0.0f) << "the centre itself is no movement";

  window->OnMouseMove(0, 440, 300);
  // The relative position is a share of the window's size, 40 / 800 = 0.05, while the system's
  // mouse position adds up plain pixels.
  EXPECT_FLOAT_EQ(window->GetRelativeMouse()[0], 0.05f);
  EXPECT_EQ(window->GetRelativeMouse()[1], 0.0f);
  EXPECT_EQ(position[0], 40.0f);
  int x = 0, y = 0;
  PlatformGetCursorPos(&x, &y);
  EXPECT_EQ(x, client.left + 400);
  EXPECT_EQ(y, client.top + 300);
  s32 cursor[2], previous[2];
  window->GetCursorPos(cursor);
  window->GetPreviousCursorPos(previous);
  EXPECT_EQ(cursor[0], client.left + 440);
  // The previous position is the centre, not the place of an earlier message, because the cursor
  // is put back after each move.
  EXPECT_EQ(previous[0], client.left + 400);

  // However far the mouse goes, the relative position stays on the screen.
  for (int i = 0; i < 30; ++i) window->OnMouseMove(0, 0, 599);
  EXPECT_EQ(window->GetRelativeMouse()[0], -0.5f);
  EXPECT_EQ(window->GetRelativeMouse()[1], 0.5f);

  // A shown cursor moves the relative position only.
  window->SetCursorVisible(true);
  float before = position[0];
  window->OnMouseMove(0, 500, 300);
  EXPECT_EQ(position[0], before);
}

// The window's pointer messages are what turns the view: each is taken from the centre as above,
// unless the input devices read the mouse themselves.
TEST_F(RenderWindowTest, PointerMessagesMoveTheMouseUnlessTheDevicesReadIt) {
  SetUpWindow(800, 600);
  float* position = system->GetMousePosition();
  // Measured from the centre at 400, 300, this is 30 to the right and 10 up; up is negative.
  Send(WM_MOUSEMOVE, 0, MakeLParam(430, 290));
  EXPECT_EQ(position[0], 30.0f);
  EXPECT_EQ(position[1], -10.0f);
  system->SetDeviceFlag(DEVICEFLAG_MOUSE, true);
  // Counted from the centre this message would add 70 and make the position 100, so an unchanged
  // 30 shows that it was ignored.
  Send(WM_MOUSEMOVE, 0, MakeLParam(470, 300));
  EXPECT_EQ(position[0], 30.0f) << "the devices' movement alone counts";
  system->SetDeviceFlag(DEVICEFLAG_MOUSE, false);
}

TEST_F(RenderWindowTest, AFreeCursorIsOnlyFollowed) {
  SetUpWindow(800, 600);
  // Without the clip the cursor isn't held at the centre, so a distance from the centre says
  // nothing about movement and must not be added.
  window->ClipCursorToWindow(false);
  window->OnMouseMove(0, 440, 300);
  EXPECT_EQ(window->GetRelativeMouse()[0], 0.0f);
  EXPECT_EQ(system->GetMousePosition()[0], 0.0f);
  EXPECT_EQ(PlatformGetCursorClipWindow(), nullptr);
}

TEST_F(RenderWindowTest, TheWheelAddsToTheWheelMovement) {
  SetUpWindow(640, 480);
  // The wheel's distance is the signed high word of the first parameter. Going through u16 turns
  // -120 into 0xFF88 before the shift, so no sign bits spill over, and the low word, which holds
  // the button state, stays 0.
  Send(WM_MOUSEWHEEL, PWParam(u16(-120)) << 16);
  EXPECT_EQ(system->GetMousePosition()[2], -120.0f);
}

// Focus, closing, other messages ----------------------------------------------------------------------

TEST_F(RenderWindowTest, LosingTheFocusFreesAndShowsTheCursorAndGainingItClearsTheKeys) {
  SetUpWindow(640, 480);
  Send(WM_SETFOCUS);
  EXPECT_FALSE(PlatformIsCursorShown());
  Send(WM_KILLFOCUS);
  EXPECT_TRUE(PlatformIsCursorShown());
  EXPECT_FALSE(window->IsCursorClipped());
  // Stands for a key that is still marked down when the program becomes active again. Its release
  // may have gone to another program, so without the clearing it would stay held.
  Send(WM_KEYDOWN, 'A', KeyData(ScanA));
  Send(WM_ACTIVATEAPP, 1);
  EXPECT_FALSE(system->KeyDown('A'));
  EXPECT_TRUE(window->IsCursorClipped());
}

TEST_F(RenderWindowTest, CloseEndsTheRunUnlessARestartIsPendingOrAltF4IsDisabled) {
  SetUpWindow(640, 480);
  // The two reasons to refuse are tried one after the other, each lifted before the next, so the
  // final WM_CLOSE has nothing against it and must request the end of the run.
  system->SetOption("DisableAltF4", "");
  EXPECT_EQ(Send(WM_CLOSE), 0);
  EXPECT_FALSE(system->IsQuitRequested());
  EXPECT_TRUE(PlatformIsWindow(MainWindow()));

  system->RemoveOption("DisableAltF4");
  system->RestartEngine();
  Send(WM_CLOSE);
  EXPECT_FALSE(system->IsQuitRequested());
  system->ClearRestart();
  Send(WM_CLOSE);
  EXPECT_TRUE(system->IsQuitRequested());
  EXPECT_FALSE(window->IsCursorClipped());
}

// Asks SDL for the flag instead of the render window, so the answer is what the windowing library
// holds and not the window object's own record.
bool Shown(PWindow* window) {
  return (SDL_GetWindowFlags(PlatformGetSdlWindow(window)) & SDL_WINDOW_SHOWN) != 0;
}

// A fatal error's message box must not open behind the picture: every render window leaves the
// screen and the cursor is free to answer the box.
TEST_F(RenderWindowTest, ClosingTheRenderWindowsHidesEachAndFreesTheCursor) {
  SetUpWindow(640, 480);
  Send(WM_SETFOCUS);
  TestWindow own;
  ASSERT_TRUE(own.CreateRenderWindow(nullptr, "Own", 0, 0, {10, 20, 330, 260}, nullptr));
  own.ShowRenderWindow(true);
  // Both windows must be visible and the cursor clipped beforehand, otherwise the checks after the
  // call could pass without it having done anything.
  ASSERT_TRUE(Shown(MainWindow()));
  ASSERT_TRUE(Shown(own.GetWindowHandle()));
  ASSERT_TRUE(window->IsCursorClipped());

  system->CloseRenderWindows();
  EXPECT_FALSE(Shown(MainWindow()));
  EXPECT_FALSE(Shown(own.GetWindowHandle()));
  EXPECT_EQ(PlatformGetCursorClipWindow(), nullptr);
  EXPECT_TRUE(PlatformIsCursorShown());
}

TEST_F(RenderWindowTest, SuspendRequestsAreRefusedAndFullScreenKeepsItsPlace) {
  SetUpWindow(640, 480);
  EXPECT_EQ(Send(WM_POWERBROADCAST), BROADCAST_QUERY_DENY);
  // The setting changes to full screen while the window from above stays as it was made, which
  // suffices to have the move command answered with 0 and no move.
  system->SetResolution(640, 480, true);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MOVE), 0);
  EXPECT_TRUE(PlatformIsWindow(MainWindow()));
}

// Requests, options, console variables ----------------------------------------------------------------

TEST_F(RenderWindowTest, AnotherDisplayModeIsKeptForARestartAndTheSameOneIsNot) {
  SetUpWindow(640, 480);
  // The depth is taken from the running mode, so the request matches it in every field and no
  // restart may follow.
  window->RequestDisplayMode({640, 480, system->GetDisplayMode().colorDepth, false});
  EXPECT_FALSE(system->IsRestartPending());
  window->RequestDisplayMode({1024, 768, 32, true});
  EXPECT_TRUE(system->IsRestartPending());
  EXPECT_EQ(system->PendingDisplayMode().width, 1024);
  EXPECT_TRUE(system->PendingDisplayMode().fullScreen);
  EXPECT_EQ(window->GetDisplayModes()[4].width, 1600);
  // The fifth mode is 1600 wide and the entry after it has width 0, which lets a reader of the
  // table find its end.
  EXPECT_EQ(window->GetDisplayModes()[5].width, 0);
}

TEST_F(RenderWindowTest, OnlyAnotherRendererAsksForARestart) {
  SetUpWindow(640, 480);
  window->RequestRenderer("renderd3d.DLL");
  EXPECT_FALSE(system->IsRestartPending());
  window->RequestRenderer("RenderOther.dll");
  EXPECT_TRUE(system->IsRestartPending());
}

TEST_F(RenderWindowTest, FogSwitchAnswersItsStateFromBeforeTheCall) {
  MakeWindow();
  // Fog starts switched on, so the first call answers true although it switches it off. The last
  // call answers false for the same reason: it reports the state it replaces.
  EXPECT_TRUE(window->SetFog(false));
  EXPECT_FALSE(window->SetFog(false));
  EXPECT_EQ(ZRenderX86::GetFogSwitch(), 0.0f);
  EXPECT_FALSE(window->SetFog(true));
}

TEST_F(RenderWindowTest, GammaCommandSetsTheRenderersGammaAndPrintsItWithoutAValue) {
  RecordingConsole console;
  // The console has to be in place before the window is made, because the commands are registered
  // while it is being made.
  system->SetConsole(&console);
  MakeWindow();
  for (const char* name :
       {"r_gamma", "r_fog", "r_show_draw_modes", "r_fog_near_far_override", "r_fog_near", "r_fog_far"})
    EXPECT_NE(std::find(console.names.begin(), console.names.end(), name), console.names.end()) << name;
  console.ExecuteText("r_gamma 1.2");
  EXPECT_FLOAT_EQ(renderer.GetGammaValue(), 1.2f);
  console.ExecuteText("r_gamma");
  EXPECT_TRUE(log.Contains("gamma=1.200000"));
  window.reset();
  EXPECT_TRUE(console.names.empty()) << "every command goes with the window";
  system->SetConsole(nullptr);
}

TEST_F(RenderWindowTest, RenderOptionsAnswerTheRenderersValuesAndLeaveOtherKindsAlone) {
  MakeWindow();
  renderer.SetAnisotropy(2);
  // The renderer's switch is a disabling one and the render option an enabling one, so 1 here must
  // come back as 0 for RENDEROPTION_DXT.
  renderer.SetOption(RENDEROPT_DISABLE_DXT, 1);
  struct {
    int kind;
    s32 expected;
  } cases[] = {{RENDEROPTION_ANISOTROPY, 2},
               {RENDEROPTION_DXT, 0},
               {RENDEROPTION_EMBM, 1},
               {RENDEROPTION_TRILINEAR, 1},
               {RENDEROPTION_LEVEL_OF_DETAIL, 1},
               {4, -7},
               {5, -7},
               {6, -7},
               {10, -7}};
  for (const auto& c : cases) {
    // Every value starts at -7, which no handled kind answers, so finding it again proves that the
    // call left the variable untouched.
    s32 value = -7;
    window->GetRenderOption(c.kind, &value);
    EXPECT_EQ(value, c.expected) << "kind " << c.kind;
  }
  float gamma = 0.8f;
  // The value is passed by address and its type follows the kind: a float for the gamma, an s32
  // for the level of detail. A pointer to the wrong type would be read as nonsense bits.
  window->SetRenderOption(RENDEROPTION_GAMMA, &gamma);
  EXPECT_FLOAT_EQ(renderer.GetGammaValue(), 0.8f);
  s32 level = 0;
  window->SetRenderOption(RENDEROPTION_LEVEL_OF_DETAIL, &level);
  EXPECT_EQ(window->GetDetailTable()[0], 1) << "level 0 puts distance byte 0 at detail 1";
}

// A window's pixels are square also on a desktop that is not 4:3 (the stand-in desktop grows to
// hold a wide window); the wide-screen flag measures against a 16:9 picture.
TEST_F(RenderWindowTest, PixelAspectIsSquareInAWindowAndFollowsTheWideScreenFlag) {
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1280, 720}, std::pair{640, 480}}) {
    SetUpWindow(width, height);
    EXPECT_FLOAT_EQ(window->GetPixelAspect(), 1.0f) << width << " x " << height;
  }
  SetUpWindow(800, 600);
  window->SetWideFlag(true);
  // 0.5625 is 9 / 16, so the 4:3 window gives 800 / 600 * 0.5625 = 0.75, the width of its picture
  // as a share of a 16:9 one.
  EXPECT_FLOAT_EQ(window->GetPixelAspect(), 800.0f / 600.0f * 0.5625f);
}

TEST_F(RenderWindowTest, TheWindowKeepsOneClipVolumeAndCutsToIt) {
  MakeWindow();
  const ZClipPlane rightOfZero[] = {{1, 0, 0, 0}};
  window->CreateClipVolume(0, 1, rightOfZero, 0);
  ZClipVolume* volume = window->CreateClipVolume(3, 1, rightOfZero, 5);
  ASSERT_EQ(window->GetClipVolume(), volume) << "the new volume replaces the last";
  EXPECT_EQ(volume->userValue, 5u);
  TriangleRecorder sink;
  ZVec3 triangle[] = {{-2, 0, 0}, {2, 0, 0}, {2, 4, 0}};
  window->ClipTriangle(&sink, volume->planes.data(), 1, triangle, triangle, false);
  // The plane keeps x >= 0. It cuts the bottom edge at (0, 0) and the sloping edge at (0, 2),
  // which leaves the four corners (0, 0), (2, 0), (2, 4) and (0, 2), and a quad is handed on as
  // two triangles.
  ASSERT_EQ(sink.triangles.size(), 2u);
  for (const auto& t : sink.triangles)
    for (const ZVec3& v : t.v) EXPECT_GE(v.x, 0.0f);
  window->FreeClipVolume();
  EXPECT_EQ(window->GetClipVolume(), nullptr);
}

// Frame, text grid, timer table, debug keys -----------------------------------------------------------

TEST_F(RenderWindowTest, AFrameFlushesTheDrawBaseOnlyWhenAFlushWasRequested) {
  MakeWindow();
  ZDrawBase* drawBase = window->GetDrawBase();
  drawBase->Init();
  drawBase->RequestFlush();
  window->BeginFrame();
  // The flush has to leave the draw base ready for use, since the same frame goes on to draw with
  // it.
  EXPECT_TRUE(drawBase->IsInitialised());
  // A flush would release the waiting record at once.
  drawBase->RetireEntry(drawBase->NewPrimInstEntry());
  window->BeginFrame();
  EXPECT_EQ(drawBase->GetPendingGarbage(), 1);
  // Releases the record that was deliberately left waiting, so the test ends with no garbage
  // pending.
  drawBase->Flush();
}

TEST_F(RenderWindowTest, TheTextGridDrawsOneQuadPerCharacterAndTheStatisticsLineLast) {
  system->EnableDebugOptions();
  SetUpWindow(640, 480);
  window->PrintAt(0, 0, "A C");
  // Drops the calls made during setup, so that the first and last entries belong to DrawTextGrid
  // and show that the depth test is switched off around the text and restored.
  window->calls.clear();
  window->DrawTextGrid(window->GetTextGrid(), window->GetTextColumns(), window->GetTextRows());
  const char* last =
      window->GetTextGrid() + size_t(window->GetTextRows() - 1) * size_t(window->GetTextColumns());
  // Nothing here printed into the last row: DrawTextGrid itself wrote the statistics there before
  // drawing the grid.
  EXPECT_EQ(std::string(last, 4), "Tri ");
  ASSERT_GE(window->quads.size(), 2u);
  EXPECT_EQ(window->calls.front(), "SetZTest always");
  EXPECT_EQ(window->calls.back(), "SetZTest less-equal");
  EXPECT_EQ(window->calls[1], "DrawUserPrimitive 0 4 4");
  // The first character's quad: the top row, from the left edge; "C" two widths on.
  float width = 5.0f * 2.0f / 640.0f, height = 6.0f * 2.0f / 480.0f;
  const ZUserVertex& a = window->quads[0][0];
  EXPECT_FLOAT_EQ(a.x, -1.0f);
  // A glyph is 5 by 6 pixels and clip space spans 2, so at 640 by 480 it measures 0.015625 by
  // 0.025. Vertex 0 is the lower left corner and vertex 3 the upper right, which is why v runs
  // from GlyphHeight down to 0 between them.
  EXPECT_FLOAT_EQ(a.y, 1.0f - height);
  EXPECT_EQ(a.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(window->quads[0][3].x, -1.0f + width);
  EXPECT_FLOAT_EQ(window->quads[0][3].v, 0.0f);
  EXPECT_FLOAT_EQ(window->quads[0][0].v, ZRenderWintel::GlyphHeight);
  // The second quad is already the "C", so the space used up a column without producing a quad.
  EXPECT_FLOAT_EQ(window->quads[1][0].x, -1.0f + 2 * width);
}

TEST_F(RenderWindowTest, StatisticsShowTheFrameCountersAndTheTriangleRate) {
  system->EnableDebugOptions();
  SetUpWindow(640, 480);
  s32* stats = window->GetFrameStats();
  stats[FRAMESTAT_TRIANGLES] = 1000;
  stats[FRAMESTAT_CHARACTER_TRIANGLES] = 200;
  stats[FRAMESTAT_STRIPS] = 10;
  // The first measurement starts afresh; 2400 triangles in the two seconds after it.
  for (ZTime time : {100000, 100000 + 1024, 100000 + 2048}) {
    system->SetEngineTime(time);
    // Each call adds 1000 + 200 triangles. The first only starts the measurement; the next two add
    // 2400 over 2048 ticks, which is 1200 a second, or 0.0012 million.
    window->DrawStatistics(70);
  }
  auto row = [&](int at) {
    const char* text = window->GetTextGrid() + size_t(at) * size_t(window->GetTextColumns());
    // A row has a fixed number of columns and no terminator is assured, so the length is capped at
    // the column count to keep the next row out.
    return std::string(text, strnlen(text, size_t(window->GetTextColumns())));
  };
  // Searching backwards from position 0 can match just at the start, so this is a prefix test. The
  // 120.0 is the triangles per strip, (1000 + 200) / 10, and one frame per 1024 ticks gives FPS 1.
  EXPECT_EQ(row(70).rfind("Tri  1000 Chr   200 Spr     0 FPS   1( 60Hz) Strips  10(120.0) Prims   0(0)", 0),
            0u)
      << row(70);
  EXPECT_EQ(row(50), "     0.001 MTris/Sec");
  EXPECT_FLOAT_EQ(ZRenderX86::GetTriangleRate(), 0.0012f);
}

TEST_F(RenderWindowTest, ClickingATimerRowPutsItIntoAGroupAndOutAgain) {
  system->EnableDebugOptions();
  system->SetTimersValue(1.0f);
  SetUpWindow(640, 480);
  window->SetCursorVisible(true);
  ZCounters* counters = window->GetCounters();
  for (const char* name : {"First", "Second"}) {
    counters->StartCounter(1, name);
    counters->StopCounter(2, name);
  }
  // The mouse on the second timer's row: rows below firstRow 4, 6 pixels a row.
  auto clickRow = [&](int row, bool control) {
    window->GetRelativeMouse()[0] = -0.45f;
    // Aims at the middle of the row, 3 of its 6 pixels down, then turns pixels into a share of the
    // height measured from the centre. Row 5 gives 33 / 480 - 0.5 = -0.43125.
    window->GetRelativeMouse()[1] = (float(row) * 6.0f + 3.0f) / 480.0f - 0.5f;
    system->GetKeyRecord(VK_CONTROL)->flags = control ? KEYREC_DOWN : 0;
    system->GetKeyRecord(VK_LBUTTON)->flags = KEYREC_DOWN;
    int row_ = window->DrawTimers(ZRenderDraw::TimerTableRow);
    system->GetKeyRecord(VK_LBUTTON)->flags = 0;
    // The table is drawn once more with the button up, so that the release is noticed and the next
    // clickRow counts as a new click instead of a held button.
    window->DrawTimers(ZRenderDraw::TimerTableRow);
    return row_;
  };
  auto group = [&](int index) {
    REFTABITER it;
    counters->GetTable()->StartLoop(&it);
    uword* record = nullptr;
    // Walks index + 1 records, so the index must be below the number of counters; the records come
    // in the order in which the counters were started.
    for (int i = 0; i <= index; ++i) record = counters->GetTable()->GetNextRecordNoCheck(&it);
    return ZCounters::Of(record)->group;
  };
  EXPECT_EQ(clickRow(5, true), 5);
  EXPECT_EQ(group(0), 1) << "the lowest free group";
  EXPECT_EQ(clickRow(6, true), 6);
  EXPECT_EQ(group(1), 1) << "with Ctrl held the next timer joins it";
  EXPECT_EQ(clickRow(5, true), 5);
  EXPECT_EQ(group(0), 0);
  EXPECT_EQ(window->GetUsedTimerGroups(), 1) << "the other member keeps the group";
  // Without Ctrl a click on a grouped timer still takes it out. It was the last member, so the
  // group becomes free again.
  EXPECT_EQ(clickRow(6, false), 6);
  EXPECT_EQ(group(1), 0);
  EXPECT_EQ(window->GetUsedTimerGroups(), 0);
  EXPECT_EQ(clickRow(30, false), 7) << "below the table: the row after it";
}

TEST_F(RenderWindowTest, DebugKeysChangeTheGameSpeedWhileHeldAndToggleTheDisplayBits) {
  MakeWindow();
  system->GetKeyRecord(VK_CONTROL)->flags = KEYREC_DOWN;
  // Control stays down to the end of the test; just this second key is let go later, which is what
  // ends the change of speed.
  system->GetKeyRecord(VK_PRIOR)->flags = KEYREC_DOWN;
  window->HandleDebugKeys();
  EXPECT_EQ(system->GetTimeMultiplier(), 1.0f) << "only with the debug keys on";

  system->EnableDebugOptions();
  system->ToggleDebugKeys();
  window->HandleDebugKeys();
  EXPECT_EQ(system->GetTimeMultiplier(), 10.0f);
  system->GetKeyRecord(VK_PRIOR)->flags = 0;
  window->HandleDebugKeys();
  EXPECT_EQ(system->GetTimeMultiplier(), 1.0f);

  // The pressed flag is set without the down flag, since these two keys act once per press,
  // whereas the speed key acts for as long as it is down.
  system->GetKeyRecord('9')->flags = KEYREC_PRESSED;
  system->GetKeyRecord('8')->flags = KEYREC_PRESSED;
  window->HandleDebugKeys();
  EXPECT_EQ(window->GetDebugDisplayBits(), 1u);
  EXPECT_EQ(renderer.GetOption(RENDEROPT_DISABLE_POLYLIMIT), 1);
}

}  // namespace

namespace {

TEST_F(RenderWindowTest, ARestartTakesTheRequestedDisplayModeOverTheOptions) {
  system->Initialise();
  // The options give the size the engine falls back on; they stay unchanged through both restarts,
  // so any other size must come from a request.
  system->SetCommandLine("-o \"Resolution 640x480\" -o Window");
  ASSERT_TRUE(system->EngineStep(1, 1));
  auto* made = dynamic_cast<ZRenderWintel*>(FirstRenderWindow());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetWidth(), 640);
  made->RequestDisplayMode({800, 600, 32, false});
  // A restart takes two steps: this one ends the running engine and answers false, and the next
  // starts it again and makes a new window.
  EXPECT_FALSE(system->EngineStep(1, 1)) << "the engine shuts down for the restart";
  ASSERT_TRUE(system->EngineStep(1, 1));
  EXPECT_EQ(system->GetDisplayMode().width, 800);
  ASSERT_NE(FirstRenderWindow(), nullptr);
  // The window is looked up afresh, because made points to the one from the run that has been shut
  // down.
  EXPECT_EQ(FirstRenderWindow()->GetWidth(), 800);
  int left = 0, top = 0, right = 0, bottom = 0;
  PlatformGetClientRectOnScreen(MainWindow(), &left, &top, &right, &bottom);
  EXPECT_EQ(right - left, 800);

  // The next restart reads the options again.
  system->RestartEngine();
  EXPECT_FALSE(system->EngineStep(1, 1));
  ASSERT_TRUE(system->EngineStep(1, 1));
  // The requested 800 by 600 served one restart only. With no new request pending, the size from
  // the options returns.
  EXPECT_EQ(system->GetDisplayMode().width, 640);
}

}  // namespace
