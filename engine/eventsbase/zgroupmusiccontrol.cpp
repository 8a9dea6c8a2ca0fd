/*
 * Turns the listener's movement between rooms into messages for a music target. OnFrameUpdate
 * finds the room about once a second and passes it to OnListenerRoom, which compares it with the
 * zone and the last two recorded locations and, on a crossing, calls SendSegments or SendToTarget.
 * SendSegments asks each MusicSegment routine for its record and counts the modes, which is why a
 * mode must stay from 0 to 2. The Music routine stands apart and starts its wave while its
 * properties are read.
 */
#include "engine/eventsbase/zgroupmusiccontrol.h"

#include <algorithm>
#include <iterator>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zscalar.h"

ZROUT_CLASSINFO(ZGROUP_MusicControl, "MusicControl", "ZGROUP", 0, EVENT_INIT | EVENT_FRAME);
ZROUT_CLASSINFO(ZGEOM_MusicSegment, "MusicSegment", "ZGEOM", 0, EVENT_INIT);
ZROUT_CLASSINFO(ZGEOM_Music, "Music", "ZGEOM", 0, EVENT_INIT | EVENT_DEINIT);

namespace {

constexpr int RoomRecords = 8;
constexpr int SegmentModes = 3;
// Rooms are checked once this many ticks have passed since the last check.
constexpr ZTime CheckTicks = 1024;

u32 DefaultRoomRef() { return ZGEOM::RefOf(ZCAMERA::GetDefaultRoom()); }

}  // namespace

// MusicControl -------------------------------------------------------------------------------------

ZGROUP_MusicControl::ZGROUP_MusicControl()
    : m_rooms(new REFTAB(RoomRecords, 0)),
      m_segments(new REFTAB(RoomRecords, 0)),
      m_msgStackSize(EngineMessageId("MusicStackSize")),
      m_msgSetLocation(EngineMessageId("SetMusicLocation")),
      m_msgSetPreAction(EngineMessageId("SetMusicPreAction")),
      m_msgSetAction(EngineMessageId("SetMusicAction")) {}

void ZGROUP_MusicControl::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_positionGeom = u32(reader->GetInt());
  m_rooms->Clear();
  reader->GetRefTab(m_rooms.get());
  m_target = u32(reader->GetInt());
  m_segments->Clear();
  reader->GetRefTab(m_segments.get());
  m_msgEnter = reader->GetWord();
  m_msgLeave = reader->GetWord();
  m_useCamera = reader->GetInt() != 0;
}

void ZGROUP_MusicControl::OnFrameUpdate() {
  ZTime now = EngineNow();
  // m_lastCheck is kept in seconds while the clock runs in ticks, so it is converted back before
  // the subtraction. A difference of exactly 1024 ticks still waits.
  if (ZTimeSub(now, ZTimeSecondsToTicks(m_lastCheck)) <= CheckTicks) return;
  // The time is noted before the room is known, so a check that finds no room also waits its full
  // turn, and it leaves m_firstCheck set.
  m_lastCheck = ZTimeToSeconds(now);
  u32 room = GetListenerRoom();
  if (room == 0) return;
  OnListenerRoom(room);
  m_firstCheck = false;
}

u32 ZGROUP_MusicControl::GetListenerRoom() {
  ZROOM* room = nullptr;
  if (m_useCamera) {
    ZRenderDraw* window = FirstRenderWindow();
    auto* camera = window ? dynamic_cast<ZCAMERA*>(GeomOfRef(s32(window->GetRootGeom(0)))) : nullptr;
    if (camera) room = camera->GetRoom();
  } else if (ZGEOM* position = GeomOfRef(s32(m_positionGeom)); position && position->GetNode()) {
    room = position->GetNode()->GetRoom();
  }
  // A missing window, camera, position geom or room ends here with the default room.
  return room ? ZGEOM::RefOf(room) : DefaultRoomRef();
}

void ZGROUP_MusicControl::SetLocation(s32 location) {
  // Only one step back is kept, which is all OnListenerRoom needs to recognise a return from the
  // default room.
  m_prevLocation = m_curLocation;
  m_curLocation = location;
}

void ZGROUP_MusicControl::OnListenerRoom(u32 room) {
  bool inZone = m_rooms->Contains(room);
  // Staying outside or staying inside ends here. On the first check a room of the zone goes on
  // even when m_inside is already set.
  if (inZone ? (!m_firstCheck && m_inside) : !m_inside) return;
  m_inside = inZone;
  if (room == DefaultRoomRef()) return SetLocation(LOCATION_DEFAULT);
  // Back from a brief passage through the default room: nothing to tell.
  bool returning = m_curLocation == LOCATION_DEFAULT && m_prevLocation == LOCATION_ROOM;
  // Traced as previous and current location: entering the zone at first gives default, room and
  // sends the segments; stepping into the default room gives room, default; stepping back into the
  // zone finds that pair and sends nothing.
  if (!returning) inZone ? SendSegments(m_msgEnter) : SendToTarget(m_msgLeave, 0);
  SetLocation(LOCATION_ROOM);
}

void ZGROUP_MusicControl::SendSegments(u16 message) {
  // The counts start from zero for each burst and grow only for segments that resolve, so they
  // match the records sent.
  m_counts = {};
  for (int i = 0; i < m_segments->GetCount(); ++i) {
    ZGEOM* geom = GeomOfRef(s32(m_segments->GetAt(i)));
    auto* segment = geom ? dynamic_cast<ZGEOM_MusicSegment*>(geom->FindEvent("MusicSegment")) : nullptr;
    if (!segment) continue;
    ZMusicSegmentInfo* info = segment->GetSegmentInfo();
    ++m_counts.counts[info->mode];
    ZMsgRecord<ZMusicSegmentInfo> record(info);
    SendToTarget(message, record.Data());
  }
  // This follows the segments and goes out even when none resolved, then with three zeros.
  ZMsgRecord<ZMusicStackSize> counts(&m_counts);
  SendToTarget(m_msgStackSize, counts.Data());
}

void ZGROUP_MusicControl::SendToTarget(u16 message, uword data) {
  if (ZGEOM* target = GeomOfRef(s32(m_target))) target->ReceiveMessage(message, data, nullptr);
}

bool ZGROUP_MusicControl::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  WriteFlag(writer, m_inside);
  WriteFlag(writer, m_firstCheck);
  writer->Write(m_lastCheck)->Write(m_prevLocation)->Write(m_curLocation);
  // The message numbers are part of the save and on loading replace those from the constructor.
  // Rooms, segments and target are not written here. LoadState must read in this same order.
  writer->Write(m_msgStackSize)->Write(m_msgSetLocation)->Write(m_msgSetPreAction)->Write(m_msgSetAction);
  return true;
}

bool ZGROUP_MusicControl::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  ReadFlag(reader, &m_inside);
  ReadFlag(reader, &m_firstCheck);
  reader->Read(&m_lastCheck);
  reader->Read(&m_prevLocation);
  reader->Read(&m_curLocation);
  for (u16* message : {&m_msgStackSize, &m_msgSetLocation, &m_msgSetPreAction, &m_msgSetAction})
    reader->Read(message);
  return true;
}

// MusicSegment -------------------------------------------------------------------------------------

void ZGEOM_MusicSegment::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  s32 mode = reader->GetInt();
  m_mode = mode >= 0 && mode < SegmentModes ? mode : 0;
  for (s32& value : m_values) value = reader->GetInt();
  m_flag = reader->GetInt() != 0;
  // A single float of 2.5 gives 2.5, 0 and 0, so values from an earlier read do not stay behind.
  for (float& value : m_floats) value = NextEntryIs(reader, DBLK_FLOAT) ? float(reader->GetFloat()) : 0.0f;
}

ZMusicSegmentInfo* ZGEOM_MusicSegment::GetSegmentInfo() {
  // Truncation turns 2.9 into 2 and -2.9 into -2.
  m_info = {m_mode,
            m_values[0],
            m_values[1],
            m_values[2],
            m_flag,
            TruncToInt32(m_floats[0]),
            TruncToInt32(m_floats[1]),
            TruncToInt32(m_floats[2])};
  return &m_info;
}

void ZGEOM_MusicSegment::CopyFrom(ZEventBase* other) {
  // A source of another type leaves the segment's values alone while the base copy still runs.
  // m_info is not copied because GetSegmentInfo rebuilds it.
  if (auto* source = dynamic_cast<ZGEOM_MusicSegment*>(other)) {
    m_mode = source->m_mode;
    std::copy(std::begin(source->m_values), std::end(source->m_values), m_values);
    m_flag = source->m_flag;
    std::copy(std::begin(source->m_floats), std::end(source->m_floats), m_floats);
  }
  ZRoutineBase::CopyFrom(other);
}

bool ZGEOM_MusicSegment::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_mode)->Write(m_values[0])->Write(m_values[1])->Write(m_values[2]);
  WriteFlag(writer, m_flag);
  writer->Write(m_floats[0])->Write(m_floats[1])->Write(m_floats[2]);
  return true;
}

bool ZGEOM_MusicSegment::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_mode);
  for (s32& value : m_values) reader->Read(&value);
  ReadFlag(reader, &m_flag);
  for (float& value : m_floats) reader->Read(&value);
  // A damaged save never selects a count beyond the three modes.
  if (m_mode < 0 || m_mode >= SegmentModes) m_mode = 0;
  return true;
}

// Music --------------------------------------------------------------------------------------------

void ZGEOM_Music::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  ZSoundDllBase* module = EngineSoundModule();
  if (!module) return;
  u32 wave = module->FindWave(reader->GetString());
  float volume = float(reader->GetFloat());
  bool loop = NextEntryIs(reader, DBLK_LONG) ? reader->GetInt() != 0 : true;
  ZEngineDataBase* database = EngineDataBase();
  // The wave is started first and its record looked up afterwards, because volume, looping and
  // group are set on the record of the started sound.
  ZSoundObject* record = database ? database->GetSoundObject(SoundPlayOnce(wave)) : nullptr;
  if (!record) return;
  record->volume = volume;
  // Both cases write the flag, so the result does not depend on how SoundPlayOnce left it.
  if (loop)
    record->flags |= SOUNDFLAG_LOOPING;
  else
    record->flags &= ~u32(SOUNDFLAG_LOOPING);
  record->group = SOUNDGROUP_EXTRA;
  record->flags |= SOUNDFLAG_GROUPCHECK;
}
