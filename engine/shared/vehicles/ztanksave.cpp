// The tank's save record, after the vehicle's, field by field in declaration order. Geoms travel as
// GeomRefs; the cannon's minimum range, the turret cues and the turret sound's timers are not kept
// (the cues are looked up again with the sounds).
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/shared/vehicles/ztank.h"

// No field carries a name or tag here, so Load has to read the same fields in the same order. A
// field added, moved or dropped in one must change at the same place in the other.
bool ZTank::Save(ZSaveGame* writer) {
  if (!ZVehicle::Save(writer)) return false;
  writer->Write(m_hullHeading)->Write(m_hullTarget)->Write(m_drivingSign)->Write(m_turnState);
  writer->Write(m_destination)->Write(m_brakeAtDestination);
  m_undercarriage.Save(writer);
  writer->Write(m_suspension)->Write(m_turret)->Write(m_machineGunTemplate)->Write(m_cannonTemplate);
  writer->Write(m_machineGun)->Write(m_cannon);
  writer->Write(m_cannonPos)->Write(m_machineGunPos)->Write(m_aimPoint);
  writer->Write(m_cannonAims)->Write(m_cannonKind)->Write(m_hadCannonTarget);
  writer->Write(m_machineGunTarget)->Write(m_cannonTarget)->Write(m_machineGunFire);
  writer->Write(m_machineGunRangeSquared)->Write(m_cannonFire);
  writer->Write(m_turretDirection)->Write(m_turretTarget);
  m_turretTurn.Save(writer);
  writer->Write(m_elevation)->Write(m_elevationTarget)->Write(m_reserved)->Write(m_speedUpArmed);
  writer->Write(m_tankRollingSound);
  m_hullTurn.Save(writer);
  return true;
}

// The vehicle's part comes first, as in Save. The loops only group neighbours of one type; the
// order inside their braces is the order of the record and matters just as much.
bool ZTank::Load(ZLoadGame* reader) {
  if (!ZVehicle::Load(reader)) return false;
  reader->Read(&m_hullHeading);
  reader->Read(&m_hullTarget);
  reader->Read(&m_drivingSign);
  reader->Read(&m_turnState);
  reader->Read(&m_destination);
  reader->Read(&m_brakeAtDestination);
  m_undercarriage.Load(reader);
  reader->Read(&m_suspension);
  for (u32* field : {&m_turret, &m_machineGunTemplate, &m_cannonTemplate, &m_machineGun, &m_cannon})
    reader->Read(field);
  for (ZVec3* field : {&m_cannonPos, &m_machineGunPos, &m_aimPoint}) reader->Read(field);
  for (u8* field : {&m_cannonAims, &m_cannonKind, &m_hadCannonTarget}) reader->Read(field);
  for (u32* field : {&m_machineGunTarget, &m_cannonTarget, &m_machineGunFire}) reader->Read(field);
  reader->Read(&m_machineGunRangeSquared);
  reader->Read(&m_cannonFire);
  reader->Read(&m_turretDirection);
  reader->Read(&m_turretTarget);
  // A turn that fails to load ends the load here, and the fields after it keep the values they
  // had.
  if (!m_turretTurn.Load(reader)) return false;
  reader->Read(&m_elevation);
  reader->Read(&m_elevationTarget);
  reader->Read(&m_reserved);
  reader->Read(&m_speedUpArmed);
  reader->Read(&m_tankRollingSound);
  if (!m_hullTurn.Load(reader)) return false;
  // The single reads above are not checked one by one; the reader is asked once at the end whether
  // it has failed.
  return !reader->HasFailed();
}
