// The car's sounds: the turn cue in curves, the engine's speed-up cue once per acceleration, the
// horn near characters, the scramble of a suspension that bottoms out, and the tyres by their grip.
// Every sound id is checked before use: one whose sound ended is forgotten.
#include <algorithm>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/vehicles/zcar.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float SpeedUpAcceleration = 200.0f;
constexpr float SpeedUpLowAcceleration = 100.0f;
constexpr float SkidDelay = 0.3f;
constexpr float BrakeDelay = 0.05f;

ZSoundObject* RecordOf(u32 soundId) {
  ZSoundDllBase* sound = EngineSoundModule();
  return sound && soundId ? sound->GetSoundObject(soundId) : nullptr;
}

// Whole steps of a float, kept within the integers.
s32 WholePitch(float value) { return s32(std::clamp(value, -2147483520.0f, 2147483520.0f)); }

}  // namespace

u32 ZCar::PlayCue(const char* pattern) {
  ZSoundDllBase* sound = EngineSoundModule();
  u32 set = GetSoundSet();
  u32 entry = sound && set ? sound->FindInSoundSet(set, pattern) : 0;
  return entry ? PlaySound(entry) : 0;
}

u32 ZCar::Live(u32* soundId) {
  if (*soundId && !RecordOf(*soundId)) *soundId = 0;
  return *soundId;
}

void ZCar::FadeOut(u32* soundId) {
  if (Live(soundId)) FadeOutSound(*soundId);
  *soundId = 0;
}

void ZCar::UpdateCarSounds() {
  if (!EngineSoundModule()) return;
  UpdateTurnCue();
  UpdateSpeedUpCue();
  UpdateHorn();
  UpdateScramble();
  UpdateTyres();
}

// Started once a curve: while a turn sound plays no other starts.
void ZCar::UpdateTurnCue() {
  if (m_path->GetCurveState() != CURVE_IN) return;
  float angle = std::fabs(m_path->TurnAngle(m_path->GetSplinePos(), TurnProbeDistance));
  if (angle > TurnCueAngle) {
    if (!Live(&m_turnSound)) m_turnSound = PlayCue("*Turn*");
  } else {
    FadeOut(&m_turnSound);
  }
}

// One cue per acceleration: the cue is armed again only once the car stops speeding up.
void ZCar::UpdateSpeedUpCue() {
  float acceleration = m_path->GetAcc();
  if (acceleration <= 0.0f) m_speedUpArmed = 1;
  if (!m_speedUpArmed || acceleration <= SpeedUpLowAcceleration) return;
  u32 soundId = PlayCue(acceleration > SpeedUpAcceleration ? "*Engine_SpeedUp*" : "*Engine_SpeedUp_Low*");
  if (ZSoundObject* record = RecordOf(soundId))
    SetSoundPitchOffset(record, WholePitch(m_runningPitchFactor * 0.5f * m_path->GetSpeed()));
  if (EngineRandomUnit() > 0.5f) {
    u32 air = PlayAirSound();
    float delay = (EngineRandomUnit() * 1000.0f + 500.0f) * 0.001f;
    if (ZSoundObject* record = RecordOf(air)) record->startDelay = delay;
  }
  m_speedUpArmed = 0;
}

void ZCar::UpdateHorn() {
  if (GetCharacterDistance() < HornDistance && m_path->GetSpeed() != 0.0f && EngineRandomUnit() > 0.75f)
    PlayCue("*Horn*");
}

// Up to one scramble sound more than the maximum runs at once; each one that ends makes room. The
// car asks to hear when each ends, and counts only the sounds that started.
void ZCar::UpdateScramble() {
  if (!m_bottomedOut || m_scrambleVolume == 0.0f || m_scrambleCount > m_scrambleMax) return;
  ZSoundDllBase* sound = EngineSoundModule();
  m_scrambleCue = GetSoundSet() ? sound->FindInSoundSet(GetSoundSet(), "*Scramble*") : 0;
  u32 soundId = m_scrambleCue ? PlaySound(m_scrambleCue) : 0;
  ZSoundObject* record = RecordOf(soundId);
  if (!record) return;
  record->volumeFactor = m_occlusionVolume * m_scrambleVolume - EngineRandomUnit() * 0.25f;
  SetSoundPitchOffset(record, WholePitch((EngineRandomUnit() - 0.75f) * 100.0f));
  SetSoundRange(record, m_scrambleDistance * SoundMetresToUnits);
  record->stopNotify = sound->AddNotifyLink(record->stopNotify, RefOf(this));
  ++m_scrambleCount;
}

void ZCar::UpdateTyres() {
  switch (m_skidState) {
    case 0:
      FadeOut(&m_spinningSound);
      FadeOut(&m_skidSound);
      FadeOut(&m_brakeSound);
      break;
    case 1:
      FadeOut(&m_skidSound);
      FadeOut(&m_brakeSound);
      if (!Live(&m_spinningSound)) m_spinningSound = PlayCue("*Spinning*");
      break;
    case 2:
      FadeOut(&m_spinningSound);
      StartSkid(std::min(1.0f, m_path->GetSpeed() * 0.001f) * m_occlusionVolume);
      break;
    default:
      break;
  }
}

void ZCar::StartSkid(float volume) {
  struct Cue {
    u32* soundId;
    const char* pattern;
    float delay;
  };
  for (const Cue& cue :
       {Cue{&m_skidSound, "*Skid*", SkidDelay}, Cue{&m_brakeSound, "*_Break*", BrakeDelay}}) {
    if (Live(cue.soundId)) continue;
    *cue.soundId = PlayCue(cue.pattern);
    ZSoundObject* record = RecordOf(*cue.soundId);
    if (!record) continue;
    record->startDelay = cue.delay;
    SetSoundPitchOffset(record, s32(m_skidPitch));
    record->volumeFactor = volume;
  }
}
