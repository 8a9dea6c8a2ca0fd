// One sound object: a record of the sound module's pool of 1,024, named outside the module only by
// its sound id, a handle that fails once the record is freed. Whoever keeps a sound keeps its id and
// looks the record up on every use (ZDllSound::GetSoundObject), so a record that was freed and
// handed to another sound is never reached through an old id.
//
// Fields are in the module's order. Geoms are named by GeomRefs, notify lists by their list numbers
// in the module's link pool (0: empty), sounds by their byte offsets in the scene's sound bank. The
// module moves every record through its SoundState once per frame; creators set the fields they use
// on a record that the module cleared whole.
#pragma once

#include "engine/zstdlib/zvec3.h"

// SoundState: the life of a sound object.
enum : s32 {
  SOUNDSTATE_PLAYING = 1,       // its start command was sent
  SOUNDSTATE_WAITING = 2,       // its start time has not come, or the listener cannot hear it
  SOUNDSTATE_IDLE = 3,          // created, finished or stopped: the only state a start accepts
  SOUNDSTATE_TOSTART = 5,       // the next command frame starts it from its beginning
  SOUNDSTATE_MUTED = 7,         // its group is silent; the synth has let it go
  SOUNDSTATE_QUEUED = 10,       // started while its group is audible, not yet scheduled
  SOUNDSTATE_ENDED = 11,        // the synth reported its end
  SOUNDSTATE_STOPPENDING = 12,  // set by its owner; freed when taken off the deferred-stop list
};

// Sound types, as the status display names them.
enum : s32 {
  SOUNDTYPE_3D = 1,
  SOUNDTYPE_2D_CULLED = 2,
  SOUNDTYPE_2D = 3,
  SOUNDTYPE_2D_PURE = 4,
  SOUNDTYPE_MUSIC = 5,
  SOUNDTYPE_AMBIENT = 6,
  SOUNDTYPE_CENTER = 7,
  SOUNDTYPE_FRONT = 8,
  SOUNDTYPE_SUB_WOFFER = 9,
  SOUNDTYPE_3D_PAN = 10,
  SOUNDTYPE_3D_HIGH = 11,
};

// ZSoundObjectFlags.
enum : u32 {
  SOUNDFLAG_ROOMS = 0x1,           // the audible-rooms list applies
  SOUNDFLAG_FREEWHENENDED = 0x2,   // the record is freed when the sound ends
  SOUNDFLAG_OCCLUDABLE = 0x4,      // the sound takes its paths through the sound graph
  SOUNDFLAG_LOOPING = 0x8,         // from its sound definition
  SOUNDFLAG_TRAVELTIME = 0x10,     // the sound's travel time is added to its start delay once
  SOUNDFLAG_SKIPOUTSIDE = 0x20,    // no occlusion while the listener is outside every room
  SOUNDFLAG_PAUSED = 0x40,         // held by the module's pause
  SOUNDFLAG_GROUPCHECK = 0x80,     // its group's audibility is to be checked
  SOUNDFLAG_SOURCELOOPED = 0x100,  // looped by its source: faded by StopSoundObjects(-2)
};

// Sound groups, each with its own volume.
enum : s32 { SOUNDGROUP_FX = 0, SOUNDGROUP_MUSIC = 1, SOUNDGROUP_SPEECH = 2, SOUNDGROUP_EXTRA = 3 };
constexpr int SoundGroupCount = 4;

struct ZSoundObject {
  static constexpr int MaxChains = 16;

  u32 owner = 0;  // GeomRef whose node gives position and direction each frame; 0: the creator does
  s32 state = 0;
  s32 type = 0;
  // 0-4, the scale of the audibility pass: 2 from each start; scripts set it as the sound's mode.
  s32 priorityClass = 0;
  REF id = 0;         // 0: a free record
  ZVec3 position{};   // relative to the parent
  ZVec3 direction{};  // relative to the parent
  s32 group = 0;
  u32 audibleRooms = 0;   // rooms (GeomRefs) in which it can be heard
  u32 excludedRooms = 0;  // rooms in which it cannot be heard
  u32 stopNotify = 0;     // geoms told MSG_SOUNDNOTIFYSTOPPED when it stops
  u32 parent = 0;         // GeomRef the position and direction are relative to
  u32 flags = 0;
  float coneInside = 0.0f;   // degrees
  float coneOutside = 0.0f;  // degrees
  float coneOutsideVolume = 0.0f;
  float coneExtra = 0.0f;    // kept and saved, sent nowhere (a source's low-pass cut-off)
  float minDistance = 0.0f;  // full volume up to here
  float distanceScale = 0.0f;
  float maxDistance = 0.0f;  // a 3D sound is not heard beyond it
  s32 pitchChange = 0;       // 1/1200 octave steps, applied once to the time left
  s32 pitch = 0;             // 1/1200 octave steps sent with the start
  s32 pan = 0;               // hundredths of a decibel, sent with 2D starts
  s32 startTime = 0;         // real-time clock ticks (1/1024 s) of the start
  float timeLeft = 0.0f;     // seconds of the wave still to play
  float startLatency = 0.0f;
  float startDelay = 0.0f;    // seconds before it may start
  u32 sound = 0;              // bank offset of the resolved wave or sound
  u32 requestedSound = 0;     // bank offset as the creator asked for it
  float volumeFactor = 0.0f;  // scales the volume: a source's own Volume, a routine's level
  float volume = 0.0f;        // percent: the sound's own, from the bank at each start
  s32 chainCount = 0;         // filter chains assigned this frame
  s32 chains[MaxChains] = {};
  s32 priority = 0;  // last voice priority x 10
  ZVec3 worldPosition{};
  ZVec3 worldDirection{};
  bool fading = false;
  float fadeStart = 0.0f;   // engine time in seconds at which the fade begins
  float fadeVolume = 0.0f;  // percent
  float fadeRate = 0.0f;    // percent per second
  float autoFadeTime = 0.0f;
  // A character's speech time stamp and its difference from the stamp the record had before.
  s32 stamp = 0;
  s32 stampDifference = 0;
  u32 lastWord = 0;
};

// Scene units in a metre of a sound's distance.
constexpr float SoundMetresToUnits = 100.0f;

// A sound's volume at full strength, in percent.
constexpr float SoundFullVolume = 100.0f;

// The record's range for a volume (percent): full volume out to the minimum distance, heard out to
// the minimum distance x the volume x 1.28. A silent sound keeps 1 and 2.
inline void SetSoundRange(ZSoundObject* record, float minDistance, float volume) {
  bool silent = volume == 0.0f;
  record->minDistance = silent ? 1.0f : minDistance;
  record->maxDistance = silent ? 2.0f : minDistance * volume * 1.28f;
}

// Gives the record a pitch offset (1/1200 octave steps): its change from the old offset is applied
// once to the time the sound has left.
inline void SetSoundPitchOffset(ZSoundObject* record, s32 pitch) {
  record->pitchChange = pitch - record->pitch;
  record->pitch = pitch;
}

// The record's range for its own volume.
inline void SetSoundRange(ZSoundObject* record, float minDistance) {
  SetSoundRange(record, minDistance, record->volume);
}

// The data of MSG_SOUNDNOTIFYSTOPPED, sent by address inside a ZMsgRecord scope: receivers read it
// with ZMsgRecord<ZSoundStopNotice>::From.
struct ZSoundStopNotice {
  u32 soundId;
  u32 sound;  // bank offset of the sound that stopped
};
