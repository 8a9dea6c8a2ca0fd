// The sample's demo mode in the menu scene: the key sequence J, A, B, U on the front end switches
// it on, and the level controller then opens "DemoStart" in place of the game menu; the same
// sequence switches it off and brings the game menu back. "DemoStart" offers the demo level (the
// first demo's zone, whose loader starts the sample level with the demo's fixed start).
#pragma once

#include "engine/zstdlib/zvec3.h"

class LocaleNode;
class SampleWindowScene;

class SampleDemo {
 public:
  static constexpr const char* WindowName = "DemoStart";
  // The loader the first demo's zone asks for; the front end writes it to load the sample level.
  static constexpr const char* LevelLoader = "Singleplayer\\C02A\\Loader";
  // Where the window's title and button stand in the menus' layout of 640 x 448 pixels.
  static constexpr ZVec3 TitleAt = {280, 120, 0};
  static constexpr ZVec3 ButtonAt = {264, 200, 0};

  // Adds the window to the menu scene's window system; the blocks naming its objects are filled
  // when the scene is written, which must come before this object goes.
  SampleDemo(SampleWindowScene& s, int system);
  // Adds its texts below the menu locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);

 private:
  SampleWindowScene& m_scene;
  int m_button = -1;
};
