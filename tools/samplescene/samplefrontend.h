// The sample's front end and the scenes between it and the level, written in the engine's formats:
//
//   StartLoader  the engine's loader scene: a loading screen that swaps itself for the menu scene.
//   LW-Startup   the menu scene: its level controller opens the game menu (a link menu with "New
//                profile" and "Quit"); the new-profile menu with its on-screen keyboard, name edit
//                and difficulty label; the auto-save screen of a new profile, which saves the
//                profile and starts the profile's first level. A window system with its camera, a
//                bitmap font and the menus' texts.
//   FirstLevelLoader  the scene the level controller starts for a new profile's first zone: a
//                loading screen that swaps itself for the level scene.
//
// The level (SampleLevel) goes back to the game menu through its level
// controller (next level "MENU", which requests the loader scene).
#pragma once

#include <string>

struct SampleFrontEnd {
  // Scene names, as the engine requests them below the project's SCENES folder.
  static constexpr const char* LoaderScene = "StartLoader";
  // The menu scene: the level controller knows the front end by a name holding "LW-Startup".
  static constexpr const char* MenuScene = "LW-Startup";
  // A new profile starts in the first zone, whose opening movie cut the level controller requests
  // first; this scene loads the level in its place.
  static constexpr const char* FirstLevelLoader = "Cutscenes\\MovieCuts\\LW_MC01A\\Loader";
  // The level a new profile plays.
  static constexpr const char* LevelScene = "SampleLevel";

  // The windows' names.
  static constexpr const char* GameMenu = "GameMenu";
  static constexpr const char* NewMenu = "NewMenu";
  static constexpr const char* AutoSaveMenu = "AutoSave";
  // The player name the new-profile menu offers.
  static constexpr const char* DefaultPlayerName = "Warden";

  // Writes the loader, the menu scene and the first level's loader below the project folder (made
  // if missing, with its SCENES folder); false when a file could not be written.
  static bool Write(const std::string& projectFolder);
};
