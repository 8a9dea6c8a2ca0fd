// Shared set-up of the movement-utility suite: a game clock run frame by frame, records copied
// through the save-game writer and reader, and a running scene with spline shapes for the paths.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/common/savedrecord.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/geomsbase/primtestsupport.h"

// Ticks of one test frame: 1/64 s, so that seconds and ticks convert exactly.
constexpr ZTime FrameTicks = 16;
constexpr float FrameSeconds = float(FrameTicks) / 1024.0f;

// One frame of the game clock: the engine time advances by the ticks and the frame lasts as long.
inline void RunClock(TestSystem* system, ZTime ticks = FrameTicks) {
  system->SetEngineTime(system->GetEngineTime() + ticks);
  system->SetTimeDelta(float(ticks) / 1024.0f);
}

// A game clock without a scene.
class ClockTest : public EngineTest {
 protected:
  ClockTest() { system->SetEngineTime(10 * 1024); }
  void Frame(ZTime ticks = FrameTicks) { RunClock(system, ticks); }
};

// A running scene whose renderer has a primitive control, for spline shapes.
class SceneClockTest : public PrimTest {
 protected:
  void Frame(ZTime ticks = FrameTicks) { RunClock(system, ticks); }
};
