#include "engine/dynamics/ragdollskeleton.h"

#include <cmath>

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

constexpr float LimitStiffness = 0.75f;
constexpr float ConeSkip = MathTooSmall;
constexpr float PlaneSkip = 1e-6f;
constexpr float BasisSkip = 1e-6f;
constexpr float BoundaryRaySkip = 1e-8f;
constexpr float BoundaryNudge = 1e-6f;
// Knees and feet closer than this along the hip axis are pushed apart.
constexpr float ApartDistance = 10.0f;
constexpr float ApartRate = 0.1f;

struct BodyParticle {
  ZVec3 position;
  float mass;
};

// The body standing on y = 0, left on the -x side.
constexpr BodyParticle BodyParticles[RagdollParticleCount] = {
    {{0, 260, 0}, 1.0f},   {{0, 230, 0}, 1.0f},   {{-50, 210, 0}, 2.0f}, {{50, 210, 0}, 2.0f},
    {{-50, 150, 0}, 1.0f}, {{-20, 150, 0}, 2.0f}, {{20, 150, 0}, 2.0f},  {{50, 150, 0}, 1.0f},
    {{-30, 120, 0}, 2.0f}, {{30, 120, 0}, 2.0f},  {{-50, 90, 0}, 1.0f},  {{50, 90, 0}, 1.0f},
    {{-30, 60, 0}, 1.0f},  {{30, 60, 0}, 1.0f},   {{-30, 0, 0}, 1.0f},   {{30, 0, 0}, 1.0f},
};

constexpr s32 BodyConstraints[RagdollConstraintCount][2] = {
    {0, 1},  {1, 2},  {1, 3}, {2, 5}, {3, 6}, {1, 5}, {1, 6}, {2, 6},  {3, 5},  {5, 6},   {2, 4},   {3, 7},
    {4, 10}, {7, 11}, {5, 8}, {6, 9}, {5, 9}, {6, 8}, {8, 9}, {8, 12}, {9, 13}, {12, 14}, {13, 15}, {2, 3},
};

// Angle ranges in degrees: min A, max A, min B, max B.
constexpr float ConeRanges[RAGDOLL_CONE_COUNT][4] = {
    {-15, 65, -30, 10}, {-15, 65, -10, 30}, {-165, -5, -20, 2}, {-165, -5, -2, 20},
    {-90, 90, -80, 40}, {-90, 90, -40, 80}, {0, 150, -90, 90},  {0, 150, -90, 90},
};

JointCone g_cones[RAGDOLL_CONE_COUNT];
bool g_conesBuilt = false;

ZVec3 Normalised(ZVec3 v) {
  v.NormalizeUnlessZero();
  return v;
}

const ZVec3& P(const ConstrainedParticle* particles, s32 i) { return particles[i].position; }

// The limb a -> d in the frame's coordinates: z along row 0, y along row 1, x along row 2.
struct LimbCoordinates {
  float x, y, z;
};

LimbCoordinates LimbIn(const ZMat3& frame, const ConstrainedParticle* particles, s32 a, s32 d) {
  ZVec3 v = P(particles, d) - P(particles, a);
  return {Vec3Dot(v, frame.r[2]), Vec3Dot(v, frame.r[1]), Vec3Dot(v, frame.r[0])};
}

float Sign(float v) { return float((v > 0.0f) - (v < 0.0f)); }

// Moves the limb end d toward the target and the parent part (a, b, c) against it. The target is
// held in the part's affine frame (a, b - a, c - a): its weights there tell how much each parent
// particle carries the target, and each moves by its weight over its mass, the end by one over its
// mass, so that together they close 75 % of the gap.
void CorrectLimb(ConstrainedParticle* particles, s32 a, s32 b, s32 c, s32 d, const ZVec3& target,
                 float skip) {
  ConstrainedParticle* parent[3] = {&particles[a], &particles[b], &particles[c]};
  ConstrainedParticle& end = particles[d];
  if (end.mass <= 0.0f || parent[0]->mass <= 0.0f || parent[1]->mass <= 0.0f || parent[2]->mass <= 0.0f)
    return;
  ZVec3 offset = end.position - target;
  float error = offset.Length();
  if (error == 0.0f) return;
  ZVec3 n = offset * (1.0f / error);
  // Both bases of the part (its edges with their normal, and the three vectors from the apex
  // a + normal) have the squared normal length as their determinant's magnitude.
  ZVec3 e1 = parent[1]->position - parent[0]->position;
  ZVec3 e2 = parent[2]->position - parent[0]->position;
  ZVec3 normal = Vec3Cross(e1, e2);
  float determinant = normal.LengthSq();
  if (determinant < BasisSkip) return;
  ZVec3 q = target - parent[0]->position;
  float alpha = Vec3Dot(q, Vec3Cross(e2, normal)) / determinant;
  float beta = Vec3Dot(q, Vec3Cross(normal, e1)) / determinant;
  float weights[3] = {1.0f - alpha - beta, alpha, beta};
  float denominator = 1.0f / end.mass;
  for (int i = 0; i < 3; ++i) denominator += weights[i] * weights[i] / parent[i]->mass;
  if (std::fabs(denominator) < skip) return;
  float step = LimitStiffness * error / denominator;
  end.position -= n * (step / end.mass);
  for (int i = 0; i < 3; ++i) parent[i]->position += n * (step * weights[i] / parent[i]->mass);
}

ZVec3 FramePoint(const ZMat3& frame, const ZVec3& origin, float x, float y, float z) {
  return origin + frame.r[0] * z + frame.r[1] * y + frame.r[2] * x;
}

// The nearest point of the wedge boundary |side| x cot = z in the plane of a side coordinate and z;
// false when the point lies inside or points backwards.
bool WedgeTarget(float side, float z, float cot, float* sideOut, float* zOut) {
  if (z > std::fabs(side) * cot || z < 0.0f) return false;
  float t = (std::fabs(side) * cot - z) / (cot * cot + 1.0f);
  if (t > 0.0f) {
    *sideOut = side - Sign(side) * cot * t;
    *zOut = z + t;
  } else {
    *sideOut = Sign(side) * BoundaryNudge;
    *zOut = cot * BoundaryNudge;
  }
  return true;
}

ZMat3 ConeOnJoint(const JointCone& cone, const ZMat3& joint) {
  ZMat3 frame;
  Mat3MultiplyTo(frame, cone.frame, joint);
  return frame;
}

// Joint frames ------------------------------------------------------------------------------------

ZMat3 PelvisFrame(const ConstrainedParticle* p, ZVec3* side) {
  ZVec3 down = Normalised((P(p, RAGDOLL_LEFTHIP) + P(p, RAGDOLL_RIGHTHIP)) -
                          (P(p, RAGDOLL_LEFTWAIST) + P(p, RAGDOLL_RIGHTWAIST)));
  *side = Normalised(P(p, RAGDOLL_RIGHTHIP) - P(p, RAGDOLL_LEFTHIP));
  return {{down, *side, Normalised(Vec3Cross(*side, down))}};
}

// Knees and elbows: the upper limb's direction, the hinge direction across it and the side.
ZMat3 HingeFrame(const ConstrainedParticle* p, s32 from, s32 to, const ZVec3& side) {
  ZVec3 along = Normalised(P(p, to) - P(p, from));
  ZVec3 across = Normalised(Vec3Cross(side, along));
  return {{along, Vec3Cross(along, across), across}};
}

ZMat3 ChestFrame(const ConstrainedParticle* p, bool mirrored) {
  ZVec3 across = Normalised(P(p, RAGDOLL_RIGHTSHOULDER) - P(p, RAGDOLL_LEFTSHOULDER));
  ZVec3 up = Normalised((P(p, RAGDOLL_LEFTSHOULDER) + P(p, RAGDOLL_RIGHTSHOULDER)) -
                        (P(p, RAGDOLL_LEFTWAIST) + P(p, RAGDOLL_RIGHTWAIST)));
  ZVec3 w = Vec3Cross(up, across);
  ZVec3 upright = Vec3Cross(across, w);
  if (mirrored) return {{-across, -upright, w}};
  return {{across, upright, w}};
}

// A limited limb: the joint a, the two further particles b and c of the parent part that takes the
// reaction, and the limb's end d.
struct Limb {
  s32 a, b, c, d;
};

constexpr Limb LeftThigh = {RAGDOLL_LEFTHIP, RAGDOLL_LEFTWAIST, RAGDOLL_RIGHTHIP, RAGDOLL_LEFTKNEE};
constexpr Limb RightThigh = {RAGDOLL_RIGHTHIP, RAGDOLL_RIGHTWAIST, RAGDOLL_LEFTHIP, RAGDOLL_RIGHTKNEE};
constexpr Limb LeftShin = {RAGDOLL_LEFTKNEE, RAGDOLL_LEFTHIP, RAGDOLL_RIGHTHIP, RAGDOLL_LEFTFOOT};
constexpr Limb RightShin = {RAGDOLL_RIGHTKNEE, RAGDOLL_RIGHTHIP, RAGDOLL_LEFTHIP, RAGDOLL_RIGHTFOOT};
constexpr Limb RightUpperArm = {RAGDOLL_RIGHTSHOULDER, RAGDOLL_RIGHTWAIST, RAGDOLL_NECK, RAGDOLL_RIGHTELBOW};
constexpr Limb LeftUpperArm = {RAGDOLL_LEFTSHOULDER, RAGDOLL_LEFTWAIST, RAGDOLL_NECK, RAGDOLL_LEFTELBOW};
constexpr Limb RightForearm = {RAGDOLL_RIGHTELBOW, RAGDOLL_RIGHTSHOULDER, RAGDOLL_RIGHTWAIST,
                               RAGDOLL_RIGHTHAND};
constexpr Limb LeftForearm = {RAGDOLL_LEFTELBOW, RAGDOLL_LEFTSHOULDER, RAGDOLL_LEFTWAIST, RAGDOLL_LEFTHAND};

// Hips and shoulders: the limb stays in front of the cone's base plane, then within the cone.
void LimitBallJoint(ConstrainedParticle* p, const JointCone& cone, const ZMat3& joint, const Limb& limb) {
  ZMat3 frame = ConeOnJoint(cone, joint);
  ResolveHalfSpace(limb.a, limb.d, p, frame.r[0]);
  LimitInCone(limb.a, limb.b, limb.c, limb.d, frame, cone.cotA, cone.cotB, p);
}

// Knees bend within both wedges of their cone, elbows within the B wedge; the hinge frame follows
// the upper limb, from the particle before the joint.
void LimitHinge(ConstrainedParticle* p, const JointCone& cone, const ZVec3& side, s32 upper, const Limb& limb,
                bool wedgeA) {
  ZMat3 frame = ConeOnJoint(cone, HingeFrame(p, upper, limb.a, side));
  if (wedgeA) LimitInPlaneA(limb.a, limb.b, limb.c, limb.d, frame, cone.cotA, cone.cotB, p);
  LimitInPlaneB(limb.a, limb.b, limb.c, limb.d, frame, cone.cotA, cone.cotB, p);
}

// Knees and feet closer than the distance along the hip axis move apart.
void KeepApart(ConstrainedParticle* p, s32 left, s32 right, const ZVec3& side) {
  float d = Vec3Dot(side, P(p, right) - P(p, left));
  if (d >= ApartDistance) return;
  float half = d * 0.5f;
  p[left].position += side * ((half - ApartDistance * 0.5f) * ApartRate);
  p[right].position += side * ((ApartDistance * 0.5f - half) * ApartRate);
}

}  // namespace

// Cones ---------------------------------------------------------------------------------------------

void BuildJointCone(ZMat3* frame, float* cotA, float* cotB, float minA, float maxA, float minB, float maxB) {
  // A sum of two angles in degrees times this is the radians of their mean.
  constexpr float HalfDegree = MathPi / 360.0f;
  float a = (minA + maxA) * HalfDegree;
  float b = (minB + maxB) * HalfDegree;
  ZVec3 axis = Normalised({std::sin(a), std::tan(b) * std::cos(a), std::cos(a)});
  ZVec3 lateralA = Normalised({axis.z, 0.0f, -axis.x});
  ZVec3 lateralB = Normalised(Vec3Cross(axis, lateralA));
  *frame = {{axis, lateralB, lateralA}};
  *cotA = 1.0f / std::tan((maxA - minA) * HalfDegree);
  *cotB = 1.0f / std::tan((maxB - minB) * HalfDegree);
}

const JointCone* RagdollJointCones() {
  if (!g_conesBuilt) {
    for (int i = 0; i < RAGDOLL_CONE_COUNT; ++i) {
      const float* r = ConeRanges[i];
      BuildJointCone(&g_cones[i].frame, &g_cones[i].cotA, &g_cones[i].cotB, r[0], r[1], r[2], r[3]);
    }
    g_conesBuilt = true;
  }
  return g_cones;
}

// Limits ----------------------------------------------------------------------------------------------

void ResolveHalfSpace(ZVec3& a, ZVec3& b, float massA, float massB, const ZVec3& n) {
  float s = Vec3Dot(b - a, n);
  if (s > 0.0f) return;
  float t = s * massB / (massA + massB);
  a += n * (LimitStiffness * t);
  b += n * (LimitStiffness * (t - s));
}

void ResolveHalfSpace(s32 a, s32 b, ConstrainedParticle* particles, const ZVec3& n) {
  ResolveHalfSpace(particles[a].position, particles[b].position, particles[a].mass, particles[b].mass, n);
}

void LimitInCone(s32 a, s32 b, s32 c, s32 d, const ZMat3& frame, float cotA, float cotB,
                 ConstrainedParticle* particles) {
  LimbCoordinates limb = LimbIn(frame, particles, a, d);
  float scaledX = limb.x * cotA, scaledY = limb.y * cotB;
  if (limb.z > 0.0f && limb.z * limb.z >= scaledX * scaledX + scaledY * scaledY) return;
  // The boundary ray that lies in the limb's direction around the axis.
  ZVec3 around = {scaledX, scaledY, 0.0f};
  around.NormalizeUnlessZero();
  ZVec3 ray = frame.r[0] + frame.r[1] * (around.y / cotB) + frame.r[2] * (around.x / cotA);
  float raySq = ray.LengthSq();
  if (raySq < BoundaryRaySkip) return;
  const ZVec3& origin = P(particles, a);
  ZVec3 target = origin + ray * (Vec3Dot(P(particles, d) - origin, ray) / raySq);
  CorrectLimb(particles, a, b, c, d, target, ConeSkip);
}

void LimitInPlaneA(s32 a, s32 b, s32 c, s32 d, const ZMat3& frame, float cotA, float,
                   ConstrainedParticle* particles) {
  LimbCoordinates limb = LimbIn(frame, particles, a, d);
  float x, z;
  if (!WedgeTarget(limb.x, limb.z, cotA, &x, &z)) return;
  CorrectLimb(particles, a, b, c, d, FramePoint(frame, P(particles, a), x, limb.y, z), PlaneSkip);
}

void LimitInPlaneB(s32 a, s32 b, s32 c, s32 d, const ZMat3& frame, float, float cotB,
                   ConstrainedParticle* particles) {
  LimbCoordinates limb = LimbIn(frame, particles, a, d);
  float y, z;
  if (!WedgeTarget(limb.y, limb.z, cotB, &y, &z)) return;
  CorrectLimb(particles, a, b, c, d, FramePoint(frame, P(particles, a), limb.x, y, z), PlaneSkip);
}

// Each frame is taken from the positions current at its step, so later joints see the corrections
// of earlier ones; the hip side direction of the first step serves the knees and feet throughout.
void ApplyRagdollJointLimits(ConstrainedParticle* p) {
  const JointCone* cones = RagdollJointCones();
  ZVec3 side;
  ZMat3 pelvis = PelvisFrame(p, &side);
  LimitBallJoint(p, cones[CONE_LEFTHIP], pelvis, LeftThigh);
  LimitBallJoint(p, cones[CONE_RIGHTHIP], pelvis, RightThigh);
  LimitHinge(p, cones[CONE_LEFTKNEE], side, RAGDOLL_LEFTHIP, LeftShin, true);
  LimitHinge(p, cones[CONE_RIGHTKNEE], side, RAGDOLL_RIGHTHIP, RightShin, true);
  LimitBallJoint(p, cones[CONE_RIGHTSHOULDER], ChestFrame(p, false), RightUpperArm);
  LimitHinge(p, cones[CONE_RIGHTELBOW], side, RAGDOLL_RIGHTSHOULDER, RightForearm, false);
  LimitBallJoint(p, cones[CONE_LEFTSHOULDER], ChestFrame(p, true), LeftUpperArm);
  LimitHinge(p, cones[CONE_LEFTELBOW], side, RAGDOLL_LEFTSHOULDER, LeftForearm, false);
  KeepApart(p, RAGDOLL_LEFTKNEE, RAGDOLL_RIGHTKNEE, side);
  KeepApart(p, RAGDOLL_LEFTFOOT, RAGDOLL_RIGHTFOOT, side);
}

// The ragdoll body ---------------------------------------------------------------------------------

void ConstrainedParticleSystem::BuildRagdollBody() {
  AllocateArrays(RagdollParticleCount, RagdollConstraintCount, RagdollSpecialCount);
  m_updateRefused = false;
  m_skeletonLimits = true;
  RagdollJointCones();
  for (s32 i = 0; i < RagdollParticleCount; ++i)
    m_particles[i].Init(BodyParticles[i].position, {0.0f, 0.0f, 0.0f}, BodyParticles[i].mass);
  for (s32 i = 0; i < RagdollConstraintCount; ++i)
    m_constraints[i].InitFromParticles(BodyConstraints[i][0], BodyConstraints[i][1], m_particles);
  SetNumConstraints(RagdollConstraintCount);
  SyncLastPositions();
}

void ConstrainedParticleSystem::ApplyJointLimits() { ApplyRagdollJointLimits(m_particles); }

void ConstrainedParticleSystem::SatisfyConstraints() {
  if (!Z_CHECK(m_numParticles >= RagdollParticleCount && m_specialCapacity >= RagdollSpecialCount)) return;
  for (s32 i = 0; i < m_numConstraints; ++i) {
    if (m_constraints[i].Joins(m_numParticles)) m_constraints[i].UpdateLength(m_particles);
  }
  auto distance = [this](s32 a, s32 b) { return ParticleDistance(a, b); };
  SpecialConstraint* s = m_specialConstraints;
  float shoulderHip = distance(2, 8);
  float waistHip = distance(5, 9);
  float shoulderWaist = distance(2, 6);
  float hipFoot = distance(8, 14);
  float thigh = distance(8, 12);
  s[0].Set(2, 8, 0.95f * shoulderHip);
  s[1].Set(3, 9, s[0].length);
  s[2].Set(5, 11, 1.5f * waistHip);
  s[3].Set(6, 10, s[2].length);
  s[4].Set(2, 11, shoulderWaist);
  s[5].Set(3, 10, shoulderWaist);
  s[6].Set(8, 14, 0.1f * hipFoot);
  s[7].Set(9, 15, s[6].length);
  s[8].Set(8, 15, thigh);
  s[9].Set(9, 14, thigh);
  s[10].Set(2, 15, 2.2f * thigh);
  s[11].Set(3, 14, 1.9f * thigh);
  // A shoulder to the foot of its own side, the side drawn at random.
  if (SysInterface->RandomFloat(ZSRC) < 0.5f)
    s[12].Set(3, 15, 0.6f * distance(3, 15));
  else
    s[12].Set(2, 14, 0.6f * distance(2, 14));
  m_numSpecConstraints = RagdollSpecialCount;
}
