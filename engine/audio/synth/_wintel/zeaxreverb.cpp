// Conversions and interpolation of EAX 3.0 listener records (see zeaxreverb.h). The interpolation
// blends millibels and linear values linearly, times and frequencies geometrically (they are heard
// on a log scale), and copies fields that agree at both ends so a blend never drifts from them.
#include "engine/audio/synth/_wintel/zeaxreverb.h"

#include <cmath>

namespace {

constexpr float ReflectionsDelayLimit = 0.3f;
constexpr float ReverbDelayLimit = 0.1f;
// Keeps the logarithm of a zero delay finite.
constexpr float DelayOffset = 0.0001f;

template <typename T>
bool InRange(T value, T low, T high) {
  return value >= low && value <= high;
}

s32 BlendMillibels(s32 s, s32 f, float r) {
  if (s == f) return s;
  return static_cast<s32>(static_cast<float>(s) + r * static_cast<float>(f - s));
}

float BlendLinear(float s, float f, float r) { return s == f ? s : s + r * (f - s); }

float BlendGeometric(float s, float f, float r) {
  if (s == f) return s;
  return std::exp((1.0f - r) * std::log(s) + r * std::log(f));
}

float BlendDelay(float s, float f, float r) {
  if (s == f) return s;
  return BlendGeometric(s + DelayOffset, f + DelayOffset, r);
}

EaxVector UnitLimited(EaxVector v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= 1.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

EaxVector BlendPan(EaxVector s, EaxVector f, float r) {
  s = UnitLimited(s);
  f = UnitLimited(f);
  return {BlendLinear(s.x, f.x, r), BlendLinear(s.y, f.y, r), BlendLinear(s.z, f.z, r)};
}

Eax3ListenerProperties Blend(const Eax3ListenerProperties& s, const Eax3ListenerProperties& f, float r) {
  Eax3ListenerProperties out{};
  out.environment = s.environment == f.environment ? s.environment : EaxEnvironmentUndefined;
  out.room = BlendMillibels(s.room, f.room, r);
  out.roomHF = BlendMillibels(s.roomHF, f.roomHF, r);
  out.roomLF = BlendMillibels(s.roomLF, f.roomLF, r);
  out.reflections = BlendMillibels(s.reflections, f.reflections, r);
  out.reverb = BlendMillibels(s.reverb, f.reverb, r);
  out.environmentDiffusion = BlendLinear(s.environmentDiffusion, f.environmentDiffusion, r);
  out.echoDepth = BlendLinear(s.echoDepth, f.echoDepth, r);
  out.modulationDepth = BlendLinear(s.modulationDepth, f.modulationDepth, r);
  out.airAbsorptionHF = BlendLinear(s.airAbsorptionHF, f.airAbsorptionHF, r);
  out.roomRolloffFactor = BlendLinear(s.roomRolloffFactor, f.roomRolloffFactor, r);
  out.environmentSize = BlendGeometric(s.environmentSize, f.environmentSize, r);
  out.decayTime = BlendGeometric(s.decayTime, f.decayTime, r);
  out.decayHFRatio = BlendGeometric(s.decayHFRatio, f.decayHFRatio, r);
  out.decayLFRatio = BlendGeometric(s.decayLFRatio, f.decayLFRatio, r);
  out.echoTime = BlendGeometric(s.echoTime, f.echoTime, r);
  out.modulationTime = BlendGeometric(s.modulationTime, f.modulationTime, r);
  out.hfReference = BlendGeometric(s.hfReference, f.hfReference, r);
  out.lfReference = BlendGeometric(s.lfReference, f.lfReference, r);
  out.reflectionsDelay = BlendDelay(s.reflectionsDelay, f.reflectionsDelay, r);
  out.reverbDelay = BlendDelay(s.reverbDelay, f.reverbDelay, r);
  out.reflectionsPan = BlendPan(s.reflectionsPan, f.reflectionsPan, r);
  out.reverbPan = BlendPan(s.reverbPan, f.reverbPan, r);
  out.flags = s.flags & f.flags;
  return out;
}

void LimitDelays(Eax3ListenerProperties* listener) {
  if (listener->reflectionsDelay > ReflectionsDelayLimit) listener->reflectionsDelay = ReflectionsDelayLimit;
  if (listener->reverbDelay > ReverbDelayLimit) listener->reverbDelay = ReverbDelayLimit;
}

}  // namespace

Eax3ListenerProperties ReverbToEaxListener(const SynthReverbRecord& r) {
  Eax3ListenerProperties l{};
  l.environment = r.environment;
  l.environmentSize = r.environmentSize;
  l.environmentDiffusion = r.environmentDiffusion;
  l.room = r.room;
  l.roomHF = r.roomHF;
  l.roomLF = r.roomLF;
  l.decayTime = r.decayTime;
  l.decayHFRatio = r.decayHFRatio;
  l.decayLFRatio = r.decayLFRatio;
  l.reflections = r.reflections;
  l.reflectionsDelay = r.reflectionsDelay;
  l.reverb = r.reverb;
  l.reverbDelay = r.reverbDelay;
  l.echoTime = r.echoTime;
  l.echoDepth = r.echoDepth;
  l.modulationTime = r.modulationTime;
  l.modulationDepth = r.modulationDepth;
  l.airAbsorptionHF = r.airAbsorptionHF;
  l.hfReference = r.hfReference;
  l.lfReference = r.lfReference;
  l.roomRolloffFactor = r.roomRolloffFactor;
  l.flags = r.flags;
  return l;
}

void EaxListenerToReverb(const Eax3ListenerProperties& l, SynthReverbRecord* r) {
  r->environment = l.environment;
  r->environmentSize = l.environmentSize;
  r->environmentDiffusion = l.environmentDiffusion;
  r->room = l.room;
  r->roomHF = l.roomHF;
  r->roomLF = l.roomLF;
  r->decayTime = l.decayTime;
  r->decayHFRatio = l.decayHFRatio;
  r->decayLFRatio = l.decayLFRatio;
  r->reflections = l.reflections;
  r->reflectionsDelay = l.reflectionsDelay;
  r->reverb = l.reverb;
  r->reverbDelay = l.reverbDelay;
  r->echoTime = l.echoTime;
  r->echoDepth = l.echoDepth;
  r->modulationTime = l.modulationTime;
  r->modulationDepth = l.modulationDepth;
  r->airAbsorptionHF = l.airAbsorptionHF;
  r->hfReference = l.hfReference;
  r->lfReference = l.lfReference;
  r->roomRolloffFactor = l.roomRolloffFactor;
  r->flags = l.flags;
}

bool IsValidEaxListener(const Eax3ListenerProperties& l) {
  return l.environment <= EaxEnvironmentUndefined && InRange(l.environmentSize, 1.0f, 100.0f) &&
         InRange(l.environmentDiffusion, 0.0f, 1.0f) && InRange(l.room, -10000, 0) &&
         InRange(l.roomHF, -10000, 0) && InRange(l.roomLF, -10000, 0) && InRange(l.decayTime, 0.1f, 20.0f) &&
         InRange(l.decayHFRatio, 0.1f, 2.0f) && InRange(l.decayLFRatio, 0.1f, 2.0f) &&
         InRange(l.reflections, -10000, 1000) && InRange(l.reflectionsDelay, 0.0f, 0.3f) &&
         InRange(l.reverb, -10000, 2000) && InRange(l.reverbDelay, 0.0f, 0.1f) &&
         InRange(l.echoTime, 0.075f, 0.25f) && InRange(l.echoDepth, 0.0f, 1.0f) &&
         InRange(l.modulationTime, 0.04f, 4.0f) && InRange(l.modulationDepth, 0.0f, 1.0f) &&
         InRange(l.airAbsorptionHF, -100.0f, 0.0f) && InRange(l.hfReference, 1000.0f, 20000.0f) &&
         InRange(l.lfReference, 20.0f, 1000.0f);
}

bool InterpolateEaxListener(const Eax3ListenerProperties& start, const Eax3ListenerProperties& finish,
                            float ratio, bool check, Eax3ListenerProperties* out) {
  if (check && !(IsValidEaxListener(start) && IsValidEaxListener(finish))) return false;
  if (ratio <= 0.0f) {
    *out = start;
  } else if (ratio >= 1.0f) {
    *out = finish;
  } else {
    *out = Blend(start, finish, ratio);
  }
  LimitDelays(out);
  return true;
}
