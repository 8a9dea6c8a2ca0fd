// The engine's clock and its random unit as plain calls, beside the accessors of zsysinterface.h
// (EngineDataBase and the others): code that only wants the time or a random number calls these
// rather than keeping a copy of its own. Each answers a fixed value without a system interface (the
// clock 0, a random draw the middle of its range), so tests and tools that run without one get the
// same answer everywhere.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/system/zsysinterface.h"

// The engine time in ZTime ticks (1/1024 s); 0 without a system interface.
inline ZTime EngineNow() { return SysInterface ? SysInterface->GetEngineTime() : 0; }

// The engine time in seconds; 0 without a system interface.
inline float EngineSeconds() { return ZTimeToSeconds(EngineNow()); }

// A number in 0..1 from the engine's generator, drawn in the caller's name (its file and line, as
// every draw of the generator is); 0.5 without a system interface.
inline float EngineRandomUnit(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return SysInterface ? SysInterface->RandomFloat(file, line) : 0.5f;
}

// A number in -1..1 from the engine's generator, drawn in the caller's name; 0 without a system
// interface.
inline float EngineRandomSigned(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return SysInterface ? SysInterface->RandomFloatSigned(file, line) : 0.0f;
}
