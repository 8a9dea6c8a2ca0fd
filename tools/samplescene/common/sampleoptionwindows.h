// The sample's options: a menu of six links, each to one options window of the game, laid out in the
// menus' 640 x 448 layout with the small bitmap font.
//
//   Graphics    draw distance and gamma sliders (the graphics window's sliders 3 and 12)
//   Mouse       the speed slider and the inverted-mouse button
//   Sound       the effects, music and speech volume sliders
//   Auto-save   the button that switches automatic saving
//   Keys        the key binding window: 18 rows in a scroll area, Tab between the rows and Accept
//               (in the front end only: see Place)
//   Controller  the look switches, and "Next" to the control set-up window (in the front end only)
//
// Each window keeps its changes with its "Accept" button and drops them with back (Escape). The
// objects' blocks name each other, so the object lives until the scene's blocks are filled.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class LocaleNode;
class SampleWindowScene;

class SampleOptionWindows {
 public:
  static constexpr const char* MenuName = "OptionsMenu";
  // The windows' names, in the order of the menu's links.
  static constexpr const char* GraphicsName = "GraphicsMenu";
  static constexpr const char* MouseName = "MouseMenu";
  static constexpr const char* SoundName = "SoundMenu";
  static constexpr const char* AutoSaveName = "AutoSaveMenu";
  static constexpr const char* KeysName = "ButtonMenu";
  static constexpr const char* ControllerName = "ControllerMenu";
  static constexpr const char* ControlSetupName = "ControlSetupMenu";
  // The options menu's buttons stand in a column from here, one row apart.
  static constexpr ZVec3 FirstLinkAt = {256, 140, 0};
  static constexpr float RowHeight = 20;
  // The key binding window's rows' keys, where a picture finds them.
  static constexpr ZVec3 KeyRowsAt = {60, 40, 0};
  // Where each window's "Accept" stands.
  static constexpr ZVec3 AcceptAt = {264, 400, 0};

  // Where the menu stands. A level's menu leads neither to the key binding window nor to the
  // controller windows. The key binding window builds its 18 rows when the scene starts, from the
  // engine's fixed reserve of scene nodes, which a level's own objects made while it runs also draw
  // on. The controller window hands the hero the stored switches as it starts, and in a level it
  // starts before the hero's own routines, which drop them with a warning. Both are set in the front
  // end, and the level reads them when it starts.
  enum class Place { FrontEnd, Level };
  // Adds the menu and its windows to the window system of the index.
  SampleOptionWindows(SampleWindowScene& scene, int system, Place place = Place::FrontEnd);
  // The options menu's index in the scene.
  int Menu() const { return m_menu; }
  // Adds the windows' texts below the locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);

 private:
  void AddMenu(int system, Place place);
  int AddGraphics(int system);
  int AddMouse(int system);
  int AddSound(int system);
  int AddAutoSave(int system);
  int AddKeys(int system);
  int AddController(int system);
  int AddControlSetup(int system);
  // The window's title at the top of its overlay, and its "Accept" button (the select command).
  void Title(int window, const char* key);
  int AcceptButton(int window);

  SampleWindowScene& m_s;
  int m_menu = -1;
  int m_links[6] = {-1, -1, -1, -1, -1, -1};
  int m_buttons[6] = {-1, -1, -1, -1, -1, -1};
  int m_autoSaveButton = -1;
  int m_keysTemplate = -1, m_keysAccept = -1, m_keysUp = -1, m_keysDown = -1;
  int m_switches[4] = {-1, -1, -1, -1};  // inverted vertical, inverted horizontal, rumble, auto level
  int m_controlSetup = -1, m_setupButton = -1, m_setupTexts = -1;
};
