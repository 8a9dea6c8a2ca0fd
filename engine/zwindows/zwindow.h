// A window: a toolkit group that shows itself when its window system's stack makes it the top
// (event 256) and hides itself when it leaves the top (512), moving the input focus with it. The
// game's window behaviours are routines attached to it. Hiding a window never leaves the focus
// inside it.
#pragma once

#include "engine/zwindows/zwingroup.h"

class ZWINDOW : public ZWINGROUP {
 public:
  ZWINDOW(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZWINGROUP(info, name, node) {}

  // Moves the focus out of the window when it hides, to its default focus when it shows.
  void SetHidden(bool on) override;
  // After creation: a window without window system is logged and deleted; one not below a toolkit
  // group moves below its system; a visible one gives its default focus the focus.
  void PostInit() override;
  bool HandleEvent(ZWinEvent* event) override;
  // The system its reference names, else the one published as "rWindows".
  ZWINDOWS* GetSystem() override;
  // After the group's: the default focus, then, when a geom reference follows, the window system.
  void ReadProperties(DBLK* block) override;

  virtual bool OnOpenEvent(u32 value1, bool pushed);
  virtual bool OnCloseEvent(u32 value1, bool popped);
  // The default focus; none when its reference no longer resolves.
  virtual ZGEOM* GetDefaultFocus() { return GeomOf(m_defaultFocusRef); }
  virtual void SetDefaultFocus(ZGEOM* control) { m_defaultFocusRef = RefOf(control); }

  u32 GetSystemRef() const { return m_systemRefProperty; }

 protected:
  // Whether the focus is this window or lies below it.
  bool HoldsFocus(ZWINDOWS* system);

 private:
  u32 m_defaultFocusRef = 0;
  u32 m_systemRefProperty = 0;
};
