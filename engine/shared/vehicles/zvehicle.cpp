// The vehicle's class, its stops, its curves and its damage.
#include "engine/shared/vehicles/zvehicle.h"

#include <algorithm>
#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zdamageinfo.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/shared/vehicles/vehiclemessages.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZVehicle, "ZMoveOnSpline", ZVehicle::TypeId, 0);

// Members are initialised in the order the header declares them, so moving a message id there also
// changes the order in which these names are registered.
ZVehicle::ZVehicle(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZMoveOnSpline(info, name, node),
      m_msgTempStop(EngineMessageId("VehicleTempStop")),
      m_msgContinue(EngineMessageId("VehicleContinue")),
      m_msgMoveModify(EngineMessageId("MSG_MOVEMODIFY")),
      m_msgNear(EngineMessageId("VehicleNear")),
      m_msgLastCall(EngineMessageId("VehicleLastCall")),
      m_msgHit(EngineMessageId("VehicleHit")) {
  // Registered in this order after the four above.
  m_msgRocketHit = EngineMessageId("SE_RocketHit");
  m_msgDamageInfo = EngineMessageId("DamageInfo");
  m_frontBoxMat.SetIdentity();
  m_lastBoxMat.SetIdentity();
  m_path->SetLookAheadTime(LookAheadSeconds);
  // The list holds references, not pointers; the destructor takes this one out again.
  if (GameData) GameData->damageables.push_back(RefOf(this));
}

ZVehicle::~ZVehicle() {
  // The game data may already be gone when the vehicle is destroyed, and then there is no list to
  // leave.
  if (!GameData) return;
  std::vector<u32>& list = GameData->damageables;
  list.erase(std::remove(list.begin(), list.end(), RefOf(this)), list.end());
}

void ZVehicle::ReadProperties(DBLK* block) {
  ZMoveOnSpline::ReadProperties(block);
  // The near check is optional: with a group of another type here, m_nearCheck keeps its value, 1
  // by default.
  if (block->GetType() == DBLK_LONG) {
    bool on = true;
    block->GetBools(&on, 1);
    m_nearCheck = on ? 1 : 0;
  }
  block->NextGroup();
}

void ZVehicle::PostLoad() {
  // Calls ZGROUP's version directly, so nothing the mover might do in PostLoad runs here.
  ZGROUP::PostLoad();
  RestoreAnimChunk();
}

// Set-up ----------------------------------------------------------------------------------------------

void ZVehicle::PreInit() {
  ZMoveOnSpline::PreInit();
  CheckBodyAlignment();
  ZGEOM* body = GetBody();
  // Without a body the vehicle's own node gives the size. A half size of (200, 80, 400) makes a
  // near box of (300, 150, 600).
  m_bodyHalf = (body ? body : this)->GetNode()->GetBoundSize();
  m_nearHalf = m_bodyHalf + NearMargin;
}

// A body turned against the vehicle's own frame would put every box the wrong way round.
void ZVehicle::CheckBodyAlignment() {
  ZGEOM* body = GetBody();
  ZGEOM* reference = body ? body : this;
  ZMat3 own, other;
  ZVec3 pos{};
  GetWorldMatPos(&own, &pos);
  reference->GetWorldMatPos(&other, &pos);
  for (int row = 0; row < 3; ++row) {
    // The tolerance is 0.1 degree in radians. The first axis beyond it is reported and ends the
    // check; set-up goes on all the same.
    if (MoveAngleBetween(own.r[row], other.r[row]) <= AlignmentTolerance) continue;
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR %s collisionbox (%s) or body object NOT aligned with vehicle system. Pivot for both body "
        "and collision box MUST have 3DMAX Y-axis in drive direction.",
        GetShownName(), reference->GetShownName());
    return;
  }
}

// The frame ---------------------------------------------------------------------------------------------

void ZVehicle::UpdateVehicle() {
  if (m_keepUpdating) return;
  ZGEOM* body = GetBody();
  ZBaseGeom* node = body ? body->GetNode() : nullptr;
  if (node && node->Has(ZBaseGeom::HasDrawEntry)) {
    ReactToCurve();
    CheckCharacters();
  }
  // The timer runs whether or not the body is drawn, so a stop also ends out of sight.
  // StopUntilContinue is 1e38, so large that taking off a frame's time leaves the float unchanged;
  // such a stop does not run out by itself.
  if (m_stopTimer > ArrivalDistance) {
    m_stopTimer -= FrameSeconds();
  } else if (m_path->IsStopping()) {
    m_stopTimer = 0.0f;
    m_path->Resume();
  }
}

void ZVehicle::ReactToCurve() {
  // Braking goes first: a new speed for a curve must not replace it.
  if (m_path->GetMovingState() == MOVE_BRAKING) return;
  if (m_path->GetCurveState() == CURVE_AHEAD)
    m_path->SetSpeed(m_curveSpeed, m_path->GetDecelerationRate());
  else if (m_path->GetCurveState() == CURVE_ENDED)
    m_path->SetSpeed(m_path->GetCruiseSpeed(), m_path->GetAccelerationRate());
}

// Messages ----------------------------------------------------------------------------------------------

void* ZVehicle::OnMessage(u32 message, uword data) {
  if (message == m_msgTempStop) {
    OnTempStop(data);
    return m_forwardStops ? ZMoveOnSpline::OnMessage(message, data) : nullptr;
  }
  if (message == m_msgContinue) {
    m_stopTimer = 0.0f;
    m_path->Resume();
  } else if (message == m_msgProjectileHit) {
    if (const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data)) OnProjectileHit(*hit);
    return nullptr;
  } else if (message == m_msgDamageInfo) {
    const DamageInfo* damage = ZMsgRecord<DamageInfo>::From(data);
    // Its own weapons do it no harm.
    if (damage && GeomOf(damage->rOwner) == this) return nullptr;
  }
  return ZMoveOnSpline::OnMessage(message, data);
}

void ZVehicle::OnTempStop(uword data) {
  ZTime now = EngineNow();
  // This test comes before the immunity test, since it is what starts the immunity. The request
  // that triggers it is not obeyed; it only frees the vehicle.
  if (m_path->IsStopping() && EngineSeconds() - m_path->GetStopTime() > StopGivesWaySeconds) {
    m_stopImmunity = ZTimeAdd(now, StopImmunityTicks);
    // With the timer at 0 and the path still stopping, the next pass through the timer code in
    // UpdateVehicle resumes the drive.
    m_stopTimer = 0.0f;
    return;
  }
  // Negative while the immunity lasts: set at tick 1000 it ends at 3048, so a request at 2000
  // gives -1048 and is ignored, and one at 3048 gives 0 and counts.
  if (s32(ZTimeSub(now, m_stopImmunity)) < 0) return;
  const VehicleTempStopRecord* stop = ZMsgRecord<VehicleTempStopRecord>::From(data);
  ZGEOM* sender = stop ? GeomOf(stop->sender) : nullptr;
  if (!sender) return;
  ZMat3 mat;
  ZVec3 pos{};
  sender->GetWorldMatPos(&mat, &pos);
  // A sender whose position lies inside the vehicle's own box cannot stop it.
  if (InBodyBox(pos)) return;
  m_path->Stop(stop->stopDistance);
  // A duration of exactly -1 means no time limit.
  m_stopTimer = stop->duration == -1.0f ? StopUntilContinue : stop->duration;
}

bool ZVehicle::InBodyBox(const ZVec3& world) {
  // The test runs in the vehicle's frame, so the box turns with it. Points on the border count as
  // inside.
  ZVec3 local = WorldToLocalPoint(world);
  return std::fabs(local.x) <= m_bodyHalf.x && std::fabs(local.y) <= m_nearHalf.y &&
         std::fabs(local.z) <= m_bodyHalf.z;
}

void ZVehicle::OnProjectileHit(const ZProjectileHitRecord& hit) {
  auto* weapon = dynamic_cast<ZItemTemplateWeapon*>(GeomOf(hit.weaponTemplate));
  // The cast also gives null when the template no longer exists, so such a hit does no damage
  // here.
  if (!weapon || weapon->GetType() != RocketWeaponKind) return;
  DamageInfo damage;
  damage.rOwner = hit.shooter;
  // The projectile may be gone already; the damage is then sent without a position being filled
  // in.
  if (ZGEOM* projectile = GeomOf(hit.projectile)) {
    ZMat3 mat;
    projectile->GetWorldMatPos(&mat, &damage.vPosition);
  }
  damage.fAmount = RocketDamage;
  ZMsgRecord<DamageInfo> record(&damage);
  // The vehicle sends this to itself as ordinary damage, so the owner test in OnMessage covers its
  // own rockets as well.
  ReceiveMessage(m_msgDamageInfo, record.Data(), this);
}

// The save record -----------------------------------------------------------------------------------------

bool ZVehicle::Save(ZSaveGame* writer) {
  if (!ZMoveOnSpline::Save(writer)) return false;
  writer->Write(m_scriptValue)->Write(m_bodyHalf)->Write(m_nearHalf)->Write(m_stopTimer);
  writer->Write(m_frontBoxMat)->Write(m_frontBoxPos)->Write(m_frontBoxTime);
  writer->Write(m_lastBoxMat)->Write(m_lastBoxPos)->Write(m_frontPoint);
  writer->Write(m_spare)->Write(m_character)->Write(m_characterTarget)->Write(m_characterDistance);
  return true;
}

bool ZVehicle::Load(ZLoadGame* reader) {
  if (!ZMoveOnSpline::Load(reader)) return false;
  reader->Read(&m_scriptValue);
  reader->Read(&m_bodyHalf);
  reader->Read(&m_nearHalf);
  reader->Read(&m_stopTimer);
  reader->Read(&m_frontBoxMat);
  reader->Read(&m_frontBoxPos);
  reader->Read(&m_frontBoxTime);
  reader->Read(&m_lastBoxMat);
  reader->Read(&m_lastBoxPos);
  reader->Read(&m_frontPoint);
  reader->Read(&m_spare);
  reader->Read(&m_character);
  reader->Read(&m_characterTarget);
  reader->Read(&m_characterDistance);
  // Catches a failure in any of the reads above, which are not checked singly.
  return !reader->HasFailed();
}
