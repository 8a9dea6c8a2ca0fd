// The system interface's main window: its creation, the message pump and the window procedure.
#include <cstdio>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinput.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zwindowobject.h"

namespace {

// Makes the main window and turns its messages into engine state. CreateMainWindow registers
// WndProc and stores the object in the window's user data; messages that PumpMessages dispatches
// come back through WndProc to HandleMessage on that object. Focus and activation changes set
// m_active there, and messages not answered on the spot go on to the first window object or,
// without one, to the platform's default.
constexpr int WindowWidth = 640;
constexpr int WindowHeight = 480;

}  // namespace

bool ZSysInterfaceWintel::CreateMainWindow() {
  // The first free class name of "ZSystemClass000" to "ZSystemClass999", so a second window made
  // while the first class is still registered gets a name of its own.
  char name[sizeof m_className];
  // A name is 12 letters, three digits and the terminator, which fills the 16 bytes exactly. With
  // all thousand taken, the last name is tried.
  for (int i = 0; i < 1000; ++i) {
    snprintf(name, sizeof name, "ZSystemClass%03d", i);
    if (!PlatformIsWindowClassRegistered(name)) break;
  }
  PWindow* window = nullptr;
  if (PlatformRegisterWindowClass(name, WndProc)) {
    StrCopyBounded(m_className, sizeof m_className, name);
    int width = 0, height = 0;
    int x = 0, y = 0;
    if (PlatformGetWorkArea(&width, &height)) {
      // A work area of 1920x1040 gives x = 960 - 320 = 640 and y = 520 - 240 = 280.
      x = width / 2 - WindowWidth / 2;
      y = height / 2 - WindowHeight / 2;
    }
    window = PlatformCreateWindow(name, "Cobalt", x, y, WindowWidth, WindowHeight);
  }
  if (!window) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s", PlatformLastErrorText());
    Z_FAIL("the program's window is made");
    return false;
  }
  PlatformSetWindowUserData(window, this);
  m_mainWindow = window;
  return true;
}

void ZSysInterfaceWintel::SetWindowTitle(const char* text) {
  ZSysInterfacePack::SetWindowTitle(text);
  // Shows m_windowTitle as the base call leaves it, so that call comes first.
  PlatformSetWindowText(static_cast<PWindow*>(m_mainWindow), m_windowTitle.c_str());
}

void ZSysInterfaceWintel::CloseRenderWindows() {
  for (ZWindowObject* object = GetWindowObjects(); object; object = object->GetNext()) object->CloseWindow();
  PlatformHideWindow(static_cast<PWindow*>(m_mainWindow));
}

bool ZSysInterfaceWintel::PumpMessages(void* window) {
  // A pump further up the call stack is already taking the messages.
  if (m_pumpBusy) return true;
  m_pumpBusy = true;
  PMessage message;
  while (PlatformPeekMessage(&message, static_cast<PWindow*>(window), true)) {
    if (message.message == WM_QUIT) {
      // Both exits must clear the flag, or later calls would return true without taking a message.
      m_pumpBusy = false;
      return false;
    }
    PlatformDispatchMessage(message);
  }
  m_pumpBusy = false;
  return true;
}

PLResult ZSysInterfaceWintel::WndProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  if (!SysCom) return 0;
  auto* self = static_cast<ZSysInterfaceWintel*>(PlatformGetWindowUserData(window));
  // Covers messages that arrive before CreateMainWindow has stored the object.
  if (!self) return PlatformDefWindowProc(window, message, wParam, lParam);
  return self->HandleMessage(window, message, wParam, lParam);
}

PLResult ZSysInterfaceWintel::HandleMessage(PWindow* window, unsigned message, PWParam wParam,
                                            PLParam lParam) {
  // An id of 0 means none is set; unchecked, it would match message 0, WM_NULL.
  if (SysCom->GetMessageId() != 0 && message == SysCom->GetMessageId()) {
    return PLResult(SysCom->HandleToolMessage(wParam, uword(lParam)));
  }
  switch (message) {
    case WM_DESTROY:
      if (window == m_mainWindow) m_mainWindow = nullptr;
      PlatformPostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
      // The low word holds the activation state, the high word whether the window is minimised.
      OnActivate((wParam & 0xFFFF) != WA_INACTIVE);
      break;
    case WM_SETFOCUS:
      ResetFrameTimer();
      m_active = 1;
      if (SysInput) SysInput->AcquireAll();
      break;
    case WM_KILLFOCUS:
      m_active = 0;
      if (SysInput) SysInput->UnacquireAll();
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits itself, so 0xF122 still counts as SC_RESTORE (0xF120).
      if ((wParam & 0xFFF0) == SC_RESTORE) return 0;
      break;
    default:
      break;
  }
  if (m_windowObjects) return m_windowObjects->WindowProc(window, message, wParam, lParam);
  return PlatformDefWindowProc(window, message, wParam, lParam);
}

void ZSysInterfaceWintel::OnActivate(bool active) {
  PWindow* window = static_cast<PWindow*>(m_mainWindow);
  if (active) {
    // Time spent inactive is not a frame.
    ResetFrameTimer();
    m_active = 1;
    if (m_fullScreen) PlatformBringWindowToTop(window);
  } else {
    if (m_sound) PauseAllSoundBuffers();
    m_active = 0;
    if (m_fullScreen) PlatformSendWindowToBottom(window);
  }
}
