// A ramp of a sound source's level, linear in decibels, to a target.
#pragma once

#include "engine/eventsbase/zsoundramp.h"

class ZSNDOBJ_SoundSegmentVolume : public ZSoundRamp {
 public:
  // A silent source has no level in decibels: its ramp starts from this floor.
  static constexpr float SilenceDb = -100.0f;

  ZSNDOBJ_SoundSegmentVolume() : ZSoundRamp(false) {}
  float GetTarget() const { return m_target; }

 protected:
  void ReadTarget(DBREAD* reader) override;
  float Target() const override { return m_target; }
  void SetTarget(s32 value) override { m_target = float(value); }
  void WriteTarget(ZSaveGame* writer) override;
  void ReadSavedTarget(ZLoadGame* reader) override;
  // The level of the source's linear volume; the floor for silence or without a record.
  float TakeCurrent() override;
  // The linear volume of the level.
  void Apply() override;
  bool PassedTarget() const override { return m_rate < 0.0f ? m_current < m_target : m_current > m_target; }

 private:
  float m_target = 0.0f;
};
