/*
 * Builds EAX records from fixed presets, brings listener records into range, and turns the filter
 * chains of a synth into reverb and occlusion values. A reverb element of chain 0 is widened by
 * ReverbToEaxListener and clamped before ChainZeroReverb hands it out. A voice's occlusion
 * elements are first read into a list of openness values by ChainOcclusions; AddChainOcclusion
 * turns that list into millibels for EAX, and ChainVolumeLoss turns it into volume points for
 * drivers without it. Nothing is kept between calls.
 */
#include "engine/audio/synth/_wintel/zeaxproperties.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The NaN test must come before std::clamp, which only compares and would hand a NaN back
// unchanged. The fallback counts for floating-point types alone; integer callers pass a 0 that is
// never used.
template <typename T>
void Limit(T* value, T low, T high, T fallback) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(*value)) {
      *value = fallback;
      return;
    }
  }
  *value = std::clamp(*value, low, high);
}

// A pan vector no longer than 1; a vector with a NaN is none.
void LimitPan(EaxVector* pan) {
  if (std::isnan(pan->x) || std::isnan(pan->y) || std::isnan(pan->z)) {
    *pan = EaxVector{0.0f, 0.0f, 0.0f};
    return;
  }
  float length = std::sqrt(pan->x * pan->x + pan->y * pan->y + pan->z * pan->z);
  // For example {3, 0, 4} has length 5, so the scale is 0.2 and the result {0.6, 0, 0.8}: the
  // direction stays and only the length shrinks.
  if (!(length <= 1.0f)) {
    float scale = std::isfinite(length) ? 1.0f / length : 0.0f;
    *pan = EaxVector{pan->x * scale, pan->y * scale, pan->z * scale};
  }
}

// Fills the fields by position, so the argument order here and the member order of the two value
// structs must stay in step. What the presets have in common is fixed inside: no low-frequency
// room cut, an LF decay ratio of 1, and both pan vectors zero.
Eax3ListenerProperties Listener(u32 environment, float size, float diffusion, s32 room, s32 roomHF,
                                float decayTime, float decayHFRatio, s32 reflections, float reflectionsDelay,
                                s32 reverb, float reverbDelay, float echoDepth, float roomRolloff,
                                u32 flags) {
  Eax3ListenerProperties l{};
  l.early = ReverbEarlyValues{environment, size,         diffusion, room,        roomHF,          0,
                              decayTime,   decayHFRatio, 1.0f,      reflections, reflectionsDelay};
  l.reverb = reverb;
  l.reverbDelay = reverbDelay;
  l.tail = ReverbTailValues{0.25f, echoDepth, 0.25f, 0.0f, -5.0f, 5000.0f, 250.0f, roomRolloff, flags};
  return l;
}

// Callers test for NaN themselves, as the clamp would let it through.
float ValueOf(const SynthCmdFilterValue& filter) { return std::clamp(filter.value, 0.0f, 1.0f); }

}  // namespace

Eax3BufferProperties EaxSourceDefaults() {
  Eax3BufferProperties record{};
  record.occlusionLFRatio = 0.25f;
  // Holds only until AddChainOcclusion meets an occlusion element, which sets this ratio to 2.0.
  record.occlusionRoomRatio = 1.5f;
  record.occlusionDirectRatio = 1.0f;
  record.exclusionLFRatio = 1.0f;
  record.airAbsorptionFactor = 1.0f;
  record.flags = 7;
  return record;
}

Eax3ListenerProperties EaxGenericListener() {
  return Listener(0, 7.5f, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.0f, 0.0f, 0x3f);
}

Eax3ListenerProperties EaxDirectSoundDefaultReverb() {
  return Listener(17, 100.0f, 0.27f, -1000, -2500, 0.85f, 0.21f, -2780, 0.3f, -1434, 0.1f, 1.0f, 1.0f, 0x1f);
}

// Differs from the DirectSound default in two values: the decay time (1.49 against 0.85) and the
// room rolloff factor (0 against 1).
Eax3ListenerProperties EaxMountainsListener() {
  return Listener(17, 100.0f, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 1.0f, 0.0f, 0x1f);
}

// Keep these ranges in step with IsValidEaxListener; a record clamped to wider ones could be
// refused by InterpolateEaxListener. The flags pass through unchanged.
void ClampEaxListener(Eax3ListenerProperties* l) {
  const Eax3ListenerProperties d = EaxGenericListener();
  ReverbEarlyValues& e = l->early;
  ReverbTailValues& t = l->tail;
  // The id is unsigned, so an upper bound is enough.
  e.environment = std::min(e.environment, EaxEnvironmentUndefined);
  Limit(&e.environmentSize, 1.0f, 100.0f, d.early.environmentSize);
  Limit(&e.environmentDiffusion, 0.0f, 1.0f, d.early.environmentDiffusion);
  Limit(&e.room, -10000, 0, 0);
  Limit(&e.roomHF, -10000, 0, 0);
  Limit(&e.roomLF, -10000, 0, 0);
  Limit(&e.decayTime, 0.1f, 20.0f, d.early.decayTime);
  Limit(&e.decayHFRatio, 0.1f, 2.0f, d.early.decayHFRatio);
  Limit(&e.decayLFRatio, 0.1f, 2.0f, d.early.decayLFRatio);
  Limit(&e.reflections, -10000, 1000, 0);
  Limit(&e.reflectionsDelay, 0.0f, 0.3f, d.early.reflectionsDelay);
  LimitPan(&l->reflectionsPan);
  Limit(&l->reverb, -10000, 2000, 0);
  Limit(&l->reverbDelay, 0.0f, 0.1f, d.reverbDelay);
  LimitPan(&l->reverbPan);
  Limit(&t.echoTime, 0.075f, 0.25f, d.tail.echoTime);
  Limit(&t.echoDepth, 0.0f, 1.0f, d.tail.echoDepth);
  Limit(&t.modulationTime, 0.04f, 4.0f, d.tail.modulationTime);
  Limit(&t.modulationDepth, 0.0f, 1.0f, d.tail.modulationDepth);
  Limit(&t.airAbsorptionHF, -100.0f, 0.0f, d.tail.airAbsorptionHF);
  Limit(&t.hfReference, 1000.0f, 20000.0f, d.tail.hfReference);
  Limit(&t.lfReference, 20.0f, 1000.0f, d.tail.lfReference);
  Limit(&t.roomRolloffFactor, 0.0f, 10.0f, d.tail.roomRolloffFactor);
}

Eax3ListenerProperties EaxListenerFromReverb(const SynthReverbRecord& record) {
  Eax3ListenerProperties listener = ReverbToEaxListener(record);
  ClampEaxListener(&listener);
  return listener;
}

// The loop does not stop at the first match, so the last reverb element of the chain decides. *out
// stays untouched when the answer is false.
bool ChainZeroReverb(const ZSynth& synth, const Eax3ListenerProperties& defaultReverb,
                     Eax3ListenerProperties* out) {
  if (synth.GetChainCount() < 1) return false;
  const ZSynth::FilterChain& chain = synth.GetChain(0);
  bool found = false;
  for (int i = 0; i < chain.elementCount; ++i) {
    const ZSynth::ChainElement& element = chain.elements[i];
    if (element.kind == ZSynth::CHAINELEMENT_DEFAULTREVERB) {
      *out = defaultReverb;
      found = true;
    } else if (element.kind == ZSynth::CHAINELEMENT_REVERB && element.record) {
      SynthCmdFilterReverb reverb;
      // Copying the bytes out asks nothing of the record's alignment.
      memcpy(&reverb, element.record, sizeof reverb);
      *out = EaxListenerFromReverb(reverb.reverb);
      found = true;
    }
  }
  return found;
}

int ChainOcclusions(const ZSynth& synth, s32 chain, float* openness, int capacity) {
  if (chain < 0 || chain >= synth.GetChainCount()) return 0;
  const ZSynth::FilterChain& filters = synth.GetChain(chain);
  int count = 0;
  for (int i = 0; i < filters.elementCount && count < capacity; ++i) {
    const ZSynth::ChainElement& element = filters.elements[i];
    if (element.kind != ZSynth::CHAINELEMENT_OCCLUSION || !element.record) continue;
    SynthCmdFilterValue filter;
    memcpy(&filter, element.record, sizeof filter);
    // A NaN counts as fully open, so it takes nothing off.
    openness[count++] = std::isnan(filter.value) ? 1.0f : ValueOf(filter);
  }
  return count;
}

void AddChainOcclusion(const ZSynth& synth, s32 chain, Eax3BufferProperties* record) {
  float openness[ZSynth::MaxChainElements];
  int count = ChainOcclusions(synth, chain, openness, ZSynth::MaxChainElements);
  for (int i = 0; i < count; ++i) {
    // Adds up over the elements: openness 0.25 and 0.5 take 3375 and 2250, so a record starting at
    // 0 ends at -5625. Calling this twice on one record therefore counts the exits twice. The
    // ratios are set even by a fully open exit, but stay as they were when the chain has no
    // occlusion element.
    record->occlusion -= s32((1.0f - openness[i]) * EaxOcclusionPerClosedExit);
    record->occlusionLFRatio = 0.25f;
    record->occlusionRoomRatio = 2.0f;
    record->occlusionDirectRatio = 1.0f;
  }
}

float ChainVolumeLoss(const ZSynth& synth, s32 chain) {
  float openness[ZSynth::MaxChainElements];
  int count = ChainOcclusions(synth, chain, openness, ZSynth::MaxChainElements);
  float loss = 0.0f;
  // Openness 0.25 and 0.5 give 37.5 + 25 = 62.5. The sum has no upper limit: three closed exits
  // give 150.
  for (int i = 0; i < count; ++i) loss += (1.0f - openness[i]) * VolumePointsPerClosedExit;
  return loss;
}
