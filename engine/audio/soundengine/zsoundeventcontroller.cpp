#include "engine/audio/soundengine/zsoundeventcontroller.h"

#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr int ListenersPerBlock = 32;
constexpr int ListenerWords = 2;  // kind, last-served time

ZTime Now() { return SysInterface ? SysInterface->GetEngineTime() : 0; }

}  // namespace

ZSoundEventController::ZSoundEventController() : m_listeners(ListenersPerBlock, ListenerWords) {}

uword* ZSoundEventController::AddListener(ZGEOM* geom) {
  u32 ref = ZGEOM::RefOf(geom);
  if (!ref) return nullptr;
  if (uword* record = m_listeners.FindRecord(ref)) return record + 1;
  uword* words = m_listeners.Add(ref);
  words[0] = geom->IsKindOf(ActorType) ? LISTENER_ACTOR : LISTENER_GEOM;
  words[1] = uword(u32(Now()));
  return words;
}

void ZSoundEventController::RemoveListener(ZGEOM* geom) {
  if (uword* record = m_listeners.FindRecord(ZGEOM::RefOf(geom))) m_listeners.RemoveRecord(record);
}

void ZSoundEventController::Save(ZSaveGame* writer) {
  REFTAB refs(ListenersPerBlock, 0);
  REFTABITER it;
  m_listeners.StartLoop(&it);
  while (uword* record = m_listeners.GetNextRecord(&it)) refs.AddOnce(record[0]);
  writer->WriteRefTabRecords(&refs);
}
