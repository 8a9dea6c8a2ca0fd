// The root of one window system: the scene object under which every window, control, text and
// picture of a screen hangs. It owns what they share: the 2D camera the tree is seen through, the
// mouse pointer, keyboard and controller input with key repeat, the input focus, the stack of open
// windows, the event listeners, the shared modal window and the pulse of the focused control's
// highlight. Every input that reaches a control passes through SendEvent as a GUI event.
//
// Every geom it keeps (camera, pointer, focus, modal window, pointed and captured control, stacked
// windows, listeners, mouse cameras) is kept as a GeomRef and resolved at each use: a geom deleted
// under it, even by an event handler in the middle of a delivery, is skipped, never touched.
//
// Keys (zwindowskeys.cpp), pointer and picking (zwindowsmouse.cpp), events, focus and the window
// stack (zwindowsevents.cpp). Main thread only.
#pragma once

#include <vector>

#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zwindows/zwingroup.h"
#include "engine/zwindows/zwinpicklist.h"

class ZActionMap;
class ZCAMERA;
class ZCONTROL;

class ZWINDOWS : public ZWINGROUP {
 public:
  static constexpr int MaxListenerDelivery = 64;
  static constexpr float FirstRepeat = 0.7f;  // seconds a key is held before it repeats
  static constexpr float RepeatInterval = 0.06f;
  static constexpr float PulseInterval = 0.015f;  // seconds between steps of the focus pulse
  static constexpr u8 PulseFull = 254;
  static constexpr float NoShow2dRequest = -1.0f;
  // Action map ids: ZWINDOWSKEYS_1 to _4 for one player each, 5 for all four.
  static constexpr s32 FirstMapId = 1;
  static constexpr s32 AllPlayersMapId = 5;

  // Listener record.
  struct Listener {
    u32 ref;
    float priority;
    u32 mask;
    u32 key;
    u32 keyed;
  };

  ZWINDOWS(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZWINDOWS() override;

  // Overrides -----------------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void ReadProperties(DBLK* block) override;
  // The start-up set-up (Algorithms of the system's reset).
  void Reset() override;
  // The per-frame work, through the class call the reset registers (also while paused).
  void FrameUpdate() override { Update(); }
  virtual void Update();

  // Input -----------------------------------------------------------------------------------------------
  virtual void UpdateKeys();
  // The event to the listeners, then (types below WINEVENT_LISTENERSONLY) up from the target;
  // true when handled.
  virtual bool SendEvent(u32 type, u32 value1, u32 value2, ZGEOM* target);
  virtual bool SendEventToGroups(ZWinEvent* event, ZGEOM* first);
  virtual bool SendEventToListeners(ZWinEvent* event);
  virtual void ApplyShow2d();

  // Focus ----------------------------------------------------------------------------------------------
  virtual void SetFocus(ZGEOM* control);
  virtual ZGEOM* GetFocus();
  virtual void ReleaseFocus(ZGEOM* control, bool tryNeighbour);
  virtual void SetFocusRef(u32 ref) { SetFocus(GeomOf(ref)); }

  // Window stack ------------------------------------------------------------------------------------------
  virtual void PushWindow(ZGEOM* window);
  virtual void PopWindow();

  // Pointer -------------------------------------------------------------------------------------------------
  // Places the pointer (clamped to the screen) and picks; the ref of the geom hit, 0 for none.
  virtual u32 SetMousePos(const float* position);
  virtual void GetMousePos(float* position);
  virtual void ShowPointer(bool on);
  // Follows the system's mouse; picks only when it moved or a window change asked for it.
  virtual u32 UpdateMouse();
  virtual void SetMouseSpeed(float speed) { m_mouseSpeed = speed; }
  // Places the pointer at the position without the next UpdateMouse seeing a jump.
  virtual void WarpPointer(const float* position);
  virtual u32 GetPointer() { return m_pointerRef; }
  virtual u8 FilterInput(u8 value) { return value; }
  virtual void EnableInput();
  virtual void DisableInput();
  virtual void AddMouseCamera(ZCAMERA* camera);
  // The screen the toolkit lays out on: the first render window's size, else the default size.
  static void ScreenSize(float* width, float* height);
  // The clock windows animate on, in 1/1024 s: the engine time with every pause put back, so that a
  // menu opened over the paused game still opens, pulses and closes, and so that the clock never
  // steps back when a pause ends (a time taken during the pause stays in the past). It is the frame
  // clock wherever the engine time follows it.
  static ZTime ClockTicks();
  static float ClockSeconds() { return float(ClockTicks()) / 1024.0f; }
  virtual void RemoveMouseCamera(ZCAMERA* camera);

  // Camera
  // ----------------------------------------------------------------------------------------------------
  virtual void SetDrawEnabled(bool on);
  virtual bool SetCameraOverride(bool on);
  virtual void SetBackColor(u32 colour);
  virtual void SetBackColorRGB(u32 red, u32 green, u32 blue) { SetBackColor(red << 16 | green << 8 | blue); }

  // Modal window and listeners
  // --------------------------------------------------------------------------------- Deletes the window
  // stored before (unless it is the same one), then keeps the new one.
  virtual void SetModalWindow(ZGEOM* window);
  virtual ZGEOM* GetModalWindow() { return GeomOf(m_modalRef); }
  virtual void AddListener(u32 mask, u32 key, ZGEOM* listener, float priority, bool keyed);
  virtual void RemoveListener(u32 mask, u32 key, ZGEOM* listener);

  // Used by the game's windows
  // --------------------------------------------------------------------------------- False when use action
  // maps is clear.
  bool SetActionMap(s32 id);
  void ReleaseActionMap();
  void SetFocusPulse(bool on);

  // Accessors
  // ------------------------------------------------------------------------------------------------------
  ZCAMERA* GetCamera();
  u32 GetCameraRef() const { return m_cameraRef; }
  s32 GetActionMapId() const { return m_mapId; }
  // The current map; null when the input actions have none of its name.
  ZActionMap* GetActionMap();
  CConsoleCommand* GetShow2dCommand() { return &m_show2dCommand; }
  const std::vector<Listener>& GetListeners() const { return m_listeners; }
  const std::vector<u32>& GetWindowStack() const { return m_windowStack; }
  const std::vector<u32>& GetMouseCameras() const { return m_mouseCameras; }
  float GetKeyTimer(int key) const { return key >= 0 && key < int(WINKEY_COUNT) ? m_keyTimers[key] : 0.0f; }
  bool IsInputEnabled() const { return m_inputEnabled != 0; }
  bool IsPointerShown() const { return m_pointerShown != 0; }
  bool GetDrawEnabled() const { return m_drawEnabled != 0; }
  bool GetUseActionMaps() const { return m_useActionMaps != 0; }
  float GetMouseSpeed() const { return m_mouseSpeed; }
  float GetShow2dRequest() const { return m_show2dRequest; }
  u8 GetPulseAlpha() const { return m_pulseAlpha; }
  u32 GetPointedControl() const { return m_pointedRef; }
  u32 GetCapturedControl() const { return m_capturedRef; }
  u32 GetLastHit() const { return m_lastHitRef; }

 private:
  // Reset's first step, which a load ends with too.
  void ClearState();
  // Key input.
  bool IsKeyDown(int key, ZActionMap* map);
  // Mouse.
  void MouseStep();
  void PointerButtonDown(u32 underRef);
  void PointerButtonUp(u32 underRef);
  u32 PickAt(float x, float y);
  void PlacePointerObject();
  // Hides the pointer object unless the pointer is shown and the mouse has moved it.
  void ShowPointerObject();
  void MarkPointerMoved();
  void ClearDebugRows();
  // The log's lines of a window shown (its buttons and their arrows), closed, and of the focus
  // (zwindowsreport.cpp).
  void ReportShown(ZGEOM* window);
  void ReportClosed(ZGEOM* window);
  void ReportFocus();
  // Focus pulse.
  void StepPulse();
  void SetHighlightAlpha(ZGEOM* control, u8 alpha);
  // The window stack's top that still resolves, removing those that do not on the way.
  u32 TopWindow();
  void InsertListener(const Listener& listener);
  void SaveRefs(ZSaveGame* writer, const std::vector<u32>& refs);
  bool LoadRefs(ZLoadGame* reader, std::vector<u32>* refs);

  CConsoleCommandFloat m_show2dCommand;
  u32 m_focusRef = 0;
  u8 m_pulseAlpha = PulseFull;
  u8 m_pulseRising = 0;
  u8 m_pulseEnabled = 1;
  float m_pulseNextTime = 0.0f;
  u32 m_cameraRef = 0;
  u32 m_pointerRef = 0;
  float m_pointer[2] = {};
  float m_lastMouse[2] = {};
  float m_mouseDelta[2] = {};
  float m_placed[2] = {};
  float m_mouseSpeed = 1.0f;
  std::vector<Listener> m_listeners;      // ascending priority; equal ones in the order they came
  std::vector<u32> m_windowStack;         // oldest first
  std::vector<u32> m_mouseCameras;        // highest window priority first
  std::vector<ZWinPickList> m_pickLists;  // what a pick through each mouse camera tests, by index
  u32 m_pointedRef = 0;
  u32 m_capturedRef = 0;
  u32 m_lastHitRef = 0;
  float m_show2dRequest = NoShow2dRequest;
  u32 m_modalRef = 0;
  float m_keyTimers[WINKEY_COUNT] = {};
  u8 m_buttonDown = 0;
  u8 m_inputEnabled = 1;
  u8 m_pointerShown = 0;
  u8 m_drawEnabled = 1;
  u8 m_cameraOverride = 0;
  u8 m_useActionMaps = 1;
  u8 m_mapOwned = 0;
  // The current map is found by its name at each use, and its actions by theirs: a map the input
  // actions dropped is never reached.
  s32 m_mapId = FirstMapId;
  u8 m_pointerDirty = 0;
  // The pointer starts in the screen's corner, not where the player looks; until the mouse moves it
  // (or the program warps it) hovering gives nothing the focus and the pointer object is not drawn.
  u8 m_pointerMoved = 0;
};

// The geom as a window system; null for any other geom.
ZWINDOWS* AsWinSystem(ZGEOM* geom);
