// What the drivers with EAX share: the 72-byte EAX 3.0 buffer record, the listener presets they
// start from, the limits every listener record from the sound bank is held to, and the reading of
// a voice's filter chain (its occlusions) and of chain 0 (the room's reverb). Plain data and
// functions of the synth's chains; no device.
#pragma once

#include <cstddef>

#include "engine/audio/synth/_wintel/zeaxreverb.h"
#include "engine/audio/synth/zsynth.h"

struct Eax3BufferProperties {
  s32 direct;
  s32 directHF;
  s32 room;
  s32 roomHF;
  s32 obstruction;
  float obstructionLFRatio;
  s32 occlusion;
  float occlusionLFRatio;
  float occlusionRoomRatio;
  float occlusionDirectRatio;
  s32 exclusion;
  float exclusionLFRatio;
  s32 outsideVolumeHF;
  float dopplerFactor;
  float rolloffFactor;
  float roomRolloffFactor;
  float airAbsorptionFactor;
  u32 flags;
};
static_assert(sizeof(Eax3BufferProperties) == 72 && offsetof(Eax3BufferProperties, occlusion) == 24);

// EAX 3.0 property ids and the flag that defers a setting to the next commit.
enum : u32 {
  EAXPROPERTY_NONE = 0,
  EAXPROPERTY_ALLPARAMETERS = 1,
  EAXPROPERTY_ROOM = 5,
  EAXPROPERTY_HFROOM = 6
};
enum : u32 { EAXBUFFERPROPERTY_ROOM = 7, EAXBUFFERPROPERTY_ROOMHF = 8 };
constexpr u32 EaxDeferred = 0x80000000u;
// Millibels a closed exit takes off with EAX, and volume points without.
constexpr float EaxOcclusionPerClosedExit = 4500.0f;
constexpr float VolumePointsPerClosedExit = 50.0f;

// The buffer record a voice's EAX source starts from (all 0 but the ratios, air absorption 1,
// flags 7).
Eax3BufferProperties EaxSourceDefaults();
// The listener record a new EAX listener starts from (the GENERIC room).
Eax3ListenerProperties EaxGenericListener();
// The room a default-reverb element asks for on the DirectSound driver.
Eax3ListenerProperties EaxDirectSoundDefaultReverb();
// The MOUNTAINS room, the OpenAL driver's default reverb.
Eax3ListenerProperties EaxMountainsListener();

// Holds every value of the record to its EAX 3.0 range; a value that is not a number becomes the
// GENERIC room's.
void ClampEaxListener(Eax3ListenerProperties* listener);
// A frame's reverb as a listener record within the EAX 3.0 ranges.
Eax3ListenerProperties EaxListenerFromReverb(const SynthReverbRecord& record);
// The room chain 0 of the synth's chains asks for: each reverb element in turn (default-reverb
// elements give defaultReverb); false when chain 0 has none.
bool ChainZeroReverb(const ZSynth& synth, const Eax3ListenerProperties& defaultReverb,
                     Eax3ListenerProperties* out);
// The openness (0 closed .. 1 open) of each occlusion element of the chain, at most capacity;
// the count. None for a chain the synth does not have.
int ChainOcclusions(const ZSynth& synth, s32 chain, float* openness, int capacity);
// The record's occlusion after the chain's exits: each takes (1 - openness) x 4500 millibels and
// sets the occlusion ratios (0.25 LF, 2.0 room, 1.0 direct).
void AddChainOcclusion(const ZSynth& synth, s32 chain, Eax3BufferProperties* record);
// Volume points (percent) the chain's exits take off without EAX: (1 - openness) x 50 each.
float ChainVolumeLoss(const ZSynth& synth, s32 chain);
