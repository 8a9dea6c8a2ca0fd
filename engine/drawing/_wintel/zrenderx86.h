// The processor-side layer of a render window, between the drawing core's render-window base and
// the Windows layer; it makes no window-system call. It adds the renderer's console variables
// (r_gamma, r_fog, r_show_draw_modes), the statistics line with the triangle rate, the timer table
// made clickable (a click puts a timer into or out of one of six selection groups), the renderer
// options the menus read and set, fog switching, gamma storage in the renderer module, and the
// fields the device layer reads.
//
// The fog switch and the draw-mode display are process-wide: one value for every render window,
// registered as console variables by each window and removed with it. So are the triangle-rate
// measurement and the timer table's click state. Main thread only.
#pragma once

#include <memory>

#include "engine/drawing/zrenderdraw.h"
#include "engine/system/_wintel/zsysinterfacewintel.h"

struct ZCounter;
struct PWindow;

// Kinds of GetRenderOption and SetRenderOption; the device layer handles 1, 2, 3, 7 and 8 itself.
enum RenderOptionKind : int {
  RENDEROPTION_ANISOTROPY = 1,  // s32
  RENDEROPTION_ANTIALIAS = 2,   // s32
  RENDEROPTION_DXT = 3,         // s32: 1 while DXT textures are enabled (DisableDXT off)
  RENDEROPTION_GAMMA = 6,       // float, set only
  RENDEROPTION_EMBM = 7,        // s32: 1 while bump mapping is enabled (DisableEMBM off)
  RENDEROPTION_TRILINEAR = 8,   // s32
  RENDEROPTION_LEVEL_OF_DETAIL = 9,
};

// What GetCaps reports: capability flags and a mask of the multisample kinds the device offers.
enum : u32 {
  RENDERCAP_ANISOTROPY = 0x01,
  RENDERCAP_ANTIALIAS = 0x02,
  RENDERCAP_EMBM = 0x04,
  RENDERCAP_DXT = 0x08,
  RENDERCAP_TRILINEAR = 0x10,
};
struct ZRenderCaps {
  u32 flags;
  u32 multisampleMask;
};

// The debug colours (A8R8G8B8 at half alpha), in the order of the timer table's selection groups.
enum DebugColour : int {
  DEBUGCOLOUR_RED,
  DEBUGCOLOUR_GREEN,
  DEBUGCOLOUR_BLUE,
  DEBUGCOLOUR_YELLOW,
  DEBUGCOLOUR_CYAN,
  DEBUGCOLOUR_MAGENTA,
  DEBUGCOLOUR_COUNT
};

class ZRenderX86 : public ZRenderDraw {
 public:
  static constexpr u8 AllTimerGroups = 0x3F;  // six selection groups, one bit each
  static constexpr int MultiSelectRow = 50;   // where "MultiSelect" is shown
  static constexpr int ClickableColumns = 80;
  static constexpr int TriangleRateRowsUp = 20;  // the rate's row above the statistics line

  // Registers the console variables r_gamma, r_fog and r_show_draw_modes; a command that cannot be
  // made stays unregistered.
  ZRenderX86(void* instance, PWindow* ownerWindow);
  // Unregisters and deletes the console variables.
  ~ZRenderX86() override;

  // A restart with another renderer or display mode; recorded by the Windows layer, nothing here.
  virtual void RequestRenderer(const char* name) { (void)name; }
  virtual void RequestDisplayMode(const ZDisplayMode& mode) { (void)mode; }
  // The display modes offered, ended by an all-zero record; null here.
  virtual const ZDisplayMode* GetDisplayModes() { return nullptr; }
  // The device fills the record; it is left untouched here.
  virtual void GetCaps(ZRenderCaps* caps) { (void)caps; }
  // Kind 6 sets the gamma from the float at value, kind 9 builds the detail table for the s32 at
  // value; other kinds do nothing here.
  virtual void SetRenderOption(int kind, const void* value);
  // Writes an s32 for kinds 1, 2, 3, 7, 8 and 9 (see RenderOptionKind); other kinds leave out
  // untouched.
  virtual void GetRenderOption(int kind, void* out);
  using ZRenderDraw::SetFog;
  // Switches fog on or off for every view (r_fog); answers whether it was on. The device layer
  // switches its fog state instead.
  virtual bool SetFog(bool on);
  virtual s32 GetClientValue() { return m_clientValue; }
  virtual void SetClientValue(s32 value) { m_clientValue = value; }
  virtual ZRenderX86* GetRenderInterface() { return m_self; }
  // Gamma lives in the renderer module (GammaValue); without one it is 1.0 and cannot be set. The
  // device layer also programs the gamma ramp.
  virtual void SetGamma(float gamma);
  virtual float GetGamma();

  // The base's flush when the garbage ring asks for it, then a flush when the draw base has not been
  // flushed since a flush was requested. Always true.
  bool BeginFrame() override;
  // The timer table; a left click on a timer's row puts it into a selection group or takes it out
  // (Ctrl held: several timers share the group). Returns the base's result, or after a handled
  // click the clicked row (the row below the table for a click outside it); 0 when nothing was
  // printed.
  int DrawTimers(int firstRow) override;
  // The statistics line at the row (frame counters, frame rate, refresh rate) and the triangle rate
  // TriangleRateRowsUp rows above it.
  virtual void DrawStatistics(int row);

  // The process-wide fog switch (r_fog): non-zero while fog is drawn.
  static float GetFogSwitch() { return s_fogSwitch; }
  // The process-wide draw-mode display (r_show_draw_modes), read by the device layer.
  static float GetDrawModeDisplay() { return s_drawModeDisplay; }
  // The last measured triangle rate in millions a second.
  static float GetTriangleRate();

  PWindow* GetWindowHandle() const { return m_window; }
  void* GetInstanceHandle() const { return m_instance; }
  // Switch-off bits the device layer reads (bit 0 and bit 1 toggled by debug keys).
  u32 GetDebugDisplayBits() const { return m_debugDisplayBits; }
  void ToggleDebugDisplayBit(u32 bit) { m_debugDisplayBits ^= bit; }
  // Set by the private message 2030: key, mouse-button and wheel messages are ignored meanwhile.
  bool IsInputDisabled() const { return m_inputDisabled != 0; }
  u32 GetDebugColour(DebugColour colour) const { return m_debugColours[colour]; }
  // The selection groups in use in this window's timer table.
  u8 GetUsedTimerGroups() const { return m_usedTimerGroups; }
  // The previous mouse position in screen coordinates (the current one is the base's).
  void GetPreviousCursorPos(s32 position[2]) const {
    position[0] = m_previousCursor[0];
    position[1] = m_previousCursor[1];
  }
  // Read by the device layer: the texture-factor mode (1 at start) and its own switches.
  s32 GetTextureFactorMode() const { return m_textureFactorMode; }
  void SetTextureFactorMode(s32 mode) { m_textureFactorMode = mode; }

 protected:
  // The timer table's click on the counter at index (0 = the first timer row): into a selection
  // group or out of it. Answers false when the index lies past the table.
  bool ClickTimer(int index, bool multiSelect);
  // The counter at the index of the timer table, null past its end.
  ZCounter* TimerAt(int index);
  void RegisterCommand(std::unique_ptr<CConsoleCommand>* slot, CConsoleCommand* command);
  void ReleaseCommand(std::unique_ptr<CConsoleCommand>* slot);

  void* m_instance;
  PWindow* m_window = nullptr;
  PWindow* m_ownerWindow;
  u32 m_debugDisplayBits = 0;
  s32 m_clientValue = 0;
  s32 m_textureFactorMode = 1;
  s32 m_previousCursor[2] = {};
  u8 m_inputDisabled = 0;
  u8 m_usedTimerGroups = 0;
  u32 m_debugColours[DEBUGCOLOUR_COUNT];
  ZRenderX86* m_self;
  std::unique_ptr<CConsoleCommand> m_gammaCommand;
  std::unique_ptr<CConsoleCommand> m_fogCommand;
  std::unique_ptr<CConsoleCommand> m_drawModesCommand;

  static float s_fogSwitch;
  static float s_drawModeDisplay;
};
