// A clock or bell: strikes of a bank sound in groups a strike interval apart, each group followed by
// a pause. Fixed groups all have the same size; counting groups grow by one strike up to the largest
// and start again at one. Each strike is a new positional sound at the geom's centre on its parent,
// with the clock's two room lists; the previous strike's sound is cut first. The very first due
// update only starts the count.
#pragma once

#include <memory>

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;

class ZGEOM_SoundClock : public ZRoutineBase {
 public:
  ZGEOM_SoundClock();
  ~ZGEOM_SoundClock() override;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  s32 GetGroup() const { return m_group; }
  s32 GetRemaining() const { return m_remaining; }
  float GetWait() const { return m_wait; }
  // The sound id of the last strike; 0 for none.
  u32 GetStrikeSound() const { return m_strikeSound; }

 private:
  // Counts the strike and sets the wait before the next one.
  void Count();
  // Cuts the previous strike and plays the next one.
  void Strike();

  u32 m_sound = 0;
  u32 m_altSound = 0;
  float m_pause = 0.0f;
  float m_strikeInterval = 0.0f;
  s32 m_maxStrikes = 0;
  bool m_counting = false;
  std::unique_ptr<REFTAB> m_audibleRooms;
  std::unique_ptr<REFTAB> m_secondRooms;

  float m_wait = 0.0f;
  float m_lastStrike = 0.0f;
  s32 m_group = 0;
  s32 m_remaining = 0;
  bool m_started = false;
  u32 m_strikeSound = 0;
};
