// The sound objects the briefing windows speak through: a played line is marked as speech in a group
// at a volume, and taken down with a short fade-out. A sound object is named by its sound id and
// resolved at each call, so a line that has ended is simply not found.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZSpeechSound {
  // The flag of a speech line on its sound object.
  static constexpr u32 SpeechFlag = 0x80;
  // A fade-out runs at ten times the volume per second: a tenth of a second whatever the volume.
  static constexpr float FadeRatePerVolume = 10.0f;

  // Puts the sound object in the group at the volume (percent) and flags it as speech; false when the
  // id names no sound object (or there is no sound module).
  static bool Mark(u32 soundId, int group, float volume);
  // Starts the sound object's fade-out from its volume at the time (engine seconds); nothing when the
  // id names no sound object.
  static void FadeOut(u32 soundId, float now);
};
