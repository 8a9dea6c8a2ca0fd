// The keys a person presses to reach the sample's options windows from the game menu, as lines of an
// input script: Right four times from "New profile" leads along the menu's row to "Options", Return
// opens the options menu, Down moves along its column of links and Return opens the window of the
// link.
#pragma once

#include <string>

#include "tests/common/programrun.h"

struct OptionWindowKeys {
  // The options menu's links, in its column's order.
  enum Window { Graphics, Mouse, Sound, AutoSave, Keys, Controller };
  // The frame by which the game menu has long opened, and the frames between two presses: a
  // window's opening slide ends well within them.
  static constexpr int MenuAt = 80;
  static constexpr int Gap = 60;

  // A key pressed on the frame and let go two frames later.
  static std::string Press(int frame, const std::string& key) {
    return ProgramRun::Step(frame, "down " + key) + ProgramRun::Step(frame + 2, "up " + key);
  }
  // From "New profile" along the game menu's row to "Options", the row's last button, and Return,
  // pressed from the frame on; *frame becomes the frame of Return.
  static std::string ToOptionsMenu(int* frame) {
    std::string script;
    for (int i = 0; i < 4; ++i, *frame += 10) script += Press(*frame, "Right");
    return script + Press(*frame, "Return");
  }
  // From the game menu to the window, pressed from the frame on; *frame becomes the frame by which
  // the window is open.
  static std::string Open(Window window, int* frame) {
    std::string script = ToOptionsMenu(frame);
    *frame += Gap;
    for (int i = 0; i < int(window); ++i, *frame += 10) script += Press(*frame, "Down");
    script += Press(*frame, "Return");
    *frame += Gap;
    return script;
  }
};
