// The base of the toolkit's controls (buttons, sliders, scroll areas, edit fields): a group that
// takes the focus and reacts to the pointer. Here are the operations the window system calls on the
// control under the pointer and on the focus; the controls' own behaviour overrides them.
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

  ZCONTROL(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZWINGROUP(info, name, node) {}

  // The pointer left the control.
  virtual void OnPointerLeave() {}
  // The pointer came over the control (false) or a click ended on it (true).
  virtual void OnFocus(bool clicked) { (void)clicked; }
  // The mouse button went down on the control (true) or is held over it (false).
  virtual void OnPress(bool first) { (void)first; }
  // The mouse button was released over the control it went down on.
  virtual void OnRelease() {}
  // The control in that direction; none here.
  virtual ZCONTROL* GetNeighbour(int direction) {
    (void)direction;
    return nullptr;
  }
};

// The geom as a control; null for any other geom.
ZCONTROL* AsControl(ZGEOM* geom);
