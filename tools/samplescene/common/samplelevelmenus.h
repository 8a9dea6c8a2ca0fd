// The menus every level of the sample opens over its play, added to a window system of the level's
// (the sample level's and the depot's):
//
//   the in-game menu   Escape opens it during play: "Resume" closes it (the back command) and the
//                      level runs on, "Options" leads to the options windows (SampleOptionWindows, a
//                      level's set), "Back to the menu" leaves the level for the game menu;
//   the dead menu      the hero opens it when he has died: "Load the last save" leads to the
//                      quick-load screen, which asks before it loads the level's quick save (the menu
//                      leaves the entry out while the level has none), "Back to the hub" leaves a
//                      sub-zone for its area's hub (left out in a level of no area), "Back to the menu"
//                      leaves the level.
//
// The window system also gets the bars a window's opening and closing move (markers: nothing is
// drawn). With them a window closes in its transition, so the Escape that closes the in-game menu does
// not open it again once play goes on.
//
// The windows' blocks name each other: the object lives until the scene's blocks are filled.
#pragma once

#include <memory>

class LocaleNode;
class SampleOptionWindows;
class SampleWindowScene;

class SampleLevelMenus {
 public:
  // The hero finds his dead menu by this name.
  static constexpr const char* DeadMenuName = "rDEADMENU";
  static constexpr const char* DeadKey = "Menu/Sample/Dead";
  static constexpr const char* DeadTextEn = "You died";
  static constexpr const char* LoadLastSaveKey = "Menu/Sample/LoadLastSave";
  static constexpr const char* LoadLastSaveTextEn = "Load the last save";
  static constexpr const char* BackToHubKey = "Menu/Sample/BackToHub";
  static constexpr const char* BackToHubTextEn = "Back to the hub";
  static constexpr const char* QuickLoadName = "QuickLoad";
  static constexpr const char* InGameMenuName = "InGameMenu";
  static constexpr const char* OptionsKey = "Menu/Sample/Options";
  static constexpr const char* ResumeKey = "Menu/Sample/Resume";

  // Adds the bars and the menus to the window system of the index.
  SampleLevelMenus(SampleWindowScene& scene, int system);
  ~SampleLevelMenus();
  // Adds the menus' texts below the level locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);

 private:
  void AddScanLines(int system);
  void AddDeadMenu(int system);
  void AddInGameMenu(int system);

  SampleWindowScene& m_s;
  int m_deadButtons[3] = {-1, -1, -1};
  int m_quickLoad = -1;
  std::unique_ptr<SampleOptionWindows> m_options;
  int m_inGameButtons[3] = {-1, -1, -1};
};
