// The system interface's frame clock, its key records and key queries, and the timing state of a
// save game.
#include <cmath>
#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr double MaxFrameSeconds = 1.0;  // a longer frame counts as one second before smoothing
constexpr double MaxUsedSeconds = 0.1;   // and every frame at most this after smoothing
constexpr float SmoothKeep = 0.7f;
constexpr float SmoothTake = 0.3f;
constexpr s32 SaveStateVersion = 2;
// The rate of the counter the game's choices read with a fixed frame step: that of the cycle counter.
constexpr double FixedClockCyclesPerSecond = 1e9;

// Seconds to 1/1024 s. The count is a signed 32-bit number that wraps after about 24 days of
// running; the wrap is taken modulo 2^32 rather than left to an out-of-range conversion.
s32 TicksFromSeconds(double seconds) { return s32(u32(s64(seconds * 1024.0))); }

ZTime AddTicks(s32 a, s32 b) { return s32(u32(a) + u32(b)); }

// Reads a bit of a record; a record that consumes the bit loses it with the read.
bool QueryBit(ZKeyRecord* record, u8 bit, u8 consumeBit) {
  if (!record) return false;
  bool set = (record->flags & bit) != 0;
  if (record->flags & consumeBit) record->flags &= u8(~bit);
  return set;
}

}  // namespace

// Frame clock -----------------------------------------------------------------------------------

s64 ZSysInterface::ReadFrameCounter() {
  if (m_usePerformanceCounter) {
    s64 value;
    if (ReadPerformanceCounter(&value)) return value;
    m_usePerformanceCounter = 0;
  }
  return ReadCycleCounter(ZSRC);
}

s64 ZSysInterface::ReadLogicCounter(const char* file, int line) {
  if (m_settings.fixedFrameStep <= 0.0) return ReadCycleCounter(file, line);
  s64 value = std::llround(m_clockAccumulator * FixedClockCyclesPerSecond);
  ReplayValue(&value, sizeof value, REPLAY_CYCLE_COUNTER, file, line);
  return value;
}

void ZSysInterface::ResetFrameTimer() {
  m_lastCounter = ReadFrameCounter();
  m_clockSeconds = double(ReadProcessClock()) * 0.001;
  ReplayValue(&m_lastCounter, sizeof m_lastCounter, REPLAY_LAST_COUNTER, ZSRC);
  ReplayValue(&m_clockSeconds, sizeof m_clockSeconds, REPLAY_CLOCK_SECONDS, ZSRC);
}

void ZSysInterface::MeasureCpuSpeed() {
  if (m_cyclesPerSecond != 0.0f) return;
  // The cycle counter runs at a rate the platform knows; there is nothing to measure by sleeping.
  m_usePerformanceCounter = 0;
  m_cyclesPerSecond = float(CycleCounterFrequency());
  SysCom->SetSource(ZSRC)->Printf("CPU Cycles pr second %f (measured)", double(m_cyclesPerSecond));
  ReplayValue(&m_usePerformanceCounter, sizeof m_usePerformanceCounter, REPLAY_USE_PERFORMANCE_COUNTER, ZSRC);
  ReplayValue(&m_cyclesPerSecond, sizeof m_cyclesPerSecond, REPLAY_CYCLES_PER_SECOND, ZSRC);
}

float ZSysInterface::UsableTimeMultiplier() {
  if (std::isfinite(m_timeMultiplier) && m_timeMultiplier > 0.0f) return m_timeMultiplier;
  SysCom->SetSource(ZSRC)->Printf(
      "ERROR: ip_timemultiplier %g would stop game time or run it backwards; it needs a number above 0 (1.0 "
      "is normal speed) and is set back to 1.0",
      double(m_timeMultiplier));
  m_timeMultiplier = 1.0f;
  return m_timeMultiplier;
}

void ZSysInterface::AddMeasuredFrame(s64 previousCounter) {
  double seconds = 0.0;
  if (m_cyclesPerSecond > 0.0f) seconds = double(m_lastCounter - previousCounter) / m_cyclesPerSecond;
  // A counter that went backwards (a counter value from another run) adds no time.
  if (seconds < 0.0) seconds = 0.0;
  if (seconds > MaxFrameSeconds) seconds = MaxFrameSeconds;
  if (m_smoothedDuration == 0.0) m_smoothedDuration = seconds;
  m_smoothedDuration = m_smoothedDuration * double(SmoothKeep) + seconds * double(SmoothTake);
  double used = m_smoothedDuration > MaxUsedSeconds ? MaxUsedSeconds : m_smoothedDuration;
  used *= UsableTimeMultiplier();
  m_gameTime += used;
  m_frameDuration = float(used);
}

double ZSysInterface::ReadClockSeconds(double previousSeconds) {
  double step = m_settings.fixedFrameStep;
  return step > 0.0 ? previousSeconds + step : double(ReadProcessClock()) * 0.001;
}

s32 ZSysInterface::ReadFrameTimer() {
  double previousSeconds = m_clockSeconds;
  m_clockSeconds = ReadClockSeconds(previousSeconds);
  m_previousClockTime = m_clockTime;
  m_clockDelta = float(m_clockSeconds - previousSeconds);
  m_clockAccumulator += m_clockDelta;
  m_clockTime = TicksFromSeconds(m_clockAccumulator);

  s64 previousCounter = m_lastCounter;
  m_lastCounter = ReadFrameCounter();
  if (!m_freezeNextFrame) {
    // A fixed frame step (or the plain clock of cut sequences) takes the clock's step unsmoothed;
    // with the fixed step that clock runs one step a frame, so no frame depends on the machine.
    if (m_fixedTimeStep || m_settings.fixedFrameStep > 0.0) {
      m_frameDuration = UsableTimeMultiplier() * m_clockDelta;
      m_gameTime += m_frameDuration;
    } else {
      AddMeasuredFrame(previousCounter);
    }
    m_gameTicks = TicksFromSeconds(m_gameTime);
  }
  m_freezeNextFrame = 0;

  ReplayValue(&m_clockSeconds, sizeof m_clockSeconds, REPLAY_CLOCK_SECONDS, ZSRC);
  ReplayValue(&m_previousClockTime, sizeof m_previousClockTime, REPLAY_PREVIOUS_CLOCK_TIME, ZSRC);
  ReplayValue(&m_clockDelta, sizeof m_clockDelta, REPLAY_CLOCK_DELTA, ZSRC);
  ReplayValue(&m_clockTime, sizeof m_clockTime, REPLAY_CLOCK_TIME, ZSRC);
  ReplayValue(&m_usePerformanceCounter, sizeof m_usePerformanceCounter, REPLAY_USE_PERFORMANCE_COUNTER, ZSRC);
  ReplayValue(&m_lastCounter, sizeof m_lastCounter, REPLAY_LAST_COUNTER, ZSRC);
  ReplayValue(&m_smoothedDuration, sizeof m_smoothedDuration, REPLAY_SMOOTHED_DURATION, ZSRC);
  ReplayValue(&m_frameDuration, sizeof m_frameDuration, REPLAY_FRAME_DURATION, ZSRC);
  ReplayValue(&m_gameTicks, sizeof m_gameTicks, REPLAY_GAME_TICKS, ZSRC);
  return m_gameTicks;
}

void ZSysInterface::UpdateTime() {
  if (m_replayLoadedFrame) return ReplayLoadedFrame();
  s32 ticks = ReadFrameTimer();
  m_previousEngineTime = m_engineTime;
  // While the game is paused the engine time stands still; afterwards it jumps to the current
  // game time, so the engine's timers skip the pause in one step.
  if (!m_engine || !m_engine->IsPaused()) m_engineTime = AddTicks(m_timeOffset, ticks);
  m_timeDelta = float(s32(u32(m_engineTime) - u32(m_previousEngineTime))) * (1.0f / 1024.0f);
}

// A game is saved from within a frame, after that frame's time was read, and before the frame's
// update: the first frame after the load runs that update, so it keeps the loaded times and steps
// (game and engine time, the logic clock) rather than adding a frame the world never ran. Only the
// host's clock and counter are read, so the next frame measures one frame from this one.
void ZSysInterface::ReplayLoadedFrame() {
  m_replayLoadedFrame = 0;
  m_clockSeconds = double(ReadProcessClock()) * 0.001;
  m_lastCounter = ReadFrameCounter();
  ReplayValue(&m_clockSeconds, sizeof m_clockSeconds, REPLAY_CLOCK_SECONDS, ZSRC);
  ReplayValue(&m_lastCounter, sizeof m_lastCounter, REPLAY_LAST_COUNTER, ZSRC);
}

void ZSysInterface::ResetTime() {
  m_clockSeconds = 0.0;
  m_clockAccumulator = 0.0;
  m_clockDelta = 0.0f;
  m_previousClockTime = 0;
  m_previousEngineTime = 0;
  m_gameTicks = 0;
  m_gameTime = 0.0;
  m_clockTime = 0;
  m_engineTime = 0;
  m_timeOffset = 0;
  m_smoothedDuration = 0.0;
  ResetFrameTimer();
}

// Key records -----------------------------------------------------------------------------------

void ZSysInterface::ResetInputState() {
  memset(m_keys, 0, sizeof m_keys);
  memset(m_inputs, 0, sizeof m_inputs);
  for (ZKeyRecord& record : m_keys) record.flags = KEYREC_CONSUME_PRESSED | KEYREC_CONSUME_DOUBLE;
  for (ZKeyRecord& record : m_inputs) record.flags = KEYREC_CONSUME_PRESSED | KEYREC_CONSUME_DOUBLE;
  m_lastEdgeClear = 0.0f;
  m_edgeInterval = 0.2f;
  m_pressSinceFrameEnd = false;
}

void ZSysInterface::ClearInputEdges() {
  s64 last = s64(m_lastEdgeClear * 1024.0f);
  s64 interval = s64(m_edgeInterval * 1024.0f);
  if (s64(m_engineTime) - last <= interval) return;
  m_lastEdgeClear = float(m_engineTime) / 1024.0f;
  const u8 edges = KEYREC_DOUBLE | KEYREC_PRESSED;
  for (ZKeyRecord& record : m_keys) {
    if (record.flags & KEYREC_EDGES_EXPIRE) record.flags &= u8(~edges);
  }
  for (ZKeyRecord& record : m_inputs) {
    if (record.flags & KEYREC_EDGES_EXPIRE) record.flags &= u8(~edges);
  }
}

void ZSysInterface::PressKey(ZKeyRecord* record, u8 bits) {
  if (!record) return;
  record->flags |= bits;
  record->releaseBits = 0;
  record->freshPress = 1;
  m_pressSinceFrameEnd = true;
}

void ZSysInterface::ReleaseKey(ZKeyRecord* record, u8 bits) {
  if (!record) return;
  if ((record->flags & KEYREC_DOWN) && (record->freshPress || m_pressSinceFrameEnd)) {
    record->releaseBits |= bits;
  } else {
    record->flags &= u8(~bits);
  }
}

void ZSysInterface::EndFrameInput() {
  for (ZKeyRecord* table : {m_keys, m_inputs}) {
    int count = table == m_keys ? KeyRecordCount : InputRecordCount;
    for (int i = 0; i < count; ++i) {
      table[i].flags &= u8(~table[i].releaseBits);
      table[i].releaseBits = 0;
      table[i].freshPress = 0;
    }
  }
  m_pressSinceFrameEnd = false;
}

bool ZSysInterface::KeyDown(int key) { return QueryBit(GetKeyRecord(key), KEYREC_DOWN, KEYREC_CONSUME_DOWN); }

bool ZSysInterface::KeyPressed(int key) {
  return QueryBit(GetKeyRecord(key), KEYREC_PRESSED, KEYREC_CONSUME_PRESSED);
}

bool ZSysInterface::DebugKeyDown(int key) {
  bool down = QueryBit(GetKeyRecord(key), KEYREC_DOWN, KEYREC_CONSUME_DOWN);
  return down && HasDebugOptions() && DebugKeysAllowed(key);
}

bool ZSysInterface::DebugKeyPressed(int key) {
  bool pressed = QueryBit(GetKeyRecord(key), KEYREC_PRESSED, KEYREC_CONSUME_PRESSED);
  return pressed && HasDebugOptions() && DebugKeysAllowed(key);
}

bool ZSysInterface::DebugKeyDoubleTap(int key) {
  return QueryBit(GetKeyRecord(key), KEYREC_DOUBLE, KEYREC_CONSUME_DOUBLE) && HasDebugOptions();
}

bool ZSysInterface::InputDown(int input) {
  return QueryBit(GetInputRecord(input), KEYREC_DOWN, KEYREC_CONSUME_DOWN);
}

bool ZSysInterface::InputPressed(int input) {
  return QueryBit(GetInputRecord(input), KEYREC_PRESSED, KEYREC_CONSUME_PRESSED);
}

bool ZSysInterface::DebugInputDown(int input) {
  return QueryBit(GetInputRecord(input), KEYREC_DOWN, KEYREC_CONSUME_DOWN) && HasDebugOptions();
}

bool ZSysInterface::DebugInputPressed(int input) {
  return QueryBit(GetInputRecord(input), KEYREC_PRESSED, KEYREC_CONSUME_PRESSED) && HasDebugOptions();
}

bool ZSysInterface::DebugInputDoubleTap(int input) {
  return QueryBit(GetInputRecord(input), KEYREC_DOUBLE, KEYREC_CONSUME_DOUBLE) && HasDebugOptions();
}

bool ZSysInterface::DebugKeysAllowed(int) {
  if (!HasDebugOptions()) return false;
  if (m_engine && m_engine->DebugKeysEnabled()) return true;
  return m_debugKeysToggle;
}

// Save games ------------------------------------------------------------------------------------

void ZSysInterface::SaveState(ZSaveGame* writer) {
  writer->SelectBuffer(SAVEBUFFER_SYSIF);
  writer->Write(SaveStateVersion);
  writer->WriteBytes(&m_clockSeconds, sizeof m_clockSeconds);
  writer->WriteBytes(&m_clockAccumulator, sizeof m_clockAccumulator);
  writer->WriteBytes(&m_gameTime, sizeof m_gameTime);
  writer->Write(m_clockTime)->Write(m_clockDelta)->Write(m_previousClockTime)->Write(m_lastEdgeClear);
  writer->Write(m_gameTicks)->Write(m_frameDuration);
  writer->Write(s32(0))->Write(u8(0));  // reserved word and flag
  writer->Write(m_engineTime)->Write(m_previousEngineTime)->Write(m_timeDelta)->Write(m_timeOffset);
  writer->Write(m_cyclesPerSecond)->Write(s32(m_randomSeed))->Write(m_seeded);
  writer->Write(m_lastCounter);
  writer->WriteBytes(&m_smoothedDuration, sizeof m_smoothedDuration);
}

void ZSysInterface::ReadTimingState(ZLoadGame* reader) {
  s32 version, reserved;
  u8 flag;
  float cyclesPerSecond;
  s64 lastCounter;
  reader->Read(&version);
  reader->ReadBytes(&m_clockSeconds, sizeof m_clockSeconds);
  reader->ReadBytes(&m_clockAccumulator, sizeof m_clockAccumulator);
  reader->ReadBytes(&m_gameTime, sizeof m_gameTime);
  reader->Read(&m_clockTime);
  reader->Read(&m_clockDelta);
  reader->Read(&m_previousClockTime);
  reader->Read(&m_lastEdgeClear);
  reader->Read(&m_gameTicks);
  reader->Read(&m_frameDuration);
  reader->Read(&reserved);
  reader->Read(&flag);
  reader->Read(&m_engineTime);
  reader->Read(&m_previousEngineTime);
  reader->Read(&m_timeDelta);
  reader->Read(&m_timeOffset);
  // The cycle rate and the counter value belong to the machine and the run that saved: this run
  // keeps its own, or the first frame after the load would be measured against a foreign counter.
  reader->Read(&cyclesPerSecond);
  reader->Read(reinterpret_cast<s32*>(&m_randomSeed));
  reader->Read(&m_seeded);
  reader->Read(&lastCounter);
  reader->ReadBytes(&m_smoothedDuration, sizeof m_smoothedDuration);
}

void ZSysInterface::LoadState(ZLoadGame* reader) {
  reader->SelectBuffer(SAVEBUFFER_SYSIF);
  ReadTimingState(reader);
  m_clockSeconds = double(ReadProcessClock()) * 0.001;
  MeasureCpuSpeed();
  ResetFrameTimer();
  m_replayLoadedFrame = 1;
}
