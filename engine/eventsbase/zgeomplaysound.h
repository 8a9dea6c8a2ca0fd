// Plays a bank sound at its geom when the scene starts or when its message arrives; the sound can
// follow the geom while it plays.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_PlaySound : public ZRoutineBase {
 public:
  ZGEOM_PlaySound();

  // Sound, bAutoStart, msgActivate, bFollowGeom.
  void ReadProperties(DBREAD* reader) override;
  void OnStart() override;
  // Copies the geom's position and facing into the sound while it lasts.
  void OnFrameUpdate() override;
  // msgActivate plays the sound and is handled.
  int OnMessage(u16 message, uword data) override;

  // The sound id of the last sound played; 0 for none.
  u32 GetSoundNumber() const { return m_soundNumber; }

 private:
  void Play();

  u32 m_sound = 0;
  bool m_autoStart = true;
  u16 m_msgActivate = 0;
  bool m_followGeom = false;
  u32 m_soundNumber = 0;
};
