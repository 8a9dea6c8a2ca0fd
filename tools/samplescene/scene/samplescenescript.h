// The sample scene's compiled script, run by the hall's crate. Every second of game time it reads
// its crate's world position through its "Geom_If" and logs it ("Crate is at (x, y, z)"); it
// answers the script event EventName, which the console's "ScriptEvent" command sends, with a log
// line of its own ("Crate answers the event Activate"). It logs through "Engine_If"'s debug print,
// so its lines show while the option ScriptDebugPrint is given.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

struct SampleSceneScript {
  // The compiled file below the project folder, as the scene's script block names it.
  static constexpr const char* FileName = "SCRIPTS\\Crate.ppo";
  // The event the script answers: one of the engine's events without arguments.
  static constexpr const char* EventName = "Activate";
  // The starts of the script's two log lines.
  static constexpr const char* PositionText = "Crate is at (";
  static constexpr const char* AnswerText = "Crate answers the event ";

  // The script block of the object that runs the script: the file's name.
  static std::vector<u8> Block();
  // The compiled file.
  static std::string File();
  // Writes the compiled file below the project folder (its folder made if missing); false when it
  // could not be written.
  static bool Write(const std::string& projectFolder);
};
