// Tells a geom once, by a message, that its sound source has really started playing (the sound
// module set the start latency when the synth reported the start).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZSNDOBJ_SoundNotify : public ZRoutineBase {
 public:
  // Target, msgNotify.
  void ReadProperties(DBREAD* reader) override;
  // Takes the sound's play length.
  void OnInit() override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  float GetPlayLength() const { return m_playLength; }

 private:
  s32 m_target = 0;
  u16 m_msgNotify = 0;
  float m_playLength = 0.0f;
};
