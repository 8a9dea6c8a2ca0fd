// The projectile routine: launch, the flight of bullets and of thrown projectiles, and the impact
// effects both share.
#include "engine/eventsbase/zgeomprojectile.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zprimcontrolbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/eventsbase/zprojectilehit.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zbulletmarks.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zmaterialdescgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"

// EVENT_KEEPDATA goes with LoadState, which reads the properties again from the kept data block.
ZROUT_CLASSINFO(ZGEOM_Projectile, "Projectile", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_FRAME | EVENT_MESSAGE | EVENT_KEEPDATA);

namespace {

constexpr float DegreesToRadians = 0.017453292f;
// The collision query of a shot: the tree classes it meets, and the surface kinds of bullets (all)
// and of thrown projectiles (drawable surfaces).
constexpr uword ShotClasses = ZGEOM_Projectile::SolidClass | ZGEOM_Projectile::PenetrableClass;
constexpr uword BulletSurfaces = ~uword(0);
constexpr uword ThrownSurfaces = 0x200000;
// Node flags of a geom that moves.
constexpr u32 DynamicNode = ZBaseGeom::Dynamic | ZBaseGeom::InDynamicGroup;
// Sound-event kind of an impact.
constexpr u32 ImpactSoundKind = 6;
constexpr u32 ImpactSoundFlag = 0x10;
// How far behind the hit the spray's probe starts.
constexpr float SprayProbeLength = 100.0f;

// Gives the start of the time slice being flown. Without SysInterface it equals the current time,
// so the slice is empty and nothing moves.
float PreviousFrame() {
  return SysInterface ? ZTimeToSeconds(SysInterface->GetPreviousEngineTime()) : EngineSeconds();
}

bool Finite(const ZVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Clears tree-class flags of a geom for a scope and sets back those it had, but only while its
// GeomRef still names it: a hit handler inside the scope may delete it.
class ClassFlagsCleared {
 public:
  ClassFlagsCleared(u32 ref, u32 flags) : m_ref(ref) {
    ZGEOM* geom = ref ? GeomOfRef(s32(ref)) : nullptr;
    ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
    if (!node) return;
    // Remembers only the flags the node really had, so the destructor never gives it one it
    // lacked. With no node m_kept stays 0 and the destructor does nothing.
    m_kept = node->GetFlags() & flags;
    node->ModifyFlags(0, flags);
  }
  ~ClassFlagsCleared() {
    ZGEOM* geom = m_kept ? GeomOfRef(s32(m_ref)) : nullptr;
    if (geom && geom->GetNode()) geom->GetNode()->ModifyFlags(m_kept, 0);
  }
  ClassFlagsCleared(const ClassFlagsCleared&) = delete;
  ClassFlagsCleared& operator=(const ClassFlagsCleared&) = delete;

 private:
  u32 m_ref;
  u32 m_kept = 0;
};

// Turns every row of the matrix about the unit axis by the angle (Rodrigues' rotation).
void RotateRows(ZMat3* mat, ZVec3 axis, float degrees) {
  if (axis.NormalizeUnlessZero() == 0.0f || degrees == 0.0f) return;
  float angle = degrees * DegreesToRadians, c = std::cos(angle), s = std::sin(angle);
  // The axis was taken by value because Spread passes a row of this same matrix, which the loop
  // overwrites. Turning (1,0,0) by 90 degrees about (0,0,1) gives c = 0 and s = 1, so the row
  // becomes (0,1,0).
  for (ZVec3& row : mat->r)
    row = row * c + Vec3Cross(axis, row) * s + axis * (Vec3Dot(axis, row) * (1.0f - c));
}

}  // namespace

// Properties and lifecycle --------------------------------------------------------------------------

void ZGEOM_Projectile::RegisterMessages() {
  m_msgActivate = EngineMessageId("Activate");
  m_msgCanPenetrate = EngineMessageId("CanPenetrate");
  m_msgProjectileHit = EngineMessageId("ProjectileHit");
  m_msgHitObject = EngineMessageId("HitObject");
  m_msgWarning = EngineMessageId("Explode_Warning");
  m_msgImpact = EngineMessageId("EXPLODE_Explode_Impact");
}

void ZGEOM_Projectile::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  (void)owner;
  ReadPropertyFields(reader);
  RegisterMessages();
  Reset();
}

void ZGEOM_Projectile::ReadPropertyFields(DBREAD* reader) {
  // The order of these reads is the order of the data. A missing entry gets its default here
  // rather than keeping the old value, so reading again in LoadState gives the same result.
  m_matDescGroup = NextEntryIs(reader, DBLK_GEOMREF) ? u32(reader->GetInt()) : 0;
  m_timer = NextEntryIs(reader, DBLK_FLOAT) ? float(reader->GetFloat()) : 0.0f;
  m_deactivate = NextEntryIs(reader, DBLK_LONG) ? reader->GetBool() : true;
  m_explodeMaterial = NextEntryIs(reader, DBLK_SNDREF) ? u32(reader->GetInt()) : 0;
  bool penetrate = NextEntryIs(reader, DBLK_LONG) ? reader->GetBool() : true;
  // The property shares m_flags with the state of the flight, so only its own bit may change.
  m_flags = penetrate ? (m_flags | CanPenetrate) : (m_flags & ~CanPenetrate);
}

void ZGEOM_Projectile::CopyFrom(ZEventBase* other) {
  ZRoutineBase::CopyFrom(other);
  auto* source = dynamic_cast<ZGEOM_Projectile*>(other);
  if (source) {
    m_timer = source->m_timer;
    m_matDescGroup = source->m_matDescGroup;
    m_deactivate = source->m_deactivate;
    m_explodeMaterial = source->m_explodeMaterial;
    // Takes over the one flag that is a property; the source's flight is not copied, and Reset
    // below leaves the copy unlaunched.
    m_flags = (m_flags & ~CanPenetrate) | (source->m_flags & CanPenetrate);
  }
  RegisterMessages();
  Reset();
}

void ZGEOM_Projectile::Reset() {
  m_speed = 1.0f;
  m_range = DefaultRange;
  m_travelled = 0.0f;
  m_shooter = m_weapon = m_excluded = m_lastHit = 0;
  // Thrown and Fire are left alone, as Launch sets both from the shot record; CanPenetrate is a
  // property and must survive.
  m_flags &= ~(AtRest | Exploded | Stopped | WarningSent);
  // Dated back to the previous frame, so that the update at the end of Launch already has a
  // frame's time to fly.
  m_lastUpdate = PreviousFrame();
  m_launchTime = EngineSeconds();
  m_lastBounce = 0.0f;
}

bool ZGEOM_Projectile::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // The order and types must match the reads in LoadState one for one.
  writer->Write(m_speed)->Write(m_travelled)->Write(m_range);
  writer->Write(m_shooter)->Write(m_weapon)->Write(m_excluded);
  writer->Write(m_lastUpdate)->Write(m_flags);
  m_path.Save(writer);
  writer->Write(m_lastHit)->Write(m_bounceNormal)->Write(m_launchTime)->Write(m_lastBounce);
  return true;
}

bool ZGEOM_Projectile::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  reader->Read(&m_speed);
  reader->Read(&m_travelled);
  reader->Read(&m_range);
  reader->Read(&m_shooter);
  reader->Read(&m_weapon);
  reader->Read(&m_excluded);
  reader->Read(&m_lastUpdate);
  u32 flags = 0;
  reader->Read(&flags);
  m_path.Load(reader);
  reader->Read(&m_lastHit);
  reader->Read(&m_bounceNormal);
  reader->Read(&m_launchTime);
  reader->Read(&m_lastBounce);
  // The saved CanPenetrate bit is dropped in favour of the property's; the other flags continue
  // the saved flight.
  m_flags = (flags & ~CanPenetrate) | (m_flags & CanPenetrate);
  // The properties come from the scene's section again; the flight's state from the save.
  u32 size = 0;
  if (u8* section = GetDataBlock(&size)) {
    DBREAD kept(section, section + size);
    ReadPropertyFields(&kept);
  }
  // The query holds a plain pointer to the geom hit and is not saved. Emptied, it makes a later
  // Explode use the geom's own position and name no hit geom.
  m_query = ZColiLine();
  return true;
}

// Launch ----------------------------------------------------------------------------------------------

int ZGEOM_Projectile::OnMessage(u16 message, uword data) {
  if (!IsMessage(message, m_msgActivate)) return 0;
  if (const ZShotRecord* shot = ZMsgRecord<ZShotRecord>::From(data)) Launch(*shot);
  return 0;
}

void ZGEOM_Projectile::Launch(const ZShotRecord& shot) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || !owner->GetNode()) return;
  // Tested before Reset, so a bad record leaves the current state untouched. A range that is not a
  // number, for one, would make the range test in UpdateBullet false for good.
  if (!std::isfinite(shot.velocity) || !std::isfinite(shot.range) || !std::isfinite(shot.spread) ||
      !Finite(shot.aimTarget)) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: %s launched with an invalid shot record",
                                    owner->GetShownName());
    return;
  }
  Reset();
  m_query = ZColiLine();
  m_shooter = shot.shooter;
  m_weapon = shot.weapon;
  // Kept as a hundredth of the record's velocity; UpdateBullet multiplies by 100 again. A velocity
  // of 40000 is kept as 400 and covers 400 * 100 * 0.02 = 800 units in 0.02 seconds.
  m_speed = shot.velocity * 0.01f;
  m_range = shot.range;
  m_flags = shot.thrown ? (m_flags | Thrown) : (m_flags & ~Thrown);
  m_flags = shot.fire ? (m_flags | Fire) : (m_flags & ~Fire);
  const ZVec3 zero{};
  // A target of exactly zero means none was given. Aiming must come before Spread, because AimAt
  // sets the whole matrix and would wipe out the random turn.
  if (!(shot.aimTarget == zero)) AimAt(shot.aimTarget);
  Spread(shot.spread);
  ZVec3 start, forward;
  // A projectile without a placed node has no axis to be thrown along.
  if ((m_flags & Thrown) && WorldAxis(&start, &forward)) {
    // Thrown at the target it reaches it one second later; without one it leaves along its axis.
    ZVec3 velocity = shot.aimTarget == zero ? forward * shot.velocity : shot.aimTarget - start;
    m_path.Start(start, velocity, {0.0f, Gravity, 0.0f}, 0.0f, m_launchTime);
  }
  // Flies the first slice at once. A hit in it may delete the geom and this routine, so nothing
  // may follow this call.
  OnFrameUpdate();
}

void ZGEOM_Projectile::AimAt(const ZVec3& target) {
  ZGEOM* owner = GetAttachedGeom();
  ZMat3 mat;
  ZVec3 pos;
  owner->GetWorldMatPos(&mat, &pos);
  ZVec3 direction = target - pos;
  // SetMat takes a matrix relative to the parent, so the world direction is brought into the
  // parent's space first.
  if (ZGEOM* parent = owner->GetParent()) direction = parent->WorldToLocalDir(direction);
  // Forward is the negated third row. For a target along (1,0,0) the third row must become
  // (-1,0,0), which WorldAxis negates back to (1,0,0).
  direction = -direction;
  ZMat3 m;
  Mat3FromDirection(m, &direction, nullptr);
  // The negated third row is the forward axis: rows move first to third, second to first, third to
  // second.
  ZMat3 turned{{m.r[1], m.r[2], m.r[0]}};
  owner->SetMat(turned);
}

void ZGEOM_Projectile::Spread(float degrees) {
  if (degrees == 0.0f) return;
  ZGEOM* owner = GetAttachedGeom();
  ZMat3 mat = owner->GetNode()->GetMat();
  // Turns about the two axes across the flight; a turn about the third row would only roll the
  // projectile. The second turn uses the second row as the first has left it.
  RotateRows(&mat, mat.r[0], degrees * EngineRandomSigned());
  RotateRows(&mat, mat.r[1], degrees * EngineRandomSigned());
  owner->SetMat(mat);
}

bool ZGEOM_Projectile::WorldAxis(ZVec3* pos, ZVec3* forward) {
  ZGEOM* owner = GetAttachedGeom();
  if (!owner || !owner->GetNode()) return false;
  ZMat3 mat;
  owner->GetWorldMatPos(&mat, pos);
  *forward = -mat.r[2];
  return true;
}

void ZGEOM_Projectile::OnFrameUpdate() {
  if (!GetAttachedGeom()) return;
  if (m_flags & Thrown)
    UpdateThrown();
  else
    UpdateBullet();
}

// Bullets -----------------------------------------------------------------------------------------------

void ZGEOM_Projectile::UpdateBullet() {
  ZGEOM* owner = GetAttachedGeom();
  const u32 ownerRef = ZGEOM::RefOf(owner);
  // A bullet that ended its flight last frame was left standing at its end point for that frame;
  // now it goes.
  if (m_flags & Stopped) {
    owner->Deactivate();
    return;
  }
  float now = EngineSeconds();
  float distance = (now - m_lastUpdate) * m_speed * 100.0f;
  m_lastUpdate = now;
  // Lasts for the whole update and is undone on each return, including the early one after an
  // impact.
  ClassFlagsCleared shooterOut(m_shooter, ShotClasses);  // the shooter is never hit
  // Each pass flies to the next hit or, if there is none, over all the distance left in this
  // frame.
  while (distance > 0.0f) {
    float d = CollisionStep(distance);
    if (ZGEOM* hit = m_query.hitObject) {
      const u32 hitRef = ZGEOM::RefOf(hit);
      if (hitRef && hitRef == m_shooter) {
        // Should the shooter be met all the same, it is left out of the next step and the bullet
        // goes on without impact effects.
        m_excluded = hitRef;
      } else if (hitRef) {
        ZBaseGeom* hitNode = hit->GetNode();
        if (hitNode && hitNode->Has(PenetrableClass) && (m_flags & CanPenetrate)) {
          // Left out of the next step only, so the bullet does not meet the geom it is passing
          // through again straight away.
          m_excluded = hitRef;
        } else {
          m_flags |= Stopped;
          // Cuts the frame's distance to the hit, so nothing is left after Advance and the loop
          // ends.
          distance = d;
        }
        // The geom stands at the hit as the impact is told: an explosion it sets off bursts there,
        // not where the frame's flight began.
        Advance(d);
        distance -= d;
        d = 0.0f;
        // Impact messages may delete the geom and this routine with it; from then on no member may
        // be touched.
        if (!ImpactEffects() || !ZGEOM::RefAlive(ownerRef)) return;
      }
      // One unit more takes the bullet past the surface. With 100 to fly and a penetrable hit at
      // 30, it advances 30, tells the impact, advances 1 and goes on with 69. If the hit stops it,
      // the distance is 30, then 0, then -1, and the loop ends.
      d += 1.0f;
    }
    Advance(d);
    distance -= d;
  }
  // The range is tested after the whole frame's flight, so a bullet may pass it by part of a
  // frame: with range 1000, 900 travelled and 800 flown this frame, it ends at 1700.
  if (m_travelled > m_range || (m_flags & Stopped)) EndOfFlight();
}

void ZGEOM_Projectile::Advance(float d) {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner->GetNode();
  owner->SetPos(node->GetPos() + -node->GetMat().r[2] * d);
  // Counts the path since launch for the range test, for EndOfFlight and for the hit record.
  m_travelled += d;
}

float ZGEOM_Projectile::CollisionStep(float a) {
  // Emptied before any early return, because UpdateBullet reads hitObject after each call and must
  // not see the last step's hit.
  m_query = ZColiLine();
  if (a <= 0.0f) return 0.0f;
  ZVec3 pos, forward;
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  // With no scene to test against, the step counts as free flight; answering the full distance
  // lets the caller's loop finish.
  if (!root || !WorldAxis(&pos, &forward)) return a;
  m_query.start = pos;
  m_query.delta = forward * a;
  {
    // The flags come back right after the query, before any hit handler can run.
    ClassFlagsCleared excludedOut(m_excluded, ShotClasses);
    root->CollideQueryWithRenderer(&m_query, 0, ShotClasses, BulletSurfaces, 1, 1);
  }
  m_excluded = 0;
  // hitFraction is the share of the step flown before the hit: 0.25 of an 800 unit step gives 200.
  return m_query.hitObject ? a * m_query.hitFraction : a;
}

void ZGEOM_Projectile::EndOfFlight() {
  ZGEOM* owner = GetAttachedGeom();
  ZBaseGeom* node = owner->GetNode();
  // Stopped right at the muzzle it would be drawn inside the weapon: it goes at once.
  if (node && m_travelled < node->GetExtent()) {
    owner->Deactivate();
    return;
  }
  // Stays in place for the rest of this frame; the next UpdateBullet deactivates it.
  m_flags |= Stopped;
}

// Thrown projectiles ----------------------------------------------------------------------------------

void ZGEOM_Projectile::UpdateThrown() {
  ZGEOM* owner = GetAttachedGeom();
  const u32 ownerRef = ZGEOM::RefOf(owner);
  float now = EngineSeconds();
  float stepStart = PreviousFrame();
  ZMat3 mat;
  ZVec3 pos;
  owner->GetWorldMatPos(&mat, &pos);
  // Launched at 10 with a timer of 3, it has 0.5 seconds left at 12.5. Below 0 the timer has run
  // out.
  float timeLeft = m_launchTime + m_timer - now;
  if (!(m_flags & WarningSent) && timeLeft < WarningSeconds) {
    // Set before the message goes out, so the warning is sent once per launch.
    m_flags |= WarningSent;
    ZVec3 predicted;
    m_path.GetPosition(&predicted, now);
    ZMsgRecord<ZVec3> sent(&predicted);
    owner->ReceiveMessage(m_msgWarning, sent.Data(), nullptr);
    // The receivers of the warning may have deleted the geom.
    if (!ZGEOM::RefAlive(ownerRef)) return;
  }
  // A timer of 0 never sets off this explosion. One that runs out in flight waits until the
  // projectile has come to rest.
  if (m_timer != 0.0f && timeLeft < 0.0f && !(m_flags & Exploded) && (m_flags & AtRest)) {
    Explode(now);
    return;
  }
  if (m_flags & AtRest) return;
  bool moved = false;
  // Each pass covers the time from the last hit up to now, so several bounces fit in one frame. If
  // the step limit ends the loop early nothing is lost: the path is a function of absolute time,
  // and the next frame flies from the last bounce to the path's position then.
  for (int step = 0; step < MaxCollisionSteps && stepStart < now && !(m_flags & AtRest); ++step) {
    moved = true;
    float hitTime = now;
    // False means it exploded, and the geom may be deleted or deactivated; its place must not be
    // written.
    if (!MeetSurface(stepStart, now, timeLeft, &pos, &hitTime)) return;
    stepStart = hitTime;
  }
  // The matrix read at the start goes back unchanged, so flight and bounces move the geom without
  // turning it.
  if (moved && ZGEOM::RefAlive(ownerRef)) owner->SetRootTM(mat, pos);
}

bool ZGEOM_Projectile::MeetSurface(float stepStart, float now, float timeLeft, ZVec3* pos, float* hitTime) {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  ZVec3 target;
  m_path.GetPosition(&target, now);
  m_query = ZColiLine();
  m_query.start = *pos;
  // The curved path is tested as a straight line from the current place to the place on the path
  // at the end of the slice.
  m_query.delta = target - *pos;
  if (!root || !root->CollideQueryWithRenderer(&m_query, 0, ShotClasses, ThrownSurfaces, 1, 1) ||
      !m_query.hitObject) {
    *pos = target;
    *hitTime = now;
    return true;
  }
  ZGEOM* hit = m_query.hitObject;
  // The reference lets Explode check later whether the geom behind the query's pointer still
  // exists.
  m_lastHit = ZGEOM::RefOf(hit);
  *hitTime = stepStart + (now - stepStart) * m_query.hitFraction;
  ZVec3 velocity;
  // The speed is taken at the moment of the hit, not at the end of the slice: from 10.00 to 10.04
  // with a fraction of 0.25, that is 10.01.
  m_path.GetVelocity(&velocity, *hitTime);
  ZVec3 normal = HitNormal(m_query);
  // The side the triangle's normal points to depends on the order of its corners. It must face
  // against the movement, or Bounce would place the projectile behind the surface.
  if (Vec3Dot(normal, m_query.delta) > 0.0f) normal = -normal;
  m_bounceNormal = normal;
  // With Fire set, the first touch explodes, whatever the timer says.
  if (m_flags & Fire) {
    Explode(now);
    return false;
  }
  ZBaseGeom* hitNode = hit->GetNode();
  if (hitNode && hitNode->Has(SolidClass)) {
    Bounce(velocity, normal, *hitTime, now, timeLeft, pos);
    return true;
  }
  // Into something it cannot bounce off: it stops there, hidden, until its timer runs out.
  ZGEOM* owner = GetAttachedGeom();
  // The geom is only hidden, not removed, so an emitter on it has its updates ended separately.
  if (ZEventBase* emitter = owner->FindEvent("ParticleEmitter"))
    emitter->ClearTimerFlags(EVENT_UPDATEKINDS, false);
  owner->SetHidden(true);
  m_flags |= AtRest;
  *pos = m_query.hitPoint;
  return true;
}

void ZGEOM_Projectile::Bounce(const ZVec3& velocity, const ZVec3& normal, float hitTime, float now,
                              float timeLeft, ZVec3* pos) {
  // Starts one unit off the surface, so the next query does not begin on the surface just hit.
  ZVec3 at = m_query.hitPoint + normal * 1.0f;
  // Mirrors the velocity at the surface; the normal must have unit length. (3,0,-4) on a floor
  // with normal (0,0,1) has the dot product -4 and becomes (3,0,4).
  ZVec3 after = velocity - normal * (2.0f * Vec3Dot(velocity, normal));
  // Limited before the factor is applied, so the projectile leaves with at most MaxBounceSpeed *
  // BounceFactor.
  if (after.Length() > MaxBounceSpeed) after.SetLength(MaxBounceSpeed);
  after = after * BounceFactor;
  // The new path begins at the time of the hit, so the rest of the frame is flown along it.
  m_path.Start(at, after, {0.0f, Gravity, 0.0f}, 0.0f, hitTime);
  ZBaseGeom* hitNode = m_query.hitObject->GetNode();
  bool hitMoves = hitNode && hitNode->Has(DynamicNode);
  // At rest it no longer moves, so on something that can move away it keeps bouncing, however
  // slowly, until the timer has run out.
  if (after.Length() < RestSpeed && (timeLeft < 0.0f || !hitMoves)) m_flags |= AtRest;
  *pos = at;
  PlayBounceSound(after, now);
}

void ZGEOM_Projectile::PlayBounceSound(const ZVec3& speedAfter, float now) {
  // A run of bounces close together sounds once, at its start.
  bool sounds = m_lastBounce == 0.0f || m_lastBounce < now - BounceSoundGap;
  // Silent bounces count too: the gap runs from the last bounce, not the last sound, so a long
  // rattle stays quiet until it pauses. A value of 0 means no bounce yet.
  m_lastBounce = now;
  // A speed of 5 or less is silent, 15 gives 0.5, and 25 or more gives the full 1.
  float loudness = std::min((speedAfter.Length() - 5.0f) * 0.05f, 1.0f);
  ZSoundDllBase* module = EngineSoundModule();
  ZEngineDataBase* database = EngineDataBase();
  ZBaseGeom* hitNode = m_query.hitObject->GetNode();
  ZROOM* room = hitNode ? hitNode->GetRoom() : nullptr;
  if (!sounds || loudness <= 0.0f || !module || !database || !room) return;
  bool wrongKind = false;
  ZMaterialDesc* desc = FindDescription(m_query.hitObject, &wrongKind);
  u32 weaponMaterial = WeaponMaterial();
  u32 sound = desc ? module->GetMaterialMapping(weaponMaterial, desc->SoundMaterial) : 0;
  // The default material stands in both for a geom without a description and for a pair of
  // materials without a sound.
  if (!sound) sound = module->GetMaterialMapping(weaponMaterial, module->FindMaterial("default"));
  if (!sound) return;
  ZVec3 at = room->WorldToLocalPoint(m_query.hitPoint);
  u32 id = room->AddSound3D(nullptr, at, sound, 0, 0, 0);
  if (ZSoundObject* record = database->GetSoundObject(id)) {
    record->volumeFactor = 0.7f * loudness;
    record->pitch = s32(40.0f * (EngineRandomUnit() - 0.5f));
  }
}

void ZGEOM_Projectile::Explode(float now) {
  ZGEOM* owner = GetAttachedGeom();
  const u32 ownerRef = ZGEOM::RefOf(owner);
  // The last hit's query is valid only while the geom it names is still there.
  if (m_query.hitObject && GeomOfRef(s32(m_lastHit)) != m_query.hitObject) m_query.hitObject = nullptr;
  // False means the geom was deleted by the effects, and this routine with it.
  if (m_query.hitObject && !ImpactEffects()) return;
  if (!ZGEOM::RefAlive(ownerRef)) return;
  ZImpactRecord impact;
  ZMat3 mat;
  owner->GetWorldMatPos(&mat, &impact.position);
  // During flight the geom is moved only at the end of UpdateThrown, so in an explosion on touch
  // it still stands where the frame began; the hit point is the true place.
  if (m_query.hitObject) impact.position = m_query.hitPoint;
  m_path.GetVelocity(&impact.velocity, now);
  impact.normal = m_bounceNormal;
  impact.shooter = m_shooter;
  impact.hitGeom = m_query.hitObject ? m_lastHit : 0;
  // Set before the message, so UpdateThrown neither moves it nor explodes it again, even when
  // m_deactivate is false and the geom stays active.
  m_flags |= AtRest | Exploded;
  {
    ZMsgRecord<ZImpactRecord> sent(&impact);
    owner->ReceiveMessage(m_msgImpact, sent.Data(), nullptr);
  }
  // Must come before m_deactivate is read: the receivers may have deleted this routine.
  if (!ZGEOM::RefAlive(ownerRef)) return;
  if (m_deactivate) owner->Deactivate();
}

// Impact effects ------------------------------------------------------------------------------------

ZVec3 ZGEOM_Projectile::HitNormal(const ZColiLine& line) {
  // The cross product of two edges, in the hit geom's own space and turned into world space below.
  // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping the last two flips it. A triangle
  // without area gives a zero vector, which stays zero.
  ZVec3 normal =
      Vec3Cross(line.hitTriangle[1] - line.hitTriangle[0], line.hitTriangle[2] - line.hitTriangle[0]);
  normal.NormalizeUnlessZero();
  if (ZBaseGeom* node = line.hitObject ? line.hitObject->GetNode() : nullptr)
    normal = node->LocalToWorldDir(normal);
  return normal;
}

bool ZGEOM_Projectile::ImpactEffects() {
  ZGEOM* owner = GetAttachedGeom();
  const u32 ownerRef = ZGEOM::RefOf(owner);
  ZGEOM* hitGeom = m_query.hitObject;
  const u32 hitRef = ZGEOM::RefOf(hitGeom);
  // The answer tells whether the projectile's geom still exists, not whether anything was done, so
  // having no hit is true.
  if (!hitRef) return true;
  bool wrongKind = false;
  ZMaterialDesc* desc = FindDescription(hitGeom, &wrongKind);
  if (wrongKind) return true;
  ZROOM* room = hitGeom->GetNode()->GetRoom();
  if (!room) {
    // The collision query answers only geoms in rooms: this one is a fault of the scene.
    SysCom->SetSource(ZSRC)->Printf("ERROR: %s was hit outside every room", hitGeom->GetShownName());
    Z_FAIL("whatever a shot hits lies in a room");
    return ZGEOM::RefAlive(ownerRef);
  }
  // Without a description there is no sound, mark or debris, but a bullet's hit messages still go
  // out.
  if (desc) {
    PlayImpactSound(room, desc, hitRef);
    AddMark(desc, hitGeom);
    if (!ZGEOM::RefAlive(hitRef) || !ZGEOM::RefAlive(ownerRef)) return ZGEOM::RefAlive(ownerRef);
    const ZSysOptionSettings* settings = SysInterface ? &SysInterface->GetSettings() : nullptr;
    bool noBlood = settings && !settings->blood;
    // With blood switched off, a hit geom of the ZLNKOBJ kind gets no impact geoms; its sound,
    // mark and messages stay.
    if (!(noBlood && hitGeom->IsKindOf(ZLNKOBJ::TypeId))) MakeImpactGeoms(room, desc, hitGeom);
    if (!ZGEOM::RefAlive(ownerRef)) return false;
    // The hit geom went while the projectile lives on, so there is nobody left to send the hit to.
    if (!ZGEOM::RefAlive(hitRef)) return true;
  }
  // Thrown projectiles send no hit messages; Explode sends their impact message itself, with
  // velocity, normal and hit geom filled in.
  if (m_flags & Thrown) return true;
  return SendHitMessages(hitGeom);
}

ZMaterialDesc* ZGEOM_Projectile::FindDescription(ZGEOM* hitGeom, bool* wrongKind) {
  *wrongKind = false;
  u32 index = 0;
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims || !hitGeom->GetNode() ||
      !prims->GetPrimMaterialIndex(hitGeom->GetNode()->GetPrimitive(), &index))
    index = 0;
  // The projectile's own group comes before the database. Once the group resolves, the database is
  // not asked, even if the group's table is empty.
  if (auto* group = dynamic_cast<ZMaterialDescGroup*>(GeomOfRef(s32(m_matDescGroup)))) {
    if (ZMaterialDesc* desc = group->FindByType(index)) return desc;
    REFTAB* table = group->GetTable();
    if (!table || table->GetCount() == 0) return nullptr;
    // The table holds the descriptions' addresses; the first stands for every unknown type.
    auto* first = reinterpret_cast<ZGEOM*>(table->GetAt(0));
    auto* desc = dynamic_cast<ZMaterialDesc*>(first);
    // Only an entry of another class counts as the wrong kind, which makes ImpactEffects skip
    // everything. An empty first entry just gives no description.
    if (!desc && first) {
      SysCom->SetSource(ZSRC)->Printf("Error: %s is not a ZMaterialDesc", first->GetShownName());
      *wrongKind = true;
    }
    return desc;
  }
  ZEngineDataBase* database = EngineDataBase();
  if (!database) return nullptr;
  ZMaterialDesc* desc = database->FindMaterialDesc(index);
  // A material unknown to the database falls back to the description of material 0.
  return desc ? desc : database->FindMaterialDesc(0);
}

void ZGEOM_Projectile::PlayImpactSound(ZROOM* room, ZMaterialDesc* desc, u32 hitRef) {
  ZSoundDllBase* module = EngineSoundModule();
  ZEngineDataBase* database = EngineDataBase();
  if (!module || !database || !m_explodeMaterial) return;
  u32 surface = desc->SoundMaterial;
  // If this pair of materials has no sound, the default surface is used in place of the real one.
  if (!module->GetMaterialMapping(m_explodeMaterial, surface)) surface = module->FindMaterial("default");
  ZVec3 at = room->WorldToLocalPoint(m_query.hitPoint);
  u32 id =
      room->AddSound3DByName(nullptr, at, m_explodeMaterial, surface, ImpactSoundKind, m_shooter, hitRef);
  if (ZSoundObject* record = database->GetSoundObject(id)) {
    record->pitch = s32(100.0f * (EngineRandomUnit() - 0.5f));
    record->flags |= ImpactSoundFlag;
  }
}

void ZGEOM_Projectile::AddMark(ZMaterialDesc* desc, ZGEOM* hitGeom) {
  auto* marks = dynamic_cast<ZBulletMarks*>(GeomOfRef(s32(desc->BulletHole)));
  ZBaseGeom* node = hitGeom->GetNode();
  if (!marks || !node || node->Has(ZBaseGeom::NoRoomLists)) return;
  marks->AddMark(&m_query, int(desc->markTextureIndex), desc->HoleSize);
}

void ZGEOM_Projectile::MakeImpactGeoms(ZROOM* room, ZMaterialDesc* desc, ZGEOM* hitGeom) {
  const u32 ownerRef = ZGEOM::RefOf(GetAttachedGeom());
  const u32 hitRef = ZGEOM::RefOf(hitGeom);
  if (ZGEOM* impact = GeomOfRef(s32(desc->DebrisEnter))) {
    ZVec3 normal = HitNormal(m_query);
    ZMat3 mat;
    Mat3FromDirection(mat, &normal, nullptr);
    ZVec3 pos = m_query.hitPoint;
    // The copy is made inside the room, so its world matrix and place are first brought into the
    // room's space.
    room->WorldToLocalMatPos(&mat, &pos);
    impact->DuplicateAndInit(room, &mat, &pos, nullptr, nullptr, nullptr, true);
    // Making the copy may delete either geom; the rest needs m_query, which goes with this
    // routine, and the hit geom.
    if (!ZGEOM::RefAlive(ownerRef) || !ZGEOM::RefAlive(hitRef)) return;
  }
  ZGEOM* spray = GeomOfRef(s32(desc->DebrisExit));
  // The probe needs a direction, and a shot of zero length has none.
  if (!spray || m_query.delta.LengthSq() == 0.0f) return;
  // The spray leaves where the shot would come out: a probe from beyond the hit back towards it,
  // against the hit geom alone.
  ZVec3 direction = m_query.delta;
  direction.Normalize();
  ZColiLine probe;
  // For a hit at x = 0 flying towards +x, the probe starts at x = 100 and runs back to 0. On a
  // wall 20 thick it meets the far face at x = 20, and the spray is placed there.
  probe.start = m_query.hitPoint + direction * SprayProbeLength;
  probe.delta = direction * -SprayProbeLength;
  if (!hitGeom->CollideLine(&probe, 0) || !probe.hitObject) return;
  ZVec3 normal = HitNormal(probe);
  ZMat3 mat;
  Mat3FromDirection(mat, &normal, nullptr);
  ZVec3 pos = probe.hitPoint;
  room->WorldToLocalMatPos(&mat, &pos);
  spray->DuplicateAndInit(room, &mat, &pos, nullptr, nullptr, nullptr, true);
}

bool ZGEOM_Projectile::SendHitMessages(ZGEOM* hitGeom) {
  ZGEOM* owner = GetAttachedGeom();
  const u32 ownerRef = ZGEOM::RefOf(owner);
  ZProjectileHitRecord hit;
  hit.query = &m_query;
  hit.projectile = ownerRef;
  ZGEOM* weapon = GeomOfRef(s32(m_weapon));
  // The weapon is named only while its reference still resolves; otherwise the record carries 0.
  hit.weapon = weapon ? m_weapon : 0;
  hit.shooter = m_shooter;
  if (auto* item = dynamic_cast<ZItem*>(weapon)) hit.weaponTemplate = item->GetTemplateRef();
  hit.travelled = m_travelled;
  // The records are copied first: receivers may delete this routine with its geom.
  ZColiLine query = m_query;
  // Replaces the pointer to m_query set above: the local copy outlives this routine if a receiver
  // deletes it.
  hit.query = &query;
  {
    ZMsgRecord<ZProjectileHitRecord> sent(&hit);
    // The hit geom is told first, then the shooter, then the projectile's own geom. After each
    // message the geom must be found alive before members are used again.
    owner->SendMessage(hitGeom, m_msgProjectileHit, sent.Data());
  }
  if (!ZGEOM::RefAlive(ownerRef)) return false;
  const u16 msgImpact = m_msgImpact;
  if (ZGEOM* shooter = GeomOfRef(s32(m_shooter))) {
    ZMsgRecord<ZColiLine> sent(&query);
    shooter->ReceiveMessage(m_msgHitObject, sent.Data(), owner);
    if (!ZGEOM::RefAlive(ownerRef)) return false;
  }
  // Only the place and the shooter are filled in; the record's other fields keep the values it is
  // created with, unlike the one Explode sends.
  ZImpactRecord impact;
  impact.position = query.hitPoint;
  impact.shooter = m_shooter;
  {
    ZMsgRecord<ZImpactRecord> sent(&impact);
    owner->ReceiveMessage(msgImpact, sent.Data(), nullptr);
  }
  return ZGEOM::RefAlive(ownerRef);
}

u32 ZGEOM_Projectile::WeaponMaterial() {
  auto* weapon = dynamic_cast<ZItem*>(GeomOfRef(s32(m_weapon)));
  auto* itemTemplate =
      weapon ? dynamic_cast<ZItemTemplate*>(GeomOfRef(s32(weapon->GetTemplateRef()))) : nullptr;
  // Gives 0 when the weapon is gone, is not an item or has no template.
  return itemTemplate ? itemTemplate->GetMaterial() : 0;
}
