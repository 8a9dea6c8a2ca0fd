// A ramp of a sound source's pitch, in cents, to a target.
#pragma once

#include "engine/eventsbase/zsoundramp.h"

class ZSNDOBJ_SoundSegmentPitch : public ZSoundRamp {
 public:
  ZSNDOBJ_SoundSegmentPitch() : ZSoundRamp(true) {}
  s32 GetTarget() const { return m_target; }

 protected:
  void ReadTarget(DBREAD* reader) override;
  float Target() const override { return float(m_target); }
  void SetTarget(s32 value) override { m_target = value; }
  void WriteTarget(ZSaveGame* writer) override;
  void ReadSavedTarget(ZLoadGame* reader) override;
  // The source's pitch; 0 without a record.
  float TakeCurrent() override;
  // The pitch truncated to whole cents.
  void Apply() override;
  bool PassedTarget() const override { return m_rate > 0.0f ? m_current > Target() : m_current < Target(); }

 private:
  s32 m_target = 0;
};
