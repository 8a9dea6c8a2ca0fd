/*
 * Picks an aim point by how long the target has been set. SetTarget fixes the two phase ends once,
 * and GetAimPoint compares the clock with them on every call to choose the wander, toe or final
 * point. The wander phase leaves its last point in the fields the toe phase reads, so the aim
 * passes from one to the other without a gap.
 */
#include "engine/shared/moveutils/caimattarget.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/shared/moveutils/moveutil.h"
#include "engine/system/zengineclock.h"

namespace {

// A character's bone in its own frame; the origin when the character lacks the bone.
ZVec3 BonePosition(ZCTRLIKLNKOBJ* character, int bone) {
  ZVec3 pos{};
  character->GetBonePosition(bone, &pos);
  return pos;
}

}  // namespace

ZGEOM* CAimAtTarget::Target() const { return ZGEOM::GeomOf(m_target); }

ZCTRLIKLNKOBJ* CAimAtTarget::Character() const {
  ZGEOM* geom = ZGEOM::GeomOf(m_character);
  return geom && geom->IsKindOf(ZCTRLIKLNKOBJ::TypeId) ? dynamic_cast<ZCTRLIKLNKOBJ*>(geom) : nullptr;
}

// The raw reference is compared, so a caller may pass the same target every frame without
// restarting the phases. With the default times, a target set at second 100 is wandered around
// until 108, followed by toe until 116, then aimed at directly.
void CAimAtTarget::SetTarget(u32 ref) {
  if (ref == m_targetRef) return;
  m_targetRef = ref;
  ZGEOM* target = ZGEOM::GeomOf(ref);
  m_target = ZGEOM::RefOf(target);
  m_character = target && target->IsKindOf(ZCTRLIKLNKOBJ::TypeId) ? m_target : 0;
  float now = EngineSeconds();
  m_wanderEnd = now + m_wanderTime;
  m_boneEnd = now + m_wanderTime + m_boneTime;
}

bool CAimAtTarget::GetAimPoint(ZVec3* out) {
  ZGEOM* target = Target();
  if (!target) return false;
  float now = EngineSeconds();
  // A phase length of 0 makes its test fail at once, which skips that phase.
  if (now < m_wanderEnd)
    WanderPoint(target, out);
  else if (now < m_boneEnd)
    BonePoint(target, out);
  else
    TargetPoint(target, out);
  return true;
}

void CAimAtTarget::WanderPoint(ZGEOM* target, ZVec3* out) {
  ZMat3 mat;
  target->GetWorldMatPos(&mat, out);
  // Two draws in this order: x first, then z.
  float dx = EngineRandomSigned();
  float dz = EngineRandomSigned();
  // The axes are drawn apart, so points fill a square, with corners about 141 units out; the
  // height stays the target's.
  out->x += WanderRadius * dx;
  out->z += WanderRadius * dz;
  // Seeds BonePoint: its first call finds the refresh due and hands out this last wander point
  // while it samples the first toe.
  m_nextPoint = *out;
  m_nextRefresh = EngineSeconds();
}

void CAimAtTarget::BonePoint(ZGEOM* target, ZVec3* out) {
  float now = EngineSeconds();
  if (now >= m_nextRefresh) {
    // The point sampled at the previous refresh is handed out before a new one is taken; this
    // order makes the lag.
    m_aimPoint = m_nextPoint;
    ZVec3 local{};
    // A target that is no character leaves local at zero, so its own origin is sampled.
    if (ZCTRLIKLNKOBJ* character = Character()) {
      int bone = EngineRandomUnit() < 0.5f ? character->GetLeftToeBone() : character->GetRightToeBone();
      local = BonePosition(character, bone);
    }
    m_nextPoint = target->LocalToWorldPoint(local);
    // Counted from now, not from the missed deadline, so a long pause is followed by one refresh,
    // not a burst.
    m_nextRefresh = now + RefreshSeconds;
  }
  *out = m_aimPoint;
}

void CAimAtTarget::TargetPoint(ZGEOM* target, ZVec3* out) {
  ZCTRLIKLNKOBJ* character = Character();
  ZVec3 local = character ? BonePosition(character, character->GetPelvisBone()) : ZVec3{};
  *out = target->LocalToWorldPoint(local);
}

void CAimAtTarget::Save(ZSaveGame* writer) {
  // The geoms are written as they resolve at this moment, and Load reads them back as references
  // in the same order.
  writer->Write(m_targetRef)->Write(Target())->Write(Character());
  writer->Write(m_wanderEnd)->Write(m_boneEnd)->Write(m_nextRefresh);
  writer->Write(m_aimPoint)->Write(m_nextPoint);
  writer->Write(m_wanderTime)->Write(m_boneTime);
}

bool CAimAtTarget::Load(ZLoadGame* reader) {
  for (u32* ref : {&m_targetRef, &m_target, &m_character}) reader->Read(ref);
  for (float* field : {&m_wanderEnd, &m_boneEnd, &m_nextRefresh}) reader->Read(field);
  reader->Read(&m_aimPoint);
  reader->Read(&m_nextPoint);
  reader->Read(&m_wanderTime);
  reader->Read(&m_boneTime);
  return !reader->HasFailed();
}
