// Stand-in for the window system the engine was written against: window classes, top-level
// windows, the thread's message queue and the window procedure. Backed by SDL2 windows and
// events; SDL events are turned into the window messages the engine's window procedures handle.
#pragma once

#include <cstdint>

using PWParam = std::uintptr_t;
using PLParam = std::intptr_t;
using PLResult = std::intptr_t;

struct PWindow;  // a top-level window; null means "any window" where a filter is taken
struct SDL_Window;

using PWndProc = PLResult (*)(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);

// Message numbers, with the values the engine's window procedures expect.
enum : unsigned {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ACTIVATEAPP = 0x001C,
  WM_SETCURSOR = 0x0020,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCOMMAND = 0x0112,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209,
  WM_MOUSEWHEEL = 0x020A,
  WM_POWERBROADCAST = 0x0218,
};

// Mouse message wParam: the buttons and modifier keys held.
enum : unsigned {
  MK_LBUTTON = 0x01,
  MK_RBUTTON = 0x02,
  MK_SHIFT = 0x04,
  MK_CONTROL = 0x08,
  MK_MBUTTON = 0x10
};

// Mouse button messages carry the client position in lParam: x in the low word, y in the high word,
// each a signed 16-bit value. WM_MOUSEWHEEL carries the signed wheel movement (120 a notch, positive
// away from the user) in the high word of wParam. WM_SIZE carries the client width and height the
// same way in lParam.
constexpr PLParam MakeLParam(int low, int high) {
  return PLParam(std::uint32_t(std::uint16_t(low)) | std::uint32_t(std::uint16_t(high)) << 16);
}
constexpr int LParamLow(PLParam lParam) { return std::int16_t(std::uint16_t(lParam)); }
constexpr int LParamHigh(PLParam lParam) { return std::int16_t(std::uint16_t(lParam >> 16)); }

// The answer to WM_POWERBROADCAST that refuses a suspend request.
constexpr PLResult BROADCAST_QUERY_DENY = 0x424D5144;

// Low word of WM_ACTIVATE's wParam.
enum : unsigned { WA_INACTIVE = 0, WA_ACTIVE = 1 };

// WM_SYSCOMMAND commands (wParam AND 0xFFF0).
enum : unsigned {
  SC_SIZE = 0xF000,
  SC_MOVE = 0xF010,
  SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060,
  SC_RESTORE = 0xF120,
  SC_SCREENSAVE = 0xF140,
  SC_MONITORPOWER = 0xF170,
};

// Key message lParam: repeat count in bits 0-15, scan code in 16-23, extended key in 24, previous
// key state (set for an auto-repeat) in 30, transition state (set for a release) in 31.
constexpr PLParam KeyLParamRepeatBit = PLParam(1) << 30;

struct PMessage {
  PWindow* window = nullptr;
  unsigned message = 0;
  PWParam wParam = 0;
  PLParam lParam = 0;
};

// Window classes by name; registering a taken name fails.
bool PlatformRegisterWindowClass(const char* name, PWndProc proc);
bool PlatformIsWindowClassRegistered(const char* name);
bool PlatformUnregisterWindowClass(const char* name);

// Creates a hidden top-level window of a registered class; its procedure receives WM_CREATE before
// the call returns. Null on failure (PlatformLastErrorText tells why). Without a display the new
// window counts as activated and focused: WM_ACTIVATE and WM_SETFOCUS are queued for it.
PWindow* PlatformCreateWindow(const char* className, const char* title, int x, int y, int width, int height);
// Sends WM_DESTROY to the window's procedure and destroys it; false for a window that no longer
// exists.
bool PlatformDestroyWindow(PWindow* window);
bool PlatformIsWindow(PWindow* window);
void PlatformShowWindow(PWindow* window);
// Takes the window off the screen, keeping its place and size, until it is shown again.
void PlatformHideWindow(PWindow* window);
void PlatformSetWindowText(PWindow* window, const char* text);
const char* PlatformGetWindowText(PWindow* window);
// The pointer-sized value kept with the window (its extra window bytes).
void PlatformSetWindowUserData(PWindow* window, void* data);
void* PlatformGetWindowUserData(PWindow* window);
// Raises and restores the window, or sends it behind the others (full-screen activation).
void PlatformBringWindowToTop(PWindow* window);
void PlatformSendWindowToBottom(PWindow* window);
// Places the window's client area at a position of the screen with a size. A full-screen window has
// no frame and stays above the others; a window has the frame the window manager gives it. Without
// a display, a window is kept at non-negative coordinates of the stand-in desktop (below).
void PlatformSetWindowClientRect(PWindow* window, int left, int top, int width, int height);
void PlatformSetWindowStyle(PWindow* window, bool fullScreen);
// Size of the primary screen's usable area; false when there is no screen to ask.
bool PlatformGetWorkArea(int* width, int* height);
// Size of the rectangle that holds every screen; false when there is no screen to ask.
bool PlatformGetVirtualScreen(int* width, int* height);
// Without a display both answer the stand-in desktop: 1024 x 768 from the origin, grown to hold
// every window the program has, so that a window larger than it is not cut off.
// The largest window the screens can show: the rectangle of every screen; without a display, a
// 3840 x 2160 screen, the largest that is drawn in time off screen. False when there is no screen to
// ask.
bool PlatformGetLargestWindow(int* width, int* height);
// Bits per pixel of the desktop; 32 when there is no display or it does not say. A test may make
// it answer another depth (0 gives the display's answer back).
int PlatformGetDesktopColorDepth();
void PlatformOverrideDesktopColorDepth(int bits);
// The desktop's refresh rate in hertz; 0 when there is no display or it does not say.
int PlatformGetDesktopRefreshRate();
// The SDL window behind a window, which a 3D device presents into; null for a window that no longer
// exists.
SDL_Window* PlatformGetSdlWindow(PWindow* window);

// The mouse cursor, in screen coordinates. Without a display the platform keeps the position the
// cursor was last put at, so code that puts it back to a point each frame reads that point again.
bool PlatformGetCursorPos(int* x, int* y);
void PlatformSetCursorPos(int x, int y);
// Mouse position in the window's client coordinates.
bool PlatformGetCursorClientPos(PWindow* window, int* x, int* y);
// Keeps the cursor inside the window's client area; null frees it.
void PlatformClipCursor(PWindow* window);
// The window the cursor is kept in; null when it is free.
PWindow* PlatformGetCursorClipWindow();
// Shows or hides the cursor over the program's windows.
void PlatformShowCursor(bool show);
bool PlatformIsCursorShown();
// The window's client area in screen coordinates (right and bottom exclusive).
bool PlatformGetClientRectOnScreen(PWindow* window, int* left, int* top, int* right, int* bottom);
// The identifier SDL gives the window (its events carry it).
std::uint32_t PlatformGetWindowEventId(PWindow* window);
const char* PlatformLastErrorText();

// Key events as the keyboard gives them, for input that comes from a file rather than a person (the
// display-less runs have no keyboard). The scan code of a key as SDL names it ("S", "Left Ctrl",
// "F12", "`"), or one of "Ctrl", "Shift" and "Alt" for the left one; -1 for an unknown name.
int PlatformScancodeFromKeyName(const char* name);
// Queues the key's press or release for the first window, where the message pump and the input
// devices take it as they take the keyboard's; false without a window.
bool PlatformQueueKeyEvent(int sdlScancode, bool down);
// Queues a movement of the mouse by (dx, dy) counts (x to the right, y down) over the first window,
// where the input devices take it as they take the mouse's; false without a window.
bool PlatformQueueMouseMotion(int dx, int dy);
// The mouse buttons by SDL's numbers.
enum PlatformMouseButton { PMOUSE_LEFT = 1, PMOUSE_MIDDLE = 2, PMOUSE_RIGHT = 3 };
// Queues a press or release of the button where the pointer stands over the first window, as SDL
// delivers a click (the message pump and the input devices take it); false without a window or for
// another button.
bool PlatformQueueMouseButton(int button, bool down);

// The thread's message queue. Peek takes (or only looks at, with remove false) the first waiting
// message for the window (null: any window). WM_QUIT is handed out once the other messages are
// taken.
bool PlatformPeekMessage(PMessage* out, PWindow* filter, bool remove);
// Blocks until a message or event arrives, or a short while has passed, so a quit signal is
// noticed even while nothing happens.
void PlatformWaitMessage();
void PlatformPostMessage(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);
void PlatformPostQuitMessage(int exitCode);
// Calls the window procedure of the message's window; 0 for a window that no longer exists.
PLResult PlatformDispatchMessage(const PMessage& message);
PLResult PlatformSendMessage(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);
// What a window does with a message its procedure does not keep: WM_CLOSE and the close command
// destroy the window, everything else answers 0.
PLResult PlatformDefWindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);
