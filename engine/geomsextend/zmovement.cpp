/*
 * Moves a player by one step, plays its footsteps and keeps the phase of its movement cycle across
 * saved games. A step first builds a new pose and velocity, then pushes the player away from
 * others, sweeps it through the world and notes the ground on the owner. The velocity belongs to
 * the caller and has to be passed back in on the next step, because its vertical part accumulates
 * there. A non-zero m_stepLength replaces the frame duration, both for this integration and for
 * the share of animation root motion.
 */
#include "engine/geomsextend/zmovement.h"

#include <cmath>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/dynamics/bodysound.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zanimfile.h"

// Moving ---------------------------------------------------------------------------------------------

bool ZMovement::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) {
  Integrate(mat, pos, newMat, newPos, velocity);
  return Collide(mat, pos, *newMat, newPos, *velocity);
}

void ZMovement::Integrate(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) {
  // Motion, rotation and sweep bias are rates per tick, so each is scaled by the number of ticks
  // this step covers.
  const float ticks = GetFrameTime() * TicksPerSecond;
  ZVec3 motion{};
  ZVec3 rotation{};
  ChooseMotion(mat, pos, &motion, &rotation);
  rotation = rotation * ticks;
  *newMat = mat;
  if (!rotation.IsZero()) {
    Mat3RotateRowsEuler(*newMat, rotation);
    // Rounding drifts the rows apart over many turns: rebuild them around the facing.
    newMat->r[0].NormalizeUnlessZero();
    // Only the direction of r[0] is trusted; r[2] and then r[1] are derived from it, which makes
    // all three perpendicular again.
    newMat->r[2] = Vec3Cross(newMat->r[1], newMat->r[0]);
    newMat->r[2].NormalizeUnlessZero();
    newMat->r[1] = Vec3Cross(newMat->r[0], newMat->r[2]);
  }
  ZPlayer* owner = GetOwner();
  if (m_box) m_box->SetCallerVector(owner->IsCollisionEnabled() ? owner->GetSweepBias() : ZVec3{});
  // The vertical part carries over from the last step: the player keeps falling.
  velocity->x = 0.0f;
  velocity->z = 0.0f;
  *velocity += owner->GetSweepBias() * ticks;
  *velocity += motion;
  // The clamp sees the complete velocity and must run before the position is derived from it.
  owner->ClampToHeavyObjects(pos, velocity, ticks);
  *newPos = pos + *velocity * ticks;
}

void ZMovement::ChooseMotion(const ZMat3&, const ZVec3&, ZVec3* velocity, ZVec3* rotation) {
  *velocity = {};
  *rotation = {};
}

bool ZMovement::Collide(const ZMat3& mat, const ZVec3& pos, const ZMat3& newMat, ZVec3* newPos,
                        const ZVec3& velocity) {
  ZPlayer* owner = GetOwner();
  // Pushing apart comes before the sweep, so the shifted position is still checked against the
  // world.
  PushApartFromPlayers(newPos);
  // The sweep works on a copy, so its changes do not reach the caller's velocity.
  ZVec3 swept = velocity;
  const bool result = SweepCollision(owner->GetContactRecord(), mat, pos, newMat, newPos, &swept);
  ZVec3 adjusted{}, contact{};
  if (AdjustPosition(&adjusted, &contact, *newPos, owner->GetCollisionRadii())) {
    *newPos = adjusted;
    owner->SetCollisionRadii(contact);
    owner->SetSecondVerticalRadius(contact.y);
  }
  TakeGroundMaterial();
  // Read after the sweep, which is handed this contact record.
  owner->SetOnGround(owner->GetContactRecord()->hit != 0);
  return result;
}

void ZMovement::PushApartFromPlayers(ZVec3* newPos) {
  if (!GameData) return;
  for (ZPlayer* other : GameData->players) {
    if (!other || other == GetOwner()) continue;
    ZBaseGeom* node = other->GetNode();
    if (!node || node->Has(ZBaseGeom::Inactive)) continue;
    ZMat3 otherMat;
    ZVec3 otherPos{};
    other->GetWorldMatPos(&otherMat, &otherPos);
    const ZVec3& half = node->GetBoundSize();
    ZVec3 d = otherPos - *newPos;
    // Players at least two half heights apart vertically, such as on different floors, do not push
    // each other.
    if (2.0f * half.y <= std::fabs(d.y)) continue;
    d.y = 0.0f;
    const float c = d.Length();
    const float r = half.x;
    // The shift depends on the overlap: with r = 40 and c = 30 the factor is 10 / 20 = 0.5, so the
    // player moves 15 units and ends 45 away. Since c is never negative, c < r also rules out
    // dividing by zero.
    if (c < r) *newPos = *newPos - d * ((r - c) / (r * 0.5f));
  }
}

void ZMovement::TakeGroundMaterial() {
  ZPlayer* owner = GetOwner();
  ZBaseGeom* ground = m_box && owner->GetContactRecord()->hit ? m_box->GetLastGroundNode() : nullptr;
  ZMaterialDesc* material = nullptr;
  // Without a known surface the owner keeps its previous ground material and dust.
  if (!ground || !FindSurfaceMaterial(ground, &material) || !material) return;
  owner->SetGroundMaterial(material->SoundMaterial);
  owner->SetParticleSource(material->FootDust);
}

bool ZMovement::SweepCollision(ZCollisionBoxGround* contact, const ZMat3&, const ZVec3& pos, const ZMat3&,
                               ZVec3* newPos, ZVec3* velocity) {
  ZPlayer* owner = GetOwner();
  // With collision off or no box, the new position stands as integrated.
  if (!owner->IsCollisionEnabled() || !m_box) return false;
  m_box->SetCallerVector(owner->GetSweepBias());
  return m_box->SweepEllipsoid(contact, pos, newPos, owner->GetCollisionRadii(), velocity, 0);
}

bool ZMovement::RootMotionStep(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos) {
  ZMat3 rotation;
  rotation.SetIdentity();
  ZVec3 translation{};
  *newMat = mat;
  *newPos = pos;
  if (!GetOwner()->GetRootMotion(&rotation, &translation)) return false;
  const float frame = SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
  float share = 1.0f;
  // A step covers only its part of the frame's root motion: 0.01 s of a 0.04 s frame gives 0.25. A
  // frame of length zero gives no motion.
  if (m_stepLength != 0.0f) share = frame != 0.0f ? m_stepLength / frame : 0.0f;
  ZMat3 identity;
  identity.SetIdentity();
  ZMat3 scaled;
  Mat3Interpolate(scaled, identity, rotation, share);
  const ZVec3 t = translation * share;
  // Animation x runs along r2 and animation z along r0.
  const ZVec3 world = mat.r[2] * t.x + mat.r[1] * t.y + mat.r[0] * t.z;
  Mat3MultiplyTo(*newMat, mat, scaled);
  *newPos = pos + world;
  return true;
}

// Footsteps ------------------------------------------------------------------------------------------

int ZMovement::FootBetween(float a, float b) {
  // Passing 0.25 forwards is foot 1 and passing 0.75 is foot 0; backwards the feet trade places,
  // so 0.8 to 0.7 gives 1. The half-open tests make a phase that stops exactly on a mark count
  // once.
  if ((a <= 0.25f && 0.25f < b) || (a > 0.75f && 0.75f >= b)) return 1;
  if ((a <= 0.75f && 0.75f < b) || (a > 0.25f && 0.25f >= b)) return 0;
  return -1;
}

void ZMovement::PlayFootsteps(float from, float to) {
  const u32 flags = ControlFlags();
  if (flags & ControlNoFootsteps) return;
  GetOwner()->SetRunning(flags == ControlRun);
  // A large jump in phase, as when the cycle wraps, makes no sound; the negated test also rejects
  // a phase that is not a number.
  if (!(std::fabs(from - to) < LongestStep)) return;
  const int foot = FootBetween(from, to);
  if (foot >= 0) PlayFootstepWithPitch(foot);
}

void ZMovement::PlayFootstepWithPitch(int foot) {
  const u32 sound = GetOwner()->PlayFootstep(foot == 1);
  ZEngineDataBase* database = EngineDataBase();
  ZSoundObject* record = sound && database ? database->GetSoundObject(sound) : nullptr;
  if (!record) return;
  // Each step sounds a little different.
  const float r = EngineRandomUnit();
  const s32 pitch = s32((r - 0.5f) * PitchRangeCents);
  // The change is measured against the old pitch, so it must be computed before that is
  // overwritten.
  record->pitchChange = pitch - record->pitch;
  record->pitch = pitch;
}

// Animations and saved games -------------------------------------------------------------------------

float ZMovement::GetAnimStartOffset(const ZAnimRecord* anim) {
  // A header without a frame rate has no start time to speak of.
  if (!anim || anim->FramesPerSecond() <= 0) return 0.0f;
  return float(anim->StartOffset()) / float(anim->FramesPerSecond());
}

bool ZMovement::Save(ZSaveGame* writer) {
  writer->Write(m_phase);
  return true;
}

bool ZMovement::Load(ZLoadGame* reader) { return ReadPhase(reader); }

bool ZMovement::ReadPhase(ZLoadGame* reader) {
  float phase = 0.0f;
  reader->Read(&phase);
  // Animation entries are not part of the saved record, which holds only the phase, so they are
  // looked up again.
  FindAnims();
  // A damaged record's phase would reach the animation jobs: the movement starts its cycle afresh.
  m_phase = std::isfinite(phase) ? phase : 0.0f;
  // False reports a damaged record, but the movement remains usable with its phase at 0.
  return !reader->HasFailed() && std::isfinite(phase);
}

void ZMovement::MeasureAnim(ZMovementAnim* entry) { m_owner->GetAnimInfo(entry); }

const ZAnimRecord* ZMovement::FindAnim(const char* pattern) { return m_owner->FindActionAnim(pattern); }

void ZMovement::LookUp(ZMovementAnim* entry, const char* pattern) {
  // The header is set first because MeasureAnim passes this same entry on to the owner.
  entry->header = FindAnim(pattern);
  MeasureAnim(entry);
}

// Helpers --------------------------------------------------------------------------------------------

float ZMovement::GetFrameTime() const {
  if (m_stepLength != 0.0f) return m_stepLength;
  return SysInterface ? SysInterface->GetFrameDuration() : 0.0f;
}

u32 ZMovement::ControlFlags() const { return m_owner->GetControlFlags(); }

void ZMovement::UprightAround(ZMat3* mat) {
  mat->r[1] = {0.0f, 1.0f, 0.0f};
  mat->r[0].NormalizeUnlessZero();
  // Both cross products use the vertical, which removes any tilt from the facing: r[0] = (0.6,
  // 0.8, 0) gives r[2] = (0, 0, -1) and then r[0] = (1, 0, 0).
  mat->r[2] = Vec3Cross(mat->r[1], mat->r[0]);
  mat->r[2].NormalizeUnlessZero();
  mat->r[0] = Vec3Cross(mat->r[2], mat->r[1]);
  mat->r[0].NormalizeUnlessZero();
}
