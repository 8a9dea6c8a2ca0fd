// Reads arbitrary bytes as an input script ("InputScript"): every step it keeps has a frame from 1,
// an action and what it acts on, in frame order, and carrying them all out (no window here: the
// keys go nowhere) stays inside what was read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/system/_wintel/zinputscript.h"
#include "fuzz/fuzzenvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzCoreOnce();
  ZInputScript script;
  script.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  int previous = 1;
  for (const ZInputScript::Step& step : script.GetSteps()) {
    bool keys = step.action != ZInputScript::ACTION_CONSOLE;
    if (step.frame < previous || step.line.empty() || keys == step.keys.empty()) abort();
    previous = step.frame;
  }
  script.Feed(0x7FFFFFFF);
  return 0;
}
