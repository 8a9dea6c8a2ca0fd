/*
 * Lets the volume factor of the owning sound dip and recover at random. A timing object decides
 * when a fade runs and in which direction; each update first writes the current fade step and then
 * asks for the next decision, so a new fade starts from the volume just written. Other code can
 * stop the writing or the updates from outside.
 */
#include "engine/eventsbase/zsndobjsoundrandomvolume.h"

#include <algorithm>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundRandomVolume, "SoundRandomVolume", "ZSNDOBJ", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

namespace {

// Updates closer together than this are skipped.
constexpr float MinStep = 0.08f;

}  // namespace

void ZSNDOBJ_SoundRandomVolume::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_state.extraStep = ReadVolumeDipParams(reader, &m_state.params);
}

void ZSNDOBJ_SoundRandomVolume::OnInit() {
  m_state.timing = ZRandomDip{};
  ZSoundObject* record = OwnerSoundRecord(this);
  m_state.base = record ? record->volumeFactor : 1.0f;
  m_state.second = m_state.params.depth;
  m_enabled = true;
}

void ZSNDOBJ_SoundRandomVolume::SetActive(bool on) {
  on ? UpdateTimer(EVENT_FRAME) : ClearTimerFlags(EVENT_FRAME, false);
}

void ZSNDOBJ_SoundRandomVolume::OnFrameUpdate() {
  // While disabled the timing is not stepped either, so no fade begins or advances.
  if (!EngineSoundModule() || !m_enabled) return;
  ZRandomDip& timing = m_state.timing;
  float dt = timing.Step(EngineNow(), MinStep);
  if (dt == 0.0f) return;
  // The module may have freed the record since the last update: nothing is written then.
  ZSoundObject* record = OwnerSoundRecord(this);
  float& fadeStart = m_state.second;
  if (timing.Fading(dt)) {
    float toBase = m_state.base - fadeStart;
    // A dip ends at base minus depth wherever it starts. With base 1 and depth 0.3, a start of 1
    // changes by -0.3 and a start of 0.9 by -0.2, both ending at 0.7; the way back adds base minus
    // start.
    float change = timing.direction == 0 ? toBase : -(m_state.params.depth - toBase);
    if (record) record->volumeFactor = std::clamp(fadeStart + change * timing.Progress(dt), 0.0f, 1.0f);
    ++timing.fadeSteps;
  }
  if (timing.Decide(dt, m_state.params) && record) fadeStart = record->volumeFactor;
}

void ZSNDOBJ_SoundRandomVolume::CopyFrom(ZEventBase* other) {
  // Only the parameters are copied; base, fade start and timing belong to each sound and are set
  // in OnInit.
  if (auto* source = dynamic_cast<ZSNDOBJ_SoundRandomVolume*>(other)) {
    m_state.params = source->m_state.params;
    m_state.extraStep = source->m_state.extraStep;
  }
  ZRoutineBase::CopyFrom(other);
}

bool ZSNDOBJ_SoundRandomVolume::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  m_state.Save(writer);
  WriteFlag(writer, m_enabled);
  return true;
}

bool ZSNDOBJ_SoundRandomVolume::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  m_state.Load(reader);
  ReadFlag(reader, &m_enabled);
  return true;
}
