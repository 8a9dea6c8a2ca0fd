// The depot's runs start as a player starts the level: Escape, pressed and released on its first
// frames, skips the opening cut sequence, which holds the hero until it ends.
#pragma once

#include <string>

#include "tests/common/programrun.h"

namespace DepotPlay {

constexpr int SkipCutAt = 3;

inline std::string SkipTheCut() { return ProgramRun::Step(SkipCutAt, "tap Escape"); }

}  // namespace DepotPlay
