// What every fuzz target needs of the engine: the log channel, its lines discarded, and the memory
// system, made once for the whole run.
#pragma once

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"

inline void DiscardLogLine(const char*) {}

// Brings up the quiet log channel and the memory system on the first call; true only for that call.
inline bool FuzzCoreOnce() {
  static bool done = false;
  if (done) return false;
  done = true;
  ZSysComWintel::SetSink(DiscardLogLine);
  (new ZSysComWintel())->ConnectDebugTool(nullptr);
  new ZSysMemWintel(0, -1, 0);
  return true;
}

// A system interface with nothing to start and no main loop: the engine objects a target makes only
// need one to be there.
class FuzzSystemBase : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};

// One whose processor clock steps on by 100 at each read, for code that slices its work by time.
class FuzzCountingSystem : public FuzzSystemBase {
 public:
  s64 ReadCycleCounter(const char*, int) override { return cycles += 100; }
  s64 cycles = 0;
};
