/*
 * Reads two room lists, passes them to the owner's sound record at init and then marks itself for
 * removal, so its own tables only carry the rooms from the properties to the record.
 */
#include "engine/eventsbase/zsndobjsoundlimiter.h"

#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zsoundroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"

ZROUT_CLASSINFO(ZSNDOBJ_SoundLimiter, "SoundLimiter", "ZSNDOBJ", 0, EVENT_INIT | EVENT_DEINIT);

namespace {

constexpr int RoomRecords = 8;

}  // namespace

ZSNDOBJ_SoundLimiter::ZSNDOBJ_SoundLimiter()
    : m_audibleRooms(new REFTAB(RoomRecords, 0)), m_secondRooms(new REFTAB(RoomRecords, 0)) {}

ZSNDOBJ_SoundLimiter::~ZSNDOBJ_SoundLimiter() = default;

void ZSNDOBJ_SoundLimiter::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_audibleRooms->Clear();
  m_secondRooms->Clear();
  reader->GetRefTab(m_audibleRooms.get());
  reader->GetRefTab(m_secondRooms.get());
  // Up to two trailing floats are read and dropped; the type test ends the loop when they are
  // absent.
  for (int i = 0; i < 2 && NextEntryIs(reader, DBLK_FLOAT); ++i) reader->GetFloat();
}

void ZSNDOBJ_SoundLimiter::OnInit() {
  AddSoundRoomLists(OwnerSoundRecord(this), m_audibleRooms.get(), m_secondRooms.get());
  MarkForRemoval();
}
