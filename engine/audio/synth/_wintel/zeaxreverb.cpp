// Conversions and interpolation of EAX 3.0 listener records (see zeaxreverb.h). The interpolation
// blends millibels and linear values linearly, times and frequencies geometrically (they are heard
// on a log scale), and copies fields that agree at both ends so a blend never drifts from them.
#include "engine/audio/synth/_wintel/zeaxreverb.h"

#include <cmath>

namespace {

// The upper ends of the delay ranges that IsValidEaxListener tests; LimitDelays applies them to
// each result.
constexpr float ReflectionsDelayLimit = 0.3f;
constexpr float ReverbDelayLimit = 0.1f;
// Keeps the logarithm of a zero delay finite.
constexpr float DelayOffset = 0.0001f;

// Both ends belong to the range. A NaN fails the comparisons, so it counts as out of range.
template <typename T>
bool InRange(T value, T low, T high) {
  return value >= low && value <= high;
}

// The cast drops the fraction towards zero: halfway from -1000 to -2001 is -1500.5, which becomes
// -1500.
s32 BlendMillibels(s32 s, s32 f, float r) {
  if (s == f) return s;
  return static_cast<s32>(static_cast<float>(s) + r * static_cast<float>(f - s));
}

float BlendLinear(float s, float f, float r) { return s == f ? s : s + r * (f - s); }

// Works out s^(1-r) * f^r: halfway between 1 and 100 lies 10, where a linear blend would give
// 50.5. Both ends must be above zero for the logarithms; the lower limits in IsValidEaxListener
// ensure that for the fields blended this way.
float BlendGeometric(float s, float f, float r) {
  if (s == f) return s;
  return std::exp((1.0f - r) * std::log(s) + r * std::log(f));
}

// Delays may be 0, so both ends are shifted by the offset before the logarithm. The shift stays in
// the result: 0 and 0.1 blend halfway to about 0.0032. Close to the upper limit it can push a
// delay slightly past it, which LimitDelays then cuts.
float BlendDelay(float s, float f, float r) {
  if (s == f) return s;
  return BlendGeometric(s + DelayOffset, f + DelayOffset, r);
}

// IsValidEaxListener does not look at the pan vectors, so one that is too long can still arrive
// here after a successful check.
EaxVector UnitLimited(EaxVector v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= 1.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

// Limiting the two ends is enough: a point between two vectors no longer than 1 is itself no
// longer than 1.
EaxVector BlendPan(EaxVector s, EaxVector f, float r) {
  s = UnitLimited(s);
  f = UnitLimited(f);
  return {BlendLinear(s.x, f.x, r), BlendLinear(s.y, f.y, r), BlendLinear(s.z, f.z, r)};
}

// Reached only with a ratio strictly between 0 and 1. The result is built in a local record, so
// the caller's output may be the same object as either end.
Eax3ListenerProperties Blend(const Eax3ListenerProperties& s, const Eax3ListenerProperties& f, float r) {
  Eax3ListenerProperties out{};
  // An environment id names a preset and has no value in between, so differing ids give the
  // undefined one.
  out.early.environment =
      s.early.environment == f.early.environment ? s.early.environment : EaxEnvironmentUndefined;
  out.early.room = BlendMillibels(s.early.room, f.early.room, r);
  out.early.roomHF = BlendMillibels(s.early.roomHF, f.early.roomHF, r);
  out.early.roomLF = BlendMillibels(s.early.roomLF, f.early.roomLF, r);
  out.early.reflections = BlendMillibels(s.early.reflections, f.early.reflections, r);
  out.reverb = BlendMillibels(s.reverb, f.reverb, r);
  out.early.environmentDiffusion = BlendLinear(s.early.environmentDiffusion, f.early.environmentDiffusion, r);
  out.tail.echoDepth = BlendLinear(s.tail.echoDepth, f.tail.echoDepth, r);
  out.tail.modulationDepth = BlendLinear(s.tail.modulationDepth, f.tail.modulationDepth, r);
  out.tail.airAbsorptionHF = BlendLinear(s.tail.airAbsorptionHF, f.tail.airAbsorptionHF, r);
  out.tail.roomRolloffFactor = BlendLinear(s.tail.roomRolloffFactor, f.tail.roomRolloffFactor, r);
  out.early.environmentSize = BlendGeometric(s.early.environmentSize, f.early.environmentSize, r);
  out.early.decayTime = BlendGeometric(s.early.decayTime, f.early.decayTime, r);
  out.early.decayHFRatio = BlendGeometric(s.early.decayHFRatio, f.early.decayHFRatio, r);
  out.early.decayLFRatio = BlendGeometric(s.early.decayLFRatio, f.early.decayLFRatio, r);
  out.tail.echoTime = BlendGeometric(s.tail.echoTime, f.tail.echoTime, r);
  out.tail.modulationTime = BlendGeometric(s.tail.modulationTime, f.tail.modulationTime, r);
  out.tail.hfReference = BlendGeometric(s.tail.hfReference, f.tail.hfReference, r);
  out.tail.lfReference = BlendGeometric(s.tail.lfReference, f.tail.lfReference, r);
  out.early.reflectionsDelay = BlendDelay(s.early.reflectionsDelay, f.early.reflectionsDelay, r);
  out.reverbDelay = BlendDelay(s.reverbDelay, f.reverbDelay, r);
  out.reflectionsPan = BlendPan(s.reflectionsPan, f.reflectionsPan, r);
  out.reverbPan = BlendPan(s.reverbPan, f.reverbPan, r);
  // A flag survives only when both ends set it: 0x3f with 0x1f gives 0x1f.
  out.tail.flags = s.tail.flags & f.tail.flags;
  return out;
}

void LimitDelays(Eax3ListenerProperties* listener) {
  if (listener->early.reflectionsDelay > ReflectionsDelayLimit)
    listener->early.reflectionsDelay = ReflectionsDelayLimit;
  if (listener->reverbDelay > ReverbDelayLimit) listener->reverbDelay = ReverbDelayLimit;
}

}  // namespace

Eax3ListenerProperties ReverbToEaxListener(const SynthReverbRecord& record) {
  Eax3ListenerProperties listener{};
  listener.early = record.early;
  listener.reverb = record.reverb;
  listener.reverbDelay = record.reverbDelay;
  listener.tail = record.tail;
  return listener;
}

void EaxListenerToReverb(const Eax3ListenerProperties& listener, SynthReverbRecord* record) {
  record->early = listener.early;
  record->reverb = listener.reverb;
  record->reverbDelay = listener.reverbDelay;
  record->tail = listener.tail;
}

// The pan vectors, roomRolloffFactor and the flags play no part in the answer. A NaN in any tested
// float makes it false.
bool IsValidEaxListener(const Eax3ListenerProperties& l) {
  return l.early.environment <= EaxEnvironmentUndefined && InRange(l.early.environmentSize, 1.0f, 100.0f) &&
         InRange(l.early.environmentDiffusion, 0.0f, 1.0f) && InRange(l.early.room, -10000, 0) &&
         InRange(l.early.roomHF, -10000, 0) && InRange(l.early.roomLF, -10000, 0) &&
         InRange(l.early.decayTime, 0.1f, 20.0f) && InRange(l.early.decayHFRatio, 0.1f, 2.0f) &&
         InRange(l.early.decayLFRatio, 0.1f, 2.0f) && InRange(l.early.reflections, -10000, 1000) &&
         InRange(l.early.reflectionsDelay, 0.0f, 0.3f) && InRange(l.reverb, -10000, 2000) &&
         InRange(l.reverbDelay, 0.0f, 0.1f) && InRange(l.tail.echoTime, 0.075f, 0.25f) &&
         InRange(l.tail.echoDepth, 0.0f, 1.0f) && InRange(l.tail.modulationTime, 0.04f, 4.0f) &&
         InRange(l.tail.modulationDepth, 0.0f, 1.0f) && InRange(l.tail.airAbsorptionHF, -100.0f, 0.0f) &&
         InRange(l.tail.hfReference, 1000.0f, 20000.0f) && InRange(l.tail.lfReference, 20.0f, 1000.0f);
}

bool InterpolateEaxListener(const Eax3ListenerProperties& start, const Eax3ListenerProperties& finish,
                            float ratio, bool check, Eax3ListenerProperties* out) {
  if (check && !(IsValidEaxListener(start) && IsValidEaxListener(finish))) return false;
  // At or beyond either end the whole record is copied, environment, flags and pan vectors
  // included, so nothing is extrapolated and the pans are not shortened as they are in a blend.
  if (ratio <= 0.0f) {
    *out = start;
  } else if (ratio >= 1.0f) {
    *out = finish;
  } else {
    *out = Blend(start, finish, ratio);
  }
  // Applies to the plain copies too, which matters when check is false and an end may carry a
  // longer delay.
  LimitDelays(out);
  return true;
}
