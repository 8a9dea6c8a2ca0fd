// The four sounds of the window toolkit, found by name in the sound module's bank and played as 2D
// sounds. Without a sound module (or a bank that lacks them) the toolkit is silent.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZWinSounds {
 public:
  enum : int { SOUND_SCROLL = 0, SOUND_SELECT = 1, SOUND_SHOW = 2, SOUND_HIDE = 3, SOUND_COUNT = 4 };
  static const char* const Names[SOUND_COUNT];

  // Looks the four sounds up again (handles of 0 without a sound module).
  static void Load();
  // Plays sound n (0 to 3); the playing sound's id, 0 when nothing plays.
  static u32 Play(int n);
  // The handle found for sound n at the last Load.
  static u32 GetHandle(int n) { return n >= 0 && n < SOUND_COUNT ? s_handles[n] : 0; }

 private:
  static u32 Start(u32 sound);
  static u32 s_handles[SOUND_COUNT];
};
