// The system interface every benchmark installs: no window, a cycle counter that moves on by 100 at
// each read (the engine's profiling costs the same however busy the machine is), and an engine clock
// and renderer the benchmark sets itself.
#pragma once

#include "engine/system/zsysinterface.h"

class BenchSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  s64 ReadCycleCounter(const char*, int) override { return cycles += 100; }

  // The frame clock's running total (1/1024 s), which the characters' locomotion reads.
  void SetClock(s32 ticks) { m_clockTime = ticks; }
  // Moves engine time on by one frame of the given length.
  void Advance(ZTime ticks) { m_engineTime += ticks; }
  // Installs the renderer (null takes it out) and the frame length in seconds the frame reports.
  void InstallRenderer(ZDllBase* renderer, float timeDelta = 0.0f) {
    m_renderer = renderer;
    if (timeDelta > 0.0f) m_timeDelta = timeDelta;
  }

  s64 cycles = 0;
};
