/*
 * Keeps a volume dip state as one unit: reading the properties replaces it, and copying, saving
 * and loading hand it over whole.
 */
#include "engine/eventsbase/zlistsoundvolumelist.h"

#include "engine/geomsbase/zclassinfo.h"

ZROUT_CLASSINFO(ZLIST_SoundVolumeList, "SoundVolumeList", "ZLIST", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME);

void ZLIST_SoundVolumeList::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_state = ZVolumeDipState{};
  m_state.extraStep = ReadVolumeDipParams(reader, &m_state.params);
  // The extra step comes back as at least 0.01, so the last update starts there and not at zero
  // seconds.
  m_state.timing.lastUpdate = m_state.extraStep;
  m_state.second = 1.0f;
}

void ZLIST_SoundVolumeList::CopyFrom(ZEventBase* other) {
  if (auto* source = dynamic_cast<ZLIST_SoundVolumeList*>(other)) m_state = source->m_state;
  ZRoutineBase::CopyFrom(other);
}

bool ZLIST_SoundVolumeList::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  m_state.Save(writer);
  return true;
}

bool ZLIST_SoundVolumeList::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  m_state.Load(reader);
  return true;
}
