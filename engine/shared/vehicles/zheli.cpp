// The helicopter's class, its start, its messages and its record.
#include "engine/shared/vehicles/zheli.h"

#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/shared/moveutils/cmovealongpath.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZHeli, "ZMoveOnSpline", ZHeli::TypeId, 0);

namespace {

constexpr float PullThreshold = 1.0f / 8192.0f;
// The facing turn, roll and pitch pulls: acceleration, minimum and maximum speed.
constexpr float TurnAcceleration = 0.6981317f, TurnMinSpeed = 0.03490658f, TurnMaxSpeed = 6.2831855f;
// In degrees these are 10, 2 and 60, against 40, 2 and 360 for the facing turn above.
constexpr float TiltAcceleration = 0.17453292f, TiltMinSpeed = 0.03490658f, TiltMaxSpeed = 1.0471976f;
// Ring of a wing gun's barrels, behind the gun child; a rocket sits below its child.
constexpr float BarrelRingRadius = 20.0f;
constexpr float BarrelRingBack = -100.0f;
constexpr float BarrelRingStep = 1.2566371f;  // a fifth of a turn
const ZVec3 RocketOffset = {0.0f, -85.0f, 0.0f};
// The dust under the craft.
constexpr const char* DustTemplate = "Asphalt_Tire_Dust";
constexpr float DustSpeed = 500.0f, DustSpeedRange = 100.0f;
const ZVec3 DustSpreadAngles = {0.0f, 0.34906587f, 0.0f};
const ZVec3 DustPositionSpread = {50.0f, 20.0f, 50.0f};

// WildcardCompare answers 0 for a match, and a geom without a name matches no pattern.
bool NameMatches(ZGEOM* geom, const char* pattern) {
  return geom->GetName() && WildcardCompare(geom->GetName(), pattern) == 0;
}

// A vector that points straight up or down flattens to zero and is returned as zero, which avoids
// a division by zero.
ZVec3 FlatNormalised(ZVec3 v) {
  v.y = 0.0f;
  if (!v.IsZero()) v = v * (1.0f / v.Length());
  return v;
}

}  // namespace

// The message ids are looked up by name once, so that handling a message only compares or passes
// numbers.
ZHeli::ZHeli(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZMoveOnSpline(info, name, node),
      m_msgRocketHit(EngineMessageId("SE_RocketHit")),
      m_msgSniperHit(EngineMessageId("SE_SniperHit")),
      m_msgHitObject(EngineMessageId("HitObject")) {
  for (CPullToValueAccel* pull : {&m_heightPull, &m_hoverPulls[0], &m_hoverPulls[1], &m_hoverPulls[2]})
    pull->SetParams(PullThreshold, 0.0f, 0.0f);
  m_heightPull.Start(m_heightValue, m_heightTarget, 0.0f);
  for (int i = 0; i < 3; ++i) m_hoverPulls[i].Start(m_hoverOffset[i], m_hoverTarget[i], 0.0f);
  m_facingTurn.SetParams(TurnAcceleration, TurnMinSpeed, TurnMaxSpeed);
  m_facingTurn.Start(m_facing, m_targetFacing);
  m_rollPull.SetParams(TiltAcceleration, TiltMinSpeed, TiltMaxSpeed);
  m_rollPull.Start(m_rollValue, m_rollTarget, 0.0f);
  m_pitchPull.SetParams(TiltAcceleration, TiltMinSpeed, TiltMaxSpeed);
  m_pitchPull.Start(m_pitchValue, m_pitchTarget, 0.0f);
}

// The entries are taken in order: the base's properties, the weapon, then the optional rocket. A
// changed order here would misread existing data.
void ZHeli::ReadProperties(DBLK* block) {
  ZMoveOnSpline::ReadProperties(block);
  s32 weapon = 0;
  // The weapon may be a reference or a plain integer. Anything else leaves it 0, and AttachScript
  // then makes neither cannon nor barrels.
  if (block->GetType() == DBLK_GEOMREF || block->GetType() == DBLK_LONG) block->GetInts(&weapon, 1);
  m_weaponTemplate = u32(weapon);
  if (!m_weaponTemplate) SysCom->SetSource(ZSRC)->Printf("WARNING! %s NO WEAPON", GetShownName());
  m_rocketTemplate = 0;
  // Only a reference counts as the rocket entry. Without one the template stays 0 silently; the
  // warning is for a reference that is present but 0.
  if (block->GetType() == DBLK_GEOMREF) {
    s32 rocket = 0;
    block->GetInts(&rocket, 1);
    m_rocketTemplate = u32(rocket);
    if (!m_rocketTemplate) SysCom->SetSource(ZSRC)->Printf("WARNING! %s No Rockets", GetShownName());
  }
  block->NextGroup();
}

// The start ---------------------------------------------------------------------------------------

void ZHeli::PostInit() {
  // The reference is taken while the object surely exists. If the geom is gone after the base's
  // start, none of the steps below may touch its members.
  u32 self = RefOf(this);
  ZMoveOnSpline::PostInit();
  if (!RefAlive(self)) return;
  // ClassInit takes the facing from the orientation the geom has before PlaceOnSpline runs.
  ClassInit();
  AttachScript();
  PlaceOnSpline();
}

void ZHeli::PostLoad() {
  // This goes straight to ZGROUP's version, past ZMoveOnSpline. No weapons are made on this path:
  // Load has read their references from the record.
  ZGROUP::PostLoad();
  RestoreAnimChunk();
}

void ZHeli::RefreshCache() { GetWorldMatPos(&m_homeMat, &m_homePos); }

void ZHeli::ClassInit() {
  ZSoundDllBase* sound = EngineSoundModule();
  // Without a sound module or a sound set, both cues keep the values they had.
  if (sound && GetSoundSet()) {
    m_rotorCue = sound->FindInSoundSet(GetSoundSet(), "*Jet*");
    m_gunCue = sound->FindInSoundSet(GetSoundSet(), "*BigFire");
  }
  RefreshCache();
  // Row 0 of the matrix is the forward axis. Flattening it keeps pitch out of the facing: (0.6,
  // 0.8, 0) becomes (1, 0, 0).
  m_facing = FlatNormalised(m_homeMat.r[0]);
  m_targetFacing = m_facing;
  // The constructor started this turn before the real facing was known, so it is started again,
  // with target and facing equal and nothing left to turn.
  m_facingTurn.Start(m_facing, m_targetFacing);
}

// Goes once through the direct children, whose names mark where the equipment belongs. The tests
// form one chain, so a child gets the first role it matches.
void ZHeli::AttachScript() {
  for (ZBaseGeom* node = GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* child = node->GetOwner();
    if (!child) continue;
    if (NameMatches(child, "*Cannon_PosBox*")) {
      if (!m_weaponTemplate) continue;
      m_cannon = RefOf(CreateWeapon(m_weaponTemplate, this, CannonTag));
      // Only the place is noted here, as the child's origin in the craft's space; unlike the
      // barrels and rockets, the cannon's node is not moved.
      m_cannonPos = WorldToLocalPoint(child->LocalToWorldPoint({0.0f, 0.0f, 0.0f}));
    } else if (NameMatches(child, "*PilotBox*")) {
      m_pilotBox = RefOf(child);
    } else if (NameMatches(child, "WingGun_R*")) {
      if (!m_weaponTemplate) continue;
      CreateGunCluster(m_rightBarrels, child);
      m_rightGun = RefOf(child);
    } else if (NameMatches(child, "WingGun_L*")) {
      if (!m_weaponTemplate) continue;
      CreateGunCluster(m_leftBarrels, child);
      m_leftGun = RefOf(child);
    } else if (NameMatches(child, "WingRocket*")) {
      // m_rocketCount is also the next free slot, so the slots fill without gaps and children
      // beyond MaxRockets are passed over.
      if (!m_rocketTemplate || m_rocketCount >= MaxRockets) continue;
      ZItem* rocket = CreateRocket(child);
      // A template that makes no item leaves the slot for the next child.
      if (rocket) m_rockets[m_rocketCount++] = RefOf(rocket);
    }
  }
  // OnProjectileHit tests sniper hits against this box; without it no such hit is ever reported.
  if (ZGEOM* pilot = GeomOf(m_pilotBox))
    pilot->SetHidden(true);
  else
    SysCom->SetSource(ZSRC)->Printf("WARNING! %s HAS NO PilotBox.", GetShownName());
  m_dust.Bind(0, DustTemplate, this);
  m_dust.baseSpeed = DustSpeed;
  m_dust.speedRange = DustSpeedRange;
  m_dust.SetSpread(DustSpreadAngles);
  m_dust.positionSpread = DustPositionSpread;
}

// The array size in the parameter is not enforced by the language: the caller must pass room for
// BarrelsPerGun references.
void ZHeli::CreateGunCluster(u32 out[BarrelsPerGun], ZGEOM* gun) {
  ZMat3 identity;
  identity.SetIdentity();
  for (int i = 0; i < BarrelsPerGun; ++i) {
    ZItem* barrel = CreateWeapon(m_weaponTemplate, this, WingGunTag);
    out[i] = RefOf(barrel);
    if (!barrel) continue;
    float angle = float(i) * BarrelRingStep;
    // The ring lies in the gun's own space: barrel 0 sits at (20, 0, -100) and barrel 1, at 1.2566
    // radians, at about (6.2, 19.0, -100).
    ZVec3 ring = {BarrelRingRadius * std::cos(angle), BarrelRingRadius * std::sin(angle), BarrelRingBack};
    // The point goes from the gun's space through the world into the craft's. The identity matrix
    // lines the barrel up with the craft, whatever way the gun child is turned.
    barrel->GetNode()->SetMatPosQuiet(identity, WorldToLocalPoint(gun->LocalToWorldPoint(ring)));
  }
}

ZItem* ZHeli::CreateRocket(ZGEOM* node) {
  ZItem* rocket = CreateWeapon(m_rocketTemplate, this, RocketTag);
  if (!rocket) return nullptr;
  ZMat3 identity;
  identity.SetIdentity();
  rocket->GetNode()->SetMatPosQuiet(identity, WorldToLocalPoint(node->LocalToWorldPoint(RocketOffset)));
  rocket->SetHidden(true);
  return rocket;
}

// The wing guns are children of the level; only their barrels travel in the record.
void ZHeli::FindWingGuns() {
  // Cleared first, so that a gun not found below does not keep an old reference.
  m_leftGun = m_rightGun = 0;
  for (ZBaseGeom* node = GetFirstChild(); node; node = node->GetNextSibling()) {
    ZGEOM* child = node->GetOwner();
    if (!child) continue;
    // The first barrel stands for the whole cluster: if it no longer resolves, the gun stays 0.
    // The barrel references must therefore be in place before this runs.
    if (NameMatches(child, "WingGun_R*") && GeomOf(m_rightBarrels[0])) m_rightGun = RefOf(child);
    if (NameMatches(child, "WingGun_L*") && GeomOf(m_leftBarrels[0])) m_leftGun = RefOf(child);
  }
}

ZItem* ZHeli::GetCannon() { return dynamic_cast<ZItem*>(GeomOf(m_cannon)); }
// The index is not checked, here or in the two getters below. The result is null when the
// reference no longer resolves or is not an item.
ZItem* ZHeli::GetRightBarrel(int i) { return dynamic_cast<ZItem*>(GeomOf(m_rightBarrels[i])); }
ZItem* ZHeli::GetLeftBarrel(int i) { return dynamic_cast<ZItem*>(GeomOf(m_leftBarrels[i])); }
ZItem* ZHeli::GetRocket(int i) { return dynamic_cast<ZItem*>(GeomOf(m_rockets[i])); }

// Targets and hits ------------------------------------------------------------------------------------

void ZHeli::SetTarget(u32 ref) {
  m_target = IsGeomUsable(ref) ? ref : 0;
  if (m_target) m_aimer.SetTarget(m_target);
}

ZGEOM* ZHeli::LiveTarget() {
  ZGEOM* target = GeomOf(m_target);
  // A non-zero reference that no longer resolves means the target went. It is cleared here and in
  // the aimer, so later calls see plainly that there is no target.
  if (!target && m_target) {
    m_target = 0;
    m_aimer.SetTarget(0);
  }
  return target;
}

void* ZHeli::OnMessage(u32 message, uword data) {
  // Projectile hits end here and do not reach the base class, whether or not the record could be
  // read.
  if (message == m_msgProjectileHit) {
    if (const ZProjectileHitRecord* hit = ZMsgRecord<ZProjectileHitRecord>::From(data)) OnProjectileHit(*hit);
    return nullptr;
  }
  if (message == m_msgHitObject) {
    // Only the hit point is kept; the message still goes on to the base class.
    if (const ZColiLine* line = ZMsgRecord<ZColiLine>::From(data)) m_lastHitPoint = line->hitPoint;
  }
  return ZMoveOnSpline::OnMessage(message, data);
}

void ZHeli::OnProjectileHit(const ZProjectileHitRecord& hit) {
  ZGEOM* shooter = GeomOf(hit.shooter);
  // Hits whose shooter is gone, and the craft's own shots, are ignored.
  if (!shooter || shooter == this) return;
  auto* weapon = dynamic_cast<ZItemTemplateWeapon*>(GeomOf(hit.weaponTemplate));
  if (!weapon) return;
  if (weapon->GetType() == SniperWeaponKind) {
    ZGEOM* pilot = GeomOf(m_pilotBox);
    // A sniper hit needs a weapon with a scope, a pilot box and the query that holds the hit
    // point; if one is missing, nothing is sent.
    if (!weapon->HasScope() || !pilot || !hit.query) return;
    // The hit point is in world space and the bounds are the box's own, so it is converted before
    // the test.
    if (pilot->IsInsideBounds(pilot->WorldToLocalPoint(hit.query->hitPoint)))
      SendMessage(this, m_msgSniperHit, 0);
  } else if (weapon->GetType() == RocketWeaponKind) {
    SendMessage(this, m_msgRocketHit, 0);
  }
}

// Rotor -------------------------------------------------------------------------------------------------

u32 ZHeli::StartRotor() {
  // While an id is held, a further call returns it and starts no second rotor sound. If no id came
  // back, the next call tries again.
  if (!m_rotorSound) m_rotorSound = PlaySound(m_rotorCue);
  return m_rotorSound;
}

void ZHeli::StopRotor() {
  FadeOutSound(m_rotorSound);
  // Forgetting the id is what lets StartRotor start a new sound.
  m_rotorSound = 0;
}

// The record --------------------------------------------------------------------------------------------

bool ZHeli::Save(ZSaveGame* writer) {
  if (!ZMoveOnSpline::Save(writer)) return false;
  writer->Write(m_facing)->Write(m_targetFacing);
  writer->Write(m_pitchValue)->Write(m_pitchTarget)->Write(m_rollValue)->Write(m_rollTarget);
  writer->Write(m_velocity)->Write(m_pathTarget)->Write(m_pathDir)->Write(m_smoothedThrust)->Write(m_up);
  writer->Write(m_heightValue)->Write(m_heightTarget);
  writer->Write(m_hoverOffset)->Write(m_hoverTarget)->Write(m_hoverRange);
  m_heightPull.Save(writer);
  for (CPullToValueAccel& pull : m_hoverPulls) pull.Save(writer);
  for (float value : m_scriptValues) writer->Write(value);
  writer->Write(m_lookAt);
  m_facingTurn.Save(writer);
  m_rollPull.Save(writer);
  m_pitchPull.Save(writer);
  writer->Write(m_target)->Write(m_weaponTemplate)->Write(m_cannonPos)->Write(u32(m_attackMode));
  writer->Write(m_pilotBox);
  m_dust.Save(writer);
  SaveColiLine(writer, m_probe);
  writer->Write(m_probeValue)->Write(m_heightAboveGround);
  writer->Write(m_rotorCue)
      ->Write(m_gunCue)
      ->Write(m_rotorSound)
      ->Write(m_rightGunSound)
      ->Write(m_leftGunSound);
  writer->Write(u32(m_rotorPitchBase))->Write(m_rotorPitchPerSpeed);
  // Right and left barrels alternate in the record, and Load reads them in the same pairs.
  for (int i = 0; i < BarrelsPerGun; ++i) writer->Write(m_rightBarrels[i])->Write(m_leftBarrels[i]);
  // Every slot is written, empty ones too, so the length of this part does not depend on how many
  // rockets were made.
  for (u32 rocket : m_rockets) writer->Write(rocket);
  m_aimer.Save(writer);
  return true;
}

bool ZHeli::Load(ZLoadGame* reader) {
  if (!ZMoveOnSpline::Load(reader)) return false;
  for (ZVec3* v : {&m_facing, &m_targetFacing}) reader->Read(v);
  for (float* f : {&m_pitchValue, &m_pitchTarget, &m_rollValue, &m_rollTarget}) reader->Read(f);
  for (ZVec3* v : {&m_velocity, &m_pathTarget, &m_pathDir, &m_smoothedThrust, &m_up}) reader->Read(v);
  for (float* f : {&m_heightValue, &m_heightTarget}) reader->Read(f);
  for (ZVec3* v : {&m_hoverOffset, &m_hoverTarget, &m_hoverRange}) reader->Read(v);
  // Parts with their own Load can stop the loading at once; failed plain reads are caught by the
  // HasFailed check at the end.
  if (!m_heightPull.Load(reader)) return false;
  for (CPullToValueAccel& pull : m_hoverPulls)
    if (!pull.Load(reader)) return false;
  for (float& value : m_scriptValues) reader->Read(&value);
  reader->Read(&m_lookAt);
  if (!m_facingTurn.Load(reader) || !m_rollPull.Load(reader) || !m_pitchPull.Load(reader)) return false;
  for (u32* word : {&m_target, &m_weaponTemplate}) reader->Read(word);
  reader->Read(&m_cannonPos);
  u32 attack = 0;
  reader->Read(&attack);
  // Any non-zero word becomes 1, so the mode is 0 or 1 after loading.
  m_attackMode = attack ? 1 : 0;
  reader->Read(&m_pilotBox);
  m_dust.Load(reader);
  if (!LoadColiLine(reader, &m_probe)) return false;
  for (float* f : {&m_probeValue, &m_heightAboveGround}) reader->Read(f);
  for (u32* word : {&m_rotorCue, &m_gunCue, &m_rotorSound, &m_rightGunSound, &m_leftGunSound})
    reader->Read(word);
  u32 pitchBase = 0;
  reader->Read(&pitchBase);
  // The signed value travels as an unsigned word and is cast back: -5 is stored as 4294967291 and
  // comes out as -5.
  m_rotorPitchBase = s32(pitchBase);
  reader->Read(&m_rotorPitchPerSpeed);
  for (int i = 0; i < BarrelsPerGun; ++i) {
    reader->Read(&m_rightBarrels[i]);
    reader->Read(&m_leftBarrels[i]);
  }
  // The rocket count is not in the record: the rockets made are the slots filled.
  m_rocketCount = 0;
  for (u32& rocket : m_rockets) {
    reader->Read(&rocket);
    // The count ends one past the last filled slot, not at the number of filled ones: with slots 0
    // and 2 filled it is 3, so slot 2 stays within the count.
    if (rocket) m_rocketCount = s32(&rocket - m_rockets) + 1;
  }
  if (!m_aimer.Load(reader)) return false;
  // The wing guns are found again by name, which needs the barrels read above.
  FindWingGuns();
  return !reader->HasFailed();
}
