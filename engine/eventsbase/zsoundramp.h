// A ramp of one quantity of a sound source (its pitch in cents or its level in decibels): after a
// delay from its base time the quantity moves linearly from its value then to a target, reached at
// the end time. A ramp runs once after init (when its probability draw passes and it has no start
// message) or at every start message, whose data may bring new times and a new target; the stop
// message ends it. The classes differ only in the quantity, read and written by TakeCurrent and
// Apply.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

// The data of a ramp's start message, sent by address inside a ZMsgRecord scope: receivers read it
// with ZMsgRecord<ZSoundRampStart>::From.
struct ZSoundRampStart {
  s32 start;   // seconds
  s32 end;     // seconds
  s32 target;  // cents or decibels
};

class ZSoundRamp : public ZRoutineBase {
 public:
  // The messages, the two times, the target, the probability; then the draw.
  void ReadProperties(DBREAD* reader) override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool IsEnabled() const { return m_enabled; }
  bool IsRunning() const { return m_running; }
  float GetCurrent() const { return m_current; }
  float GetRate() const { return m_rate; }
  float GetStart() const { return m_start; }
  float GetEnd() const { return m_end; }

 protected:
  // A pitch ramp ends on passing its target and is set to it at the end time; a level ramp is only
  // held at its target and ends at the end time.
  explicit ZSoundRamp(bool stopsAtTarget) : m_stopsAtTarget(stopsAtTarget) {}

  // The target as the properties hold it (a LONG or a FLOAT).
  virtual void ReadTarget(DBREAD* reader) = 0;
  virtual float Target() const = 0;
  virtual void SetTarget(s32 value) = 0;
  virtual void WriteTarget(ZSaveGame* writer) = 0;
  virtual void ReadSavedTarget(ZLoadGame* reader) = 0;
  // The quantity's value on the source when the ramp begins to move.
  virtual float TakeCurrent() = 0;
  // Writes the current value to the source.
  virtual void Apply() = 0;
  // Whether the value has gone past the target for the rate's direction.
  virtual bool PassedTarget() const = 0;

  float m_current = 0.0f;
  float m_rate = 0.0f;

 private:
  // Keeps the times when the end lies after the start; else false.
  bool ValidTimes(float start, float end) const { return end != 0.0f && end > start; }
  void Stop() { ClearTimerFlags(EVENT_FRAME, false); }

  bool m_stopsAtTarget;
  u16 m_msgStart = 0;
  u16 m_msgStop = 0;
  bool m_enabled = true;
  bool m_running = false;
  float m_baseTime = 0.0f;
  float m_start = 0.0f;
  float m_end = 0.0f;
  float m_probability = 1.0f;
};
