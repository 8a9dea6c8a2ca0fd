// The clocks the sound module runs on, read from the system interface each time (0 without one).
// The real-time clock is neither stopped by a game pause nor scaled by the time multiplier; the
// engine time stands still while the game is paused.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

// Real-time clock ticks (1/1024 s).
inline s32 SoundClockTicks() { return SysInterface ? SysInterface->GetClockTime() : 0; }
// Seconds the last real frame took.
inline float SoundClockFrameSeconds() { return SysInterface ? SysInterface->GetRealFrameDuration() : 0.0f; }
// Seconds of engine time the current frame added (0 while the game is paused).
inline float SoundEngineFrameSeconds() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }
