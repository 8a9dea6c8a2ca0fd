// The Windows layer of a render window. It sizes, places and styles the program's window from the
// resolution options (each further running copy of the program one window width to the right of
// the one before), keeps the cursor inside the window and hidden while it has the focus, turns the
// window's messages into the system interface's key and mouse records, records display-mode and
// renderer changes for the next engine start, draws the text grid and reads the renderer's debug
// keys.
//
// Mouse: while the cursor is clipped, each frame's mouse position is compared with the window's
// centre; the difference goes into the system's mouse position (unless the cursor is shown) and
// into the relative mouse position, whose components stay within [-0.5, 0.5], and the cursor is
// put back at the centre.
//
// Keys: a key-down sets the down bit of the record of its virtual-key code and, unless the keyboard
// is read through the input devices, of its scan code; a first press (not an auto-repeat) also sets
// pressed, the press time and the double-tap bit when the previous press lies at most 255 ticks
// back. Mouse buttons write the records of the button codes the same way.
//
// The device layer derives from it: it adopts the program's window with SetupWindow and supplies
// OnPaint, OnResize and InitDevice. Everything runs on the main thread.
#pragma once

#include <memory>
#include <optional>

#include "engine/drawing/_wintel/zprimclipper.h"
#include "engine/drawing/_wintel/zrenderx86.h"
#include "platform/win/pwinwindow.h"

// A rectangle in screen pixels, right and bottom exclusive.
struct ZWindowRect {
  s32 left;
  s32 top;
  s32 right;
  s32 bottom;
};

// A vertex of DrawUserPrimitive, 36 bytes: position, three floats the device layer may use,
// colour (A8R8G8B8), texture coordinates.
struct ZUserVertex {
  float x, y, z;
  float spare[3];
  u32 colour;
  float u, v;
};
static_assert(sizeof(ZUserVertex) == 36, "the device layer reads 36-byte vertices");

// A screen-aligned quad in clip space: left and right, bottom and top (y up), its depth and colour,
// and the texture rectangle, (u0, v0) at the top left.
struct ZUserQuad {
  float left, bottom, right, top;
  float depth;
  u32 colour;
  float u0, v0, u1, v1;
};

// Kinds of DrawUserPrimitive.
enum UserPrimitiveKind : int {
  USERPRIM_TRIANGLE_STRIP = 0,
  USERPRIM_TRIANGLE_FAN = 1,
  USERPRIM_TRIANGLE_LIST = 2,
  USERPRIM_LINE_STRIP = 3,
  USERPRIM_LINE_LIST = 4,
};

class ZWeatherSet;

class ZRenderWintel : public ZRenderX86 {
 public:
  // The window's private messages: draw two frames and paint; switch key and mouse input off
  // (wParam non-zero) or on; a command of the debug tool.
  enum : unsigned { WM_RENDER_FRAME = 2019, WM_DISABLE_INPUT = 2030, WM_TOOL_COMMAND = 2031 };
  static constexpr int MinColorDepth = 16;
  static constexpr ZTime DoubleTapTicks = 256;  // a press closer than this to the last is a double tap
  static constexpr u32 ConsoleScanCode = 0x29;  // the key left of 1 opens and closes the console
  static constexpr u32 PixelFormatNeedsPalette = 0x80;
  static constexpr int GlyphCount = 256;
  static constexpr float GlyphWidth = 0.0390625f;  // 5 of the font texture's 128 pixels
  static constexpr float GlyphHeight = 0.046875f;  // 6 of its 128 pixels
  // Scan-code records of the mouse buttons and of the left double click; the key record of the
  // double click is virtual-key code 0x29.
  static constexpr int LeftButtonInput = 253;
  static constexpr int RightButtonInput = 254;
  static constexpr int MiddleButtonInput = 255;
  static constexpr int DoubleClickInput = 252;
  static constexpr int DoubleClickKey = 0x29;
  // Weather records handed to DrawSnow at a time.
  static constexpr int SnowBatch = 2048;
  static constexpr int SnowRecordFloats = 6;     // centre x, y, z, size, u0, u1
  static constexpr int StreakRecordFloats = 14;  // four camera-space corners, u0, u1

  // Checks the desktop's colour depth (throws ZExceptionRender with "Fatal" and "This program
  // requires that the display settings are set to high color or true color." below 16 bits, unless
  // a full-screen depth is configured), picks the window-class name once per process and registers
  // r_fog_near_far_override, r_fog_near and r_fog_far. A throw leaves no command registered.
  ZRenderWintel(void* instance, PWindow* ownerWindow);
  // Frees the cursor and unregisters the console variables.
  ~ZRenderWintel() override;

  // Adopts the program's window (the handle given by the device layer): sizes and places it for
  // the resolution options and the running copies before this one, shows it under the title, puts
  // the cursor at its centre and keeps the cursor inside.
  void SetupWindow(PWindow* window, const char* title);
  // Makes a window of its own under the chosen class name (registered on first use; a className
  // gives another registered class) with the client rectangle; false when the class cannot be
  // registered. Styles and owner have no meaning on this platform.
  virtual bool CreateRenderWindow(const char* className, const char* windowName, u32 style, u32 exStyle,
                                  const ZWindowRect& rect, PWindow* owner);
  virtual void ShowRenderWindow(bool show);
  // The window's messages, from the system interface's window procedure (or the window class's own
  // for a window made by CreateRenderWindow). Unhandled messages get the default handling.
  PLResult WindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) override;
  // WM_CREATE: the device, then a fresh frame clock.
  virtual void OnCreate(PLParam parameters);
  // Loses the focus, then ends the run unless a restart is pending.
  virtual void OnClose();
  virtual void OnKeyDown(PWParam virtualKey, PLParam keyData);
  virtual void OnKeyUp(PWParam virtualKey, PLParam keyData);
  // Mouse buttons at client coordinates (keys: the MK_ flags).
  virtual void OnLeftButtonDown(int keys, int x, int y);
  virtual void OnLeftButtonUp(int keys, int x, int y);
  virtual void OnLeftButtonDoubleClick(int keys, int x, int y);
  virtual void OnRightButtonDown(int keys, int x, int y);
  virtual void OnRightButtonUp(int keys, int x, int y);
  virtual void OnMiddleButtonDown(int keys, int x, int y);
  virtual void OnMiddleButtonUp(int keys, int x, int y);
  // The system frame's mouse position in client coordinates (see the file's model).
  void OnMouseMove(int keys, int x, int y) override;
  // Adds the signed wheel movement to the wheel component of the system's mouse position.
  virtual void OnMouseWheel(int delta);
  // True: the window keeps its own cursor.
  virtual bool OnSetCursor() { return true; }
  // Gaining the focus clears the key records, clips and hides the cursor; losing it frees the
  // cursor and shows it as it was.
  virtual void OnGainFocus();
  virtual void OnLoseFocus();
  virtual void OnPaint(u32 value) = 0;
  virtual void OnResize(int width, int height) = 0;
  // Typed characters go to the open console, unless a console toggle is pending.
  virtual void OnChar(int character, PLParam keyData);
  // Draws a small indexed primitive from memory; the device layer's.
  virtual void DrawUserPrimitive(UserPrimitiveKind kind, const ZUserVertex* vertices, int vertexCount,
                                 const u16* indices, int indexCount) {
    (void)kind, (void)vertices, (void)vertexCount, (void)indices, (void)indexCount;
  }
  virtual void InitDevice() = 0;
  // Throws ZExceptionRender ("RenderWintel", "Pixel format requires pallette. Not supported by
  // render") for a pixel format whose flags need a palette.
  virtual void CheckPixelFormat(u32 pixelFormatFlags);
  // The window's client rectangle on the screen; all zero without a window.
  virtual void GetWindowRectangle(ZWindowRect* out);
  virtual void OnToolCommand(PWParam value) { (void)value; }
  // Draws a frame, then the device layer writes it to the file.
  virtual void RenderAndSaveScreenshot(const char* path);
  // Whether the picture of the frame being run reaches the screen (the system's "ShowEveryNthFrame");
  // true without the platform's system.
  static bool IsFrameShown();

  // The statistics line as the last text row, then the grid as 5 x 6-pixel glyphs of the built-in
  // font through the device operations.
  void DrawTextGrid(const char* grid, int columns, int rows) override;
  void ClipCursorToWindow(bool on) override;
  bool IsCursorClipped() override { return m_cursorClipped; }
  // Wide screen: width over height against a 16:9 picture. In a window 1 (square pixels); full
  // screen, width over height corrected for the screen (one of three or two screens side by side)
  // against a 4:3 picture.
  float GetPixelAspect() override;
  void DrawCursor(int mode) override { (void)mode; }
  // With the debug options on: Ctrl+Page Up runs the game ten times as fast while held, Ctrl+Page
  // Down a tenth as fast; '8' toggles the polygon limit, '9' and '0' the debug display bits.
  void HandleDebugKeys() override;
  // Records the renderer (when it is another) or the display mode for the next engine start and
  // asks for the restart.
  void RequestRenderer(const char* name) override;
  void RequestDisplayMode(const ZDisplayMode& mode) override;
  // 640x480 to 1600x1200 at 32 bits, ended by an all-zero record.
  const ZDisplayMode* GetDisplayModes() override;
  // The engine started: the window has the focus.
  void OnEngineStart() override { OnGainFocus(); }
  // Frees and shows the cursor and hides the window. Hidden, not destroyed: the window's procedure
  // and device are not run again on the way out.
  void CloseWindow() override;

  // Cutting scene triangles to a convex volume (zprimclipper.h). The window keeps one clip volume:
  // a new one replaces (and frees) the last; planes are given inside where a x + b y + c z + d >= 0.
  virtual ZClipVolume* CreateClipVolume(u32 kind, u32 planeCount, const ZClipPlane* planes, u32 userValue);
  virtual void FreeClipVolume();
  ZClipVolume* GetClipVolume() const { return m_clipper.GetClipVolume(); }
  // Hands the pieces of the chain's triangles inside the stored planes to the sink, the records
  // placed by the rotation and position; skin gives the bone matrices of skinned records.
  virtual void GatherPrimTriangles(ZTriangleSink* sink, u32 planeCount, const ZClipPlane* planes,
                                   u32 firstPrim, const ZMat3& rotation, const ZVec3& position,
                                   const ZSkinMatrix* skin, u32 boneCount);
  // One strip, and one triangle with its source triangle, cut to the stored planes.
  virtual void ClipStrip(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount, const ZVec3* vertices,
                         u32 count, bool markEdges);
  virtual void ClipTriangle(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount,
                            const ZVec3 triangle[3], const ZVec3 source[3], bool markEdges);

  // The running copies are counted in the shared counter of this name ("LarkspurApps"); a test
  // names its own. The slot a process takes is kept: later windows of the process take the same.
  static void SetInstanceCounterName(const char* name);
  // The left edge of the window of the copy at a place among the running copies (0: the first),
  // whose first window has its left edge at left: one width further right for each place, round
  // to the desktop's left edge when the next place would leave the desktop, so every copy's window
  // lies on it. A first window that does not fit on the desktop keeps every copy at its place.
  static s32 PlaceForRunningCopy(s32 left, s32 width, s32 desktopWidth, int place);
  // The window-class name chosen for this process ("ZRenderWintelDEFAULT000" and on).
  static const char* GetWindowClassName();

  // Weather on the processor: places the first trunc(weather-effects factor x count) particles of
  // the set in each of its boxes (those the box shows and the planes keep) and hands them to
  // DrawSnow in batches of at most SnowBatch records: flakes as centres in the set's frame with the
  // four corner offsets of a quad facing the camera, streaks as camera-space parallelograms (no
  // corners). rotation and offset take the set's frame into camera space. Main thread only: the
  // records live in one static array.
  void DeformSnow(const ZMat3& rotation, const ZVec3& offset, const ZWeatherSet& set);
  // Draws weather records (layouts: SnowRecordFloats with corners, StreakRecordFloats without) in
  // the colour; the device layer's. The records are overwritten by the next DeformSnow batch.
  virtual void DrawSnow(const float* records, int count, const ZVec3* corners, u32 colour) {
    (void)records, (void)count, (void)corners, (void)colour;
  }
  // The particles of a weather set of count that the weather-effects factor lets through:
  // trunc(factor x count), within 0 .. count.
  int WeatherParticleCount(int count) const;
  // The camera-facing unit quad of flakes: the corners (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5),
  // (-0.5, 0.5) carried back through the rotation's rows, each made unit length (a zero row stays
  // zero).
  static void SnowCorners(const ZMat3& rotation, ZVec3 out[4]);

  // The weather code stores the "WeatherEffects" value here whenever it draws; the snow reads it.
  float& WeatherEffectsFactor() { return m_weatherEffects; }
  // Set by the device layer from the processor's features (unless DisableMMX, DisableSSE).
  void SetProcessorFeatures(bool mmx, bool sse) {
    m_mmxInUse = mmx ? 1 : 0;
    m_sseInUse = sse ? 1 : 0;
  }
  bool IsMmxInUse() const { return m_mmxInUse != 0; }
  bool IsSseInUse() const { return m_sseInUse != 0; }
  // The (u, v) of each character's glyph in the font texture, filled by the device layer.
  float (*GlyphOrigins())[2] { return m_glyphOrigins; }
  // The device layer's frame-rate sample ring and write index, and its polygon limit.
  u8* FrameRateSamples() { return m_frameRateSamples; }
  int& FrameRateSampleIndex() { return m_frameRateIndex; }
  s32 GetPolygonLimit() const { return m_polygonLimit; }
  // The process-wide fog values of the console; nothing in the renderer reads them.
  static float GetFogNear() { return s_fogNear; }
  static float GetFogFar() { return s_fogFar; }
  static float GetFogNearFarOverride() { return s_fogNearFarOverride; }

 protected:
  // SetupWindow's steps.
  ZWindowRect WindowPlacement(const ZDisplayMode& mode);
  void OffsetForRunningCopies(ZWindowRect* rect);

  void PlaceWindow(const ZDisplayMode& mode, const ZWindowRect& rect);
  void CentreCursor();
  // The class of CreateRenderWindow's windows: finds the object by the window's user data, else the
  // window under construction.
  static PLResult StaticWindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam);
  // The message's records set as the key tables take it (see the file's model).
  void TakeKeyDown(PWParam virtualKey, PLParam keyData);
  // WindowProc's key and mouse messages; false for other messages.
  bool DispatchInput(unsigned message, PWParam wParam, PLParam lParam);
  bool MouseMessagesBlocked();
  void DrawTextRow(const char* text, int length, float y, float charWidth, float charHeight);
  // DeformSnow's placement of one box, in plain and four-lane (SSE) arithmetic.
  class SnowBatcher;
  void PlaceSnowInBox(SnowBatcher& batcher, const ZWeatherSet& set, int box, int first, int end);
  void PlaceSnowInBoxSse(SnowBatcher& batcher, const ZWeatherSet& set, int box, int count);
  void PlaceStreaksInBox(SnowBatcher& batcher, const ZWeatherSet& set, int box, int count,
                         const ZMat3& rotation, const ZVec3& offset);
  // The quad as a strip of four vertices through DrawUserPrimitive.
  void DrawUserQuad(const ZUserQuad& quad);
  // The glyph of the code (every code 0 to 255 has a cell of the font texture) in white, its bottom
  // left corner at (x, y).
  void DrawGlyph(u8 code, float x, float y, float width, float height, float depth);

  u8 m_mmxInUse = 0;
  u8 m_sseInUse = 0;
  bool m_cursorClipped = false;
  bool m_cursorShownAtStart;
  u8 m_frameRateSamples[128] = {};
  int m_frameRateIndex = 0;
  s32 m_polygonLimit = 40000;
  float m_weatherEffects = 1.0f;
  std::optional<u32> m_snowColour;  // the colour DeformSnow last drew with
  float m_glyphOrigins[GlyphCount][2] = {};
  u32 m_paintValue = 0;    // passed to OnPaint; nothing sets it
  ZPrimClipper m_clipper;  // the clip volume and the clipper's work buffers
  std::unique_ptr<CConsoleCommand> m_fogOverrideCommand;
  std::unique_ptr<CConsoleCommand> m_fogNearCommand;
  std::unique_ptr<CConsoleCommand> m_fogFarCommand;

  static float s_fogNear;
  static float s_fogFar;
  static float s_fogNearFarOverride;
};
