// The vibration effects of one game controller: up to five numbered effects run at once, each
// shaped by an attack-decay-sustain-release envelope per motor; once a frame the player mixes them
// and hands the two motor levels to the controller.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZInputGameController;

// Times in seconds, levels 0..1.
struct ZVibrationEnvelope {
  float attack;
  float decay;
  float sustain;
  float release;
  float peak;
  float sustainLevel;
  float offset;
  u8 enabled;

  // 0 when disabled.
  float Duration() const;
  // The level t seconds after the start; 0 when disabled, before the start and after the end.
  float Level(float t) const;
};

// Envelope 0 drives the left motor, envelope 1 the right one.
struct ZVibrationEffect {
  ZVibrationEnvelope motors[2];
};

struct ZVibrationRequest {
  s32 effect;       // 1..11; 0 stops every effect
  float delay;      // seconds before the effect starts
  float intensity;  // kept with the effect; the levels do not use it
};

class ZVibrationPlayer {
 public:
  static constexpr int MaxRunning = 5;
  static constexpr int EffectCount = 12;  // effect 0 has no envelopes

  struct Slot {
    s32 effect;
    s32 start;       // game ticks (1/1024 s)
    float duration;  // seconds
    float intensity;
    float left;
    float right;
  };

  explicit ZVibrationPlayer(ZInputGameController* controller);
  ZVibrationPlayer(const ZVibrationPlayer&) = delete;
  ZVibrationPlayer& operator=(const ZVibrationPlayer&) = delete;
  virtual ~ZVibrationPlayer() = default;

  // Fills the effect table.
  virtual void Init();
  // Once a frame, from the controller's update: evaluates, mixes and drives the motors, then drops
  // the effects that ended; the motors are stopped instead while paused, while nothing runs, while
  // vibration is off or while the game stands still (unless effects play while paused).
  virtual void Update();
  // False when five effects run already (a stop request is always taken).
  virtual bool StartEffect(const ZVibrationRequest& request);
  // Motors off, every effect dropped.
  virtual void StopAll();
  // The levels of every running effect at the current time.
  virtual void Evaluate();
  // The strongest level per motor.
  virtual void Mix();
  virtual void SetPaused(bool paused) { m_paused = paused ? 1 : 0; }
  virtual void SetPlayWhilePaused(bool flag) { m_playWhilePaused = flag ? 1 : 0; }
  virtual int ReservedQuery() { return 0; }
  // The user configuration's "VibrationMode" is on.
  virtual bool IsVibrationModeOn();

  int GetRunningCount() const { return m_count; }
  const Slot& GetSlot(int i) const { return m_slots[i]; }
  float GetLeft() const { return m_left; }
  float GetRight() const { return m_right; }
  s32 GetLongestEnd() const { return m_longestEnd; }
  bool IsPaused() const { return m_paused != 0; }
  const ZVibrationEffect& GetEffect(int number) const { return m_effects[number]; }

 private:
  static bool IsDefined(s32 effect) { return effect >= 1 && effect < EffectCount; }
  void SetMotors(float left, float right);
  void DropEndedEffects(s32 now);

  ZInputGameController* m_controller;
  Slot m_slots[MaxRunning] = {};
  s32 m_count = 0;
  s32 m_longestEnd = 0;
  float m_left = 0.0f;
  float m_right = 0.0f;
  u8 m_playWhilePaused = 1;
  ZVibrationEffect m_effects[EffectCount] = {};
  u8 m_paused = 0;
};
