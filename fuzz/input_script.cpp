// Reads arbitrary bytes as an input script ("InputScript"): every step it keeps has a frame (from 1,
// or from 0 after its wait), an action and what it acts on, in frame order after its start, and
// carrying them all out (no window here: the keys go nowhere; waits on the game's state find no
// game) stays inside what was read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/system/_wintel/zinputscript.h"
#include "fuzz/fuzzenvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCoreOnce();
  ZInputScript script;
  script.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  // Steps counted from the run's start come first, in frame order; those of each wait follow it.
  int anchor = -1, previous = 1;
  for (const ZInputScript::Step& step : script.GetSteps()) {
    const bool keys = step.action == ZInputScript::ACTION_DOWN || step.action == ZInputScript::ACTION_UP ||
                      step.action == ZInputScript::ACTION_TAP;
    const bool wait = step.action == ZInputScript::ACTION_WAIT;
    if (step.anchor < anchor) abort();
    if (step.anchor != anchor) previous = 0;  // a wait's steps count from 0
    // "end" alone takes nothing after it; every other step keeps what it acts on.
    const bool end = step.action == ZInputScript::ACTION_END;
    if (step.frame < previous || step.line.empty() != end || keys == step.keys.empty() ||
        wait != (step.condition != nullptr) || (wait && step.within < 1))
      abort();
    anchor = step.anchor;
    previous = step.frame;
  }
  script.Feed(0x7FFFFFFF);
  return 0;
}
