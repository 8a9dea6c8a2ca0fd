// The depot's runs start as a player starts the level: Escape, pressed and released on its first
// frames, skips the opening cut sequence, which holds the hero until it ends.
#pragma once

#include <string>

#include "tests/common/programrun.h"
#include "tools/samplescene/depot/sampledepot.h"
#include "tools/samplescene/depot/sampledepotflag.h"
#include "tools/samplescene/depot/sampledepotworld.h"

namespace DepotPlay {

constexpr int SkipCutAt = 3;

inline std::string SkipTheCut() { return ProgramRun::Step(SkipCutAt, "tap Escape"); }

// From where he stands at the start (counted with "+" from the script's last wait), S walks the
// hero south and D east to the store's door, clear of the gunner's reach; he stands there in the
// door's bomb box from frame AtTheStoreDoor on.
constexpr int AtTheStoreDoor = 631;
inline std::string ToTheStoreDoor() { return "+5 down S\n+125 up S\n+130 down D\n+630 up D\n"; }

// The objectives' chain, played from the frame the script's last wait held, two frames after the
// cut was skipped, with the hero at his start (every line counted with "+" from a wait). W walks the
// hero north to the flagpole, which he passes by less than a step, and he raises his side's flag
// with the use key; D steps him east to the pen's gate once the notice says the current is off it,
// and he opens it with the use key; once the notice says it is open, D steps him on into the pen to
// the manhole, which he opens with the use key: from ManholeOpened on (counted from the gate's
// notice) the lid has slid aside and he has climbed in. The line look is played where the chain can
// be looked at (empty: nowhere): at the pole as he raises the flag and a moment later, at the gate
// before he opens it, twice while it opens and once he has climbed in.
constexpr int ManholeOpened = 520;
inline std::string ToThePole() { return "+15 down W\n+95 up W\n"; }
// D steps him east from the pole to the gate's handle in 150 frames from the frame given.
inline std::string ToTheGate(int from) {
  return "+" + std::to_string(from) + " down D\n+" + std::to_string(from + 150) + " up D\n";
}
inline std::string TheChain(const std::string& look = "") {
  auto at = [&look](int frame) {
    return look.empty() ? "" : "+" + std::to_string(frame) + " " + look + "\n";
  };
  return ToThePole() + at(100) + "+101 tap E\n" + at(110) + "+102 wait shown " +
         SampleDepotFlag::HeroSideFlag + " within 300\n+1 wait notice " + SampleDepotWorld::CurrentOffText +
         " within 100\n" + ToTheGate(5) + at(165) + "+166 tap E\n+167 wait notice " +
         SampleDepotWorld::GateOpenText + " within 500\n" + at(5) + at(25) +
         "+30 down D\n+150 up D\n+155 tap E\n" + at(ManholeOpened);
}

// Frames from the chain's last wait (the gate's notice) within which the manhole's opening has
// ended on the sewer menu.
constexpr int SewerMenuWithin = ManholeOpened + 300;
// Frames from the sub-zone's first frame by which the hero has climbed out of its sewer.
constexpr int ClimbedOut = 80;

// The depot played as the hub's sub-zone, from its loading screen (the hero there within the frames
// given) to the manhole opened: the loading screen swaps itself for the depot, whose hero lives from
// its first frame: Escape two frames later skips the cut. Entered as a sub-zone is, the hero first
// climbs out of the sewer at his start (a second and a fifth of its animation), and the chain starts
// once he has.
inline std::string TheChainAsSubZone(int heroWithin) {
  return "+1 wait health Hero > 0 within " + std::to_string(heroWithin) + "\n+2 tap Escape\n+" +
         std::to_string(ClimbedOut) + " wait health Hero > 0 within 10\n" + TheChain();
}

// The run set to play the script on the depot with the console on (for its place prints), ending
// after the seconds given.
inline ProgramRun& Depot(ProgramRun& run, const std::string& script, double seconds) {
  return run.Scene(SampleDepot::Name)
      .Script(script)
      .Option("EnableConsole")
      .Option("AutoExit " + std::to_string(seconds));
}

}  // namespace DepotPlay
