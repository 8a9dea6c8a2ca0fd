/*
 * Moves a train by computing its place afresh from a clock instead of pushing it along frame by
 * frame. OnInit takes the track's origin, unit direction and orientation from the two markers, and
 * the later placements rely on these values. OnFrameUpdate advances m_elapsed, which serves as the
 * waiting clock or the running clock depending on m_running, and PlaceAlongTrack turns it into
 * positions and detects the end of a run. m_stopped overrides both phases: once it is set, frame
 * updates do nothing. The saved state carries the derived track values and the clock as well as
 * the references, so a loaded train can resume in mid-run.
 */
#include "LWBackground/zlwsimpletrain2.h"

#include <cstring>
#include <vector>

#include "LWBackground/levelobjectaids.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"

// The level data names the class by its owner and short name.
using ZGROUP_ZLWSimpleTrain2 = ZLWSimpleTrain2;
ZROUT_CLASSINFO(ZGROUP_ZLWSimpleTrain2, "ZLWSimpleTrain2", "ZGROUP", 0,
                EVENT_INIT | EVENT_START | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

// Centimetres a second in a kilometre an hour.
constexpr float UnitsPerKmh = 100000.0f / 3600.0f;

// A null geom gives the identity matrix.
ZMat3 WorldMat(ZGEOM* geom) {
  ZMat3 mat;
  ZVec3 pos;
  mat.SetIdentity();
  if (geom) geom->GetWorldMatPos(&mat, &pos);
  return mat;
}

// Moves the geom and keeps its rotation; SetWorldMat below does the reverse. Together they let
// OnInit turn the cars once and later updates only shift them.
void SetWorldPos(ZGEOM* geom, const ZVec3& pos) {
  if (geom) geom->SetRootTM(WorldMat(geom), pos);
}

void SetWorldMat(ZGEOM* geom, const ZMat3& mat) {
  if (geom) geom->SetRootTM(mat, WorldPositionOf(geom));
}

// The length of the geom along the track: twice its bounding half-size along z.
float CarLength(ZGEOM* geom) {
  // A geom without a node counts as length 0, so the next car is placed at the same point.
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  return node ? 2.0f * node->GetBoundSize().z : 0.0f;
}

ZVec3 Normalised(ZVec3 v) {
  v.NormalizeUnlessZero();
  return v;
}

}  // namespace

// The id is not in the saved state; registering it here makes it available to every instance,
// loaded or copied.
ZLWSimpleTrain2::ZLWSimpleTrain2() { m_msgStop = LevelObjects::Message("TRAIN_STOP"); }

void ZLWSimpleTrain2::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  m_train = u32(reader->GetInt());
  m_wagons.Clear();
  reader->GetRefTab(&m_wagons);
  m_start = u32(reader->GetInt());
  m_end = u32(reader->GetInt());
  // From km/h to units a second: 36 km/h becomes 36 * 100000 / 3600 = 1000.
  m_speed = float(reader->GetFloat()) * UnitsPerKmh;
  m_waitTime = float(reader->GetFloat());
  m_rider = u32(reader->GetInt());
  m_paths = u32(reader->GetInt());
  ReadStopVar(reader->GetString());
}

void ZLWSimpleTrain2::ReadStopVar(const char* name) {
  m_stopVar[0] = '\0';
  if (!name) return;
  if (strlen(name) > size_t(MaxStopVarLength)) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZLWSimpleTrain2: the stop variable '%s' is longer than %d characters: ignored", name,
        MaxStopVarLength);
    return;
  }
  // At most 31 characters are copied into the 32-byte buffer. The last byte keeps the zero from
  // its initialiser, so a name of exactly 31 characters is still terminated.
  strncpy(m_stopVar, name, sizeof(m_stopVar) - 1);
}

void ZLWSimpleTrain2::OnInit() {
  ZGEOM* train = ZGEOM::GeomOf(m_train);
  ZGEOM* start = ZGEOM::GeomOf(m_start);
  ZGEOM* end = ZGEOM::GeomOf(m_end);
  if (!train || !start || !end) {
    SysCom->SetSource(ZSRC)->Printf(
        "WARNING: ZLWSimpleTrain2 on %s: the locomotive or a marker is missing: the train stands",
        GetAttachedGeom() ? GetAttachedGeom()->GetShownName() : "<NONAME>");
    // OnFrameUpdate returns at once from here on, so the track values left unset by this return
    // are not used to move anything.
    m_stopped = 1;
    return;
  }
  ZGEOM* rider = ZGEOM::GeomOf(m_rider);
  // Measured while the locomotive still has its placed position and rotation. After the turn and
  // move below, the rider's place relative to it would be lost.
  if (rider) m_riderOffset = train->WorldToLocalPoint(WorldPositionOf(rider));
  m_vStart = WorldPositionOf(start);
  m_vEnd = WorldPositionOf(end);
  m_vDir = m_vEnd - m_vStart;
  m_length = m_vDir.NormalizeUnlessZero();
  const ZVec3 up = {0.0f, 1.0f, 0.0f};
  Mat3FromDirection(m_orient, &m_vDir, &up);
  SetWorldMat(train, m_orient);
  for (int i = 0; i < m_wagons.GetCount(); i++) SetWorldMat(ZGEOM::GeomOf(u32(m_wagons.GetAt(i))), m_orient);
  PlaceAlongTrack();
  if (rider) {
    SetWorldMat(rider, m_orient);
    // Turns the offset from the locomotive's axes into world axes, so that PlaceAlongTrack can
    // simply add it to the position. Once is enough because the orientation stays the same for the
    // whole track.
    m_riderOffset = WorldMat(train).LocalToParent(m_riderOffset);
  }
}

void ZLWSimpleTrain2::OnStart() {
  ZLWGameData* data = ZLWGameData::Get();
  ZLWLevelController* controller = data ? data->levelController : nullptr;
  // An empty name means no stop condition; without a level controller the variable cannot be read
  // and the train runs.
  if (!m_stopVar[0] || !controller || !controller->GetMissionVar(m_stopVar)) return;
  SysCom->SetSource(ZSRC)->Printf("\nSTOP TRAIN, MissionVar: %s\n\n", m_stopVar);
  Stop();
}

void ZLWSimpleTrain2::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZLWSimpleTrain2*>(other);
  // A source of another class hands over only what the base class copies.
  if (!source) return;
  m_train = source->m_train;
  m_wagons.Clear();
  for (int i = 0; i < source->m_wagons.GetCount(); i++) m_wagons.Add(source->m_wagons.GetAt(i));
  m_start = source->m_start, m_end = source->m_end;
  m_speed = source->m_speed, m_waitTime = source->m_waitTime;
  m_rider = source->m_rider, m_paths = source->m_paths;
  memcpy(m_stopVar, source->m_stopVar, sizeof(m_stopVar));
  // The derived track values and the running state are copied too, so a copy made in mid-run
  // continues from the same point without OnInit.
  m_vStart = source->m_vStart, m_vEnd = source->m_vEnd, m_vDir = source->m_vDir;
  m_length = source->m_length;
  m_running = source->m_running, m_elapsed = source->m_elapsed;
  m_orient = source->m_orient;
  m_riderOffset = source->m_riderOffset;
  m_stopped = source->m_stopped;
}

void ZLWSimpleTrain2::OnFrameUpdate() {
  if (m_stopped) return;
  const ZTime now = EngineNow();
  const ZTime before = SysInterface ? SysInterface->GetPreviousEngineTime() : 0;
  m_elapsed += ZTimeToSeconds(ZTimeSub(now, before));
  if (m_running) {
    PlaceAlongTrack();
  } else if (m_elapsed > m_waitTime) {
    // It stays where it is this frame and jumps to the start marker on the next.
    m_elapsed = 0.0f;
    // The clock was reset just before, so the run begins at distance 0 whatever the wait overshot.
    m_running = 1;
    TellPaths("MSG_PATHS_OFF");
  }
}

void ZLWSimpleTrain2::PlaceAlongTrack() {
  ZGEOM* train = ZGEOM::GeomOf(m_train);
  if (!train) return;
  // Computed from the start marker each time, so rounding errors do not add up over frames: at
  // 1000 units a second and 2.5 seconds the locomotive is 2500 units along.
  ZVec3 p = m_vStart + m_vDir * (m_speed * m_elapsed);
  SetWorldPos(train, p);
  if (ZGEOM* rider = ZGEOM::GeomOf(m_rider)) SetWorldPos(rider, p + m_riderOffset);
  // Each car is set back by the length of the one in front of it. With the locomotive at 5000 and
  // 2000 long, the first wagon goes to 3000; if that is 1500 long, the second goes to 1500.
  p += m_vDir * -CarLength(train);
  ZGEOM* last = nullptr;
  for (int i = 0; i < m_wagons.GetCount(); i++) {
    ZGEOM* wagon = ZGEOM::GeomOf(u32(m_wagons.GetAt(i)));
    if (!wagon) continue;
    SetWorldPos(wagon, p);
    p += m_vDir * -CarLength(wagon);
    last = wagon;
  }
  // Also taken when none of the listed wagons resolves any more; the run then goes on.
  if (!last) return;
  const ZVec3 along = Normalised(m_vEnd - m_vStart), toEnd = Normalised(m_vEnd - WorldPositionOf(last));
  // The dot product turns negative once the end marker lies behind the last wagon's position. A
  // wagon exactly on the marker gives 0 and the run lasts another frame.
  if (Vec3Dot(along, toEnd) >= 0.0f) return;
  // The last wagon has passed the end marker.
  m_running = 0;
  m_elapsed = 0.0f;
  TellPaths("MSG_PATHS_ON");
}

void ZLWSimpleTrain2::TellPaths(const char* message) {
  if (ZGEOM* paths = ZGEOM::GeomOf(m_paths))
    paths->ReceiveMessage(LevelObjects::Message(message), 0, GetAttachedGeom());
}

int ZLWSimpleTrain2::OnMessage(u16 message, uword data) {
  (void)data;
  // Id 0 is ruled out first, so it can never match an m_msgStop that is itself 0.
  if (message && message == m_msgStop) Stop();
  return 0;
}

void ZLWSimpleTrain2::Stop() {
  m_stopped = 1;
  // Receivers may delete the train and this routine with it: the targets are taken first.
  std::vector<u32> vehicles;
  for (int i = 0; i < m_wagons.GetCount(); i++) vehicles.push_back(u32(m_wagons.GetAt(i)));
  vehicles.push_back(m_train);
  const u32 paths = m_paths;
  ZGEOM* own = GetAttachedGeom();
  // The sender is looked up again from this reference for every vehicle, because a pointer kept
  // across the sends could dangle once a receiver has deleted the geom.
  const u32 ownRef = ZGEOM::RefOf(own);
  if (ZGEOM* target = ZGEOM::GeomOf(paths))
    target->ReceiveMessage(LevelObjects::Message("MSG_PATHS_ON"), 0, own);
  const u16 stop = LevelObjects::Message("Msg_LWVehicle_Stop");
  for (u32 ref : vehicles)
    if (ZGEOM* vehicle = ZGEOM::GeomOf(ref)) vehicle->ReceiveMessage(stop, 0, ZGEOM::GeomOf(ownRef));
}

bool ZLWSimpleTrain2::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // Each property reference, then the geom it resolves to now (0 when gone).
  ZGEOM* paths = ZGEOM::GeomOf(m_paths);
  writer->Write(m_train)->Write(&m_wagons)->Write(m_start)->Write(m_end)->Write(m_speed)->Write(m_waitTime);
  writer->Write(ZGEOM::GeomOf(m_train))->Write(ZGEOM::GeomOf(m_start))->Write(ZGEOM::GeomOf(m_end));
  writer->Write(m_vStart)->Write(m_vEnd)->Write(m_vDir)->Write(m_length)->Write(m_running)->Write(m_elapsed);
  // The paths go out in resolved form both times, so a paths geom that is gone by now is loaded as
  // 0. The rider's first entry is the stored reference.
  writer->Write(m_orient)->Write(paths)->Write(m_rider)->Write(paths)->Write(ZGEOM::GeomOf(m_rider));
  writer->Write(m_riderOffset)->Write(m_stopped);
  return true;
}

bool ZLWSimpleTrain2::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  u32 ignored = 0;
  reader->Read(&m_train);
  m_wagons.Clear();
  reader->Read(&m_wagons);
  reader->Read(&m_start);
  reader->Read(&m_end);
  reader->Read(&m_speed);
  reader->Read(&m_waitTime);
  // The resolved locomotive and markers: the same references again.
  for (int i = 0; i < 3; i++) reader->Read(&ignored);
  reader->Read(&m_vStart);
  reader->Read(&m_vEnd);
  reader->Read(&m_vDir);
  reader->Read(&m_length);
  reader->Read(&m_running);
  reader->Read(&m_elapsed);
  reader->Read(&m_orient);
  reader->Read(&m_paths);
  reader->Read(&m_rider);
  // The paths and the rider as resolved: the same references again.
  reader->Read(&ignored);
  // These reads discard their values but must stay: they keep the stream in step with SaveState,
  // and without them the rider offset would be read from the wrong place.
  reader->Read(&ignored);
  reader->Read(&m_riderOffset);
  reader->Read(&m_stopped);
  return true;
}
