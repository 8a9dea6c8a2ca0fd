/*
 * Duplicates a template geom at its owner's place each time an interval passes on the engine
 * clock. m_started and m_visible together decide whether the frame event is on: reading the
 * properties sets both, and the view and start messages change them later. While it is on, each
 * frame steps m_lastSpawn up to the present, making a copy per step, and then tests the duration.
 * PlaceCopy picks the parent and converts the owner's placement into that parent's frame before
 * the template is duplicated.
 */
#include "engine/eventsbase/zgeomgeomspawn.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"

ZROUT_CLASSINFO(ZGEOM_GeomSpawn, "GeomSpawn", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE);

namespace {

enum : s32 { ParentOfOwner = 0, RoomOfOwner = 1 };

ZVec3 ReadVector(DBREAD* reader) {
  float values[3] = {};
  reader->GetFloatArray(values, 3);
  return {values[0], values[1], values[2]};
}

bool IsZero(const ZVec3& v) { return v == ZVec3{0.0f, 0.0f, 0.0f}; }

// A random unit vector scaled by the spread, component by component.
ZVec3 RandomSpread(const ZVec3& spread) {
  ZVec3 r;
  Vec3RandomUnit(r);
  Vec3MulComponents(r, spread);
  return r;
}

ZGROUP* AsGroup(ZGEOM* geom) {
  return geom && geom->IsKindOf(GEOMTYPE_ZGROUP) ? static_cast<ZGROUP*>(geom) : nullptr;
}

}  // namespace

void ZGEOM_GeomSpawn::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  m_template = reader->GetInt();
  m_parentMode = reader->GetInt();
  m_startMessage = reader->GetWord();
  m_interval = float(reader->GetFloat());
  m_duration = float(reader->GetFloat());
  // The value is dropped, but it has to be read so that the fields after it come from the right
  // entries.
  reader->GetInt();
  m_viewSwitching = reader->GetBool();
  m_rotationSpread = ReadVector(reader);
  m_positionSpread = ReadVector(reader);
  m_startTime = m_lastSpawn = EngineNow();
  m_started = m_visible = false;
  m_hasRotationSpread = !IsZero(m_rotationSpread);
  if (m_hasRotationSpread) m_rotationSpread = m_rotationSpread * DegreesToRadians;
  m_hasPositionSpread = !IsZero(m_positionSpread);
  // Without view switching OnMessage ignores both view messages, so m_visible stays true for good
  // and m_started alone decides.
  if (!m_viewSwitching) m_visible = true;
  ClearTimerFlags(EVENT_FRAME, false);
  if (!m_startMessage) m_started = true;
  SetViewNotify(owner, true);
  // NaN fails the test too: the spawn loop needs a step forward.
  if (!(m_interval > 0.0f)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: GeomSpawn of %s: interval must be above 0, removed",
                                    owner->GetShownName());
    MarkForRemoval();
    return;
  }
  // Nothing else would ever start such a spawner.
  if (!m_startMessage && !m_viewSwitching) UpdateTimer(EVENT_FRAME);
}

void ZGEOM_GeomSpawn::OnFrameUpdate() {
  ZGEOM* source = GeomOfRef(m_template);
  ZGEOM* owner = GetAttachedGeom();
  // The template and the owner are looked up anew each frame, since either may have gone since the
  // last one; the spawner then removes itself.
  if (!source || !owner || !(m_interval > 0.0f)) {
    MarkForRemoval();
    return;
  }
  ZTime now = EngineNow();
  ZTime step = ZTimeSecondsToTicks(m_interval);
  // An interval below one tick cannot advance the clock of copies.
  if (step <= 0) step = 1;
  // With a step of 512 ticks, a last spawn at 1000 and now at 2100, the clock goes to 1512, 2024
  // and 2536 and three copies are made. It ends at or past now, so the next copy waits until now
  // is beyond 2536.
  while (m_lastSpawn < now) {
    m_lastSpawn = ZTimeAdd(m_lastSpawn, step);
    Spawn(owner, source);
  }
  CheckEnd();
}

void ZGEOM_GeomSpawn::Spawn(ZGEOM* owner, ZGEOM* source) {
  ZMat3 mat;
  ZVec3 pos;
  ZGROUP* parent = PlaceCopy(owner, &mat, &pos);
  if (!parent) return;
  // A copy that removed itself (or a template that gives none) is skipped.
  if (ZGEOM* copy = source->DuplicateAndInit(parent, &mat, &pos, nullptr, nullptr, nullptr, true))
    copy->Activate();
}

ZGROUP* ZGEOM_GeomSpawn::PlaceCopy(ZGEOM* owner, ZMat3* mat, ZVec3* pos) {
  ZBaseGeom* node = owner->GetNode();
  if (!node) return nullptr;
  *pos = node->GetMatPos(mat);
  // The rotation spread comes first because the position spread below is turned by the resulting
  // matrix: the offset follows the copy's own axes, not the parent's.
  if (m_hasRotationSpread) Mat3RotateRowsEuler(*mat, RandomSpread(m_rotationSpread));
  if (m_hasPositionSpread) *pos = *pos + mat->LocalToParent(RandomSpread(m_positionSpread));
  ZGEOM* parent = owner->GetParent();
  if (m_parentMode == ParentOfOwner) {
    // The copy goes one level further up than the owner's parent, so its place and matrix rows
    // must pass through the group's placement as well. With an unrotated group at x = 10 and the
    // owner at x = 2, the copy lies at x = 12.
    if (parent && parent->IsKindOf(AllocManyTypeId) && parent->GetNode()) {
      ZMat3 groupMat;
      ZVec3 groupPos = parent->GetNode()->GetMatPos(&groupMat);
      *pos = groupMat.LocalToParent(*pos) + groupPos;
      for (ZVec3& row : mat->r) row = groupMat.LocalToParent(row);
      parent = parent->GetParent();
    }
    return AsGroup(parent);
  }
  // The other modes leave the parent's frame, so the placement goes to world space first. The room
  // mode converts it on into the room's frame; the root group takes it as it is.
  if (parent) parent->LocalToWorldMatPos(mat, pos);
  if (m_parentMode == RoomOfOwner) {
    ZGEOM* room = node->GetOwner(false);
    if (room) room->WorldToLocalMatPos(mat, pos);
    return AsGroup(room);
  }
  ZEngineDataBase* database = EngineDataBase();
  return database ? AsGroup(database->GetRootGroup()) : nullptr;
}

bool ZGEOM_GeomSpawn::CheckEnd() {
  if (m_duration == 0.0f) return false;
  // The test is strict: a run started at tick 1000 that lasts 2048 ticks is still running at 3048
  // and ends from 3049 on.
  if (!(ZTimeAdd(m_startTime, ZTimeSecondsToTicks(m_duration)) < EngineNow())) return false;
  if (!m_startMessage) {
    MarkForRemoval();
  } else {
    m_started = false;
    ClearTimerFlags(EVENT_FRAME, false);
  }
  return true;
}

int ZGEOM_GeomSpawn::OnMessage(u16 message, uword data) {
  (void)data;
  if (message == ZEngineDataBase::MsgCamEnter) {
    if (!m_viewSwitching) return 0;
    m_visible = true;
    // The duration runs on while the owner is out of view and no frames come, so a run that
    // expired meanwhile is ended here instead of being resumed.
    if (m_started && !CheckEnd()) UpdateTimer(EVENT_FRAME);
  } else if (message == ZEngineDataBase::MsgCamLeave) {
    if (!m_viewSwitching) return 0;
    m_visible = false;
    if (m_started) ClearTimerFlags(EVENT_FRAME, false);
  } else if (IsMessage(message, m_startMessage)) {
    // A run that expired without a frame to notice it is closed first, so this message can begin a
    // new one. A run still going ignores the message and keeps its start time.
    CheckEnd();
    if (!m_started) {
      m_started = true;
      m_startTime = m_lastSpawn = EngineNow();
      if (m_visible) UpdateTimer(EVENT_FRAME);
    }
  }
  return 0;
}

bool ZGEOM_GeomSpawn::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  writer->Write(m_template)->Write(m_parentMode)->Write(m_startMessage)->Write(m_interval)->Write(m_duration);
  WriteFlag(writer, m_viewSwitching);
  writer->Write(m_rotationSpread)->Write(m_positionSpread)->Write(m_lastSpawn)->Write(m_startTime);
  // LoadState reads the flags in this same order. The two constant entries fill places in the
  // record that it reads into a throwaway variable, so both lists must change together.
  for (bool flag : {m_started, m_visible, m_hasRotationSpread, m_hasPositionSpread, false, false})
    WriteFlag(writer, flag);
  return true;
}

bool ZGEOM_GeomSpawn::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_template);
  reader->Read(&m_parentMode);
  reader->Read(&m_startMessage);
  reader->Read(&m_interval);
  reader->Read(&m_duration);
  ReadFlag(reader, &m_viewSwitching);
  reader->Read(&m_rotationSpread);
  reader->Read(&m_positionSpread);
  reader->Read(&m_lastSpawn);
  reader->Read(&m_startTime);
  bool reserved = false;
  for (bool* flag :
       {&m_started, &m_visible, &m_hasRotationSpread, &m_hasPositionSpread, &reserved, &reserved})
    ReadFlag(reader, flag);
  SetViewNotify(GetAttachedGeom(), true);
  return true;
}
