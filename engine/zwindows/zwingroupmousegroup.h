// A routine that gives a toolkit group a 2D camera layer of its own and turns the GUI events the
// group receives into one virtual operation per event type, for derived routines to override.
//
// At initialisation its camera is bound to the group (the camera draws the group's tree), takes
// the window rectangle of the window system's camera and enters the render window's camera list at
// its window priority; the group gets WINGROUPFLAG_OWNLAYER so its parent's walks skip it.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zwindows/zwinevent.h"

class ZCAMERA;
class ZWINDOWS;

class ZWINGROUP_MouseGroup : public ZRoutineBase {
 public:
  // The flags a layer camera gets: no gates, no clip planes, no clearing.
  static constexpr u32 LayerCameraFlags = 0x218000;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnInit() override;
  // A GUI event (message WinEventMessage) goes to DispatchEvent; its answer marks it handled.
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // The owner group's window system.
  virtual ZWINDOWS* GetWindowSystem();
  virtual bool DispatchEvent(ZWinEvent* event);
  // The handlers: false unless a derived routine handles the event.
  virtual bool OnCommand(u32 value) { return (void)value, false; }
  virtual bool OnPointerMove(float x, float y) { return (void)x, (void)y, false; }
  virtual bool OnKeyUp(u32 key) { return (void)key, false; }
  virtual bool OnKeyDown(u32 key) { return (void)key, false; }
  // Repeats, and key downs that OnKeyDown left.
  virtual bool OnKey(u32 key) { return (void)key, false; }
  virtual bool OnFocusGained(u32 previous) { return (void)previous, false; }
  virtual bool OnFocusLost(u32 next) { return (void)next, false; }
  virtual bool OnClick(float x, float y) { return (void)x, (void)y, false; }
  virtual bool OnShow(u32 replaced, bool pushed) { return (void)replaced, (void)pushed, false; }
  virtual bool OnHide(u32 replacement, bool popped) { return (void)replacement, (void)popped, false; }
  virtual bool OnValueChanged(u32 source, u32 value) { return (void)source, (void)value, false; }
  virtual bool OnFocusChanged(u32 previous, u32 next) { return (void)previous, (void)next, false; }

  u32 GetCameraRef() const { return m_cameraRef; }

 private:
  u32 m_cameraRef = 0;
};
