/*
 * Mounts a weapon item on a car and works it frame by frame. The properties name the weapon
 * template, class init finds the pivot and the resting direction, and the weapon itself is made
 * when the scripts start. In a frame the car steps first, then the aim point, the wanted direction
 * and the limited turn are refreshed in that order, and the weapon is given the result together
 * with the fire flag. Save and Load must walk the fields in the same order, since the record holds
 * them one after another.
 */
#include "engine/shared/vehicles/zpmv.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zitem.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZPmv, "ZCar", ZPmv::TypeId, 0);

ZPmv::ZPmv(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCar(info, name, node) {
  m_cannonTurn.SetParams(CannonAcceleration, CannonMinSpeed, CannonMaxSpeed);
}

void ZPmv::ReadProperties(DBLK* block) {
  ZCar::ReadProperties(block);
  s32 weaponTemplate = 0;
  // An entry of another type leaves the template 0, which gives the warning below and a car
  // without a weapon.
  if (block->GetType() == DBLK_GEOMREF || block->GetType() == DBLK_LONG) block->GetInts(&weaponTemplate, 1);
  m_weaponTemplate = u32(weaponTemplate);
  block->NextGroup();
  if (!m_weaponTemplate) SysCom->SetSource(ZSRC)->Printf("WARNING! %s HAS NO WEAPON", GetShownName());
}

// The start ---------------------------------------------------------------------------------------

void ZPmv::ClassInit() {
  ZCar::ClassInit();
  SetUpCannon();
}

// The pivot is the origin of the first "*Cannon_PosBox*" child; the cannon starts facing forward.
void ZPmv::SetUpCannon() {
  ZGEOM* box = nullptr;
  for (ZBaseGeom* node = GetFirstChild(); node && !box; node = node->GetNextSibling()) {
    ZGEOM* child = node->GetOwner();
    if (child && child->GetName() && WildcardCompare(child->GetName(), "*Cannon_PosBox*") == 0) box = child;
  }
  // The zero vector is the vehicle's own origin, which stays the pivot when no child matches.
  m_cannonPos = {};
  if (box)
    m_cannonPos = WorldToLocalPoint(box->LocalToWorldPoint({0.0f, 0.0f, 0.0f}));
  else
    SysCom->SetSource(ZSRC)->Printf("WARNING! %s HAS NO CannonPosBox... Using PMV center.", GetShownName());
  ZVec3 forward = m_homeMat.r[0];
  Vec3RemoveComponent(forward, m_homeMat.r[1]);
  m_cannonDir = WorldToLocalDir(forward);
  // Target and direction start equal, so the first turn has no angle to cover.
  m_targetDir = m_cannonDir;
  m_cannonTurn.Start(m_cannonDir, m_targetDir);
}

void ZPmv::StartWithScript() {
  ZCar::StartWithScript();
  if (m_weaponTemplate) m_weapon = RefOf(CreateWeapon(m_weaponTemplate, this, CannonTag));
}

ZItem* ZPmv::GetWeapon() { return dynamic_cast<ZItem*>(GeomOf(m_weapon)); }

// Targets -------------------------------------------------------------------------------------------

bool ZPmv::IsGeomUsable(u32 ref) {
  // Must come first: the geom is used below without a null check.
  if (!ZCar::IsGeomUsable(ref)) return false;
  ZGEOM* geom = GeomOf(ref);
  ZVec3 p = geom->LocalToWorldPoint({0.0f, TargetPointHeight, 0.0f});
  ZVec3 c = LocalToWorldPoint(m_cannonPos);
  // Height is measured from the car's position, distance from the cannon's pivot. For an upright
  // target with its origin 400 above the car the measured point is 550 above, so it is refused; at
  // 350 it is exactly 500 and passes.
  if (std::fabs(p.y - m_homePos.y) > MaxTargetHeight) return false;
  float dx = p.x - c.x, dz = p.z - c.z;
  float d = dx * dx + dz * dz;
  return !(d < MinTargetDistance * MinTargetDistance) && !(d > MaxTargetDistance * MaxTargetDistance);
}

void ZPmv::SetTarget(u32 ref) {
  m_target = IsGeomUsable(ref) ? ref : 0;
  m_aimer.SetTarget(m_target);
}

bool ZPmv::SetFiring(bool fire) {
  // The reach is measured at this call, and the answer is returned even when fire is false, so a
  // caller can use it as a test.
  bool usable = IsGeomUsable(m_target);
  m_fireActive = fire && usable ? 1 : 0;
  return usable;
}

// The frame -------------------------------------------------------------------------------------------

void ZPmv::UpdateVehicle() {
  ZCar::UpdateVehicle();
  ZGEOM* target = GeomOf(m_target);
  // A target that went is no target, and the cannon stops firing at it.
  if (!target) {
    m_target = 0;
    m_fireActive = 0;
  }
  m_aimer.GetAimPoint(&m_aimPoint);
  UpdateTargetDirection(target);
  // A turn that is done starts the next, so a moving target is followed by a chain of turns.
  if (m_cannonTurn.Update(&m_cannonDir)) m_cannonTurn.Start(m_cannonDir, m_targetDir);
  ZMat3 mat;
  Mat3FromDirection(mat, &m_cannonDir, nullptr);
  if (ZItem* weapon = GetWeapon())
    OperateWeapon(weapon, m_aimPoint, mat, m_cannonPos, m_fireActive != 0, true);
  if (SysInterface) SysInterface->DebugText(2, 20, "m_bFireActive: %d", int(m_fireActive));
}

void ZPmv::UpdateTargetDirection(ZGEOM* target) {
  // Without a target the cannon swings back to the vehicle's forward direction.
  ZVec3 dir = m_homeMat.r[0];
  if (target) {
    ZMat3 mat;
    ZVec3 origin{};
    target->GetWorldMatPos(&mat, &origin);
    dir = origin - LocalToWorldPoint(m_cannonPos);
  }
  dir = WorldToLocalDir(dir);
  // Height is dropped in the vehicle's frame, so the cannon turns about the vehicle's own up axis
  // even on a slope. A target at local (400, 100, 300) gives (400, 0, 300), which is not scaled to
  // unit length.
  dir.y = 0.0f;
  m_targetDir = dir;
}

// The record --------------------------------------------------------------------------------------------

bool ZPmv::Save(ZSaveGame* writer) {
  if (!ZCar::Save(writer)) return false;
  writer->Write(m_target)->Write(GeomOf(m_weapon))->Write(m_weaponTemplate);
  writer->Write(m_cannonPos)->Write(m_cannonDir)->Write(m_targetDir);
  if (!m_cannonTurn.Save(writer)) return false;
  writer->Write(m_fireActive)->Write(m_aimPoint);
  m_aimer.Save(writer);
  return true;
}

bool ZPmv::Load(ZLoadGame* reader) {
  if (!ZCar::Load(reader)) return false;
  for (u32* word : {&m_target, &m_weapon, &m_weaponTemplate}) reader->Read(word);
  for (ZVec3* field : {&m_cannonPos, &m_cannonDir, &m_targetDir}) reader->Read(field);
  if (!m_cannonTurn.Load(reader)) return false;
  reader->Read(&m_fireActive);
  reader->Read(&m_aimPoint);
  return m_aimer.Load(reader);
}
