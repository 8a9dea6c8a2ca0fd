// ZLNKWHANDS: aiming the upper body with the link target (sway, lead, turn limit, recoil), the line
// of fire, and releasing a held item into the world.
#include <algorithm>
#include <cmath>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zcollisionbox.h"
#include "engine/dynamics/crigidbody.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zeventbase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsextend/zitem.h"
#include "engine/geomsextend/zitemtemplate.h"
#include "engine/geomsextend/zitemtemplateweapon.h"
#include "engine/geomsextend/zitemweapon.h"
#include "engine/geomsextend/zlnkwhands.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

// The aim-frozen bit of the character flags.
constexpr u32 AimFrozenFlag = 0x400000;
// The job flag of an animation that drives the hand itself: the aim lets go at once.
constexpr u32 HandDrivingJobFlag = 0x100;
constexpr float TwoPi = 6.2831855f;
constexpr float SpineTargetLift = 30.0f;
constexpr float MinRecoilSpread = 0.5f;
constexpr float RecoilLift = 0.1f;
constexpr float AimedObjectRange = 10000.0f;
// The line query of the line of fire: collision kind 0, class mask 2, back faces counted, static
// geometry only.
constexpr uword FireClassMask = 2;
constexpr uword FireSurfaceKind = uword(-1);
// The throw sweep: tenths of the way, thrown-item collision class.
constexpr int ThrowSteps = 10;
constexpr u32 ThrownClassMask = 1;
constexpr float ThrowSpinDegrees = 5.0f;
// One strip buffer for every throw: throws happen on the main thread only.
alignas(16) u8 s_throwStrips[51200];

ZROOM* RootGroup() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetRootGroup() : nullptr;
}

}  // namespace

// The link target ------------------------------------------------------------------------------------

void ZLNKWHANDS::SetLinkTarget(u32 ref, const ZVec3& offset, float blendTime, ZIKTargetCallback callback) {
  // A locked aim ignores new targets, just as ReleaseLinkTarget leaves it alone.
  if (m_aimLocked) return;
  const u32 current = u32(m_aimTarget.GetUserData());
  const bool active = m_aimTarget.IsActive();
  const bool blendingOut = m_aimTarget.IsBlendingOut();
  if (ZGEOM* target = GeomOf(ref)) {
    // With a target that resolves, offset is in that target's own frame and m_aimPoint is its
    // world position. A change of target also clears the velocity and restarts the smoothed aim
    // there; otherwise the jump between two targets would be read as motion and produce a false
    // lead.
    m_aimPoint = target->LocalToWorldPoint(offset);
    if (ref != current) {
      m_aimVelocity = {};
      m_smoothedAim = m_aimPoint;
    }
  } else if (!active) {
    // A point aim starts where it aims.
    m_aimPoint = offset;
    m_smoothedAim = offset;
  }
  // Unfreezing stands before the early return below, so naming the current target again is enough
  // to end FreezeAim.
  const u32 flags = GetCharacterFlags() & ~AimFrozenFlag;
  SetCharacterFlags(flags);
  // Repeating the target already aimed at stops here, so its stored offset, callback and running
  // blend stay untouched. Ref 0, a point aim, does not take this exit.
  if (active && !blendingOut && ref && ref == current) return;
  m_aimTarget.Set(nullptr, &offset, s32(ref));
  m_aimTarget.SetCallback(callback);
  // The blend in starts only from rest or out of a blend out. Switching targets during a full aim
  // keeps the weight, so the upper body does not drop and rise again.
  if (!active || blendingOut) m_aimTarget.StartBlend(blendTime, false);
  m_aimTarget.SetActive(true);
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  // SetWeaponAim reads the target back from m_aimTarget, so it has to follow the Set call above.
  if (weapon) SetWeaponAim(weapon);
  // Cached here because AimAtTarget divides the distance by this speed to get the flight time for
  // the lead.
  m_projectileSpeed = weaponTemplate ? weaponTemplate->GetMuzzleVelocity() : NoWeaponProjectileSpeed;
}

// The stored direction has two meanings: an offset in the target's frame while the ref resolves,
// otherwise a world point. On false, *point is left unwritten.
bool ZLNKWHANDS::LinkTargetWorldPoint(ZVec3* point) {
  ZVec3 offset{};
  if (!m_aimTarget.CopyDirection(&offset)) return false;
  ZGEOM* target = GeomOf(u32(m_aimTarget.GetUserData()));
  *point = target ? target->LocalToWorldPoint(offset) : offset;
  return true;
}

void ZLNKWHANDS::SetWeaponAim(ZItemWeapon* weapon) {
  ZVec3 aim{};
  if (LinkTargetWorldPoint(&aim)) weapon->SetAimTarget(aim);
}

// True means the aim is locked and nothing was released; false means the release went ahead.
bool ZLNKWHANDS::ReleaseLinkTarget(float blendTime, ZIKTargetCallback callback) {
  if (m_aimLocked) return true;
  const int hand = GetRightHandBone();
  if (hand >= 0 && (GetBoneJobFlags(hand) & HandDrivingJobFlag)) blendTime = 0.0f;
  if (ZItemWeapon* weapon = GetFirstHandWeapon()) weapon->SetAimTarget({0.0f, 0.0f, 0.0f});
  m_aimTarget.SetCallback(callback);
  if (blendTime == 0.0f) {
    // A zero blend runs UpdateHands at once, so the end of the aim reaches the bone modifier
    // within this call and not on the next frame. A timed release already under way is not
    // restarted, so repeated calls do not prolong it, though the callback is replaced.
    m_aimTarget.StartBlend(0.0f, true);
    UpdateHands();
  } else if (!m_aimTarget.IsBlendingOut()) {
    m_aimTarget.StartBlend(blendTime, true);
  }
  return false;
}

void ZLNKWHANDS::FreezeAim() {
  // The flag makes AimAtTarget hold the last m_aimPoint without following, lead or sway.
  if (m_aimTarget.IsActive()) SetCharacterFlags(GetCharacterFlags() | AimFrozenFlag);
}

void ZLNKWHANDS::LockLinkTarget() {
  // The release must come before the lock is set, since ReleaseLinkTarget returns early on a
  // locked aim.
  ReleaseLinkTarget(0.0f, nullptr);
  m_aimLocked = 1;
}

// Reports the stored ref without checking that it still resolves; *ref is written even when the
// result is false.
bool ZLNKWHANDS::QueryLinkTarget(u32* ref) {
  *ref = u32(m_aimTarget.GetUserData());
  return *ref != 0;
}

bool ZLNKWHANDS::GetLinkTargetPoint(ZVec3* point) {
  // For a target geometry the caller gets the turn-limited aim, which can trail the target; a
  // point aim yields its exact point.
  if (GeomOf(u32(m_aimTarget.GetUserData()))) {
    *point = m_smoothedAim;
    return true;
  }
  return LinkTargetWorldPoint(point);
}

bool ZLNKWHANDS::IsLinkTargetActive() { return m_aimTarget.IsActive() && !m_aimTarget.IsBlendingOut(); }

void ZLNKWHANDS::KickRecoil() {
  // A kick is ignored until the last one has decayed below RecoilKickBelow, so rapid shots do not
  // hold the recoil at 1.
  if (m_recoil < RecoilKickBelow) m_recoil = 1.0f;
}

// The per-frame aim ----------------------------------------------------------------------------------

ZVec3 ZLNKWHANDS::TargetPointOf(ZGEOM* target) {
  // For a character the stored direction is an offset in the frame of its SPINE_1 bone, so the aim
  // follows the animated torso. Other targets use their own frame.
  ZVec3 direction{};
  m_aimTarget.CopyDirection(&direction);
  auto* character = target->IsKindOf(ZIKLNKOBJ::TypeId) ? dynamic_cast<ZIKLNKOBJ*>(target) : nullptr;
  if (!character) return target->LocalToWorldPoint(direction);
  ZMat3 mat;
  ZVec3 pos{};
  const int spine = character->GetBoneIndex(int(BoneId::SPINE_1));
  if (spine >= 0) {
    mat.SetIdentity();
    character->GetBoneMatrix(spine, &mat, &pos);
    character->LocalToWorldMatPos(&mat, &pos);
  } else {
    character->GetWorldMatPos(&mat, &pos);
    // Without a spine bone the character's own position serves, raised by 30 units.
    pos.y += SpineTargetLift;
  }
  return pos + mat.LocalToParent(direction);
}

// Follows the target with lead and sway, turning the smoothed aim at a limited rate; the aim
// direction in this character's frame comes out.
void ZLNKWHANDS::AimAtTarget(ZGEOM* target, ZVec3* direction) {
  // Without a target, or with the aim frozen, the last known point stays the goal of the turn
  // below.
  ZVec3 point = m_aimPoint;
  if (target) {
    const float t = std::fmod(EngineSeconds() * 2.0f, TwoPi);
    // The sway repeats every pi seconds, about 3.14, with x between -10 and 10 and y between -20
    // and 40. At t = 0 it is (10, 10, 0).
    ZVec3 sway = {10.0f * std::cos(t), 30.0f * std::sin(t) + 10.0f, 0.0f};
    if (ZGEOM* parent = target->GetParent()) sway = parent->LocalToWorldDir(sway);
    if (GetCharacterFlags() & AimFrozenFlag) {
      m_aimSettled = 0;
    } else {
      point = TargetPointOf(target);
      const ZVec3 moved = point - m_aimPoint;
      const float now = EngineSeconds();
      const float dt = now - m_aimTime;
      // The bare target point is stored, before lead and sway are added, so neither of them leaks
      // into the next velocity.
      m_aimPoint = point;
      const float distance = WorldToLocalPoint(point).Length();
      // Two updates at the same clock time give dt = 0, for instance when a release forces an
      // extra UpdateHands; the velocity is then zero instead of a division by zero.
      m_aimVelocity = dt != 0.0f ? moved * (1.0f / dt) : ZVec3{};
      // Distance over projectile speed is the flight time. At distance 1000 and speed 5000 that is
      // 0.2 s, so a target moving 300 units a second is led by 60 units.
      point += m_aimVelocity * (distance / m_projectileSpeed);
      m_aimTime = now;
      point += sway;
    }
  }
  const ZVec3 origin = WorldPositionOf(this);
  ZVec3 turned{};
  // The turn works on vectors from this character's position and is limited per call. UpdateHands
  // sets m_aimSettled beforehand, and this function can only clear it.
  if (!Vec3RotateToward(turned, m_smoothedAim - origin, point - origin, AimTurnPerUpdate)) m_aimSettled = 0;
  m_smoothedAim = origin + turned;
  *direction = WorldToLocalPoint(m_smoothedAim);
}

void ZLNKWHANDS::ApplyRecoil(ZVec3* direction) {
  if (m_recoil == 0.0f) return;
  ZItemWeapon* weapon = GetFirstHandWeapon();
  ZItemTemplateWeapon* weaponTemplate = weapon ? weapon->GetWeaponTemplate() : nullptr;
  const float length = direction->Length();
  if (weaponTemplate && length > 0.0f) {
    const float spread = std::max(MinRecoilSpread, weaponTemplate->GetInaccuracy());
    ZVec3 unit = *direction * (1.0f / length);
    // The lift is added to a unit vector, so its angle does not depend on distance, and the old
    // length is restored afterwards. With m_recoil at 1 and an inaccuracy under 0.5 it is 0.5 * 1
    // * 0.1 = 0.05, roughly 3 degrees on a level aim.
    unit.y += spread * m_recoil * RecoilLift;
    const float raised = unit.Length();
    if (raised > 0.0f) *direction = unit * (length / raised);
  }
  m_recoil *= RecoilDecay;
  // Repeated multiplication would leave a tiny rest for a long time; snapping to zero lets the
  // early return above take over.
  if (m_recoil < RecoilEnd) m_recoil = 0.0f;
}

bool ZLNKWHANDS::UpdateHands() {
  m_aimSettled = 0;
  if (!m_aimTarget.IsActive()) return false;
  const float weight = m_aimTarget.GetBlendWeight();
  // Must precede AimAtTarget, which withdraws the settled state while the aim is frozen or the
  // turn is unfinished.
  if (weight == 1.0f) m_aimSettled = 1;
  ZVec3 direction{};
  AimAtTarget(GeomOf(u32(m_aimTarget.GetUserData())), &direction);
  ApplyRecoil(&direction);
  ZBoneModifyBase* modifier = GetBoneModifier();
  // During a cut sequence the modifier is left alone, while smoothing, recoil decay and the aim
  // target's update carry on.
  if (modifier && !IsInCutSequence()) {
    modifier->SetAim(weight, direction, 0.0f);
    modifier->SetAimHold(m_aimTarget.IsBlendingOut());
    SetAimAnim(GetAimAnim());
  }
  // Runs last, so the modifier received the weight and blend state that held at the start of this
  // update.
  m_aimTarget.Update(this);
  return true;
}

// Line of fire ----------------------------------------------------------------------------------------

bool ZLNKWHANDS::HasLineOfFire() {
  ZItemWeapon* weapon = GetFirstHandWeapon();
  if (!m_firstHand.IsAttached() || !weapon || !weapon->GetMuzzleExitBox()) return false;
  ZGEOM* target = GeomOf(u32(m_aimTarget.GetUserData()));
  ZROOM* root = RootGroup();
  if (!target || !root) return false;
  ZColiLine line;
  weapon->GetMuzzleWorldPosition(&line.start);
  // The line ends at the target's position, and the target itself must be the recorded hit;
  // anything else counts as blocked.
  line.delta = WorldPositionOf(target) - line.start;
  root->CollideQueryWithRenderer(&line, 0, FireClassMask, FireSurfaceKind, 1, 0);
  return line.hitObject == target;
}

u32 ZLNKWHANDS::GetAimedObject() {
  ZItemWeapon* weapon = GetFirstHandWeapon();
  if (!m_firstHand.IsAttached() || !weapon || !weapon->GetMuzzleExitBox()) return 0;
  ZVec3 aim{};
  ZROOM* root = RootGroup();
  if (!LinkTargetWorldPoint(&aim) || !root) return 0;
  // The weapon is pointed first, because the muzzle position read next may depend on its aim.
  weapon->SetAimTarget(aim);
  ZColiLine line;
  weapon->GetMuzzleWorldPosition(&line.start);
  ZVec3 delta = aim - line.start;
  const float length = delta.Length();
  if (length == 0.0f) return 0;
  // Stretches the line through the aim point to a fixed 10000 units: an aim point 500 away gives a
  // factor of 20. The zero-length check above protects this division.
  line.delta = delta * (AimedObjectRange / length);
  root->CollideQueryWithRenderer(&line, 0, FireClassMask, FireSurfaceKind, 1, 0);
  return RefOf(line.hitObject);
}

// Throwing ----------------------------------------------------------------------------------------------

float ZLNKWHANDS::SweepFreeFraction(const ZMat3& startMat, const ZVec3& startCentre, const ZMat3& endMat,
                                    const ZVec3& endCentre, const ZVec3& halfSize) {
  ZCollisionBox box;
  box.SetStripBuffer(s_throwStrips, s32(sizeof s_throwStrips));
  float free = 0.0f;
  // Tests ten poses from 0.1 to 1.0 and keeps the last one before the first block: blocked at step
  // 4 gives 0.3. The start pose is not tested, so a block at step 1 gives 0 and the item stays
  // where it was.
  for (int step = 1; step <= ThrowSteps; ++step) {
    const float f = float(step) / float(ThrowSteps);
    ZMat3 mat;
    Mat3Interpolate(mat, startMat, endMat, f);
    const ZVec3 centre = startCentre + (endCentre - startCentre) * f;
    box.SetBox(mat, centre, halfSize);
    box.BeginGather();
    box.GatherStrips(ThrownClassMask);
    const bool blocked = box.HitsOrientedBox(mat, centre, halfSize);
    // The gather is closed before the loop can break.
    box.EndGather();
    if (blocked) break;
    free = f;
  }
  return free;
}

// The item leaves the hand towards the chest, as far as it fits, and falls from there at rest with a
// small random spin.
void ZLNKWHANDS::ThrowItem(ZItem* item) {
  if (!item) return;
  // The ref is taken up front because detaching, the state change and the new owner may each end
  // the item; RefAlive is asked after each before the pointer is used again.
  const u32 itemRef = RefOf(item);
  // A hand still holding it lets go first: an item carried on a bone cannot change owners.
  for (ZIKHAND* hand : {&m_firstHand, &m_secondHand}) {
    if (hand->GetItemRef() == itemRef) hand->AttachItem(this, 0);
  }
  if (!RefAlive(itemRef)) return;
  item->SetState(IS_NORMAL, nullptr);
  if (!RefAlive(itemRef)) return;
  ZBaseGeom* node = item->GetNode();
  const ZVec3 boundCentre = node ? node->GetBoundCenter() : ZVec3{};
  const ZVec3 halfSize = node ? node->GetBoundSize() : ZVec3{};
  ZMat3 startMat;
  ZVec3 startPos{};
  item->GetWorldMatPos(&startMat, &startPos);
  // The sweep moves the centre of the bounding box, which need not be the item's origin, so the
  // offset is turned into world space first.
  const ZVec3 startCentre = startPos + startMat.LocalToParent(boundCentre);
  ZMat3 endMat;
  ZVec3 endCentre{};
  GetUprightRootPlacement(&endMat, &endCentre);
  const float f = SweepFreeFraction(startMat, startCentre, endMat, endCentre, halfSize);

  ZBaseGeom* ownNode = GetNode();
  auto* group = dynamic_cast<ZGROUP*>(ownNode ? ownNode->GetOwner(false) : nullptr);
  // The item joins the group that owns this character, or the root group when there is none.
  item->AttachToOwner(0, group ? group : RootGroup(), true);
  if (!RefAlive(itemRef)) return;
  ZMat3 mat;
  // The same interpolation as in SweepFreeFraction, so for f above 0 the item lands in exactly the
  // last pose found free.
  Mat3Interpolate(mat, startMat, endMat, f);
  const ZVec3 centre = startCentre + (endCentre - startCentre) * f;
  // Turns the box centre back into the item's origin, using the final rotation and not the
  // starting one.
  item->SetRootTM(mat, centre - mat.LocalToParent(boundCentre));
  StartRigidBody(item);
}

void ZLNKWHANDS::StartRigidBody(ZItem* item) {
  auto* body = dynamic_cast<CRigidBody*>(item->FindEvent("QRigidBody"));
  if (!body) return;
  const REF handle = SysMem ? SysMem->RefOf(body) : REF(0);
  // Each event sent to the body could destroy it, so the handle is resolved again and compared
  // before the next one. Without SysMem the body counts as alive.
  auto alive = [handle, body]() { return !SysMem || SysMem->RefToPointer(handle) == body; };
  body->CallTimed(EVENT_INIT, 0, 0);
  if (alive()) body->CallTimed(EVENT_START, 0, 0);
  if (alive()) body->CallTimed(EVENT_MESSAGE, 0, EngineMessageId("Activate"));
  ZItemTemplate* itemTemplate = ZItem::TemplateOf(item->GetTemplateRef());
  s32 material = itemTemplate ? s32(itemTemplate->GetMaterial()) : 0;
  if (alive()) {
    ZMsgRecord<s32> sent(&material);
    body->CallTimed(EVENT_MESSAGE, sent.Data(), EngineMessageId("SetMaterial"));
  }
  if (!alive()) return;
  CRigidBody::PosePair pose;
  item->GetWorldMatPos(&pose.first, &pose.firstPos);
  ZVec3 axis{};
  Vec3RandomUnit(axis);
  ZMat3 spin;
  Mat3FromAxisAngleDeg(spin, ThrowSpinDegrees, axis.x, axis.y, axis.z);
  // The pair shares one position and differs only by a 5 degree turn about a random axis, which
  // gives spin without any travel.
  Mat3MultiplyTo(pose.second, pose.first, spin);
  pose.secondPos = pose.firstPos;
  ZMsgRecord<CRigidBody::PosePair> sent(&pose);
  body->CallTimed(EVENT_MESSAGE, sent.Data(), EngineMessageId("SetVelocity"));
}
