// ZIKLNKOBJ: the speech channel, the character's other sounds (head sound, footsteps), the ragdoll
// switch and the particles emitted at a bone. Sounds are kept by their sound ids and looked up at
// every use; without a sound module every operation answers 0 and does nothing.
#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "engine/geomsextend/ziklnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {

// A character's sound: checked for its group's audibility, not taken through the sound graph.
constexpr u32 SpeechFlagsSet = SOUNDFLAG_GROUPCHECK;
// Cleared in MarkCharacterSound after the set flags go in, so a record that came with this flag
// loses it.
constexpr u32 SpeechFlagsClear = SOUNDFLAG_OCCLUDABLE;
constexpr s32 CharacterSoundType = 2;
// The rate is scaled by the record's own volume, so loud and quiet sounds fade alike in
// proportion: a volume of 0.5 gives a rate of 5, a volume of 1 a rate of 10.
constexpr float FadeRateOfVolume = 10.0f;
// A wave at the head is heard within these ranges.
constexpr float HeadWaveMinDistance = 30.0f;
constexpr float HeadWaveDistanceScale = 150.0f;
constexpr float HeadWaveMaxDistance = 5760.0f;
constexpr float FootstepAhead = 10.0f;
constexpr u32 FootstepKind = SOUNDKIND_QUIET;
constexpr u32 PositionalFootstepKind = 4;
constexpr float ParticleCameraDistance = 2000.0f;
constexpr float ParticleSpread = 200.0f;
constexpr float ParticleRise = 5.0f;

}  // namespace

// Answers null for id 0 and without a database, so callers can pass an id that was never set and
// need to test just the result.
ZSoundObject* ZIKLNKOBJ::SoundRecord(u32 soundId) {
  ZEngineDataBase* database = EngineDataBase();
  return soundId && database ? database->GetSoundObject(soundId) : nullptr;
}

// Writes the fade into the record and leaves the rest to whoever plays it: the sound is not
// stopped here and the caller's id stays as it was. The volume and time at the start are kept
// beside the rate.
void ZIKLNKOBJ::FadeSound(u32 soundId) {
  ZSoundObject* record = SoundRecord(soundId);
  if (!record) return;
  record->fading = true;
  record->fadeVolume = record->volume;
  record->fadeStart = EngineSeconds();
  record->fadeRate = FadeRateOfVolume * record->volume;
}

// Called with the id of a sound just started. Id 0 from a failed start finds no record and changes
// nothing.
void ZIKLNKOBJ::MarkCharacterSound(u32 soundId) {
  ZSoundObject* record = SoundRecord(soundId);
  if (!record) return;
  record->flags = (record->flags | SpeechFlagsSet) & ~SpeechFlagsClear;
  record->type = CharacterSoundType;
  record->group = m_soundGroup;
}

// Speech -------------------------------------------------------------------------------------------

float ZIKLNKOBJ::GetSpeechTimeLeft() {
  ZSoundObject* record = SoundRecord(m_speech);
  // A speech whose record went is forgotten.
  if (!record) m_speech = 0;
  // A missing record counts as no time left, so Speak and SpeakAs take the channel as free and
  // start a new sample.
  return record ? record->timeLeft : 0.0f;
}

// Without interrupt, a speech still running wins: its id is returned and the new sample is
// dropped. With interrupt the old one fades and the new one starts late by SpeechInterruptDelay.
u32 ZIKLNKOBJ::Speak(u32 sample, bool interrupt) {
  if (!m_speechEnabled) return 0;
  float delay = 0.0f;
  if (GetSpeechTimeLeft() > 0.0f) {
    if (!interrupt) return m_speech;
    // This has to come before m_speech is overwritten below, because the fade finds the old record
    // through that id.
    FadeSound(m_speech);
    delay = SpeechInterruptDelay;
  }
  m_speech = StartSound(sample);
  m_speechSample = sample;
  if (ZSoundObject* record = SoundRecord(m_speech)) record->startDelay = delay;
  return m_speech;
}

// An exclusive request uses the speech channel but never interrupts it: while a speech runs, that
// speech's id comes back and its record takes the new stamp. A request that is not exclusive
// starts a sound beside the channel, even while speech is disabled.
u32 ZIKLNKOBJ::SpeakAs(u32 sample, s32 stamp, bool exclusive) {
  u32 soundId = 0;
  if (!exclusive) {
    soundId = StartSound(sample);
  } else if (m_speechEnabled) {
    if (GetSpeechTimeLeft() <= 0.0f) {
      m_speech = StartSound(sample);
      m_speechSample = sample;
      if (ZSoundObject* record = SoundRecord(m_speech)) record->startDelay = 0.0f;
    }
    soundId = m_speech;
  }
  if (ZSoundObject* record = SoundRecord(soundId)) {
    // The difference needs the old stamp, so it is taken before the overwrite. A record stamped
    // 100 that is given 130 holds a difference of 30 and then the stamp 130.
    record->stampDifference = stamp - record->stamp;
    record->stamp = stamp;
  }
  return soundId;
}

u32 ZIKLNKOBJ::SpeakTimed(u32 sample, s32 stamp, bool exclusive) { return SpeakAs(sample, stamp, exclusive); }

u32 ZIKLNKOBJ::SpeakTimedDelayed(u32 sample, s32 stamp, s32 delayMs, bool exclusive) {
  const u32 soundId = SpeakAs(sample, stamp, exclusive);
  // Set after SpeakAs, since that puts 0 into the delay of a speech it starts. The record counts
  // in seconds, so 250 ms become 0.25.
  if (ZSoundObject* record = SoundRecord(soundId)) record->startDelay = float(delayMs) * 0.001f;
  return soundId;
}

// The channel stays enabled, so a later Speak can start at once; StopSpeech is the one that also
// closes it.
void ZIKLNKOBJ::FadeOutSpeech() { FadeSound(m_speech); }

// Once the flag is 0, Speak and exclusive requests answer 0 until ActivateRagdoll is called with
// false, which sets it to 1 again.
void ZIKLNKOBJ::StopSpeech() {
  FadeSound(m_speech);
  m_speechEnabled = 0;
  if (ZSoundDllBase* module = EngineSoundModule()) module->RemoveSoundEventListener(this);
}

// Other sounds --------------------------------------------------------------------------------------

u32 ZIKLNKOBJ::StartSound(u32 sample) {
  ZSoundDllBase* module = EngineSoundModule();
  if (!module || !sample) return 0;
  u32 soundId = 0;
  ZGEOM* parent = GetParent();
  ZBaseGeom* node = GetNode();
  // A looping sample becomes a 3D sound of the parent, placed where the node stands. Without a
  // parent or a node even a looping sample falls back to SoundPlayOnce.
  if (module->IsLooping(sample) && parent && node) {
    const ZMat3 mat = node->GetMat();
    soundId = parent->AddSound3D(&mat, node->GetPos(), sample, SOUNDKIND_BANKEVENT, 0, 0);
  } else {
    soundId = SoundPlayOnce(sample);
  }
  MarkCharacterSound(soundId);
  return soundId;
}

// Uses the node's own placement, not the head bone's, and leaves m_headSound alone, so
// StartHeadSound does not stop a sound begun here.
u32 ZIKLNKOBJ::StartHeadSoundAtPos(u32 sample) {
  ZGEOM* parent = GetParent();
  ZBaseGeom* node = GetNode();
  if (!parent || !node) return 0;
  const ZMat3 mat = node->GetMat();
  return parent->AddSound3D(&mat, node->GetPos(), sample, SOUNDKIND_BANKEVENT, 0, 0);
}

u32 ZIKLNKOBJ::StartHeadSound(u32 sample, u32 mode, s32 stamp) {
  ZSoundDllBase* module = EngineSoundModule();
  ZGEOM* parent = GetParent();
  ZBaseGeom* node = GetNode();
  if (!module || !parent || !node) return 0;
  // One head sound is tracked at a time. The old one is stopped while its id is still known, and
  // the id is cleared so that a failed start leaves none behind.
  if (SoundRecord(m_headSound)) module->StopSoundObject(m_headSound);
  m_headSound = 0;
  ZMat3 boneMat;
  boneMat.SetIdentity();
  ZVec3 bonePos{};
  GetBoneMatrix(GetHeadBone(), &boneMat, &bonePos);
  // The head's placement in the parent's frame.
  ZMat3 mat;
  // The bone's placement is relative to the node, so its rotation is followed by the node's, and
  // its position is turned by the node before the node's position is added.
  Mat3MultiplyTo(mat, boneMat, node->GetMat());
  const ZVec3 pos = node->GetMat().LocalToParent(bonePos) + node->GetPos();
  m_headSound = parent->AddSound3D(&mat, pos, sample, mode, 0, 0);
  ZSoundObject* record = SoundRecord(m_headSound);
  if (!record) return m_headSound;
  record->flags |= SpeechFlagsSet;
  record->type = CharacterSoundType;
  record->stampDifference = stamp - record->stamp;
  record->stamp = stamp;
  // Other samples keep the ranges their record came with.
  if (module->IsWave(sample)) {
    record->minDistance = HeadWaveMinDistance;
    record->distanceScale = HeadWaveDistanceScale;
    record->maxDistance = HeadWaveMaxDistance;
  }
  return m_headSound;
}

// Forgets the id shortly before the sound ends and does not stop it, so a head sound started after
// that leaves the old one to finish.
void ZIKLNKOBJ::UpdateHeadSound() {
  ZSoundObject* record = SoundRecord(m_headSound);
  if (!record || record->timeLeft < HeadSoundForgetTime) m_headSound = 0;
}

void ZIKLNKOBJ::FindSoundMaterials() {
  ZSoundDllBase* module = EngineSoundModule();
  if (!module) return;
  m_defaultMaterial = module->FindMaterial("default");
  // The ground counts as the default material until something else sets it.
  m_groundMaterial = m_defaultMaterial;
  SetFootWear(module->FindMaterial("shoe"));
}

u32 ZIKLNKOBJ::PlayFootstep(bool rightFoot) {
  ZSoundDllBase* module = EngineSoundModule();
  ZGEOM* parent = GetParent();
  ZBaseGeom* node = GetNode();
  const u32 footWear = GetFootWear();
  if (!module || !footWear || !parent || !node) return 0;
  ZMat3 mat = node->GetMat();
  ZVec3 pos = node->GetPos();
  // With foot bones the step sounds at the toe bone of the foot that lands; otherwise the node's
  // own placement serves for both feet.
  if (m_footBones) {
    ZMat3 boneMat;
    boneMat.SetIdentity();
    ZVec3 bonePos{};
    GetBoneMatrix(rightFoot ? GetRightToeBone() : GetLeftToeBone(), &boneMat, &bonePos);
    pos = node->GetMat().LocalToParent(bonePos) + node->GetPos();
    Mat3MultiplyTo(mat, boneMat, node->GetMat());
  }
  // Moves the sound 10 units along the first axis of the rotation chosen above, which is the toe's
  // when foot bones are used.
  pos = pos + mat.r[0] * FootstepAhead;
  const u32 ground = m_groundMaterial ? m_groundMaterial : m_defaultMaterial;
  u32 sound = module->GetMaterialMapping(ground, footWear);
  if (!sound) sound = FallbackFootstepSound(footWear);
  if (!sound) return 0;
  if (m_positionalSounds) return parent->AddSound3D(&mat, pos, sound, PositionalFootstepKind, RefOf(this), 0);
  return parent->AddSound3D(&mat, pos, sound, FootstepKind, 0, 0);
}

u32 ZIKLNKOBJ::FallbackFootstepSound(u32 footWear) {
  ZSoundDllBase* module = EngineSoundModule();
  return module ? module->GetMaterialMapping(module->FindMaterial("Default"), footWear) : 0;
}

// Ragdoll and particles ------------------------------------------------------------------------------

bool ZIKLNKOBJ::ActivateRagdoll(bool on, int mode) {
  // Switching the ragdoll off enables speech again, also when StopSpeech had disabled it.
  m_speechEnabled = on ? 0 : 1;
  if (on) {
    FadeSound(m_speech);
    if (ZSoundDllBase* module = EngineSoundModule()) module->RemoveSoundEventListener(this);
  }
  ZBoneModifyBase* modifier = GetBoneModifier();
  const bool started = modifier && modifier->ActivateRagdoll(this, on, mode != 0, false);
  // Animations stop just when the modifier confirms the switch; without a modifier they run on and
  // the answer is false.
  if (started) StopAnims(false);
  return started;
}

void ZIKLNKOBJ::ApplyRagdollImpulse(const ZVec3& point, const ZVec3& direction, float strength) {
  if (ZBoneModifyBase* modifier = GetBoneModifier())
    modifier->ApplyRagdollImpulse(point, direction, strength);
}

void ZIKLNKOBJ::EmitBoneParticles(float seconds) {
  if (GameData && GameData->areaFlag) return;
  ZBaseGeom* node = GetNode();
  ZBoneModifyBase* modifier = GetBoneModifier();
  if (!node || !node->Has(ZBaseGeom::HasDrawEntry)) return;
  // The distance comes from the bone modifier, so a character without one is not limited by it.
  if (modifier && modifier->GetCameraDistance() > ParticleCameraDistance) return;
  ZParticleTemplate* particles = ZParticleTemplate::Of(m_particleSource);
  if (!particles) return;
  u32 controllerRef = 0;
  s32 index = 0;
  particles->GetRootRef(&controllerRef, &index);
  ZParticleController* controller = ZParticleController::Of(controllerRef);
  if (!controller) return;
  ZVec3 bonePos{};
  GetBonePosition(GetRightToeBone(), &bonePos);
  const ZVec3 at = LocalToWorldPoint(bonePos);
  // Centred on zero: a random value of 0.75 gives 50 and one of 0.25 gives -50, while the rise
  // stays fixed.
  const float x = (EngineRandomUnit() - 0.5f) * ParticleSpread;
  const float z = (EngineRandomUnit() - 0.5f) * ParticleSpread;
  const ZVec3 velocity{x, ParticleRise, z};
  controller->Emit(index, &at.x, &velocity.x, ZTimeSecondsToTicks(seconds));
}
