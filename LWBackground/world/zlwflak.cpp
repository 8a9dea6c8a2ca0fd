// The flak routine.
#include "LWBackground/zlwflak.h"

#include "LWBackground/levelobjectaids.h"
#include "engine/drawing/zcollisionbase.h"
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
#include "engine/zstdlib/zcoliline.h"
#include "engine/zstdlib/zmat3.h"

// The level data names the class by its owner and short name.
using ZGEOM_ZLWFlak = ZLWFlak;
ZROUT_CLASSINFO(ZGEOM_ZLWFlak, "ZLWFlak", "ZGEOM", 0,
                EVENT_INIT | EVENT_START | EVENT_FRAME | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

ZMat3 Identity() {
  ZMat3 mat;
  mat.SetIdentity();
  return mat;
}

}  // namespace

void ZLWFlak::RegisterMessages() { m_msgEnter = LevelObjects::Message("CheckInsideEnter"); }

// The values are read one after another without names, so the order here must match the stored
// record; a read added or moved shifts every value after it.
void ZLWFlak::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  RegisterMessages();
  m_explodeGeom = u32(reader->GetInt());
  m_template = u32(reader->GetInt());
  m_minInterval = float(reader->GetFloat());
  m_randomInterval = float(reader->GetFloat());
  m_dropToGround = reader->GetBool();
  // A null string is stored as an empty name, which MissionVarsAllSet counts as not set. A flak
  // with fewer than four names is therefore never switched off by its variables.
  for (std::string& name : m_missionVars) {
    const char* text = reader->GetString();
    name = text ? text : "";
  }
}

// Takes over the settings only. The running time and the target stay this routine's own, and the
// interval is drawn anew instead of copied, so two copies need not fire together.
void ZLWFlak::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZLWFlak*>(other);
  if (!source) return;
  RegisterMessages();
  m_explodeGeom = source->m_explodeGeom;
  m_template = source->m_template;
  m_minInterval = source->m_minInterval;
  m_randomInterval = source->m_randomInterval;
  m_dropToGround = source->m_dropToGround;
  m_missionVars = source->m_missionVars;
  m_interval = NextInterval();
}

// With a minimum of 2 and a random part of 3, a draw of 0.5 gives an interval of 3.5.
float ZLWFlak::NextInterval() const { return EngineRandomUnit() * m_randomInterval + m_minInterval; }

void ZLWFlak::OnInit() { m_interval = NextInterval(); }

bool ZLWFlak::MissionVarsAllSet() {
  for (const std::string& name : m_missionVars)
    if (name.empty() || LevelObjects::GetMissionVar(GetAttachedGeom(), name.c_str()) == 0) return false;
  return true;
}

void ZLWFlak::OnStart() {
  // Without a level controller the variables are not looked at, and the flak stays on whatever
  // they hold.
  if (!LevelObjects::LevelControllerGeom()) {
    SysCom->SetSource(ZSRC)->Printf("ZLWFlak: No LevelController found. Flak is unconditionally on");
    return;
  }
  if (!MissionVarsAllSet()) return;
  // The flag only answers IsSwitchedOff; OnFrameUpdate does not test it. What silences the flak is
  // the stop of its frame updates.
  m_off = true;
  LevelObjects::StopFrameUpdates(this);
}

int ZLWFlak::OnMessage(u16 message, uword data) {
  // Entering does not fire by itself: the target waits until the interval has run out. A second
  // character entering before then replaces the first.
  if (IsMessage(message, m_msgEnter)) m_target = u32(data);
  return 0;
}

// Each draw is mapped to the range from minus to plus the half-size along the box's own world
// axis, so a turned box works too. With a half-size of 10, a draw of 0.75 gives +5.
ZVec3 ZLWFlak::RandomPointOfBox(ZGEOM* geom) const {
  ZMat3 mat;
  ZVec3 point;
  geom->GetWorldMatPos(&mat, &point);
  const ZVec3& half = geom->GetNode()->GetBoundSize();
  // One draw per axis, x first.
  point = point + mat.XAxis() * ((EngineRandomUnit() - 0.5f) * 2.0f * half.x);
  point = point + mat.YAxis() * ((EngineRandomUnit() - 0.5f) * 2.0f * half.y);
  point = point + mat.ZAxis() * ((EngineRandomUnit() - 0.5f) * 2.0f * half.z);
  return point;
}

// On a miss the point still goes down the whole DropDistance, from y 300 to -700, and the null
// result makes Shoot look for a room there.
ZGROUP* ZLWFlak::DropToGround(ZVec3* point) const {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZColiLine line;
  line.start = *point;
  line.delta = {0.0f, -DropDistance, 0.0f};
  if (root && root->CollideQueryWithRenderer(&line, 0, 0, 0, 1, 1)) {
    *point = line.hitPoint;
    return line.hitObject && line.hitObject->GetNode() ? line.hitObject->GetNode()->GetRoom() : nullptr;
  }
  point->y -= DropDistance;
  return nullptr;
}

ZGROUP* ZLWFlak::RoomAt(const ZVec3& point) {
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision) return nullptr;
  ZROOM* rooms[1] = {};
  // The array has a single slot, so no more than one room comes back, even where several overlap.
  const int found = collision->FindRoomsAtPoint(rooms, rooms + 1, Identity(), point,
                                                {ProbeHalfSize, ProbeHalfSize, ProbeHalfSize});
  return found > 0 ? rooms[0] : nullptr;
}

void ZLWFlak::TriggerExplodeGeom(const ZVec3& point) {
  ZGEOM* explode = ZGEOM::GeomOf(m_explodeGeom);
  if (!explode) return;
  const ZMat3 identity = Identity();
  // The geom is moved before the message goes out, so that it explodes at the impact point and not
  // where the last shot left it.
  explode->SetRootTM(identity, point);
  GetAttachedGeom()->SendMessage(explode, LevelObjects::Message("EXPLODE_Explode"), 0);
}

void ZLWFlak::Shoot(ZGEOM* geom) {
  ZGEOM* target = ZGEOM::GeomOf(m_target);
  ZGROUP* parent = nullptr;
  ZVec3 point;
  if (target) {
    ZMat3 mat;
    // A target is hit where it stands; m_dropToGround applies to random points only.
    target->GetWorldMatPos(&mat, &point);
  } else {
    point = RandomPointOfBox(geom);
    if (m_dropToGround) parent = DropToGround(&point);
  }
  // When this finds no room either, the return below comes before the reset at the end. The time
  // then stays above the interval, and the next frame tries again with the same target or a new
  // random point.
  if (!parent) parent = RoomAt(point);
  // Nowhere to put the explosion: the shot is skipped and the timer keeps running.
  if (!parent) return;
  const ZMat3 identity = Identity();
  if (ZGEOM* explosion = ZGEOM::GeomOf(m_template))
    explosion->DuplicateAndInit(parent, &identity, &point, nullptr, nullptr, nullptr, true);
  TriggerExplodeGeom(point);
  // The shot may have taken the target with it.
  if ((target = ZGEOM::GeomOf(m_target)) != nullptr)
    geom->SendMessage(target, LevelObjects::Message("MSG_InstantDeath"), 0);
  // Reached only by a completed shot. Clearing the target makes the next shot random unless
  // someone enters again.
  m_sinceShot = 0.0f;
  m_interval = NextInterval();
  m_target = 0;
}

void ZLWFlak::OnFrameUpdate() {
  ZGEOM* geom = GetAttachedGeom();
  if (!geom) return;
  // This return comes before the clock is advanced, so without a template no time builds up and
  // the warning is repeated at each update.
  if (!ZGEOM::GeomOf(m_template)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZLWFlak missing explosion parameter!");
    return;
  }
  m_sinceShot += SysInterface ? SysInterface->GetTimeDelta() : 0.0f;
  // At most one shot is fired per frame. Shoot sets the time to zero instead of subtracting the
  // interval, so a long frame is not made up for by extra shots.
  if (!(m_sinceShot > m_interval)) return;
  Shoot(geom);
}

bool ZLWFlak::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState must read these in the same order. With the interval saved beside the elapsed time,
  // a loaded game waits out the rest of the old interval.
  writer->Write(m_sinceShot)->Write(m_interval)->Write(m_target);
  return true;
}

bool ZLWFlak::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_sinceShot);
  reader->Read(&m_interval);
  reader->Read(&m_target);
  return true;
}
