// Buttons for the control tests: a ZBUTTON read from its properties below a recording window, whose
// looks are boxes of 10 pixels around one point of the screen, one box per type bit.
#pragma once

#include <vector>

#include "engine/zwindows/zbutton.h"
#include "tests/zwindows/wintestsupport.h"

// A button as its scene data describes it, with the type bits of its looks and where they stand.
struct ButtonSpec {
  s32 value = 0;
  s32 kind = ZBUTTON::KIND_PUSH;
  bool disabled = false;
  bool checked = false;
  std::vector<u8> looks = {ZCONTROL::STATE_NORMAL, ZCONTROL::STATE_HIGHLIGHTED};
  float x = 300.0f;
  float y = 200.0f;
};

// The button reads the control's and the button's properties of the description (not its looks).
void ReadButtonProperties(ZBUTTON* button, const ButtonSpec& spec);

class ButtonTest : public WinTest {
 protected:
  // A window system with a pointer, and the window the buttons go in.
  ButtonTest();
  // A button made as the description asks, in the parent (the window by default), initialised.
  ZBUTTON* AddButton(const char* name, const ButtonSpec& spec, ZGEOM* parent = nullptr);
  ZBUTTON* AddButton(const char* name) { return AddButton(name, ButtonSpec{}); }
  // The button's look of the type bit; null without one.
  static WinBox* Look(ZCONTROL* control, u8 typeBit);
  static bool Shown(ZGEOM* geom);
  // The type bits of the looks shown, in child order.
  static std::vector<int> ShownLooks(ZCONTROL* control);
  // The pointer to the point, one frame.
  void PointAt(float x, float y) {
    MoveMouse(x, y);
    Frame();
  }
  // One frame with the mouse button down or up.
  void Button(bool down) {
    SetButton(down);
    Frame();
  }
  // The window's events of the type, as EventText gives them.
  std::vector<std::string> WindowEvents(u32 type) const;

  WinProbe* window = nullptr;
};
