// The device-independent base of a render window: one screen the engine draws into each frame. The
// device layers derive from it and fill the device operations, which are empty here.
//
// A render window is a window object of the system interface's list, in front of the other render
// windows and behind the other window objects (which keep the window's messages and the mouse);
// FirstRenderWindow and NextRenderWindow walk the render windows in that order. It owns a draw base,
// keeps the root geoms it shows (its cameras, by GeomRef, in ascending order of a sort value), runs
// the window's per-frame drawing (RenderFrame, nothing while the device is not ready) and provides
// the engine's debug overlays: the on-screen text grid, the performance-timer table, the memory
// display and the console, with the console variables that switch them.
//
// The text grid holds columns x rows characters (the screen size over the character size), made on
// the first print at the size of that moment and made again when the size changes; each frame
// draws and then clears it. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/drawing/zcounters.h"
#include "engine/zstdlib/zsettingrange.h"
#include "engine/zstdlib/ztypes.h"
#include "engine/zwindows/zwindowobject.h"

class CConsoleCommand;
class SORTLINKREFTAB;
class ZBaseGeom;
class ZDrawBase;
class ZGEOM;
class ZLoadGame;
class ZSaveGame;
class ZViewBase;

// Counters the drawing code raises during a frame; zeroed at the start of every frame.
enum RenderFrameStat : int {
  FRAMESTAT_TRIANGLES = 0,
  FRAMESTAT_CHARACTER_TRIANGLES,
  FRAMESTAT_SPRITES,
  FRAMESTAT_STRIPS,
  FRAMESTAT_PRIMITIVES,
  FRAMESTAT_PRIMITIVES_DRAWN,
  FRAMESTAT_TEXTURES,
  FRAMESTAT_BONES,
  FRAMESTAT_BONES_SKINNED,
  FRAMESTAT_FRAME_TIME,
  FRAMESTAT_ENTRIES,        // sorted draw entries of the views
  FRAMESTAT_TEXTURE_BYTES,  // texels of the textures set, four bytes each
  FRAMESTAT_CHARACTERS,     // skinned primitives drawn
  FRAMESTAT_COUNT
};

class ZRenderDraw : public ZWindowObject {
 public:
  static constexpr int DefaultWidth = 640;
  static constexpr int DefaultHeight = 480;
  static constexpr int DetailLevels = 3;   // LevelOfDetail 0..2
  static constexpr int FirstTextRow = 10;  // PrintLine's row at the start of each frame
  static constexpr int TimerTableRow = 4;  // the row above the timer table
  // The font sizes r_font_size takes: from a tenth of the normal letters to letters 64 times as wide.
  static constexpr ZSettingRange FontSizeRange{0.1, 64.0};

  // Links the window into the system interface's list with a draw base of its own (a device layer
  // may give it another with SetDrawBase), registers its console variables and builds the detail
  // table for the LevelOfDetail option.
  ZRenderDraw();
  ~ZRenderDraw() override;

  // The n-th render window (1-based) of the system interface's list; null when there are fewer.
  static ZRenderDraw* GetRenderWindow(int n);

  // The draw base deletes the window's views and flushes; the device is no longer ready.
  virtual void ReleaseViews();
  virtual void Release() { ReleaseViews(); }
  // Presentation flags the game reads: 1 wide screen, 2 (spare), 3 three screens side by side.
  virtual void SetPresentationFlag1(u8 value) { m_presentation[0] = value; }
  virtual void SetPresentationFlag2(u8 value) { m_presentation[1] = value; }
  virtual void SetPresentationFlag3(u8 value) { m_presentation[2] = value; }
  virtual u8 GetStatus() { return m_status; }
  virtual ZDrawBase* GetDrawBase() { return m_drawBase; }
  // Flushes the draw base when its garbage ring asks for it; true when the frame can be drawn. The
  // device layer begins its scene here.
  virtual bool BeginFrame();
  // True; the device layer ends its scene here.
  virtual bool EndFrame() { return true; }
  virtual void RequestFlush();
  // Maps each distance byte 0..255 to a detail level 0..7 for LevelOfDetail level (limited to
  // 0..2).
  virtual void BuildDetailTable(int level);
  // The nodes of the draw base's skinned entries into out; returns how many.
  virtual int GetSkinnedNodes(ZBaseGeom** out);
  // Releases the draw base and starts it again, giving view 0 the root geoms that still exist.
  virtual void RestoreDrawBase();
  virtual void ReleaseDrawBase();
  virtual void FlushDrawBase();
  // The values a popped scene leaves for the window; nothing in the base.
  virtual void SetPopSceneValues(float value, s32 number) { (void)value, (void)number; }
  // Flushes the draw base and lends the caller its largest free arena block but 200 KB as scratch
  // memory until UnlockDrawBaseGeomsBuffer; returns the size (0, with nothing lent, when the arena
  // has no more).
  virtual int LockDrawBaseGeomsBuffer(void** out);
  virtual void UnlockDrawBaseGeomsBuffer();
  // Shows the finished frame; the device layer's.
  virtual void Present() {}
  // Draws the text grid of columns x rows characters; the device layer's.
  virtual void DrawTextGrid(const char* grid, int columns, int rows) {
    (void)grid, (void)columns, (void)rows;
  }
  // ShowMemoryDisplay with the memory system's readout.
  virtual void DrawMemoryDisplay();
  virtual void ShowMemoryDisplay(const u32* readout, int scale) { (void)readout, (void)scale; }
  virtual void DrawConsole() {}
  // The device window writes the picture; the base writes nothing.
  virtual void SaveScreenshot(const char* fileName) { (void)fileName; }
  void Screenshot(const char* fileName) override { SaveScreenshot(fileName); }

  // The root-geom table; the window deletes a table it is given in place of its own (null gives
  // it an empty one).
  virtual SORTLINKREFTAB* GetRootGeomTable() { return m_rootGeoms; }
  virtual void SetRootGeomTable(SORTLINKREFTAB* table);
  // Hands the table over, leaving the window an empty one.
  SORTLINKREFTAB* TakeRootGeomTable();
  virtual ZViewBase* CreateView(int key);
  virtual ZViewBase* GetView(int key);
  virtual bool RemoveView(ZViewBase* view);
  // Shows the geom from now on: ascending sort value, a new geom in front of equal ones; a geom
  // shown already is left as it is. The geom is told of the window and, while the draw base is
  // active, view 0 (made when missing) draws it.
  virtual void AddRootGeom(ZGEOM* geom, float sortValue);
  // Tells the geom of the window (a camera takes the window's size).
  virtual void NotifyRootGeom(ZGEOM* geom);
  // The n-th GeomRef (from 0) after dropping those that no longer resolve; 0 past the end.
  virtual u32 GetRootGeom(int n);
  // False when the geom is not shown.
  virtual bool RemoveRootGeom(ZGEOM* geom);
  virtual void ClearRootGeoms();
  virtual bool ContainsRootGeom(ZGEOM* geom);
  // Moves the geom to the new sort value; false when it is not shown.
  virtual bool ResortRootGeom(ZGEOM* geom, float sortValue);
  // The root geoms that still exist, in order; those that no longer resolve are dropped.
  std::vector<ZGEOM*> GetRootGeoms();
  // The sort value of the n-th root geom (from 0) of the same list; 0 past the end.
  float GetRootGeomSort(int n);

  // The window's frame: the views, the overlays and the text grid, the console, then the present.
  // Nothing while the engine is not running or the device not ready. It closes the frame of the
  // window's counters last, so no profile scope may enclose it.
  void RenderFrame() override;
  // The device layer posts the geom's screen rectangle; nothing in the base.
  virtual void NotifyGeom(ZGEOM* geom) { (void)geom; }
  // The draw base's frame for this window, then its post-render step.
  virtual void RenderViews();

  virtual int GetWidth() { return m_width; }
  virtual int GetHeight() { return m_height; }
  virtual void SetSize(int width, int height);
  // Width over height.
  virtual float GetAspect() { return float(m_width) / float(m_height); }
  virtual float GetPixelAspect() { return 1.0f; }
  // The HUD's vertical and horizontal scale factors; the screen's pixels as they are.
  virtual void GetScaleFactors(float* vertical, float* horizontal) {
    *vertical = 1.0f;
    *horizontal = 1.0f;
  }
  // How strongly the weather primitives draw (the user's "WeatherEffects" setting, 1 by default).
  void SetWeatherIntensity(float value) { m_weatherIntensity = value; }
  float GetWeatherIntensity() const { return m_weatherIntensity; }
  virtual int GetTextColumns();
  int GetTextRows() override;
  // Character size in pixels: 5 x 6 scaled by the font size.
  virtual int GetCharWidth();
  virtual int GetCharHeight();
  // Both scales must lie in FontSizeRange (so the character sizes stay small integers), else
  // "Error: Font size must be from 0.1 to 64" is logged and nothing changes; the text grid is made
  // again at the new size.
  virtual void SetFontSize(const float size[2]);
  virtual void GetFontSize(float size[2]);
  virtual ZCounters* GetCounters() { return &m_counters; }
  // The timer table below firstRow; returns the next free row, 0 when nothing was printed.
  virtual int DrawTimers(int firstRow);
  virtual void DrawTimerGraph() {}
  // The mouse position (the device layer keeps it up to date); GetCursorPos3 adds a 0.
  virtual void GetCursorPos(s32 position[2]);
  virtual void GetCursorPos3(s32 position[3]);
  virtual void DrawCursor(int mode) { (void)mode; }
  // Writes the text into the grid from the column on, cut at the row's end, and clears what a
  // longer text left there; nothing while ip_debug is 0 or outside the grid.
  void PrintAt(int column, int row, const char* text) override;
  // PrintAt at column 0 of the next row.
  void PrintLine(const char* text) override;
  virtual int GetLevelOfDetail();

  // Device operations; empty here, the device layer's.
  virtual void SetViewport(float x, float y, float width, float height) {
    (void)x, (void)y, (void)width, (void)height;
  }
  // Flags: 1 the picture, 2 the depth buffer.
  virtual void Clear(u32 flags, u32 colour) { (void)flags, (void)colour; }
  virtual void ApplyStateCache() {}
  virtual void ResetStateCache() {}
  virtual void SetPerspectiveOffCenter(float left, float right, float bottom, float top, float nearZ,
                                       float farZ, bool special) {
    (void)left, (void)right, (void)bottom, (void)top, (void)nearZ, (void)farZ, (void)special;
  }
  virtual void SetFog(float start, float end, u32 colour) { (void)start, (void)end, (void)colour; }
  virtual void SetZWrite(bool on) { (void)on; }
  // True: less or equal; false: always.
  virtual void SetZTest(bool on) { (void)on; }

  // Rounds a screen position (0..1) down to whole pixels.
  virtual void SnapToPixels(float position[2]);
  // The device's name; null in the base.
  virtual const char* GetDeviceName() { return nullptr; }
  // The device window draws a progress bar; the base draws nothing.
  virtual void DrawProgress(float progress, u32 colour, int reserved) {
    (void)progress, (void)colour, (void)reserved;
  }
  // The scene node's draw entry: released, or marked changed, in the draw base.
  virtual void ReleaseNodeDrawItem(ZBaseGeom* node);
  virtual void MarkNodeDrawItemChanged(ZBaseGeom* node);
  virtual void ReleaseNodeDrawItemAlways(ZBaseGeom* node);
  // The Windows layer keeps the cursor in the window and answers whether it does; nothing here.
  virtual void ClipCursorToWindow(bool on) { (void)on; }
  virtual bool IsCursorClipped() { return false; }
  // Keys for debugging the renderer, read at the start of every frame; the Windows layer's.
  virtual void HandleDebugKeys() {}
  virtual void SetCursorVisible(bool visible) { m_cursorVisible = visible ? 1.0f : 0.0f; }
  virtual bool IsCursorVisible() { return m_cursorVisible != 0.0f; }
  // The root-geom table in a saved game (count, then each GeomRef with its sort value), after a
  // flush of the draw base. A table that cannot be read whole leaves the window's as it was and
  // answers false.
  virtual bool SaveRootGeoms(ZSaveGame* writer);
  virtual bool LoadRootGeoms(ZLoadGame* reader);
  virtual void PostLoad(ZLoadGame* reader) { (void)reader; }
  // Stores the value and returns the previous one.
  virtual s32 SetRedrawFlag(s32 value);
  // The device layer's per-frame window work; nothing in the base.
  virtual void EndOfFrameStep() {}

  // Kept empty for the device layer; called before every scene change.
  virtual void SceneChangeHook() {}
  // A camera's rendering switch changed: the window's camera set is to be gathered again.
  virtual void OnCameraSetChanged() { ++m_cameraSetChanges; }
  u32 GetCameraSetChanges() const { return m_cameraSetChanges; }
  bool GetClientSize(int* width, int* height) override;

  // The draw base the window uses from now on; owned: deleted with the window (else released).
  void SetDrawBase(ZDrawBase* drawBase, bool owned);
  // Set by the device layer once its device is made; RenderFrame draws nothing while it is false.
  void SetDeviceReady(bool ready) { m_deviceReady = ready ? 1 : 0; }
  bool IsDeviceReady() const { return m_deviceReady != 0; }
  // The detail level (0..7) of each distance byte.
  const u8* GetDetailTable() const { return m_detailTable; }
  s32* GetFrameStats() { return m_frameStats; }
  // The grid as the next RenderFrame draws it: columns x rows characters, null before the first
  // print.
  const char* GetTextGrid() const { return m_textGrid.get(); }
  // The console's toggle request, carried out at the next frame.
  void RequestConsoleToggle() { m_consoleToggle = 1; }
  // The mouse position as the device layer keeps it: pixels, and relative (-0.5..0.5 each).
  void SetCursorPosition(s32 x, s32 y) {
    m_cursorPos[0] = x;
    m_cursorPos[1] = y;
  }
  float* GetRelativeMouse() { return m_relativeMouse; }
  // The desktop's refresh rate, 60 until the device layer reads it.
  s32 GetRefreshRate() const { return m_refreshRate; }
  void SetRefreshRate(s32 hertz) { m_refreshRate = hertz; }
  // Raised and lowered by the game's cut sequences; while non-zero the draw base refreshes the
  // matrices of every geom in use each frame.
  s32& CutSequenceCount() { return m_cutSequenceCount; }
  s32& CutSequenceValue() { return m_cutSequenceValue; }
  // The background colour (0x00RRGGBB) a cut sequence's camera hands the window's renderer.
  u32 GetBackColor() const { return m_backColour; }
  void SetBackColor(u32 colour) { m_backColour = colour; }

  // Layout the cameras read: the picture is drawn for a wide screen (flag 1); the picture spans
  // three screens side by side (flag 3).
  u8 GetWideFlag() const { return m_presentation[0]; }
  // Drawing switches of the window; RENDERFLAG_TEXTURES draws the scene without textures.
  enum : u32 { RENDERFLAG_TEXTURES = 0x10 };
  u32 GetRenderFlags() const { return m_renderFlags; }
  void SetRenderFlags(u32 value, u32 mask) { m_renderFlags = (m_renderFlags & ~mask) | (value & mask); }
  void SetWideFlag(bool on) { SetPresentationFlag1(on ? 1 : 0); }
  u8 GetSplitFlag() const { return m_presentation[2]; }
  void SetSplitFlag(bool on) { SetPresentationFlag3(on ? 1 : 0); }
  // Set by the game's windows when a menu opens.
  u8 GetMenuFlag() const { return m_menuFlag; }
  void SetMenuFlag(u8 value) { m_menuFlag = value; }

  // Console open (or sliding); debug text on: no console, ip_debug set and a text grid to show.
  bool IsConsoleShown();
  bool IsDebugTextOn();

 protected:
  // The text grid at the current size, made (blank) when missing or of another size.
  char* TextGrid();
  void FreeTextGrid();
  // View 0 draws the geom, made with the whole window as its viewport when missing.
  void AddToFirstView(ZGEOM* geom);
  void RegisterConsoleVariables();
  void UnregisterConsoleVariables();
  // RenderFrame's overlays after the views: console, timer table, memory display, text grid, mouse
  // cursor.
  void DrawOverlays();
  void DrawDebugText();
  // The console's frame: a pending toggle, then its update.
  void UpdateConsole();

  u8 m_detailTable[256] = {};
  u8 m_status = 0;
  s32 m_refreshRate = 60;
  void* m_lockedBuffer = nullptr;
  int m_lockedSize = 0;
  u8 m_deviceReady = 0;
  s32 m_frameStats[FRAMESTAT_COUNT] = {};
  s32 m_redrawFlag = 1;
  s32 m_cursorPos[2] = {};
  float m_relativeMouse[2] = {};
  float m_cursorVisible = 0.0f;
  std::unique_ptr<char[]> m_textGrid;
  int m_gridColumns = 0;
  int m_gridRows = 0;
  int m_textRow = FirstTextRow;
  int m_rowsPrinted = 0;
  u8 m_consoleToggle = 0;
  u8 m_presentation[3] = {};
  u8 m_menuFlag = 0;
  u32 m_renderFlags = 0;
  int m_width = DefaultWidth;
  int m_height = DefaultHeight;
  float m_weatherIntensity = 1.0f;
  SORTLINKREFTAB* m_rootGeoms;
  ZCounters m_counters;
  float m_fontSize[2] = {1.0f, 1.0f};
  ZDrawBase* m_drawBase = nullptr;
  bool m_ownsDrawBase = false;
  s32 m_cutSequenceCount = 0;
  s32 m_cutSequenceValue = 0;
  u32 m_backColour = 0;
  u32 m_cameraSetChanges = 0;
  std::vector<std::unique_ptr<CConsoleCommand>> m_commands;
};

// The render windows of the system interface's list, first to last; null at the end.
ZRenderDraw* FirstRenderWindow();
ZRenderDraw* NextRenderWindow(ZRenderDraw* window);
