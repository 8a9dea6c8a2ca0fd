// The file windows the menu scene and the levels share: a load menu window's content (its message
// with three buttons, the page of one profile and its buttons) and the quick-load screen.
#pragma once

#include "engine/zstdlib/zvec3.h"

class SampleWindowScene;

struct SampleFileWindows {
  // The load menus' page of one profile, in the menus' layout of 640 x 448 pixels.
  static constexpr ZVec3 ProfilePageAt = {120, 100, 0};

  // Adds what a load menu window of the index shows.
  static void AddContent(SampleWindowScene& s, int window);
  // Adds a quick-load screen of the name to the window system of the index: it asks before it loads
  // the level's quick save. Answers the window.
  static int AddQuickLoad(SampleWindowScene& s, int system, const char* name);
};
