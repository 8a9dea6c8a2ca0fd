// The tutorial's compiled script: it watches the player through the acts, in order, and reports
// each act it sees done to the tutorial's caretaker ("CompletedAct", the act's number as data),
// which starts the next. Once the last act is
// done it opens the tutorial's sewer menu, which in the tutorial's zone keeps the results and leaves for the
// next level at once.
//
//   act 0, walk: the hero stands in the walk box;
//   act 1, a squad order: the squad member holds his place farther than HoldDistance from the hero
//          (the stay order; a follower keeps up);
//   act 2, fire: guard A is dead;
//   act 3, use: the hero stands in the store, behind the door he opened with the use key;
//   act 4, punch: the dummy is dead;
//   act 5, C4: the bomb box the hero laid the charge in is broken: its break message
//          (BrokenMessage, sent to the script's object) has come.
//
// The dummy runs a script of its own (DummyFileName): it stands, and takes each hit off its hit
// points (DummyHitPoints, which one punch takes) until the last fells it.
//
// The level hands the script its objects through the script block (the names below); the hero is
// the scene value "VanguardGround" at every look. Each report is also logged through "Engine_If"'s
// debug print (shown while the option ScriptDebugPrint is given).
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

struct SampleTutorialScript {
  static constexpr const char* FileName = "SCRIPTS\\SampleTutorial.ppo";
  static constexpr const char* ObjectName = "TutorialScript";
  static constexpr const char* DummyFileName = "SCRIPTS\\SampleTutorialDummy.ppo";
  static constexpr s32 DummyHitPoints = 30;
  static constexpr int Acts = 6;
  // The message the broken bomb box sends the script's object, heard as the script's event.
  static constexpr const char* BrokenMessage = "HitpointsLost";
  // The squad member held by the stay order stands at least this far from the hero.
  static constexpr float HoldDistance = 400.0f;
  // Seconds of game time between two looks.
  static constexpr float LookInterval = 0.25f;
  // Seconds between the last act and the way out: time to read the last hint.
  static constexpr float LeaveDelay = 3.0f;
  // The log lines: an act seen done (the caretaker logs its number) and the last one done.
  static constexpr const char* ActDoneText = "Tutorial act done";
  static constexpr const char* CompleteText = "Tutorial complete";

  // The scene references (SceneWriter::GeomRef) of the objects the script works with.
  struct Objects {
    u32 caretaker, squaddie, guardA, dummy, walkBox, storeBox, sewerMenu;
  };
  static std::vector<u8> Block(const Objects& objects);
  // The dummy's script block.
  static std::vector<u8> DummyBlock();
  static std::string File();
  static bool Write(const std::string& projectFolder);
};
