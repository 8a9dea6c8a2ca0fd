// The depot's runs start as a player starts the level: Escape, pressed and released on its first
// frames, skips the opening cut sequence, which holds the hero until it ends.
#pragma once

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/sampledepot.h"

namespace DepotPlay {

constexpr int SkipCutAt = 3;

inline std::string SkipTheCut() { return ProgramRun::Step(SkipCutAt, "tap Escape"); }

// The run set to play the script on the depot with the console on (for its place prints), ending
// after the seconds given.
inline ProgramRun& Depot(ProgramRun& run, const std::string& script, double seconds) {
  return run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(seconds));
}

}  // namespace DepotPlay
