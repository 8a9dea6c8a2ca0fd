// The base of the toolkit's controls (buttons, sliders, scrollbars, scroll areas, edit fields): a
// group the user can focus, press and activate. Its look is its child window objects: each has a
// type bit, and the control shows exactly those whose bit is in its current state (the normal look
// when it has none of that state; type 0x80 always shows). Four neighbour refs lead the keyboard
// focus left, right, up and down; activation sends the command event with the control's value to
// its owner group.
//
// Owner and neighbours are GeomRefs resolved at each use: one that no longer resolves is none. Every
// state change is broadcast to the window system's listeners as a state-changed event. Main thread
// only; a control is always used under a window system.
#pragma once

#include "engine/zwindows/zwingroup.h"

class ZCONTROL : public ZWINGROUP {
 public:
  // Directions of GetNeighbour: 0 the first one that exists (down, right, up, left), then left,
  // right, up and down.
  enum : int {
    NEIGHBOUR_ANY = 0,
    NEIGHBOUR_LEFT = 1,
    NEIGHBOUR_RIGHT = 2,
    NEIGHBOUR_UP = 3,
    NEIGHBOUR_DOWN = 4
  };
  // States, which double as the type bits of the looks.
  enum : u32 {
    STATE_NORMAL = 1,
    STATE_PRESSED = 2,
    STATE_HIGHLIGHTED = 8,
    STATE_CHECKED = 16,
    STATE_DISABLED = 32,
  };
  // Control flags.
  enum : u32 { FLAG_VISIBLE = 0x1, FLAG_DISABLED = 0x2 };

  ZCONTROL(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZWINGROUP(info, name, node) {}

  // Overrides -----------------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // Hiding first hands the focus on to a neighbour; the visible flag follows.
  void SetHidden(bool on) override;
  void SetChildrenHidden(bool on) override;
  // The group reset; the owner becomes the parent.
  void Reset() override;
  // The script is attached, the look mask gathered, then visibility, enabling and the look applied.
  void PostInit() override;
  // Visible, disabled, value, the four neighbours (when present), the prompt type (when present).
  void ReadProperties(DBLK* block) override;
  // Group fields, control flags and state.
  void CopyFrom(ZGEOM* other) override;
  // Dispatches by event type to the handlers below.
  bool HandleEvent(ZWinEvent* event) override;

  // Control operations ---------------------------------------------------------------------------------
  // Leaves the disabled state for the normal one.
  virtual void Enable();
  // Takes the disabled state and hands the focus on to a neighbour.
  virtual void Disable();
  virtual bool IsSelectable() { return m_selectable != 0; }
  virtual void SetSelectable(bool on) { m_selectable = on; }
  virtual void SetOwnerRef(u32 ref) { m_ownerRef = ref; }
  // Broadcasts the change, then shows the look of the state (the normal look when it has none).
  virtual void SetState(u32 state);
  // Shows a window-object child when its type bit is in the look; type 0x80 always shows.
  virtual void ShowChildForLook(u32 look, ZBaseGeom* child);
  // Only while the control is visible or disabled.
  virtual void ShowLook(u32 look);
  // The pointer left the control.
  virtual void OnPointerLeave() {}
  // The pointer came over the control (false) or a click ended on it (true).
  virtual void OnFocus(bool clicked);
  // The mouse button went down on the control (true) or is held over it (false).
  virtual void OnPress(bool first);
  // The mouse button was released over the control it went down on.
  virtual void OnRelease();
  // Sends the command event with the value to the owner group. (Named apart from the geom's
  // Activate, which makes a node active.)
  virtual void ActivateControl();
  virtual void SetValue(s32 value) { m_value = value; }
  virtual s32 GetValue() { return m_value; }
  virtual void TakeFocus();
  // The control in that direction, passing over disabled ones; none when the walk comes back to a
  // control it already passed.
  virtual ZCONTROL* GetNeighbour(int direction);
  // Directions 1 to 4 only.
  virtual void SetNeighbour(ZCONTROL* control, int direction);
  // Event handlers: true when the event was handled.
  virtual bool OnCommand(u32 value);
  virtual bool OnPointerMove(const float* position);
  virtual bool OnKeyUp(u32 key);
  // Select activates.
  virtual bool OnKeyDown(u32 key);
  // Arrows move the focus to the neighbour but report the key as not handled, so the windows above
  // still see it.
  virtual bool Navigate(u32 key);
  virtual bool OnKeyRepeat(u32 key);
  virtual bool OnFocusGained(u32 previousRef);
  virtual bool OnFocusLost(u32 nextRef);
  virtual bool OnClick(const float* position, u32 targetRef);
  virtual bool OnValueChanged(u32 sliderRef, u32 value);
  virtual bool OnScrolled(u32 scrollbarRef, u32 fraction);
  virtual bool OnFocusChanged(u32 oldRef, u32 newRef);
  virtual bool OnStateChanged(u32 controlRef, u32 state);
  virtual s32 GetPromptType() { return m_promptType; }

  // Accessors.
  u32 GetState() const { return m_state; }
  u32 GetControlFlags() const { return m_controlFlags; }
  u32 GetLookMask() const { return m_lookMask; }
  u32 GetOwnerRef() const { return m_ownerRef; }
  bool IsDisabled() const { return (m_controlFlags & FLAG_DISABLED) != 0; }

 protected:
  u32 m_ownerRef = 0;
  u32 m_reserved = 0;
  s32 m_value = 0;
  u32 m_controlFlags = FLAG_VISIBLE;  // a control made in code shows; properties say otherwise
  u32 m_state = STATE_NORMAL;
  u32 m_lookMask = 0;
  u32 m_neighbours[4] = {};  // left, right, up, down
  u8 m_selectable = 1;
  s32 m_promptType = 0;
};

// The geom as a control; null for any other geom.
ZCONTROL* AsControl(ZGEOM* geom);
