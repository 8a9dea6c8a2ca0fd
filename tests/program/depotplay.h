// The depot's runs start as a player starts the level: Escape, pressed and released on its first
// frames, skips the opening cut sequence, which holds the hero until it ends.
#pragma once

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/sampledepot.h"

namespace DepotPlay {

constexpr int SkipCutAt = 3;

inline std::string SkipTheCut() { return ProgramRun::Step(SkipCutAt, "tap Escape"); }

// From where he stands at the start (counted with "+" from the script's last wait), S walks the
// hero south and D east to the store's door, clear of the gunner's reach; he stands there in the
// door's bomb box from frame AtTheStoreDoor on.
constexpr int AtTheStoreDoor = 631;
inline std::string ToTheStoreDoor() { return "+5 down S\n+125 up S\n+130 down D\n+630 up D\n"; }

// The run set to play the script on the depot with the console on (for its place prints), ending
// after the seconds given.
inline ProgramRun& Depot(ProgramRun& run, const std::string& script, double seconds) {
  return run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(seconds));
}

}  // namespace DepotPlay
