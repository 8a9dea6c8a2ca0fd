// The module's state in a saved game, buffer SOUNDDLL: the playing list (a table dump of sound
// ids), the event listeners (a table dump of GeomRefs, empty outside a scene) and the pool of sound
// objects. Loading reads all of it before anything is taken; a damaged buffer leaves no sounds, and
// every object that was playing starts again from its beginning with the next frame.
#include "engine/audio/soundengine/zdllsound.h"
#include "engine/audio/soundengine/zsoundeventcontroller.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsyscom.h"

namespace {

constexpr int TableBlock = 32;

}  // namespace

bool ZDllSound::SaveState(ZSaveGame* writer) {
  writer->SelectBuffer(SAVEBUFFER_SOUNDDLL);
  writer->WriteRefTabRecords(&m_playingList);
  if (m_eventController) {
    m_eventController->Save(writer);
  } else {
    REFTAB none(TableBlock, 0);
    writer->WriteRefTabRecords(&none);
  }
  m_objects.Save(writer, m_links, m_bank);
  return true;
}

bool ZDllSound::LoadState(ZLoadGame* reader) {
  // Whatever the buffer holds, the sounds of before are gone.
  bool failedBefore = reader->HasFailed();
  m_playingList.Clear();
  m_deferredStopList.Clear();
  ++m_playingChanges;
  if (!reader->HasBuffer(SAVEBUFFER_SOUNDDLL)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZDllSound::LoadState() - the saved game holds no sound state");
    m_objects.Reset();
    m_links.Reset();
    return true;
  }
  reader->SelectBuffer(SAVEBUFFER_SOUNDDLL);
  REFTAB playing(TableBlock, 0);
  REFTAB listeners(TableBlock, 0);
  reader->ReadRefTabRecords(&playing);
  reader->ReadRefTabRecords(&listeners);
  if (!failedBefore && reader->HasFailed()) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: ZDllSound::LoadState() - saved sound state damaged at byte %u: the playing or listener table",
        reader->GetPosition());
  }
  if (reader->HasFailed() || !m_objects.Load(reader, &m_links)) {
    m_objects.Reset();
    m_links.Reset();
    return false;
  }
  TakePlayingList(&playing);
  RegisterListeners(&listeners);
  return true;
}

void ZDllSound::TakePlayingList(REFTAB* playing) {
  CollectIds(playing, &m_passIds);
  for (REF id : m_passIds) {
    m_playingList.AddOnce(id);
    // What was playing starts again from its beginning.
    ZSoundObject* record = m_objects.GetObject(id);
    if (record && record->state == SOUNDSTATE_PLAYING) record->state = SOUNDSTATE_TOSTART;
  }
}

void ZDllSound::RegisterListeners(REFTAB* listeners) {
  if (!m_eventController) return;
  CollectIds(listeners, &m_passIds);
  for (REF ref : m_passIds) {
    if (ZGEOM* geom = ZGEOM::GeomOf(ref)) m_eventController->AddListener(geom);
  }
}
