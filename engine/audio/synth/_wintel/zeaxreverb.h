// The 112-byte EAX 3.0 listener property record, its conversions to and from the command frame's
// 96-byte SynthReverbRecord, and the interpolation of two listener records that morphs the room
// reverb near a gate. The record is our own struct; its size and offsets are pinned below, so it
// can be handed to a driver's property call byte for byte. Everything here is plain data: no
// driver, no state.
#pragma once

#include <cstddef>

#include "engine/audio/synth/synthcmd.h"

struct EaxVector {
  float x;
  float y;
  float z;
};

struct Eax3ListenerProperties {
  ReverbEarlyValues early;
  EaxVector reflectionsPan;
  s32 reverb;
  float reverbDelay;
  EaxVector reverbPan;
  ReverbTailValues tail;
};

static_assert(sizeof(Eax3ListenerProperties) == 112);
static_assert(offsetof(Eax3ListenerProperties, reflectionsPan) == 44 &&
              offsetof(Eax3ListenerProperties, reverb) == 56);
static_assert(offsetof(Eax3ListenerProperties, reverbPan) == 64 &&
              offsetof(Eax3ListenerProperties, tail) == 76);

// The environment of a record that is a blend of two others.
constexpr u32 EaxEnvironmentUndefined = 26;

// Widens a frame reverb into a listener record: both pan vectors zero, the record's two bank words
// not used.
Eax3ListenerProperties ReverbToEaxListener(const SynthReverbRecord& record);

// Narrows a listener record into *record: the pan vectors are dropped, the two bank words kept.
void EaxListenerToReverb(const Eax3ListenerProperties& listener, SynthReverbRecord* record);

// Whether every value of the record lies in its EAX 3.0 range.
bool IsValidEaxListener(const Eax3ListenerProperties& listener);

// Blends start into finish by ratio (0 = start, 1 = finish) into *out; with check, refuses (answers
// false, *out untouched) when either end is outside the EAX 3.0 ranges. Delays are limited to
// their maximum afterwards.
bool InterpolateEaxListener(const Eax3ListenerProperties& start, const Eax3ListenerProperties& finish,
                            float ratio, bool check, Eax3ListenerProperties* out);
