// The hero's compiled script in the sample level: the hero starts with the rifle in his hands.
//
// The level gives the hero his rifle and its rounds as carried items of his inventory routine
// (HeroWriter::ArmedBlock); carried items stay stowed. As the level starts, the script looks up
// the carried weapon of the rifle's kind through the level's inventory bindings (the game's
// "GetHeroInventoryItem") and puts it into the hero's right hand ("AttachRHand"), looking again
// until the inventory has made it. A hero who holds a weapon by then (one the profile carried over
// from the level before, which the level gives him as it starts) keeps it, the level's rifle stowed.
// Then it has nothing left to do.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class SceneWriter;

struct SampleHeroScript {
  // The compiled file below the project folder, as the script block names it.
  static constexpr const char* FileName = "SCRIPTS\\SampleHero.ppo";
  // Seconds between two looks for the carried rifle.
  static constexpr float LookInterval = 0.1f;

  static std::vector<u8> Block();
  static std::string File();
  static bool Write(const std::string& projectFolder);
  // Gives the hero (his index in the scene) the script.
  static void Add(SceneWriter& scene, int hero);
};
