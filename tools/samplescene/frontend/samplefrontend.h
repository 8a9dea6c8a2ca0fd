// The sample's front end and the scenes between it and the level, written in the engine's formats:
//
//   StartLoader  the engine's loader scene: a loading screen (a picture above its text) that swaps
//                itself for the menu scene.
//   LW-Startup   the menu scene: its level controller opens the game menu (a link menu with "New
//                profile", "Load profile", "Quit", "Options", which leads to the options windows,
//                SampleOptionWindows, "Campaign", which leads to the zone menu, SampleHub, and
//                "Multiplayer", which leads to the arena's set-up window, SampleArenaSetup); the
//                load menu, which loads the profiles of
//                the profiles folder and says a damaged one; the new-profile menu with its
//                on-screen keyboard, name edit and difficulty label; the auto-save screen of a new
//                profile, which saves the profile and starts the profile's first level. A window
//                system with its camera, a bitmap font, the menus' texts and the screen fader
//                (SampleScreenFader) the menus darken the screen with before a level starts.
//   FirstLevelLoader  the scene the level controller starts for a new profile's first zone: a
//                loading screen that swaps itself for the tutorial (SampleTutorial).
//   ResumeLevelLoader  the same for a profile continued from the load menu in that zone.
//
// The level (SampleLevel) goes back to the game menu through its level
// controller (next level "MENU", which requests the loader scene).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/fontwriter.h"

class LocaleNode;
class PrimBufferWriter;
class SampleLevelMenus;
class SampleWindowScene;
class SceneWriter;

struct SampleFrontEnd {
  // Scene names, as the engine requests them below the project's SCENES folder.
  static constexpr const char* LoaderScene = "StartLoader";
  // The menu scene: the level controller knows the front end by a name holding "LW-Startup".
  static constexpr const char* MenuScene = "LW-Startup";
  // A new profile starts in the first zone, whose opening movie cut the level controller requests
  // first; this scene loads the tutorial in its place.
  static constexpr const char* FirstLevelLoader = "Cutscenes\\MovieCuts\\LW_MC01A\\Loader";
  // A profile continued from the load menu resumes in its zone, whose loader the level controller
  // requests; the first zone's loads the tutorial too.
  static constexpr const char* ResumeLevelLoader = "Singleplayer\\C01A\\Loader";
  // The sample level, which the first demo's zone loads.
  static constexpr const char* LevelScene = "SampleLevel";

  // The windows' names.
  static constexpr const char* GameMenu = "GameMenu";
  static constexpr const char* NewMenu = "NewMenu";
  static constexpr const char* AutoSaveMenu = "AutoSave";
  static constexpr const char* LoadMenu = "LoadMenu";
  // The menu scene's window system, shown from the scene's first frame.
  static constexpr const char* MenuSystemName = "StartupZWindows";
  // The picture the loading screens show above their text: one square quad of its texture (the
  // loader's second), its side in pixels.
  static constexpr const char* LoaderPicture = "LoadPicture";
  static constexpr u32 LoaderPictureTexture = 2;
  static constexpr int LoaderPictureSide = 32;
  // The picture's resource data, as the loaders' primitive parts hold it behind its record.
  static std::vector<u8> LoaderPictureData() {
    const float side = float(LoaderPictureSide);
    return PictureResourceData({{0, 0, 0, 0, 1, 1, 0, side, side, 0xFFFFFFFF}},
                               {{LoaderPictureTexture, 1, 0}});
  }
  // The player name the new-profile menu offers.
  static constexpr const char* DefaultPlayerName = "Warden";

  // The menus' texts are white; the focused button's text takes the focus colour.
  struct Rgb {
    int r, g, b;
  };
  static constexpr Rgb TextColour = {255, 255, 255};
  static constexpr Rgb FocusColour = {255, 200, 40};
  // The game menu in the menus' layout of 640 x 448 pixels, which the windows centre on the screen:
  // the title above a row of five buttons and "Multiplayer" below it, the first one focused; Left and
  // Right move the focus along the row, and from "Quit" to "Multiplayer" and on to "Campaign".
  static constexpr ZVec3 TitleAt = {264, 120, 0};
  static constexpr ZVec3 NewProfileAt = {152, 200, 0};
  static constexpr ZVec3 LoadProfileAt = {272, 200, 0};
  static constexpr ZVec3 QuitAt = {408, 200, 0};
  static constexpr ZVec3 CampaignAt = {472, 200, 0};
  static constexpr ZVec3 OptionsAt = {568, 200, 0};
  // "Multiplayer", below the row: the arena's set-up window (SampleArenaSetup).
  static constexpr ZVec3 MultiplayerAt = {272, 240, 0};
  // The new-profile menu's keyboard in the same layout: the menu lays its letter keys out in rows
  // from the first key's place, and Space and Delete on the line the menu keeps for them (y = 400 of
  // the keyboard's frame, which is the layout's own).
  static constexpr ZVec3 FirstKeyAt = {120, 160, 0};
  // OK stands last, under Space: the arrows lead down from the name through the keys to it.
  static constexpr ZVec3 OkAt = {120, 424, 0};
  // The load menus' page of one profile, in the same layout.
  static constexpr ZVec3 ProfilePageAt = {120, 100, 0};

  // Writes a loading screen scene, named as the engine requests it below the scenes folder (folders
  // made as needed), that swaps itself for the scene named next.
  static bool WriteSceneLoader(const std::string& scenesFolder, const char* loaderScene, const char* next);
  // Writes the loader, the menu scene and the first level's loader below the project folder (made
  // if missing, with its SCENES folder); false when a file could not be written.
  static bool Write(const std::string& projectFolder);
};

// The window a level opens once its objective is met: a link menu whose one button ("Back to the
// menu") has the level controller leave the level for the menu (next level "MENU"). The level holds
// it in a window system of its own, with the toolkit's camera; its font is the small bitmap font of
// a texture the level already holds, and its sprites go to the level's sprite holder (the display's).
// The same window system holds the missing-controller dialog, which comes up and pauses the level
// when the player's controller is pulled out; the menus every level opens over its play, the in-game
// menu and the dead menu (SampleLevelMenus); and the auto-save screen a zone's end opens while
// auto-save is on. Over them all lies the level's screen fader (SampleScreenFader): the level opens on
// black, which clears, and the windows darken the screen with it before they leave the level.
class SampleLevelEndWindow {
 public:
  static constexpr const char* Name = "LevelEnd";
  // The level's window system, which holds these windows.
  static constexpr const char* SystemName = "LevelZWindows";
  static constexpr const char* BackKey = "Menu/Sample/BackToMenu";
  static constexpr const char* BackTextEn = "Back to the menu";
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
  // Adds a quick-load screen of the name to the window system of the index: it asks before it loads
  // the level's quick save. Answers the window.
  static int AddQuickLoad(SampleWindowScene& s, int system, const char* name);

 private:
  std::unique_ptr<SampleWindowScene> m_windows;
  std::unique_ptr<SampleLevelMenus> m_menus;
  int m_window = -1;
  int m_button = -1;
};
