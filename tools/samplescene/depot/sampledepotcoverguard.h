// The script of the depot's guards at the crates. A guard stands at its post and sees only within
// SightRange. Twice a second it looks: once it sees the hero, or has been hit since the last look,
// it asks the level's cover list for the nearest free spot that hides it from him (the search
// reserves the spot for it), logs TakesCoverText and runs there, to stand just off the crate's face,
// where it stays. A hit takes the damage
// off its hit points as the sample level's guards take it; a dead guard stops for good. It never
// shoots: the crates' guards are there to be driven into cover.
#pragma once

#include <string>

#include "tools/samplescene/common/sampleactorscript.h"

struct SampleDepotCoverGuard {
  static constexpr const char* FileName = "SCRIPTS\\SampleDepotCoverGuard.ppo";
  static constexpr const char* TakesCoverText = "A guard runs for cover";
  static constexpr float SightRange = 700.0f;
  static constexpr float LookInterval = 0.5f;
  // The search about the guard, along the way to the hero (negative: away from him) and across it.
  // It stands this many lengths of the spot's direction (about 1.4 units each) off the spot.
  static constexpr float StandOff = 30.0f;
  static constexpr float AlongFrom = -600.0f, AlongTo = 300.0f, Across = 600.0f;

  static std::string File();
  static bool Write(const std::string& projectFolder) {
    return WriteSampleScript(projectFolder, FileName, File());
  }
};
