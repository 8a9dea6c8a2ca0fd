// The window a level opens once its objective is met: a link menu whose one button ("Back to the
// menu") has the level controller leave the level for the menu (next level "MENU"). The level holds
// it in a window system of its own, with the toolkit's camera; its font is the small bitmap font of
// a texture the level already holds, and its sprites go to the level's sprite holder (the display's).
// The same window system holds the missing-controller dialog, which comes up and pauses the level
// when the player's controller is pulled out; the menus every level opens over its play, the in-game
// menu and the dead menu (SampleLevelMenus); and the auto-save screen a zone's end opens while
// auto-save is on. Over them all lies the level's screen fader (SampleScreenFader): the level opens on
// black, which clears, and the windows darken the screen with it before they leave the level.
#pragma once

#include <memory>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/samplenames.h"

class LocaleNode;
class PrimBufferWriter;
class SampleLevelMenus;
class SampleWindowScene;
class SceneWriter;

// Its button's text and key are SampleLevelEndWindowNames', which other windows' buttons share.
class SampleLevelEndWindow : public SampleLevelEndWindowNames {
 public:
  static constexpr const char* Name = "LevelEnd";
  // The level's window system, which holds these windows.
  static constexpr const char* SystemName = "LevelZWindows";
  // The heading the window shows above its button once the level is won.
  static constexpr const char* CompleteKey = "Menu/Sample/Complete";
  static constexpr const char* CompleteTextEn = "Level complete";
  static constexpr const char* ControllerDialogName = "MissingController";
  static constexpr const char* ControllerMissingEn = "Controller %d is not connected";
  // The auto-save screen of a zone's end.
  static constexpr const char* AutoSaveName = "AutoSave";

  SampleLevelEndWindow(SceneWriter& scene, PrimBufferWriter& prims, u32 fontTexture);
  ~SampleLevelEndWindow();
  // The window's index in the scene.
  int Window() const { return m_window; }
  // The toolkit objects the windows are made of, for a level's windows of its own.
  SampleWindowScene& Windows() { return *m_windows; }
  // Fills the window's objects' properties: call once the scene holds every object.
  void Finish();
  // Adds the buttons' and the quick-load screen's texts below the level locale's "Menu" node.
  static void AddLocale(LocaleNode& menu);
  // Adds the dialog's text below the level locale's "Menu/HelpText" node.
  static void AddHelpLocale(LocaleNode& help);
  // Adds the auto-save screen of a zone's end to the window system of the index: it saves the
  // profile, then the next level starts. Answers the window.
  static int AddAutoSave(SampleWindowScene& s, int system);

 private:
  std::unique_ptr<SampleWindowScene> m_windows;
  std::unique_ptr<SampleLevelMenus> m_menus;
  int m_window = -1;
  int m_button = -1;
};
