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

// Sound states. A playing sound is in state 1 or 8; a source to be removed is put in state 12.
enum : u32 {
  SOUNDSTATE_PLAYING = 1,
  SOUNDSTATE_STOPPED = 3,
  SOUNDSTATE_PLAYING2 = 8,
  SOUNDSTATE_REMOVE = 12
};
// Sound flag bits; those of source records above the notify bit.
enum : u32 {
  SOUNDFLAG_NOTIFY = 0x1,
  SOURCEFLAG_DELETE = 0x2,  // the source goes when its sound cannot start
  SOURCEFLAG_4 = 0x4,
  SOURCEFLAG_LOOP = 0x8,
  SOURCEFLAG_20 = 0x20,
  SOURCEFLAG_GROUP = 0x80,  // the source group was given
};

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
  float volumeFactor = 1.0f;  // scales the volume
  s32 pitchChange = 0;        // 1/1200 octave steps, applied once to the time left
  s32 pitchSteps = 0;         // 1/1200 octave steps sent with the start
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

  // Source records (the sound-source objects of the scene) also carry these. emitterRef is the
  // owning object; bankOffset is the sound reference.
  u8 inUse = 0;  // handed out by AllocSourceRecord
  u32 kind = 0;
  ZVec3 direction{};
  u32 parentRef = 0;
  float lowPassCutOff = 0.0f;
  float times[2] = {};
  u32 playingSound = 0;  // the sound reference when the source was registered
  float scale = 1.0f;
  float autoFadeTime = 0.0f;
  s32 startTime = 0;  // ZTime
  float fadeTarget = 0.0f;
};
