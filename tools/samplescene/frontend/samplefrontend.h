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
//   The arena's loader (SampleArena), and the hub's and its sub-zones' (SampleHub): loading screens that swap
//   themselves for the
//                hub and for the scenes of its sub-zones.
//
// The level (SampleLevel) goes back to the game menu through its level
// controller (next level "MENU", which requests the loader scene).
#pragma once

#include <string>

#include "engine/zstdlib/zvec3.h"
#include "tools/samplescene/common/samplenames.h"

struct SampleFrontEnd : SampleFrontEndNames {
  // Scene names, as the engine requests them below the project's SCENES folder (and the loader
  // scene, SampleFrontEndNames).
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
  // The player name the new-profile menu offers.
  static constexpr const char* DefaultPlayerName = "Warden";
  // The buttons of the message that a profile's file is damaged.
  static constexpr const char* RetryLoadingText = "Try again";
  static constexpr const char* RemoveDamagedFileText = "Remove the file";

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

  // Writes a loading screen scene, named as the engine requests it below the scenes folder (folders
  // made as needed), that swaps itself for the scene named next.
  static bool WriteSceneLoader(const std::string& scenesFolder, const char* loaderScene, const char* next);
  // Writes the loader, the menu scene and the first level's loader below the project folder (made
  // if missing, with its SCENES folder); false when a file could not be written.
  static bool Write(const std::string& projectFolder);
};
