// The Windows render window's messages: focus and closing, keys into the system interface's key
// records, mouse buttons, the wheel and the per-frame mouse position, typed characters for the
// console, and the renderer's debug keys.
#include <algorithm>

#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/eventsbase/ztime.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zconsole.h"
#include "platform/win/pwinkeys.h"

namespace {

// Ctrl+Page Up and Ctrl+Page Down are held.
bool g_fastTimeHeld = false;
bool g_slowTimeHeld = false;

// The key record and the scan-code record one message writes; either may be missing.
struct InputRecords {
  ZKeyRecord* key;
  ZKeyRecord* scan;

  void Set(u8 bits) const {
    if (key) key->flags |= bits;
    if (scan) scan->flags |= bits;
  }
  void Clear(u8 bits) const {
    if (key) key->flags &= u8(~bits);
    if (scan) scan->flags &= u8(~bits);
  }
  // A press the input actions take at their next frame even when the release comes before it.
  void Latch() const {
    if (scan) scan->flags |= KEYREC_LATCHED;
  }
  // A key going down or up, as the system interface takes key events.
  void KeyDown() const {
    SysInterface->PressKey(key, KEYREC_DOWN);
    SysInterface->PressKey(scan, KEYREC_DOWN);
  }
  void KeyUp() const {
    SysInterface->ReleaseKey(key, KEYREC_DOWN);
    SysInterface->ReleaseKey(scan, KEYREC_DOWN);
  }
  // A press at now: pressed, double tap when the last press is at most maxGap ticks back, and the
  // press time.
  void Press(ZTime now, ZTime maxGap) const {
    for (ZKeyRecord* record : {key, scan}) {
      if (!record) continue;
      record->flags |= KEYREC_PRESSED;
      // Each record is judged by its own last press, kept in seconds and turned back into ticks
      // here, before the new time replaces it. With a maxGap of 255, a press at tick 1200 after
      // one at 1000 is a double tap; one at 1256 is not.
      if (ZTimeSub(now, ZTimeSecondsToTicks(record->time)) <= maxGap) {
        record->flags |= KEYREC_DOUBLE;
      } else {
        record->flags &= u8(~KEYREC_DOUBLE);
      }
      record->time = ZTimeToSeconds(now);
    }
  }
};

InputRecords ButtonRecords(int key, int input) {
  return {SysInterface->GetKeyRecord(key), SysInterface->GetInputRecord(input)};
}

InputRecords LeftButton() { return ButtonRecords(VK_LBUTTON, ZRenderWintel::LeftButtonInput); }
InputRecords RightButton() { return ButtonRecords(VK_RBUTTON, ZRenderWintel::RightButtonInput); }
InputRecords MiddleButton() { return ButtonRecords(VK_MBUTTON, ZRenderWintel::MiddleButtonInput); }
InputRecords DoubleClick() {
  return ButtonRecords(ZRenderWintel::DoubleClickKey, ZRenderWintel::DoubleClickInput);
}

// The records of a key message: its virtual-key code and, while the keyboard is not read through the
// input devices (which fill the scan-code records themselves), its scan code.
InputRecords KeyRecords(PWParam virtualKey, PLParam keyData) {
  bool scanCodes = !SysInterface->GetDeviceFlag(DEVICEFLAG_KEYBOARD);
  // The low byte of the virtual-key code picks the key record. Bits 16 to 24 of the message data
  // give the scan code with the extended-key flag on top, so left Ctrl uses input record 0x1D and
  // right Ctrl 0x11D.
  return {SysInterface->GetKeyRecord(int(virtualKey & 0xFF)),
          scanCodes ? SysInterface->GetInputRecord(int((keyData >> 16) & 0x1FF)) : nullptr};
}

bool IsRepeat(PLParam keyData) { return (keyData & KeyLParamRepeatBit) != 0; }
int RepeatCount(PLParam keyData) { return int(keyData & 0xFFFF); }

ZConsole* OpenConsole() {
  ZConsole* console = SysInterface->GetConsole();
  return console && console->IsOpen() ? console : nullptr;
}

// While the combination is held the game runs at the multiplier; its release brings normal time.
void HoldTimeMultiplier(bool held, bool* wasHeld, float multiplier) {
  if (held) {
    *wasHeld = true;
    SysInterface->SetTimeMultiplier(multiplier);
  } else if (*wasHeld) {
    *wasHeld = false;
    SysInterface->SetTimeMultiplier(1.0f);
  }
}

bool IsFullScreenOnlyCommand(PWParam command) {
  // Windows uses the low four bits of a system command internally, so they are masked off before
  // comparing: dragging the title bar sends 0xF012, which becomes 0xF010, SC_MOVE.
  switch (command & 0xFFF0) {
    case SC_SIZE:
    case SC_MOVE:
    case SC_MAXIMIZE:
    case SC_SCREENSAVE:
    case SC_MONITORPOWER:
      return true;
    default:
      return false;
  }
}

bool FullScreen() {
  auto* system = dynamic_cast<ZSysInterfaceWintel*>(SysInterface);
  return system && system->GetDisplayMode().fullScreen;
}

}  // namespace

PLResult ZRenderWintel::WindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  m_window = window;
  zstring ignored;
  // A case that breaks goes on to the default window procedure after its handler; one that returns
  // keeps the message from it. Input messages take the first way whatever DispatchInput answers,
  // so Windows still makes its own use of them, such as turning Alt+F4 into a close message.
  switch (message) {
    case WM_CREATE:
      OnCreate(lParam);
      break;
    case WM_SIZE:
      OnResize(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF));
      break;
    case WM_SETFOCUS:
      OnGainFocus();
      break;
    case WM_KILLFOCUS:
      OnLoseFocus();
      break;
    case WM_PAINT:
      OnPaint(m_paintValue);
      break;
    case WM_CLOSE:
      // Returning even when the option suppresses closing keeps the default procedure from
      // destroying the window; the run ends through OnClose instead.
      if (!SysInterface->GetOption("DisableAltF4", &ignored)) OnClose();
      return 0;
    // Switching programs usually brings this message as well as a focus message, so OnGainFocus
    // and OnLoseFocus can run twice for one switch and must bear repetition.
    case WM_ACTIVATEAPP:
      if (wParam) {
        OnGainFocus();
      } else {
        OnLoseFocus();
      }
      break;
    case WM_SETCURSOR:
      if (OnSetCursor()) return 1;
      break;
    case WM_CHAR:
      OnChar(int(wParam), lParam);
      break;
    case WM_SYSCOMMAND:
      if (FullScreen() && IsFullScreenOnlyCommand(wParam)) return 0;
      break;
    case WM_POWERBROADCAST:
      return BROADCAST_QUERY_DENY;
    case WM_RENDER_FRAME:
      RenderFrame();
      RenderFrame();
      OnPaint(m_paintValue);
      return 0;
    case WM_DISABLE_INPUT:
      m_inputDisabled = wParam != 0 ? 1 : 0;
      break;
    case WM_TOOL_COMMAND:
      OnToolCommand(wParam);
      break;
    default:
      DispatchInput(message, wParam, lParam);
      break;
  }
  return PlatformDefWindowProc(window, message, wParam, lParam);
}

bool ZRenderWintel::MouseMessagesBlocked() {
  // The input devices read the mouse buttons themselves.
  return SysInterface->GetDeviceFlag(DEVICEFLAG_MOUSE) || m_inputDisabled;
}

bool ZRenderWintel::DispatchInput(unsigned message, PWParam wParam, PLParam lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!m_inputDisabled) OnKeyDown(wParam, lParam);
      return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!m_inputDisabled) OnKeyUp(wParam, lParam);
      return true;
    // Tested ahead of the range check because the wheel's message number lies above WM_MBUTTONUP.
    // The movement is the high word of wParam, and reading the mouse through the input devices
    // does not block it.
    case WM_MOUSEWHEEL:
      if (!m_inputDisabled) OnMouseWheel(LParamHigh(PLParam(wParam)));
      return true;
    default:
      break;
  }
  if (message < WM_MOUSEMOVE || message > WM_MBUTTONUP) return false;
  if (MouseMessagesBlocked()) return true;
  int keys = int(wParam), x = LParamLow(lParam), y = LParamHigh(lParam);
  switch (message) {
    case WM_MOUSEMOVE:
      OnMouseMove(keys, x, y);
      break;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(keys, x, y);
      break;
    case WM_LBUTTONUP:
      OnLeftButtonUp(keys, x, y);
      break;
    case WM_LBUTTONDBLCLK:
      OnLeftButtonDoubleClick(keys, x, y);
      break;
    // In a window class that reports double clicks, the second press of a quick pair arrives as a
    // double-click message in place of a button-down. Taking both alike keeps that press, and
    // Press finds the double tap from the times.
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      OnRightButtonDown(keys, x, y);
      break;
    case WM_RBUTTONUP:
      OnRightButtonUp(keys, x, y);
      break;
    case WM_MBUTTONDOWN:
      OnMiddleButtonDown(keys, x, y);
      break;
    case WM_MBUTTONUP:
      OnMiddleButtonUp(keys, x, y);
      break;
    default:
      break;
  }
  return true;
}

// Focus and closing -----------------------------------------------------------------------------------

void ZRenderWintel::OnCreate(PLParam parameters) {
  (void)parameters;
  InitDevice();
  // Comes after InitDevice so that the time spent making the device does not count towards the
  // first frame.
  SysInterface->ResetFrameTimer();
}

void ZRenderWintel::OnClose() {
  OnLoseFocus();
  if (!SysInterface->IsRestartPending()) SysInterface->RequestQuit();
}

void ZRenderWintel::OnGainFocus() {
  // A key let go while another window has the focus sends its release there; without this reset
  // its record would stay down.
  SysInterface->ResetInputState();
  ClipCursorToWindow(true);
  PlatformShowCursor(false);
}

void ZRenderWintel::OnLoseFocus() {
  ClipCursorToWindow(false);
  PlatformShowCursor(m_cursorShownAtStart);
}

// Keys ------------------------------------------------------------------------------------------------

void ZRenderWintel::OnKeyDown(PWParam virtualKey, PLParam keyData) {
  if (SysInterface->GetConsole()) {
    // The repeat test makes a held console key toggle once. The toggle is only requested here and
    // no key record is written; OnChar uses the pending request to drop the character the same
    // press produces.
    if (u32((keyData >> 16) & 0xFF) == ConsoleScanCode && !IsRepeat(keyData)) {
      RequestConsoleToggle();
      return;
    }
    if (ZConsole* console = OpenConsole()) {
      console->OnKeyDown(int(virtualKey), RepeatCount(keyData));
      return;
    }
  }
  // The bound keeps the code within the key records. VK_LBUTTON is left out since its record
  // belongs to the left mouse button's messages.
  if (virtualKey >= PWParam(KeyRecordCount) || virtualKey == VK_LBUTTON) return;
  TakeKeyDown(virtualKey, keyData);
}

void ZRenderWintel::TakeKeyDown(PWParam virtualKey, PLParam keyData) {
  InputRecords records = KeyRecords(virtualKey, keyData);
  // An auto-repeat keeps the key down; it is no new press.
  if (IsRepeat(keyData)) {
    records.Set(KEYREC_DOWN);
    return;
  }
  records.KeyDown();
  if (records.scan) records.scan->flags |= KEYREC_LATCHED;
  records.Press(SysInterface->GetEngineTime(), DoubleTapTicks - 1);
}

void ZRenderWintel::OnKeyUp(PWParam virtualKey, PLParam keyData) {
  if (ZConsole* console = OpenConsole()) {
    console->OnKeyUp(int(virtualKey), RepeatCount(keyData));
    return;
  }
  if (virtualKey >= PWParam(KeyRecordCount)) return;
  KeyRecords(virtualKey, keyData).KeyUp();
}

void ZRenderWintel::OnChar(int character, PLParam keyData) {
  // The console's own key is not typed into it.
  if (m_consoleToggle) return;
  if (ZConsole* console = OpenConsole()) console->OnChar(character, RepeatCount(keyData));
}

void ZRenderWintel::HandleDebugKeys() {
  bool debug = SysInterface->DebugKeysAllowed(0);
  // Control is false whenever debugging is off, yet both hold calls below still run: switching the
  // debug options off during a hold then restores normal time.
  bool control = debug && SysInterface->KeyDown(VK_CONTROL);
  HoldTimeMultiplier(control && SysInterface->KeyDown(VK_PRIOR), &g_fastTimeHeld, 10.0f);
  // Runs second, so with both keys held the slow rate wins. Letting go of Page Down first leaves
  // the multiplier at 1 until the next call brings back the fast rate.
  HoldTimeMultiplier(control && SysInterface->KeyDown(VK_NEXT), &g_slowTimeHeld, 0.1f);
  if (!debug) return;
  if (SysInterface->KeyPressed('8')) {
    if (ZRenderBaseDll* renderer = GetRenderModule()) {
      u8* polyLimitOff = renderer->OptionByte(RENDEROPT_DISABLE_POLYLIMIT);
      *polyLimitOff = *polyLimitOff ? 0 : 1;
    }
  }
  if (SysInterface->KeyPressed('9')) ToggleDebugDisplayBit(1);
  if (SysInterface->KeyPressed('0')) ToggleDebugDisplayBit(2);
}

// Mouse -----------------------------------------------------------------------------------------------

void ZRenderWintel::OnMouseMove(int keys, int x, int y) {
  (void)keys;
  ZWindowRect client;
  GetWindowRectangle(&client);
  GetCursorPos(m_previousCursor);
  SetCursorPosition(client.left + x, client.top + y);
  // The cursor position above is kept even for a free cursor; only the relative movement needs
  // clipping. The size test also guards the divisions below.
  if (!m_cursorClipped || GetWidth() <= 0 || GetHeight() <= 0) return;
  // The difference and the recentring share this truncated centre, so a resting mouse gives zero.
  // At 800 by 600 the centre is (400, 300); a mouse at (440, 270) gives dx 40 and dy -30, which
  // move the relative position by 0.05 and -0.05.
  int centreX = int(float(GetWidth()) * 0.5f), centreY = int(float(GetHeight()) * 0.5f);
  int dx = x - centreX, dy = y - centreY;
  // Putting the cursor back at the centre makes Windows report another move; it ends here, so the
  // jump is not counted as movement.
  if (dx == 0 && dy == 0) return;
  if (!IsCursorVisible()) {
    float* position = SysInterface->GetMousePosition();
    position[0] += float(dx);
    position[1] += float(dy);
  }
  PlatformSetCursorPos(client.left + centreX, client.top + centreY);
  float* relative = GetRelativeMouse();
  relative[0] = std::clamp(relative[0] + float(dx) / float(GetWidth()), -0.5f, 0.5f);
  relative[1] = std::clamp(relative[1] + float(dy) / float(GetHeight()), -0.5f, 0.5f);
}

void ZRenderWintel::OnMouseWheel(int delta) { SysInterface->GetMousePosition()[2] += float(delta); }

void ZRenderWintel::OnLeftButtonDown(int keys, int x, int y) {
  OnMouseMove(keys, x, y);
  // No press time or double-tap bit is written here: the left button's double click has records of
  // its own, set by the window's double-click message.
  LeftButton().Set(KEYREC_DOWN | KEYREC_PRESSED);
  // Outlives the release, which clears only down and pressed, so a click shorter than a frame
  // still reaches the input actions.
  LeftButton().Latch();
  DoubleClick().Clear(KEYREC_DOWN);
}

void ZRenderWintel::OnLeftButtonUp(int keys, int x, int y) {
  OnMouseMove(keys, x, y);
  LeftButton().Clear(KEYREC_DOWN | KEYREC_PRESSED);
  DoubleClick().Clear(KEYREC_DOWN);
}

void ZRenderWintel::OnLeftButtonDoubleClick(int keys, int x, int y) {
  OnMouseMove(keys, x, y);
  // Windows sends down, up, double click, up. The third message sets the left button down again
  // together with the double-click records, and the last clears both.
  LeftButton().Set(KEYREC_DOWN);
  DoubleClick().Set(KEYREC_DOWN);
}

void ZRenderWintel::OnRightButtonDown(int keys, int x, int y) {
  OnMouseMove(keys, x, y);
  InputRecords right = RightButton();
  right.Set(KEYREC_DOWN);
  right.Latch();
  // Timed like a key press, so this button gets the double-tap bit; the left and middle buttons do
  // not.
  right.Press(SysInterface->GetEngineTime(), DoubleTapTicks - 1);
  DoubleClick().Clear(KEYREC_DOWN);
}

void ZRenderWintel::OnRightButtonUp(int keys, int x, int y) {
  OnMouseMove(keys, x, y);
  RightButton().Clear(KEYREC_DOWN);
}

void ZRenderWintel::OnMiddleButtonDown(int keys, int x, int y) {
  OnMouseMove(keys, x, y);
  MiddleButton().Set(KEYREC_DOWN | KEYREC_PRESSED);
  MiddleButton().Latch();
  DoubleClick().Clear(KEYREC_DOWN);
}

void ZRenderWintel::OnMiddleButtonUp(int keys, int x, int y) {
  OnMouseMove(keys, x, y);
  // Pressed goes together with down, as for the left button; the right button's release clears
  // down alone.
  MiddleButton().Clear(KEYREC_DOWN | KEYREC_PRESSED);
}
