// The spline mover's sounds: the running and rolling loops whose pitch follows the path speed, and
// the looped sounds whose volume fades down while the player hears the mover through a wall (the
// scene's sound controller includes the player's room but not the mover's).
#include <algorithm>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zgroupsoundcontroller.h"
#include "engine/geomsbase/zroom.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/vehicles/zmoveonspline.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

namespace {

constexpr const char* SoundControllerValue = "Sound_Controller";
constexpr const char* SoundControllerRoutine = "SoundController";
// The fade rate that takes a sound from its volume to silence in FadeOutSeconds.
constexpr float FadeOutRatePerVolume = 3.3333333f;

// Gives null without a sound module or for id 0, so callers can pass the id of a sound that was
// never started.
ZSoundObject* SoundObjectOf(u32 soundId) {
  ZSoundDllBase* sound = EngineSoundModule();
  return sound && soundId ? sound->GetSoundObject(soundId) : nullptr;
}

}  // namespace

// Looked up afresh on each call through a value stored in the scene, so no pointer outlives a
// controller that goes away. Null when the value, the geom or its event is missing.
ZGROUP_SoundController* ZMoveOnSpline::SoundController() {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (!database || !database->GetSceneCom()->GetLongValue(SoundControllerValue, &ref)) return nullptr;
  ZGEOM* geom = GeomOf(u32(ref));
  return geom ? dynamic_cast<ZGROUP_SoundController*>(geom->FindEvent(SoundControllerRoutine)) : nullptr;
}

void ZMoveOnSpline::InitSounds() {
  if (!SoundController())
    SysCom->SetSource(ZSRC)->Printf("SOUND WARNING: No SoundController found in Scene!");
  m_occlusionVolume = NeutralOcclusion;
  if (!m_soundSet)
    SysCom->SetSource(ZSRC)->Printf("SOUND WARNING: %s doesn't have a SoundSet!", GetShownName());
  // Cleared before the early return, so a mover without a sound set or module keeps no entries
  // from an earlier call.
  m_runningEntry = 0;
  m_rollingEntry = 0;
  ZSoundDllBase* sound = EngineSoundModule();
  if (!sound || !m_soundSet) return;
  m_runningEntry = sound->FindInSoundSet(m_soundSet, "*Running*");
  m_rollingEntry = sound->FindInSoundSet(m_soundSet, "*Rolling*");
}

u32 ZMoveOnSpline::GetSoundSet() { return EngineSoundModule() ? m_soundSet : 0; }

// Returns the id even if no sound object can be found for it; such a sound gets no owner and is
// not tracked.
u32 ZMoveOnSpline::PlaySound(u32 entry) {
  u32 soundId = AddSound3D(nullptr, ZVec3{}, entry, 0, 0, 0);
  ZSoundObject* record = SoundObjectOf(soundId);
  if (!record) return soundId;
  record->owner = RefOf(this);
  record->flags &= ~SOUNDFLAG_OCCLUDABLE;
  // Only looping sounds are tracked for the wall fade. Once the list is full, a further loop still
  // plays but its volume factor is left alone.
  if ((record->flags & SOUNDFLAG_LOOPING) && m_loopedSounds.GetCount() < MaxLoopedSounds)
    m_loopedSounds.Add(soundId);
  return soundId;
}

void ZMoveOnSpline::FadeOutSound(u32 soundId) {
  ZSoundObject* record = SoundObjectOf(soundId);
  if (!record) return;
  // Taken off the list so that UpdateSounds no longer changes its volume factor during the fade.
  m_loopedSounds.TryRemove(soundId);
  record->fading = true;
  record->fadeVolume = record->volume;
  record->fadeStart = GameSeconds();
  // Scaling by the volume makes loud and quiet sounds take equally long: a volume of 60 falls by
  // 200 a second and is silent after 0.3 seconds.
  record->fadeRate = record->volume * FadeOutRatePerVolume;
}

u32 ZMoveOnSpline::GetRunningSound() {
  if (!m_runningSound) m_runningSound = PlaySound(m_runningEntry);
  return m_runningSound;
}

u32 ZMoveOnSpline::GetRollingSound() {
  if (!m_rollingSound) m_rollingSound = PlaySound(m_rollingEntry);
  return m_rollingSound;
}

void ZMoveOnSpline::StopSounds() {
  StopRunningSound();
  StopRollingSound();
}

// The id is cleared at once although the fade is still going on, so a new start plays a second
// sound and does not pick up the fading one. With no sound held this does nothing.
void ZMoveOnSpline::StopRunningSound() {
  FadeOutSound(m_runningSound);
  m_runningSound = 0;
}

void ZMoveOnSpline::StopRollingSound() {
  FadeOutSound(m_rollingSound);
  m_rollingSound = 0;
}

void ZMoveOnSpline::SetRunningPitch(s32 base, float factor) {
  m_runningPitchBase = base;
  m_runningPitchFactor = factor;
}

void ZMoveOnSpline::SetRollingPitch(s32 base, float factor) {
  m_rollingPitchBase = base;
  m_rollingPitchFactor = factor;
}

void ZMoveOnSpline::UpdateSounds() {
  UpdatePitch(m_runningSound, m_runningPitchBase, m_runningPitchFactor);
  UpdatePitch(m_rollingSound, m_rollingPitchBase, m_rollingPitchFactor);
  // Runs before the loop so that the sounds get this frame's volume and not the last one's.
  UpdateOcclusion();
  REFTABITER it;
  m_loopedSounds.StartLoop(&it);
  while (uword* record = m_loopedSounds.GetNextRecordNoCheck(&it)) {
    if (ZSoundObject* sound = SoundObjectOf(u32(record[0]))) sound->volumeFactor = m_occlusionVolume;
  }
}

// The pitch is the base plus path speed times factor: base 100, speed 5 and factor 2 give 110.
void ZMoveOnSpline::UpdatePitch(u32 soundId, s32 base, float factor) {
  ZSoundObject* record = SoundObjectOf(soundId);
  if (!record) return;
  float change = m_path->GetSpeed() * factor;
  // A speed far out of range keeps the pitch where it is rather than wrapping round.
  if (!(change > -1e9f && change < 1e9f)) return;
  s32 pitch = base + s32(change);
  // The difference must be taken before the old pitch is overwritten: going from 104 to 110
  // records a change of 6.
  record->pitchChange = pitch - record->pitch;
  record->pitch = pitch;
}

// Moves the volume a step towards its lower or upper limit each frame, so passing a wall is heard
// as a fade, not a jump. Without a player or controller it returns to neutral at once.
void ZMoveOnSpline::UpdateOcclusion() {
  ZGEOM* player = VanguardGround();
  ZGROUP_SoundController* controller = SoundController();
  if (!player || !controller) {
    m_occlusionVolume = NeutralOcclusion;
    return;
  }
  // The step grows with the frame time: a frame of 0.05 seconds gives 1.1, which takes a volume of
  // 1.0 down to about 0.91.
  float f = 1.0f + 2.0f * FrameSeconds();
  auto roomOf = [](ZGEOM* geom) -> ZGEOM* {
    ZBaseGeom* node = geom->GetNode();
    return node ? static_cast<ZGEOM*>(node->GetRoom()) : nullptr;
  };
  bool behindWall = controller->IsGeomIncluded(roomOf(player)) && !controller->IsGeomIncluded(roomOf(this));
  // Since the way back up is a multiplication, MinOcclusion must stay above 0; a volume of 0 could
  // never rise again.
  m_occlusionVolume = behindWall ? std::max(m_occlusionVolume / f, MinOcclusion)
                                 : std::min(m_occlusionVolume * f, MaxOcclusion);
}
