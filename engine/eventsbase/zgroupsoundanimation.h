// A timed volume envelope started by MSG_ANIMSOUNDSTART from a triggering geom: a delay, a fade-in,
// a duration and a fade-out of the linear volume of a sound geom, which is deleted at the end. The
// sound geom is only restored from a saved game, so in a new scene the envelope drives no sound.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGROUP_SoundAnimation : public ZRoutineBase {
 public:
  ZGROUP_SoundAnimation();

  // SoundName (kept), Delay, Duration, FadeIn, FadeOut, Probability; the draw.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool IsEnabled() const { return m_enabled; }
  u32 GetTrigger() const { return m_trigger; }

 private:
  // Writes the gain as the sound geom's volume when it resolves.
  void WriteGain();
  void Stop() { ClearTimerFlags(EVENT_FRAME, false); }

  float m_delay = 0.0f;
  float m_duration = 0.0f;
  float m_fadeIn = 0.0f;
  float m_fadeOut = 0.0f;
  float m_probability = 1.0f;
  bool m_enabled = true;
  u16 m_msgStart = 0;
  u32 m_trigger = 0;
  u32 m_soundGeom = 0;
  float m_baseTime = 0.0f;
  float m_gain = 0.0f;
};
