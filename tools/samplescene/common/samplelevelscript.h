// The sample level's compiled scripts and the notices they show.
//
// The level script, run by one plain object of the level (Add puts it there), sets the level's
// objective: both guards down, then the hero inside the exit box. It shows the objective as a notice
// when the level starts and a second notice once both guards are dead; when the hero then stands in
// the exit box (also when he was there already) it logs "Objective met", shows the last notice and,
// EndWindowDelay seconds later (the HUD shows no notices behind a window), opens the level's end
// window (SampleLevelEndWindow), whose button has the level controller leave the level for the boot
// menu (its next level "MENU"). It looks at the guards twice a second and at
// the box four times a second of game time.
//
// The guards' script is SampleGuardScript (sampleguardscript.h).
//
// The level data hands each script the objects it works with through the script block (the
// references below, named in the block's declarations); the hero is the scene value
// "VanguardGround" at every look, as the player's object may change. The exit box is a box
// primitive (ZBoxPrimitive). The notices are the level's locale texts: the level script sends its
// own object a message that one of the object's show-message routines answers.
//
// The scripts log through "Engine_If"'s debug print, so "Objective met" shows while the option
// ScriptDebugPrint is given.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "tools/samplescene/common/sampleguardscript.h"
#include "tools/samplescene/common/samplescriptbuilder.h"

class LocaleNode;
class SceneWriter;

struct SampleLevelScript {
  // The compiled file below the project folder, as the script block names it.
  static constexpr const char* FileName = "SCRIPTS\\SampleLevel.ppo";
  // The name of the object Add places.
  static constexpr const char* ObjectName = "LevelScript";

  // The level's characters and places the scripts and the level share.
  static constexpr const char* GuardA = "GuardA";
  static constexpr const char* GuardB = "GuardB";
  static constexpr const char* GuardAMarker1 = "GuardA_1";
  static constexpr const char* GuardAMarker2 = "GuardA_2";
  static constexpr const char* GuardBMarker1 = "GuardB_1";
  static constexpr const char* GuardBMarker2 = "GuardB_2";
  static constexpr const char* ExitBox = "ExitBox";
  static constexpr const char* Squaddie = "Squaddie";
  static constexpr const char* EndWindow = "EndWindow";

  // The log line of the met objective.
  static constexpr const char* ObjectiveMetText = "Objective met";
  // The scene the level controller leaves the level for: the loader scene that starts the boot menu.
  static constexpr const char* MenuScene = "StartLoader";
  // The message that opens the end window.
  static constexpr const char* OpenWindowMessage = "Msg_OpenWindow";
  // Seconds of game time between the met objective's notice and the end window: time to read the
  // last two notices, which the window would hide.
  static constexpr float EndWindowDelay = 4.0f;

  // The locale keys of the three notices and their English texts.
  static constexpr const char* ObjectiveKey = "SampleObjective/Start";
  static constexpr const char* GuardsDownKey = "SampleObjective/GuardsDown";
  static constexpr const char* MetKey = "SampleObjective/Met";
  // Short: in a window 320 pixels wide the display's notice box has room for about seventeen letters.
  static constexpr const char* ObjectiveTextEn = "Beat both guards";
  static constexpr const char* GuardsDownTextEn = "Go to the exit";
  static constexpr const char* MetTextEn = "Objective met";
  // The messages the script sends its object to show them.
  static constexpr const char* ObjectiveMessage = "SampleObjective_Start";
  static constexpr const char* GuardsDownMessage = "SampleObjective_GuardsDown";
  static constexpr const char* MetMessage = "SampleObjective_Met";

  // The script block: the file's name and the scene references (SceneWriter::GeomRef) of the two
  // guards, the exit box and the end window.
  static std::vector<u8> Block(u32 guardA, u32 guardB, u32 exitBox, u32 endWindow);
  // The compiled file.
  static std::string File();
  static bool Write(const std::string& projectFolder) {
    return WriteSampleScript(projectFolder, FileName, File());
  }
  // Adds the notices' texts to the root of the level's locale (a node "SampleObjective").
  static void AddLocale(LocaleNode& root);
  // Adds the object that runs the script below the parent (-1: the root group): a plain object with
  // the show-message routines of the notices, whose messages join the scene's message table.
  // Answers its index.
  static int Add(SceneWriter& scene, int parent = -1);
  // Gives the object its script block once the scene's tree is complete (references of objects
  // added later may move): the indices of the guards, the exit box and the end window.
  static void Finish(SceneWriter& scene, int object, int guardA, int guardB, int exitBox, int endWindow);
};
