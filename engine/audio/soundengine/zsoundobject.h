// The sound module's record of one sound, kept to the fields the scene's sound operations use until
// the sound module is built.
#pragma once

#include "engine/zstdlib/zvec3.h"

// One geom on a notify list of a sound.
struct ZSoundNotifyLink {
  ZSoundNotifyLink* next;
  u32 ref;
};

// A sound's description in its bank.
struct ZSoundDesc {
  u32 kind;
  float distance;  // metres
  u32 eventKind;   // the kind of sound event others hear, 0 for none
};

// Sound states.
enum : u32 { SOUNDSTATE_STOPPED = 3 };
// Sound flag bits.
enum : u32 { SOUNDFLAG_NOTIFY = 0x1 };

struct ZSoundObject {
  static constexpr int NotifyLists = 3;

  u32 emitterRef = 0;  // GeomRef of the geom made to carry the sound
  u32 state = SOUNDSTATE_STOPPED;
  ZSoundNotifyLink* notify[NotifyLists] = {};
  u32 flags = 0;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  u32 bankOffset = 0;
  float volume = 1.0f;
  float pitch = 1.0f;
  float coneInner = 360.0f;
  float coneOuter = 360.0f;
  float coneVolume = 1.0f;
  ZVec3 position{};
  ZVec3 velocity{};
  u32 group = 0;
  u32 type = 0;
  u8 fading = 0;
  float fadeStart = 0.0f;  // seconds
  float fadeVolume = 0.0f;
  float fadeRate = 0.0f;
  u32 lastWord = 0;
};
