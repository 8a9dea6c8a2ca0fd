// Keeps a sound name and a pending play time set by two named messages, "GeomSound_PlaySound" (a
// text) and "GeomSound_SetDelay" (whole seconds). It plays nothing itself: the due time is only
// cleared when it comes.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_GeomSound : public ZRoutineBase {
 public:
  // Longest sound name, without its terminator.
  static constexpr int MaxSoundName = 255;

  ZGEOM_GeomSound();

  // One LONG, kept; nothing pending.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Clears the due time once it has come.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  // Whole seconds of engine time; -1 when nothing is pending.
  s32 GetDueSecond() const { return m_dueSecond; }
  const char* GetSoundName() const { return m_soundName; }

 private:
  struct Handler {
    const char* name;
    u16 number;
    void (ZGEOM_GeomSound::*handle)(uword data);
  };

  void PlaySound(uword data);
  void SetDelay(uword data);

  Handler m_handlers[2];
  s32 m_value = 0;
  s32 m_dueSecond = -1;
  char m_soundName[MaxSoundName + 1] = {};
};
