// The sample's demo mode in the menu scene: the key sequence J, A, B, U on the front end switches
// it on, and the level controller then opens "DemoStart" in place of the game menu; the same
// sequence switches it off and brings the game menu back. "DemoStart" is the demo menu: its first
// button plays the first demo's zone (whose loader starts the sample level with the demo's fixed
// start), its second asks whether to leave the program ("QuitGame", which the demo menu finds by
// that name).
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class LocaleNode;
class SampleWindowScene;

class SampleDemo {
 public:
  static constexpr const char* WindowName = "DemoStart";
  static constexpr const char* QuitWindowName = "QuitGame";
  // The loader the first demo's zone asks for; the front end writes it to load the sample level.
  static constexpr const char* LevelLoader = "Singleplayer\\C02A\\Loader";
  // The demo menu's commands: the first demo's zone, and leaving.
  static constexpr s32 CommandFirstDemo = 21;
  static constexpr s32 CommandQuit = 97;
  // Where the windows' titles and buttons stand in the menus' layout of 640 x 448 pixels.
  static constexpr ZVec3 TitleAt = {280, 120, 0};
  static constexpr ZVec3 ButtonAt = {264, 200, 0};
  static constexpr float ButtonGap = 30;

  // Adds the windows to the menu scene's window system; the blocks naming their objects are filled
  // when the scene is written, which must come before this object goes.
  SampleDemo(SampleWindowScene& s, int system);
  // Adds their texts below the menu locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);

 private:
  void AddQuitWindow(int system);

  SampleWindowScene& m_scene;
  int m_quitButtons[2] = {-1, -1};
};
