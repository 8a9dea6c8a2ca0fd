// The Windows render window: construction, adopting and placing the program's window, a window of
// its own, the cursor, the pixel aspect, restart requests and the text grid. Messages, keys and the
// mouse: zrenderwintelinput.cpp.
#include "engine/drawing/_wintel/zrenderwintel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/drawing/_wintel/zexceptionrender.h"
#include "engine/drawing/zrenderbasedll.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zstring.h"
#include "platform/win/psharedcounter.h"

float ZRenderWintel::s_fogNear = 0.65f;
float ZRenderWintel::s_fogFar = 0.95f;
float ZRenderWintel::s_fogNearFarOverride = 0.0f;

namespace {

constexpr const char ClassNamePattern[] = "ZRenderWintelDEFAULT%03d";
constexpr int ClassNameCount = 1000;

char g_className[32] = "";
ZRenderWintel* g_windowUnderConstruction = nullptr;

// The shared counter of running copies and the slot this process took in it (-1: none yet).
char g_counterName[64] = "LarkspurApps";
char g_slotCounterName[64] = "";
int g_instanceSlot = -1;

const ZDisplayMode DisplayModes[] = {
    {640, 480, 32, false},   {800, 600, 32, false},   {1024, 768, 32, false},
    {1280, 1024, 32, false}, {1600, 1200, 32, false}, {0, 0, 0, false},
};

bool DebugVideo() {
  ZRenderBaseDll* renderer = GetRenderModule();
  return renderer && renderer->GetOption(RENDEROPT_DEBUG_VIDEO);
}

ZSysInterfaceWintel* WintelSystem() { return dynamic_cast<ZSysInterfaceWintel*>(SysInterface); }

// The display mode the system runs with; the default window without a platform system.
ZDisplayMode CurrentDisplayMode() {
  ZSysInterfaceWintel* system = WintelSystem();
  return system ? system->GetDisplayMode()
                : ZDisplayMode{ZRenderDraw::DefaultWidth, ZRenderDraw::DefaultHeight, 32, false};
}

// Once per process: the first name of the pattern no class is registered under (the last one when
// all are taken).
void ChooseWindowClassName() {
  if (g_className[0]) return;
  for (int n = 0; n < ClassNameCount; ++n) {
    snprintf(g_className, sizeof g_className, ClassNamePattern, n);
    if (!PlatformIsWindowClassRegistered(g_className)) return;
  }
}

// The system's colour depth: a configured full-screen depth stands, else the desktop's.
void TakeDesktopColorDepth() {
  ZSysInterfaceWintel* system = WintelSystem();
  if (!system) return;
  ZDisplayMode mode = system->GetDisplayMode();
  if (mode.colorDepth && mode.fullScreen) return;
  int depth = PlatformGetDesktopColorDepth();
  system->SetColorDepth(depth);
  if (depth < ZRenderWintel::MinColorDepth) {
    throw ZExceptionRender("Fatal",
                           "This program requires that the display settings are set to high color or "
                           "true color.");
  }
  if (DebugVideo()) SysCom->SetSource(ZSRC)->Printf("Color depth %d", depth);
}

// This process's place among the running copies, taken once per counter name; -1 when the counter
// cannot be had.
int InstanceSlot() {
  if (g_instanceSlot >= 0 && strcmp(g_slotCounterName, g_counterName) == 0) return g_instanceSlot;
  u32 taken = 0;
  if (!PlatformTakeSharedCounter(g_counterName, &taken)) return -1;
  StrCopyBounded(g_slotCounterName, sizeof g_slotCounterName, g_counterName);
  g_instanceSlot = int(taken);
  return g_instanceSlot;
}

// The desktop: the larger of the primary screen's usable area and the rectangle of all screens.
void DesktopSize(int* width, int* height) {
  int workWidth = 0, workHeight = 0, allWidth = 0, allHeight = 0;
  PlatformGetWorkArea(&workWidth, &workHeight);
  PlatformGetVirtualScreen(&allWidth, &allHeight);
  *width = std::max(workWidth, allWidth);
  *height = std::max(workHeight, allHeight);
}

s32 ClampToInt(s64 value) { return s32(std::clamp<s64>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

ZRenderWintel::ZRenderWintel(void* instance, PWindow* ownerWindow) : ZRenderX86(instance, ownerWindow) {
  m_ownerWindow = nullptr;
  TakeDesktopColorDepth();
  ZSysInterfaceWintel* system = WintelSystem();
  if (system && system->GetDisplayMode().fullScreen) system->SetWindowPosition(0, 0);
  m_cursorShownAtStart = PlatformIsCursorShown();
  ChooseWindowClassName();
  // The fog's near and far ends are parts of the far plane's distance.
  RegisterCommand(&m_fogOverrideCommand,
                  new (std::nothrow) CConsoleCommandFloat("r_fog_near_far_override", nullptr,
                                                          &s_fogNearFarOverride, SwitchRange));
  RegisterCommand(&m_fogNearCommand,
                  new (std::nothrow) CConsoleCommandFloat("r_fog_near", nullptr, &s_fogNear, {0.0, 1.0}));
  RegisterCommand(&m_fogFarCommand,
                  new (std::nothrow) CConsoleCommandFloat("r_fog_far", nullptr, &s_fogFar, {0.0, 1.0}));
}

ZRenderWintel::~ZRenderWintel() {
  if (m_cursorClipped || (m_window && PlatformGetCursorClipWindow() == m_window)) {
    ClipCursorToWindow(false);
    PlatformShowCursor(m_cursorShownAtStart);
  }
  ReleaseCommand(&m_fogOverrideCommand);
  ReleaseCommand(&m_fogNearCommand);
  ReleaseCommand(&m_fogFarCommand);
  // A window made by CreateRenderWindow goes with the object its messages reach.
  if (m_window && PlatformGetWindowUserData(m_window) == this) {
    PlatformSetWindowUserData(m_window, nullptr);
    PlatformDestroyWindow(m_window);
  }
}

void ZRenderWintel::SetInstanceCounterName(const char* name) {
  StrCopyBounded(g_counterName, sizeof g_counterName, name);
}

const char* ZRenderWintel::GetWindowClassName() { return g_className; }

// Adopting the window ------------------------------------------------------------------------------

void ZRenderWintel::SetupWindow(PWindow* window, const char* title) {
  m_window = window;
  ZDisplayMode mode = CurrentDisplayMode();
  // The resolution is what a restart keeps unless another is asked for.
  if (ZSysInterfaceWintel* system = WintelSystem()) system->PendingDisplayMode() = mode;
  SysCom->SetSource(ZSRC)->Printf("Resolution=%dx%d", mode.width, mode.height);
  ZWindowRect rect = WindowPlacement(mode);
  OffsetForRunningCopies(&rect);
  PlaceWindow(mode, rect);
  PlatformSetWindowText(m_window, title);
  PlatformShowWindow(m_window);
  PlatformBringWindowToTop(m_window);
  CentreCursor();
  ClipCursorToWindow(true);
}

// A window centred on the desktop (the larger of the primary screen's usable area and the rectangle
// of all screens) unless the options place it; full screen at the origin.
ZWindowRect ZRenderWintel::WindowPlacement(const ZDisplayMode& mode) {
  int desktopWidth = 0, desktopHeight = 0;
  DesktopSize(&desktopWidth, &desktopHeight);
  int centreX = desktopWidth / 2, centreY = desktopHeight / 2;
  ZSysInterfaceWintel* system = WintelSystem();
  s32 x = system ? system->GetWindowX() : -1, y = system ? system->GetWindowY() : -1;
  if (x == -1) {
    x = centreX - mode.width / 2;
    y = centreY - mode.height / 2;
    if (system) system->SetWindowPosition(x, y);
  }
  if (mode.fullScreen) return {0, 0, mode.width, mode.height};
  return {x, y, ClampToInt(s64(x) + mode.width), ClampToInt(s64(y) + mode.height)};
}

// Each copy of the program running before moves the window one width further right, full screen
// too, as long as it stays on the desktop; the counter is optional.
void ZRenderWintel::OffsetForRunningCopies(ZWindowRect* rect) {
  int slot = InstanceSlot();
  if (slot <= 0) return;
  int desktopWidth = 0, desktopHeight = 0;
  DesktopSize(&desktopWidth, &desktopHeight);
  s32 width = rect->right - rect->left;
  s32 left = PlaceForRunningCopy(rect->left, width, desktopWidth, slot);
  rect->left = left;
  rect->right = ClampToInt(s64(left) + width);
}

s32 ZRenderWintel::PlaceForRunningCopy(s32 left, s32 width, s32 desktopWidth, int place) {
  if (width <= 0 || place <= 0) return left;
  // The places one whole width apart from the first window that lie on the desktop: steps from
  // lowest to highest (the first window's is 0).
  s64 lowest = -(s64(left) / width), highest = (s64(desktopWidth) - width - left) / width;
  if (left < 0 || highest < 0) return left;  // the first window itself does not fit: all stay there
  s64 places = highest - lowest + 1;
  // To the right first, then round from the desktop's left edge.
  s64 index = place % places;
  s64 step = index <= highest ? index : lowest + (index - highest - 1);
  return ClampToInt(left + step * width);
}

void ZRenderWintel::PlaceWindow(const ZDisplayMode& mode, const ZWindowRect& rect) {
  PlatformSetWindowStyle(m_window, mode.fullScreen);
  PlatformSetWindowClientRect(m_window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  ZWindowRect client;
  GetWindowRectangle(&client);
  int width = client.right - client.left, height = client.bottom - client.top;
  if (DebugVideo()) SysCom->SetSource(ZSRC)->Printf("WindowRect = %d,%d,%d,%d", 0, 0, width, height);
  if (mode.fullScreen) {
    SetSize(mode.width, mode.height);
  } else {
    SetSize(width, height);
  }
}

void ZRenderWintel::CentreCursor() {
  ZWindowRect rect;
  GetWindowRectangle(&rect);
  s32 x = (rect.left + rect.right) >> 1, y = (rect.top + rect.bottom) >> 1;
  PlatformSetCursorPos(x, y);
  SetCursorPosition(x, y);
}

void ZRenderWintel::GetWindowRectangle(ZWindowRect* out) {
  *out = {0, 0, 0, 0};
  int left, top, right, bottom;
  if (PlatformGetClientRectOnScreen(m_window, &left, &top, &right, &bottom))
    *out = {left, top, right, bottom};
}

// A window of its own -------------------------------------------------------------------------------

bool ZRenderWintel::CreateRenderWindow(const char* className, const char* windowName, u32 style, u32 exStyle,
                                       const ZWindowRect& rect, PWindow* owner) {
  (void)style, (void)exStyle, (void)owner;
  if (!className) {
    className = g_className;
    if (!PlatformIsWindowClassRegistered(className) &&
        !PlatformRegisterWindowClass(className, StaticWindowProc))
      return false;
  }
  g_windowUnderConstruction = this;
  PWindow* window = PlatformCreateWindow(className, windowName, rect.left, rect.top, rect.right - rect.left,
                                         rect.bottom - rect.top);
  if (window) {
    PlatformSetWindowUserData(window, this);
    m_window = window;
  }
  g_windowUnderConstruction = nullptr;
  return true;
}

PLResult ZRenderWintel::StaticWindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) {
  auto* self = static_cast<ZRenderWintel*>(PlatformGetWindowUserData(window));
  if (!self) self = g_windowUnderConstruction;
  if (!self) return 0;
  return self->WindowProc(window, message, wParam, lParam);
}

void ZRenderWintel::ShowRenderWindow(bool show) {
  if (show) PlatformShowWindow(m_window);
}

void ZRenderWintel::CloseWindow() {
  ClipCursorToWindow(false);
  PlatformShowCursor(true);
  PlatformHideWindow(m_window);
}

// Cursor, aspect, requests ----------------------------------------------------------------------------

void ZRenderWintel::ClipCursorToWindow(bool on) {
  m_cursorClipped = on;
  PlatformClipCursor(on ? m_window : nullptr);
}

float ZRenderWintel::GetPixelAspect() {
  if (GetWideFlag()) return GetHeight() ? float(GetWidth()) / float(GetHeight()) * 0.5625f : 1.0f;
  // A window's pixels are the desktop's, square whatever the desktop's shape: measured against a 4:3
  // screen, a window on a wider desktop would draw every picture squashed.
  if (!CurrentDisplayMode().fullScreen) return 1.0f;
  const int width = GetWidth(), height = GetHeight();
  if (height <= 0 || width <= 0) return 1.0f;
  unsigned screenWidth = unsigned(width), screenHeight = unsigned(height);
  // Three or two screens side by side show one picture each.
  if (screenWidth / 3 >= screenHeight) screenWidth /= 3;
  if (screenWidth / 2 >= screenHeight) screenWidth /= 2;
  return float(screenWidth) / float(screenHeight) * 0.75f;
}

void ZRenderWintel::RequestRenderer(const char* name) {
  ZSysInterfaceWintel* system = WintelSystem();
  if (!system || !name || StrCmpNoCase(name, system->GetDrawDll().c_str()) == 0) return;
  ZDisplayMode mode = system->GetDisplayMode();
  system->PendingDisplayMode().width = mode.width;
  system->PendingDisplayMode().height = mode.height;
  system->RequestDisplayRestart(name);
}

void ZRenderWintel::RequestDisplayMode(const ZDisplayMode& mode) {
  ZSysInterfaceWintel* system = WintelSystem();
  if (!system) return;
  ZDisplayMode current = system->GetDisplayMode();
  bool changed = mode.width != current.width || mode.height != current.height ||
                 mode.colorDepth != current.colorDepth || mode.fullScreen != current.fullScreen;
  system->PendingDisplayMode() = mode;
  if (changed) system->RequestDisplayRestart(nullptr);
}

const ZDisplayMode* ZRenderWintel::GetDisplayModes() { return DisplayModes; }

void ZRenderWintel::CheckPixelFormat(u32 pixelFormatFlags) {
  if (pixelFormatFlags & PixelFormatNeedsPalette)
    throw ZExceptionRender("RenderWintel", "Pixel format requires pallette. Not supported by render");
}

bool ZRenderWintel::IsFrameShown() {
  ZSysInterfaceWintel* system = WintelSystem();
  return !system || system->IsFrameShown();
}

void ZRenderWintel::RenderAndSaveScreenshot(const char* path) {
  RenderFrame();
  SaveScreenshot(path);
}

// Text grid -------------------------------------------------------------------------------------------

void ZRenderWintel::DrawTextGrid(const char* grid, int columns, int rows) {
  (void)grid, (void)columns, (void)rows;
  DrawStatistics(GetTextRows() - 1);
  // The statistics went into the grid that is drawn now.
  const char* cells = GetTextGrid();
  if (!cells || GetWidth() <= 0 || GetHeight() <= 0) return;
  SetViewport(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
  SetPerspectiveOffCenter(-0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 1.5f, false);
  SetZTest(false);
  float charWidth = float(GetCharWidth()) * 2.0f / float(GetWidth());
  float charHeight = float(GetCharHeight()) * 2.0f / float(GetHeight());
  float y = 1.0f - charHeight;
  for (int row = 0; row < m_gridRows; ++row, y -= charHeight)
    DrawTextRow(cells + size_t(row) * size_t(m_gridColumns), m_gridColumns, y, charWidth, charHeight);
  SetZTest(true);
}

// One quad per character; blanks, line feeds and empty cells take their place without a quad.
void ZRenderWintel::DrawTextRow(const char* text, int length, float y, float charWidth, float charHeight) {
  float x = -1.0f;
  for (int column = 0; column < length; ++column, x += charWidth) {
    auto character = u8(text[column]);
    if (character == 0 || character == '\n' || character == ' ') continue;
    DrawGlyph(character, x, y, charWidth, charHeight, 1.0f);
  }
}

void ZRenderWintel::DrawUserQuad(const ZUserQuad& quad) {
  static constexpr u16 Indices[4] = {0, 1, 2, 3};
  // Bottom left, bottom right, top left, top right: the strip's triangles face the viewer.
  ZUserVertex corners[4] = {
      {quad.left, quad.bottom, quad.depth, {}, quad.colour, quad.u0, quad.v1},
      {quad.right, quad.bottom, quad.depth, {}, quad.colour, quad.u1, quad.v1},
      {quad.left, quad.top, quad.depth, {}, quad.colour, quad.u0, quad.v0},
      {quad.right, quad.top, quad.depth, {}, quad.colour, quad.u1, quad.v0},
  };
  DrawUserPrimitive(USERPRIM_TRIANGLE_STRIP, corners, 4, Indices, 4);
}

void ZRenderWintel::DrawGlyph(u8 code, float x, float y, float width, float height, float depth) {
  float u = m_glyphOrigins[code][0], v = m_glyphOrigins[code][1];
  DrawUserQuad({x, y, x + width, y + height, depth, 0xFFFFFFFF, u, v, u + GlyphWidth, v + GlyphHeight});
}
