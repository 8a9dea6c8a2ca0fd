// A ragdoll's body: building the particles from the character's bones, the step that runs them until
// the body rests and carries the character's root along, and the solve that turns the particles back
// into bones. Frames are ZMat3 with rows (Z, Y, X), the engine's convention.
#include <algorithm>
#include <cmath>

#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zragdoll.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/zskeletondata.h"
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/eventsbase/ztime.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Sizes the arrays that Build and UpdateBones keep on the stack, which is why both refuse a
// character with more bones.
constexpr int MaxBones = ZBoneModifyBase::MaxRagdollBones;

// Skeleton bone ids of the 23 slots (slot n + 1 at index n).
constexpr int SlotBoneIds[ZRagdoll::SlotCount] = {2,  11, 12, 22, 23, 14, 15, 16, 17, 18, 19, 20,
                                                  21, 3,  4,  5,  6,  7,  8,  9,  10, 43, 28};
// The skeleton bone id each particle starts from.
constexpr int ParticleBoneIds[ZRagdoll::ParticleCount] = {23, 22, 19, 15, 20, 11, 11, 16,
                                                          7,  3,  21, 17, 8,  4,  9,  5};
// Both particles start from bone id 11, so PlaceParticles has to move them apart; otherwise the
// chest would have no side direction.
constexpr int LeftShoulder = 5, RightShoulder = 6;
constexpr float ShoulderSpread = 0.8f;
constexpr float MinShoulderHalfWidth = 10.0f;
// Bone ids whose slots must still hold their bones for a build to keep the mapping.
constexpr int CheckedBoneIds[2] = {21, 5};
constexpr s32 BuildPasses = 10;

// Slots (1-based, as the bone solve names them).
enum Slot : int {
  SLOT_PELVIS = 1,
  SLOT_CHEST = 2,
  SLOT_UPPERARM_R = 7,
  SLOT_FOREARM_R = 8,
  SLOT_UPPERARM_L = 11,
  SLOT_FOREARM_L = 12,
  SLOT_THIGH_R = 14,
  SLOT_SHIN_R = 15,
  SLOT_THIGH_L = 18,
  SLOT_SHIN_L = 19,
};
constexpr int FollowingSlots[] = {3, 4, 5, 6, 10};

// Step.
constexpr float MinTimeStep = 0.005f;
constexpr float MaxTimeStep = 0.03f;
// The furthest a pinned particle is pulled in one step: a pin 35 units off is reached in pulls of
// 10, 10, 10 and 5 if nothing else moves the particle, or at once when nailed.
constexpr float PinPull = 10.0f;
constexpr float NailedPinPull = 50.0f;
// A steady motion m sums up towards m / (1 - 0.9) = 10 m, so QuietFactor makes the test compare
// the recent average with the threshold.
constexpr float MotionKeep = 0.9f;
constexpr float QuietFactor = 10.0f;
// Raises the threshold by 0.2 percent a step, doubling it in about 347 steps until the cap, so a
// body that keeps twitching slightly can still come to count as quiet.
constexpr float ThresholdGrowth = 1.002f;
constexpr float MaxThreshold = 300.0f;
constexpr s32 SettleSteps = 20;
// Root motion.
constexpr float FullTurnBelow = 20.0f;
constexpr float NoTurnFrom = 40.0f;
constexpr float RootTurnRate = 0.34906587f;  // radians per second: 20 degrees
constexpr float MaxRootSpeed = 2000.0f;
constexpr ZVec3 Forward = {0.0f, 0.0f, 1.0f};

ZVec3 Normalized(ZVec3 v) {
  v.NormalizeUnlessZero();
  return v;
}

// A frame of rows (Z, Y, X).
ZMat3 FrameOf(const ZVec3& z, const ZVec3& y, const ZVec3& x) { return ZMat3{{z, y, x}}; }

// A limb frame: Z along the limb, Y across it and the hint, X completing it.
ZMat3 LimbFrame(const ZVec3& z, const ZVec3& hint) {
  // The hint need not be square to z, but it must not be parallel to it, or the cross product
  // vanishes and the frame has no Y or X.
  ZVec3 y = Normalized(Vec3Cross(z, hint));
  return FrameOf(z, y, Vec3Cross(y, z));
}

// The sine that goes with cosine d: 0.6 gives 0.8. The max keeps a d rounded just past 1 from
// leading to the root of a negative number.
float Across(float d) { return std::sqrt(std::max(0.0f, 1.0f - d * d)); }

// The frame from three particles: Z from a to b, the side s, X := s x Z, Y := Z x X.
ZMat3 TorsoFrame(const ZVec3& from, const ZVec3& to, const ZVec3& side) {
  ZVec3 z = Normalized(to - from);
  ZVec3 x = Normalized(Vec3Cross(Normalized(side), z));
  return FrameOf(z, Vec3Cross(z, x), x);
}

float FrameTime() { return SysInterface ? SysInterface->GetTimeDelta() : 0.0f; }

}  // namespace

const ZSkeletonData* ZRagdoll::Skeleton() const { return m_character ? m_character->GetSkeleton() : nullptr; }

ZVec3 ZRagdoll::P(int particle) const {
  ZVec3 p;
  m_particles->GetPosition(particle, &p);
  return p;
}

// Building -----------------------------------------------------------------------------------------

void ZRagdoll::Bind(ZLNKOBJ* character) {
  // A pooled ragdoll can be bound many times, so the last character's pins must not hold the new
  // one.
  std::fill(std::begin(m_pinned), std::end(m_pinned), 0);
  m_character = character;
  m_characterRef = ZGEOM::RefOf(character);
  const ZSkeletonData* skeleton = Skeleton();
  m_bindBones = skeleton ? skeleton->bindBones : nullptr;
  ZBoneModifyBase* modifier = character->GetBoneModifier();
  m_currentBones =
      modifier ? modifier->GetCurrentBones(character) : (skeleton ? skeleton->defaultPose : nullptr);
  m_boneCount = character->GetBoneCount();
  m_activationTime = EngineNow();
  MapBones();
  if (!m_particles) m_particles = new ConstrainedParticleSystem(RagdollBody);
  m_hasParticles = 1;
}

void ZRagdoll::Init(ZLNKOBJ* character) {
  Bind(character);
  Build();
  m_currentBones = nullptr;
}

void ZRagdoll::MapBones() {
  for (int i = 0; i < SlotCount; ++i)
    m_slots[i] = m_character ? m_character->GetBoneIndex(SlotBoneIds[i]) : -1;
}

void ZRagdoll::Build() {
  if (!m_character || !m_particles) return;
  for (int id : CheckedBoneIds) {
    int slot = int(std::find(std::begin(SlotBoneIds), std::end(SlotBoneIds), id) - std::begin(SlotBoneIds));
    if (m_character->GetBoneIndex(id) != m_slots[slot]) MapBones();
  }
  const ZSkeletonData* skeleton = Skeleton();
  if (!Z_CHECK(m_boneCount <= MaxBones)) return;
  if (skeleton && m_bindBones && skeleton->boneCount >= m_boneCount) {
    ZMatPos bindModel[MaxBones];
    skeleton->BindToModel(m_boneCount, bindModel);
    PlaceParticles(bindModel);
    m_particles->SatisfyConstraints();
  }
  // The current pose is placed last, so the simulation starts from how the character stands now
  // and not from the bind pose.
  PlaceParticles(m_currentBones);
  m_particles->UpdateBoundingBox();
  m_particles->Simulate(BuildPasses);
  ZVec3 direction;
  BodyDirection(&direction, &m_rootPoint);
}

void ZRagdoll::GetBoneState(const ZMatPos* bones, int bone, ZMat3* mat, ZVec3* pos, ZVec3* first,
                            ZVec3* second) {
  const ZSkeletonData* skeleton = Skeleton();
  if (bones && bone >= 0 && bone < m_boneCount) {
    *mat = bones[bone].mat;
    *pos = bones[bone].pos;
  } else {
    mat->SetIdentity();
    *pos = {};
  }
  m_character->LocalToWorldMatPos(mat, pos);
  *first = skeleton ? skeleton->RecordVector(bone, ZSkeletonData::FirstVectorAt) : ZVec3{};
  *second = skeleton ? skeleton->RecordVector(bone, ZSkeletonData::SecondVectorAt) : ZVec3{};
}

void ZRagdoll::PlaceParticles(const ZMatPos* bones) {
  for (int i = 0; i < ParticleCount; ++i) {
    ZMat3 mat;
    ZVec3 pos, first, second;
    GetBoneState(bones, m_character->GetBoneIndex(ParticleBoneIds[i]), &mat, &pos, &first, &second);
    if (i == LeftShoulder || i == RightShoulder) {
      // A second.y of 20 gives 16 units to each side; anything below 10 counts as 10 and gives 8,
      // which keeps the shoulders at least 16 apart.
      float half = std::max(second.y, MinShoulderHalfWidth) * ShoulderSpread;
      pos += mat.LocalToParent({0.0f, i == LeftShoulder ? -half : half, 0.0f});
    }
    m_particles->PlaceParticle(i, pos);
    m_particles->SetAcceleration(i, {0.0f, 0.0f, 0.0f});
  }
}

// Stepping -----------------------------------------------------------------------------------------

bool ZRagdoll::Step(ZMat3* mat, ZVec3* movement, float timeStep) {
  if (!m_active || !m_particles) return false;
  ApplyPins();
  // Clamped before flymo scales it: a 0.1 second hitch becomes 0.03, and a flymo of 0.5 then makes
  // it 0.015.
  float dt = std::clamp(timeStep, MinTimeStep, MaxTimeStep);
  // A countdown below zero stays put and so sets no time limit; one that reaches 0 here ends the
  // body in this same step if settling is allowed.
  if (m_countdown > 0) --m_countdown;
  bool extra = m_pool && m_pool->GetExtra()->IsActive();
  float flymo = m_pool ? m_pool->GetFlymo() : ZRagdollPool::DefaultFlymo;
  float motion = m_particles->Update(flymo * dt, extra && m_pool->GetExtraControl(),
                                     extra ? m_pool->GetExtraTarget() : 0.0f);
  Settle(motion);
  // Settle may just have ended the body. Like the first return, this one leaves mat and movement
  // unwritten, so the caller may rely on them only after true.
  if (!m_active) return false;
  RootMotion(mat, movement);
  return true;
}

void ZRagdoll::ApplyPins() {
  float pull = Nailgun() >= ZRagdollPool::NailgunOn ? NailedPinPull : PinPull;
  ConstrainedParticle* particles = m_particles->GetParticles();
  for (int i = 0; i < ParticleCount; ++i) {
    ConstrainedParticle& p = particles[i];
    if (!m_pinned[i]) {
      p.mass = 1.0f;
      continue;
    }
    p.mass = PinnedWeight;
    ZVec3 towards = m_pins[i] - p.position;
    if (towards.Length() > pull) towards.SetLength(pull);
    p.position += towards;
  }
}

void ZRagdoll::Settle(float motion) {
  m_motion = motion + MotionKeep * m_motion;
  m_settleCounter = m_motion < QuietFactor * m_threshold ? m_settleCounter + 1 : 0;
  m_threshold = std::min(m_threshold * ThresholdGrowth, MaxThreshold);
  // Needs 21 quiet steps in a row or a spent countdown; without m_settleAllowed neither of them
  // stops the body.
  if ((m_settleCounter > SettleSteps || m_countdown == 0) && m_settleAllowed) {
    m_active = 0;
    if (m_pool) m_pool->SetExtraControl(0, m_pool->GetExtraTarget());
  }
}

void ZRagdoll::BodyDirection(ZVec3* direction, ZVec3* point) {
  ZVec3 hips = (P(8) + P(9)) * 0.5f;
  ZVec3 across = P(9) - P(8);
  ZVec3 feet = (P(14) + P(15)) * 0.5f;
  ZVec3 side = Vec3Cross(across, feet - hips);
  *point = hips + (feet - hips) * 0.1f;
  // Runs from the feet to a point just below the hips with the height dropped: short while the
  // body stands, long once it lies down.
  ZVec3 d = *point - feet;
  d.y = 0.0f;
  if (side.y < 0.0f) d = -d;
  float g = d.Length();
  // Blends towards Forward when the body is nearly upright: a length of 20 or less gives 1, 30
  // gives 0.5, and 40 gives 0, which leaves the measured direction alone.
  float h = g <= FullTurnBelow ? 1.0f : (g < NoTurnFrom ? 1.0f - (g - FullTurnBelow) * 0.05f : 0.0f);
  *point = m_character->WorldToLocalPoint(*point);
  d = m_character->WorldToLocalDir(d);
  *direction = d + (Forward - d) * h;
}

void ZRagdoll::RootMotion(ZMat3* mat, ZVec3* movement) {
  ZVec3 direction;
  BodyDirection(&direction, movement);
  float t = ZTimeToSeconds(ZTimeSub(EngineNow(), m_activationTime));
  // For the first second the motion fades in. At 0.25 seconds c is 0.75, so three quarters of the
  // starting offset are taken off and the direction is three parts Forward to one part measured;
  // without this the root could jump on the first step.
  if (t < 1.0f) {
    float c = 1.0f - t;
    direction = direction * (1.0f - c) + Forward * c;
    *movement -= m_rootPoint * c;
  }
  float frameTime = FrameTime();
  ZVec3 turned = Vec3Lerp(Forward, direction, std::min(1.0f, frameTime * RootTurnRate));
  Mat3FromDirection(*mat, &turned, nullptr);
  float limit = frameTime * MaxRootSpeed;
  if (movement->Length() > limit) movement->SetLength(limit);
}

// The bone solve -------------------------------------------------------------------------------------

ZMat3 ZRagdoll::AxisAngleMatrix(const ZVec3& axis, float cosine, float sine) {
  // Rodrigues: v' = v c + (k x v) s + k (k . v)(1 - c), for each basis axis.
  auto turn = [&](const ZVec3& v) {
    // Holds only for an axis of unit length. With cosine 0 and sine 1 about X, the Y axis becomes
    // Z.
    return v * cosine + Vec3Cross(axis, v) * sine + axis * (Vec3Dot(axis, v) * (1.0f - cosine));
  };
  return FrameOf(turn({0, 0, 1}), turn({0, 1, 0}), turn({1, 0, 0}));
}

void ZRagdoll::SetBoneWorld(int bone, const ZMat3& mat, const ZVec3& pos, ZMatPos* bones) {
  const ZSkeletonData* skeleton = Skeleton();
  ZMat3 rest;
  if (skeleton) {
    rest = skeleton->RestRotation(bone);
  } else {
    rest.SetIdentity();
  }
  ZMat3 rotation;
  // The rest rotation is applied first and the solved frame after it: the particles know nothing
  // of how a bone's own axes lie, and the rest rotation supplies that.
  Mat3MultiplyTo(rotation, rest, mat);
  ZVec3 position = pos;
  m_character->WorldToLocalMatPos(&rotation, &position);
  bones[bone].mat = rotation;
  bones[bone].pos = position;
}

void ZRagdoll::FollowParent(int bone, ZMatPos* bones) {
  const ZSkeletonData* skeleton = Skeleton();
  int parent = bone >= 0 && skeleton ? skeleton->ParentOf(bone) : -1;
  if (parent < 0 || !m_bindBones) return;
  const ZMatPos& bind = m_bindBones[bone];
  // The bind pose is relative to the parent, so the parent's matrix must be final for this solve
  // before its children follow.
  Mat3MultiplyTo(bones[bone].mat, bind.mat, bones[parent].mat);
  bones[bone].pos = bones[parent].mat.LocalToParent(bind.pos) + bones[parent].pos;
}

void ZRagdoll::WriteSlot(int slot, const ZMat3& frame, const ZVec3& pos, ZMatPos* bones, bool* marked) {
  int bone = m_slots[slot - 1];
  if (bone < 0 || bone >= m_boneCount) return;
  SetBoneWorld(bone, frame, pos, bones);
  marked[bone] = true;
}

void ZRagdoll::FollowSlot(int slot, ZMatPos* bones, bool* marked) {
  int bone = m_slots[slot - 1];
  if (bone < 0 || bone >= m_boneCount) return;
  FollowParent(bone, bones);
  marked[bone] = true;
}

// An arm bone from particle from to particle to; upper is null for an upper arm (its hint comes from
// the chest), else the upper arm's frame.
ZMat3 ZRagdoll::SolveArm(int slot, int from, int to, const ZMat3& chest, const ZMat3* upper, ZMatPos* bones,
                         bool* marked) {
  ZVec3 z = Normalized(P(to) - P(from));
  ZVec3 hint;
  if (!upper) {
    // The right upper arm measures against the chest's -Y, the left against its Y.
    float sign = slot == SLOT_UPPERARM_R ? -1.0f : 1.0f;
    float d = sign * Vec3Dot(z, chest.YAxis());
    // A left arm lying along the chest's Y has d = 1 and takes the chest's X as hint; one square
    // to that Y has d = 0 and takes -Y. In both cases the hint is square to the arm.
    hint = chest.XAxis() * d - chest.YAxis() * (sign * Across(d));
  } else {
    float sign = slot == SLOT_FOREARM_R ? 1.0f : -1.0f;
    float d = sign * Vec3Dot(z, upper->ZAxis());
    // A straight right elbow has d = 1 and uses the upper arm's Y, since its Z would be parallel
    // to the forearm; a right angle has d = 0 and uses -Z.
    hint = upper->YAxis() * d - upper->ZAxis() * Across(d);
  }
  ZMat3 frame = LimbFrame(z, hint);
  WriteSlot(slot, frame, P(from), bones, marked);
  return frame;
}

ZMat3 ZRagdoll::SolveThigh(int slot, int from, int to, const ZMat3& legs, ZMatPos* bones, bool* marked) {
  ZVec3 dir = Normalized(P(to) - P(from));
  float cosine = Vec3Dot(dir, legs.ZAxis());
  ZVec3 axis = Vec3Cross(legs.ZAxis(), dir);
  ZMat3 frame = legs;
  // A thigh already along the legs' Z gives no axis to turn about, and the frame is kept.
  // Otherwise this is the shortest turn onto the thigh, which adds no twist.
  if (axis.NormalizeUnlessZero() > 0.0f) {
    ZMat3 turn = AxisAngleMatrix(axis, cosine, Across(cosine));
    for (ZVec3& row : frame.r) row = turn.LocalToParent(row);
  }
  WriteSlot(slot, frame, P(from), bones, marked);
  return frame;
}

void ZRagdoll::SolveShin(int slot, int from, int to, const ZMat3& thigh, ZMatPos* bones, bool* marked) {
  ZVec3 z = Normalized(P(to) - P(from));
  float d = Vec3Dot(z, thigh.ZAxis());
  WriteSlot(slot, LimbFrame(z, thigh.XAxis() * d + thigh.ZAxis() * Across(d)), P(from), bones, marked);
}

void ZRagdoll::UpdateBones(ZMatPos* bones) {
  if (!m_particles || !m_character || !Z_CHECK(m_boneCount <= MaxBones)) return;
  bool marked[MaxBones] = {};
  ZVec3 hipsMid = (P(8) + P(9)) * 0.5f;
  ZVec3 chestMid = (P(5) + P(6)) * 0.5f;
  ZMat3 pelvis = TorsoFrame(hipsMid, chestMid, P(8) - P(9));
  WriteSlot(SLOT_PELVIS, pelvis, hipsMid, bones, marked);
  ZMat3 chest = TorsoFrame(chestMid, P(1), P(5) - P(6));
  WriteSlot(SLOT_CHEST, chest, chestMid, bones, marked);
  for (int slot : FollowingSlots) FollowSlot(slot, bones, marked);

  ZMat3 upperRight = SolveArm(SLOT_UPPERARM_R, 3, 7, chest, nullptr, bones, marked);
  SolveArm(SLOT_FOREARM_R, 7, 11, chest, &upperRight, bones, marked);
  ZMat3 upperLeft = SolveArm(SLOT_UPPERARM_L, 2, 4, chest, nullptr, bones, marked);
  SolveArm(SLOT_FOREARM_L, 4, 10, chest, &upperLeft, bones, marked);

  // The pelvis frame turned half round about X: Z now runs down the body as the thighs of a
  // standing body do, and the frame keeps its handedness.
  ZMat3 legs = FrameOf(-pelvis.ZAxis(), -pelvis.YAxis(), pelvis.XAxis());
  ZMat3 thighRight = SolveThigh(SLOT_THIGH_R, 9, 13, legs, bones, marked);
  SolveShin(SLOT_SHIN_R, 13, 15, thighRight, bones, marked);
  ZMat3 thighLeft = SolveThigh(SLOT_THIGH_L, 8, 12, legs, bones, marked);
  SolveShin(SLOT_SHIN_L, 12, 14, thighLeft, bones, marked);

  // The root stays at rest here because Step hands its motion to the caller instead.
  bones[0].mat.SetIdentity();
  bones[0].pos = {};
  // Relies on parents having lower indices than their children; otherwise a child would follow a
  // matrix from before this solve.
  for (int i = 1; i < m_boneCount; ++i) {
    if (!marked[i]) FollowParent(i, bones);
  }
}
