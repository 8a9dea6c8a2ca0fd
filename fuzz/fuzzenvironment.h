// What every fuzz target needs of the engine: the log channel, its lines discarded, and the memory
// system, made once for the whole run.
#pragma once

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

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
