// The four sound groups (FX, MUSIC, SPEECH, EXTRA): each has a linear volume, whether it is audible
// and a start parameter added to the pitch of its starts. A group whose volume falls to 0 is silent:
// the next frame takes its playing objects off the synth; when it comes back its playing objects
// start again. The group fade-out fades the playing objects of some groups once and stops any later
// object of those groups at once until the scene ends.
#include <cmath>

#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundtime.h"
#include "engine/eventsbase/ztime.h"
#include "engine/system/zengineclock.h"
#include "engine/zstdlib/zscalar.h"

namespace {

// Each group's volume is scaled by its factor.
constexpr float GroupFactors[SoundGroupCount] = {0.56f, 0.53f, 0.89f, 0.56f};
constexpr int ModeDecibels = 1, ModeSetting = 2;

bool IsGroup(int group) { return group >= 0 && group < SoundGroupCount; }

}  // namespace

const float ZDllSound::GroupGainTable[101] = {
    0,      0.18f,  0.22f,  0.26f,  0.32f,  0.33f,  0.35f,  0.38f,  0.4f,   0.47f,  0.56f,  0.67f,  0.79f,
    0.89f,  1,      1.12f,  1.26f,  1.5f,   1.78f,  2.11f,  2.51f,  2.82f,  3.16f,  3.55f,  3.98f,  4.47f,
    5.01f,  5.62f,  6.31f,  6.88f,  7.5f,   8.18f,  8.91f,  9.72f,  10.59f, 11.55f, 12.59f, 13.34f, 14.13f,
    14.96f, 15.85f, 16.79f, 17.78f, 18.84f, 19.95f, 20.54f, 21.13f, 21.75f, 22.39f, 23.04f, 23.71f, 24.41f,
    25.12f, 25.85f, 26.61f, 27.38f, 28.18f, 29.01f, 29.85f, 30.73f, 31.62f, 32.55f, 33.5f,  34.47f, 35.48f,
    36.52f, 37.58f, 38.68f, 39.81f, 40.97f, 42.17f, 43.4f,  44.67f, 45.97f, 47.32f, 48.7f,  50.12f, 51.58f,
    53.09f, 54.64f, 56.23f, 57.88f, 59.57f, 61.31f, 63.1f,  64.94f, 66.83f, 68.79f, 70.79f, 72.86f, 74.99f,
    77.18f, 79.43f, 81.75f, 84.14f, 86.6f,  89.13f, 91.73f, 94.41f, 97.16f, 100};

void ZDllSound::SetGroupVolume(int group, float value, int mode) {
  if (!IsGroup(group)) return;
  float percent = value;
  if (mode == ModeDecibels && value != 100.0f) percent = 100.0f * std::pow(10.0f, (value - 100.0f) * 0.05f);
  if (mode == ModeSetting && value >= 0.0f && value <= 100.0f) percent = GroupGainTable[TruncToInt32(value)];
  SoundGroup& sound = m_groups[group];
  sound.volume = percent * 0.01f * GroupFactors[group];
  bool wasAudible = sound.audible;
  sound.audible = sound.volume > 0.0f;
  if (sound.audible && !wasAudible && !m_paused) RestartGroup(group);
  m_volumesChanged = true;
}

void ZDllSound::RestartGroup(int group) {
  ForEachPlayingRecord([group](REF, ZSoundObject* record) {
    if (record->group == group) record->state = SOUNDSTATE_TOSTART;
  });
}

void ZDllSound::MuteSilentGroups(REFTAB* stopList) {
  if (!TakeVolumesChanged()) return;
  ForEachPlayingRecord([this, stopList](REF id, ZSoundObject* record) {
    if (IsGroupAudible(record->group)) return;
    record->state = SOUNDSTATE_MUTED;
    stopList->Add(id);
  });
}

float ZDllSound::GetGroupVolume(int group) { return IsGroup(group) ? m_groups[group].volume * 100.0f : 0.0f; }

float ZDllSound::GetGroupGain(int group) const { return IsGroup(group) ? m_groups[group].volume : 0.0f; }

bool ZDllSound::IsGroupAudible(int group) const { return IsGroup(group) && m_groups[group].audible; }

void ZDllSound::SetGroupParameter(int group, s32 value) {
  if (IsGroup(group)) m_groups[group].parameter = value;
}

s32 ZDllSound::GetGroupParameter(int group) { return IsGroup(group) ? m_groups[group].parameter : 0; }

bool ZDllSound::TakeVolumesChanged() {
  bool changed = m_volumesChanged;
  m_volumesChanged = false;
  return changed;
}

// The group fade-out ------------------------------------------------------------------------------

void ZDllSound::FadeOutGroups(int groupMask, float seconds) {
  m_fadeActive = true;
  m_fadeGroups = groupMask;
  m_fadeDuration = seconds;
  m_fadeStart = ZTimeToSeconds(SoundClockTicks());
}

void ZDllSound::UpdateGroupFadeOut(REFTAB* stopList) {
  if (!m_fadeActive) return;
  // Objects met after the frame of the call stop at once.
  bool stopAtOnce = m_fadeStart == 0.0f || SoundClockTicks() > ZTimeSecondsToTicks(m_fadeStart);
  float duration = m_fadeDuration == 0.0f ? 1.0f : m_fadeDuration;
  // Stopping a source may delete its owner geom: the ids are taken first.
  CollectIds(&m_playingList, &m_fadeIds);
  for (REF id : m_fadeIds) {
    ZSoundObject* record = m_objects.GetObject(id);
    if (!record || !IsGroup(record->group) || !(m_fadeGroups & (1 << record->group))) continue;
    if (stopAtOnce) {
      record->state = SOUNDSTATE_MUTED;
      stopList->Add(id);
      StopAndRelease(id);
    } else if (!record->fading) {
      record->fading = true;
      record->fadeVolume = record->volume;
      record->fadeStart = EngineSeconds();
      record->fadeRate = record->volume / duration;
    }
  }
}
