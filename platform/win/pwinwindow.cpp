#include "platform/win/pwinwindow.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"
#include "platform/win/pgldriver.h"
#include "platform/win/pwin.h"
#include "platform/win/pwinkeys.h"

// The class, window and message tables are fixed arrays, not heap containers, so no static object
// of the platform outlives the engine's memory system holding one of its blocks.
struct PWindow {
  SDL_Window* sdl = nullptr;
  PWndProc proc = nullptr;
  void* userData = nullptr;
  bool destroying = false;
  char title[256] = {};
};

namespace {

struct WindowClass {
  char name[64];
  PWndProc proc;
};

constexpr int MaxClasses = 32;
constexpr int MaxWindows = 8;
constexpr int QueueCapacity = 512;
// Room kept free before taking the next SDL event: one event can make several messages.
constexpr int QueueReserve = 64;

WindowClass g_classes[MaxClasses];
int g_classCount = 0;
PWindow* g_windows[MaxWindows];
int g_windowCount = 0;
PMessage g_queue[QueueCapacity];
int g_queued = 0;
bool g_quitPosted = false;
int g_quitCode = 0;
int g_videoUsers = 0;
char g_lastError[512] = "";
int g_colorDepthOverride = 0;
int g_cursorX = 0;
int g_cursorY = 0;
PWindow* g_cursorClip = nullptr;
bool g_cursorShown = true;

void SetLastError(const char* text) { StrCopyBounded(g_lastError, sizeof g_lastError, text); }

// Without a display the desktop is a stand-in: StandInWidth x StandInHeight from the origin, grown to
// hold every window, which is kept at non-negative coordinates on it. A window larger than the
// stand-in is thus never cut off, nor is the picture a 3D device reads back from the screen.
constexpr int StandInWidth = 1024;
constexpr int StandInHeight = 768;
// Off screen every pixel is drawn by the processor: a picture larger than a 4K screen's takes
// seconds a frame.
constexpr int LargestStandInWidth = 3840;
constexpr int LargestStandInHeight = 2160;

int ClampedEdge(int start, int length) {
  long long edge = (long long)start + length;
  return edge > 0x7FFFFFFF ? 0x7FFFFFFF : int(edge);
}

void StandInDesktop(int* width, int* height) {
  *width = StandInWidth;
  *height = StandInHeight;
  for (int i = 0; i < g_windowCount; ++i) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(g_windows[i]->sdl, &x, &y);
    SDL_GetWindowSize(g_windows[i]->sdl, &w, &h);
    if (ClampedEdge(x, w) > *width) *width = ClampedEdge(x, w);
    if (ClampedEdge(y, h) > *height) *height = ClampedEdge(y, h);
  }
}

// Headless, a window placed left of or above the stand-in desktop moves onto it.
void KeepOnStandInDesktop(int* x, int* y) {
  if (PlatformHasDisplay()) return;
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
}

bool AcquireVideo() {
  if (g_videoUsers == 0) {
    // Quit requests from the terminal are the system interface's business, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Some video drivers load the GL driver as they start: its blocks are the library's, as when a
    // window is made (CreateSdlWindow).
    ZLibraryAllocScope library;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      SetLastError(SDL_GetError());
      return false;
    }
    PlatformKeepGlDriverLoaded();
    // Headless the window counts as focused, but no window of the offscreen driver ever holds
    // SDL's keyboard focus: the controllers' input would be dropped as sent to a window behind.
    if (!PlatformHasDisplay()) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  }
  ++g_videoUsers;
  return true;
}

void ReleaseVideo() {
  if (g_videoUsers > 0 && --g_videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Making a window for OpenGL loads the GL driver, whose C++ parts allocate through our operator new
// and keep blocks for the life of the process: those come from the C heap, not the engine's heap.
SDL_Window* CreateSdlWindow(const char* title, int x, int y, int width, int height) {
  ZLibraryAllocScope library;
  SDL_Window* sdl = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  if (!sdl) sdl = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN);
  PlatformKeepGlDriverLoaded();
  return sdl;
}

WindowClass* FindClass(const char* name) {
  for (int i = 0; i < g_classCount; ++i) {
    if (strcmp(g_classes[i].name, name) == 0) return &g_classes[i];
  }
  return nullptr;
}

int WindowIndex(const PWindow* window) {
  for (int i = 0; i < g_windowCount; ++i) {
    if (g_windows[i] == window) return i;
  }
  return -1;
}

PWindow* WindowFromEventId(Uint32 id) {
  for (int i = 0; i < g_windowCount; ++i) {
    if (SDL_GetWindowID(g_windows[i]->sdl) == id) return g_windows[i];
  }
  return nullptr;
}

// Keyboard and mouse events of a test or of a window system that does not say where they go belong to
// the first window.
PWindow* KeyboardWindow(Uint32 id) {
  PWindow* window = WindowFromEventId(id);
  return window ? window : (g_windowCount ? g_windows[0] : nullptr);
}

void Enqueue(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  if (g_queued >= QueueCapacity) return;
  g_queue[g_queued++] = {window, message, wParam, lParam};
}

void RemoveQueued(int index) {
  memmove(&g_queue[index], &g_queue[index + 1], sizeof(PMessage) * size_t(g_queued - index - 1));
  --g_queued;
}

void DropMessagesOf(const PWindow* window) {
  for (int i = g_queued - 1; i >= 0; --i) {
    if (g_queue[i].window == window) RemoveQueued(i);
  }
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  PWindow* window = WindowFromEventId(event.windowID);
  if (!window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      Enqueue(window, WM_ACTIVATE, WA_ACTIVE, 0);
      Enqueue(window, WM_SETFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      Enqueue(window, WM_ACTIVATE, WA_INACTIVE, 0);
      Enqueue(window, WM_KILLFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Enqueue(window, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      Enqueue(window, WM_SIZE, 0, MakeLParam(event.data1, event.data2));
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      Enqueue(window, WM_PAINT, 0, 0);
      break;
    default:
      break;
  }
}

void TranslateKeyEvent(const SDL_KeyboardEvent& event) {
  PWindow* window = KeyboardWindow(event.windowID);
  PKeyCode key;
  if (!window || !PlatformKeyFromSdlScancode(event.keysym.scancode, &key) || !key.virtualKey) return;
  PLParam lParam = 1 | PLParam(key.scanCode & 0xFF) << 16 | PLParam(key.extended ? 1 : 0) << 24;
  if (event.type == SDL_KEYUP) {
    Enqueue(window, WM_KEYUP, key.virtualKey, lParam | KeyLParamRepeatBit | PLParam(1) << 31);
  } else {
    Enqueue(window, WM_KEYDOWN, key.virtualKey, lParam | (event.repeat ? KeyLParamRepeatBit : 0));
  }
}

// Typed text arrives in UTF-8; the window procedures take single-byte characters, so only the
// characters of the first 256 code points get through.
void TranslateTextEvent(const SDL_TextInputEvent& event) {
  PWindow* window = KeyboardWindow(event.windowID);
  if (!window) return;
  const char* cursor = event.text;
  while (u32 codePoint = Utf8DecodeChar(&cursor)) {
    if (codePoint < 0x100) Enqueue(window, WM_CHAR, codePoint, 1);
  }
}

// The buttons and modifier keys held, as mouse messages report them.
PWParam MouseKeyState() {
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  SDL_Keymod mods = SDL_GetModState();
  PWParam keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
  if (mods & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mods & KMOD_CTRL) keys |= MK_CONTROL;
  return keys;
}

// The button's message: a second click in quick succession is a double click, as a window class
// that asks for double clicks gets it.
unsigned MouseButtonMessage(const SDL_MouseButtonEvent& event) {
  static constexpr unsigned Messages[3][3] = {
      {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
      {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
      {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
  };
  const unsigned* row = Messages[event.button - SDL_BUTTON_LEFT];
  if (event.type == SDL_MOUSEBUTTONUP) return row[1];
  return event.clicks == 2 ? row[2] : row[0];
}

void TranslateMouseButtonEvent(const SDL_MouseButtonEvent& event) {
  PWindow* window = KeyboardWindow(event.windowID);
  if (!window || event.button < SDL_BUTTON_LEFT || event.button > SDL_BUTTON_RIGHT) return;
  Enqueue(window, MouseButtonMessage(event), MouseKeyState(), MakeLParam(event.x, event.y));
}

// Where the pointer went in the window's client area; the game turns the view by its distance from
// the centre, where it puts the pointer back.
void TranslateMouseMotionEvent(const SDL_MouseMotionEvent& event) {
  PWindow* window = KeyboardWindow(event.windowID);
  if (!window) return;
  Enqueue(window, WM_MOUSEMOVE, MouseKeyState(), MakeLParam(event.x, event.y));
}

void TranslateMouseWheelEvent(const SDL_MouseWheelEvent& event) {
  PWindow* window = KeyboardWindow(event.windowID);
  if (!window || event.y == 0) return;
  int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
  int x = 0, y = 0;
  PlatformGetCursorPos(&x, &y);
  PWParam delta = PWParam(std::uint16_t(notches * 120)) << 16;
  Enqueue(window, WM_MOUSEWHEEL, delta | MouseKeyState(), MakeLParam(x, y));
}

void TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateMouseButtonEvent(event.button);
      break;
    case SDL_MOUSEMOTION:
      TranslateMouseMotionEvent(event.motion);
      break;
    case SDL_MOUSEWHEEL:
      TranslateMouseWheelEvent(event.wheel);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKeyEvent(event.key);
      break;
    case SDL_TEXTINPUT:
      TranslateTextEvent(event.text);
      break;
    default:
      break;
  }
}

// Takes every event SDL holds. Polling would stop at SDL's own end-of-poll marker, which can sit
// in front of events pushed after an earlier wait.
void DrainSdlEvents() {
  if (g_videoUsers == 0) return;
  SDL_PumpEvents();
  SDL_Event event;
  while (g_queued <= QueueCapacity - QueueReserve &&
         SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    TranslateEvent(event);
  }
}

}  // namespace

bool PlatformRegisterWindowClass(const char* name, PWndProc proc) {
  if (!name || !proc || strlen(name) >= sizeof g_classes[0].name) {
    SetLastError("Invalid window class");
    return false;
  }
  if (FindClass(name)) {
    SetLastError("Class already exists");
    return false;
  }
  if (g_classCount >= MaxClasses) {
    SetLastError("Too many window classes");
    return false;
  }
  WindowClass& entry = g_classes[g_classCount++];
  StrCopyBounded(entry.name, sizeof entry.name, name);
  entry.proc = proc;
  return true;
}

bool PlatformIsWindowClassRegistered(const char* name) { return name && FindClass(name); }

bool PlatformUnregisterWindowClass(const char* name) {
  WindowClass* entry = name ? FindClass(name) : nullptr;
  if (!entry) return false;
  *entry = g_classes[--g_classCount];
  return true;
}

PWindow* PlatformCreateWindow(const char* className, const char* title, int x, int y, int width, int height) {
  WindowClass* entry = className ? FindClass(className) : nullptr;
  if (!entry) {
    SetLastError("Cannot find window class");
    return nullptr;
  }
  if (g_windowCount >= MaxWindows) {
    SetLastError("Too many windows");
    return nullptr;
  }
  if (!AcquireVideo()) return nullptr;
  KeepOnStandInDesktop(&x, &y);
  // The renderer draws into this window through OpenGL, which SDL cannot add to a window later.
  // Without GL support (a display-less driver without EGL) the window is made without it and the
  // renderer falls back to drawing off screen.
  SDL_Window* sdl = CreateSdlWindow(title ? title : "", x, y, width, height);
  if (!sdl) {
    SetLastError(SDL_GetError());
    ReleaseVideo();
    return nullptr;
  }
  PWindow* window = new PWindow();
  window->sdl = sdl;
  window->proc = entry->proc;
  StrCopyBounded(window->title, sizeof window->title, title);
  g_windows[g_windowCount++] = window;
  window->proc(window, WM_CREATE, 0, 0);
  if (!PlatformIsWindow(window)) return nullptr;
  if (!PlatformHasDisplay()) {
    // Nothing will ever give a window focus without a display: it counts as active and focused.
    Enqueue(window, WM_ACTIVATE, WA_ACTIVE, 0);
    Enqueue(window, WM_SETFOCUS, 0, 0);
  }
  return window;
}

bool PlatformDestroyWindow(PWindow* window) {
  int index = WindowIndex(window);
  if (index < 0 || window->destroying) return false;
  window->destroying = true;
  if (g_cursorClip == window) PlatformClipCursor(nullptr);
  window->proc(window, WM_DESTROY, 0, 0);
  index = WindowIndex(window);
  g_windows[index] = g_windows[--g_windowCount];
  DropMessagesOf(window);
  SDL_DestroyWindow(window->sdl);
  delete window;
  ReleaseVideo();
  return true;
}

bool PlatformIsWindow(PWindow* window) { return WindowIndex(window) >= 0; }

void PlatformShowWindow(PWindow* window) {
  if (PlatformIsWindow(window)) SDL_ShowWindow(window->sdl);
}

void PlatformHideWindow(PWindow* window) {
  if (PlatformIsWindow(window)) SDL_HideWindow(window->sdl);
}

void PlatformSetWindowText(PWindow* window, const char* text) {
  if (!PlatformIsWindow(window)) return;
  StrCopyBounded(window->title, sizeof window->title, text);
  SDL_SetWindowTitle(window->sdl, window->title);
}

const char* PlatformGetWindowText(PWindow* window) { return PlatformIsWindow(window) ? window->title : ""; }

void PlatformSetWindowUserData(PWindow* window, void* data) {
  if (PlatformIsWindow(window)) window->userData = data;
}

void* PlatformGetWindowUserData(PWindow* window) {
  return PlatformIsWindow(window) ? window->userData : nullptr;
}

void PlatformBringWindowToTop(PWindow* window) {
  if (!PlatformIsWindow(window)) return;
  SDL_RaiseWindow(window->sdl);
  SDL_RestoreWindow(window->sdl);
}

// There is no way to lower a window below the others through SDL; a full-screen SDL window
// minimises itself when it loses focus, which serves the same purpose.
void PlatformSendWindowToBottom(PWindow*) {}

bool PlatformGetWorkArea(int* width, int* height) {
  if (!AcquireVideo()) return false;
  if (!PlatformHasDisplay()) {
    StandInDesktop(width, height);
    ReleaseVideo();
    return true;
  }
  SDL_Rect area;
  bool ok = SDL_GetDisplayUsableBounds(0, &area) == 0;
  if (ok) {
    *width = area.w;
    *height = area.h;
  } else {
    SetLastError(SDL_GetError());
  }
  ReleaseVideo();
  return ok;
}

void PlatformSetWindowClientRect(PWindow* window, int left, int top, int width, int height) {
  if (!PlatformIsWindow(window)) return;
  KeepOnStandInDesktop(&left, &top);
  SDL_SetWindowPosition(window->sdl, left, top);
  SDL_SetWindowSize(window->sdl, width > 0 ? width : 1, height > 0 ? height : 1);
}

void PlatformSetWindowStyle(PWindow* window, bool fullScreen) {
  if (!PlatformIsWindow(window)) return;
  SDL_SetWindowBordered(window->sdl, fullScreen ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowAlwaysOnTop(window->sdl, fullScreen ? SDL_TRUE : SDL_FALSE);
}

bool PlatformGetVirtualScreen(int* width, int* height) {
  if (!AcquireVideo()) return false;
  if (!PlatformHasDisplay()) {
    StandInDesktop(width, height);
    ReleaseVideo();
    return true;
  }
  SDL_Rect all = {0, 0, 0, 0};
  int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (all.w == 0 || all.h == 0) {
      all = bounds;
    } else {
      SDL_UnionRect(&all, &bounds, &all);
    }
  }
  ReleaseVideo();
  if (all.w <= 0 || all.h <= 0) return false;
  *width = all.w;
  *height = all.h;
  return true;
}

bool PlatformGetLargestWindow(int* width, int* height) {
  if (PlatformHasDisplay()) return PlatformGetVirtualScreen(width, height);
  *width = LargestStandInWidth;
  *height = LargestStandInHeight;
  return true;
}

int PlatformGetDesktopColorDepth() {
  if (g_colorDepthOverride) return g_colorDepthOverride;
  int bits = 0;
  if (AcquireVideo()) {
    SDL_DisplayMode mode;
    if (PlatformHasDisplay() && SDL_GetDesktopDisplayMode(0, &mode) == 0)
      bits = SDL_BITSPERPIXEL(mode.format);
    ReleaseVideo();
  }
  // A display that names no pixel format (or no display at all) counts as true colour.
  return bits ? bits : 32;
}

void PlatformOverrideDesktopColorDepth(int bits) { g_colorDepthOverride = bits; }

int PlatformGetDesktopRefreshRate() {
  int hertz = 0;
  if (AcquireVideo()) {
    SDL_DisplayMode mode;
    if (PlatformHasDisplay() && SDL_GetDesktopDisplayMode(0, &mode) == 0) hertz = mode.refresh_rate;
    ReleaseVideo();
  }
  return hertz > 0 ? hertz : 0;
}

SDL_Window* PlatformGetSdlWindow(PWindow* window) { return PlatformIsWindow(window) ? window->sdl : nullptr; }

bool PlatformGetCursorPos(int* x, int* y) {
  if (PlatformHasDisplay()) SDL_GetGlobalMouseState(&g_cursorX, &g_cursorY);
  *x = g_cursorX;
  *y = g_cursorY;
  return true;
}

void PlatformSetCursorPos(int x, int y) {
  g_cursorX = x;
  g_cursorY = y;
  if (PlatformHasDisplay()) SDL_WarpMouseGlobal(x, y);
}

bool PlatformGetCursorClientPos(PWindow* window, int* x, int* y) {
  int left = 0, top = 0, right = 0, bottom = 0, globalX = 0, globalY = 0;
  if (!PlatformGetClientRectOnScreen(window, &left, &top, &right, &bottom)) return false;
  PlatformGetCursorPos(&globalX, &globalY);
  *x = globalX - left;
  *y = globalY - top;
  return true;
}

void PlatformClipCursor(PWindow* window) {
  if (!PlatformIsWindow(window)) window = nullptr;
  if (g_cursorClip && g_cursorClip != window) SDL_SetWindowMouseGrab(g_cursorClip->sdl, SDL_FALSE);
  g_cursorClip = window;
  if (window) SDL_SetWindowMouseGrab(window->sdl, SDL_TRUE);
}

PWindow* PlatformGetCursorClipWindow() { return g_cursorClip; }

void PlatformShowCursor(bool show) {
  g_cursorShown = show;
  if (g_videoUsers > 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool PlatformIsCursorShown() { return g_cursorShown; }

bool PlatformGetClientRectOnScreen(PWindow* window, int* left, int* top, int* right, int* bottom) {
  if (!PlatformIsWindow(window)) return false;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window->sdl, &x, &y);
  SDL_GetWindowSize(window->sdl, &width, &height);
  *left = x;
  *top = y;
  *right = x + width;
  *bottom = y + height;
  return true;
}

std::uint32_t PlatformGetWindowEventId(PWindow* window) {
  return PlatformIsWindow(window) ? SDL_GetWindowID(window->sdl) : 0;
}

const char* PlatformLastErrorText() { return g_lastError; }

int PlatformScancodeFromKeyName(const char* name) {
  static constexpr const char* Aliases[][2] = {
      {"Ctrl", "Left Ctrl"}, {"Shift", "Left Shift"}, {"Alt", "Left Alt"}};
  if (!name || !*name) return -1;
  for (const auto& alias : Aliases) {
    if (SDL_strcasecmp(name, alias[0]) == 0) name = alias[1];
  }
  SDL_Scancode code = SDL_GetScancodeFromName(name);
  return code == SDL_SCANCODE_UNKNOWN ? -1 : int(code);
}

bool PlatformQueueKeyEvent(int sdlScancode, bool down) {
  if (g_windowCount == 0 || sdlScancode <= SDL_SCANCODE_UNKNOWN || sdlScancode >= SDL_NUM_SCANCODES)
    return false;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.windowID = SDL_GetWindowID(g_windows[0]->sdl);
  event.key.keysym.scancode = SDL_Scancode(sdlScancode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(sdlScancode));
  return SDL_PushEvent(&event) == 1;
}

bool PlatformQueueMouseMotion(int dx, int dy) {
  if (g_windowCount == 0) return false;
  int x = 0, y = 0;
  PlatformGetCursorClientPos(g_windows[0], &x, &y);
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SDL_GetWindowID(g_windows[0]->sdl);
  event.motion.x = x + dx;
  event.motion.y = y + dy;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  return SDL_PushEvent(&event) == 1;
}

static_assert(PMOUSE_LEFT == SDL_BUTTON_LEFT && PMOUSE_MIDDLE == SDL_BUTTON_MIDDLE &&
              PMOUSE_RIGHT == SDL_BUTTON_RIGHT);

bool PlatformQueueMouseButton(int button, bool down) {
  if (g_windowCount == 0 || button < PMOUSE_LEFT || button > PMOUSE_RIGHT) return false;
  int x = 0, y = 0;
  PlatformGetCursorClientPos(g_windows[0], &x, &y);
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = SDL_GetWindowID(g_windows[0]->sdl);
  event.button.button = Uint8(button);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  return SDL_PushEvent(&event) == 1;
}

bool PlatformPeekMessage(PMessage* out, PWindow* filter, bool remove) {
  DrainSdlEvents();
  for (int i = 0; i < g_queued; ++i) {
    if (filter && g_queue[i].window != filter) continue;
    *out = g_queue[i];
    if (remove) RemoveQueued(i);
    return true;
  }
  if (!g_quitPosted || filter) return false;
  *out = {nullptr, WM_QUIT, PWParam(g_quitCode), 0};
  if (remove) g_quitPosted = false;
  return true;
}

void PlatformWaitMessage() {
  if (g_queued || g_quitPosted) return;
  if (g_videoUsers == 0) {
    SDL_Delay(100);
    return;
  }
  SDL_WaitEventTimeout(nullptr, 100);
}

void PlatformPostMessage(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  Enqueue(window, message, wParam, lParam);
}

void PlatformPostQuitMessage(int exitCode) {
  g_quitPosted = true;
  g_quitCode = exitCode;
}

PLResult PlatformDispatchMessage(const PMessage& message) {
  return PlatformSendMessage(message.window, message.message, message.wParam, message.lParam);
}

PLResult PlatformSendMessage(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  if (!PlatformIsWindow(window)) return 0;
  return window->proc(window, message, wParam, lParam);
}

PLResult PlatformDefWindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  (void)lParam;
  if (message == WM_CLOSE) {
    PlatformDestroyWindow(window);
  } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    PlatformSendMessage(window, WM_CLOSE, 0, 0);
  }
  return 0;
}
