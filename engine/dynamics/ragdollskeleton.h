// The ragdoll skeleton: the one fixed human body that the ragdoll constructor of
// ConstrainedParticleSystem builds (16 particles, 24 distance constraints, 13 special constraints),
// and the eight joint cones that keep hips, knees, shoulders and elbows within human ranges. The
// body stands on y = 0 in the plane z = 0, y up, its left on the -x side; the drawing core maps a
// character's bones onto the particles and the body capsules of the collision use the same numbers.
//
// The joint limits work in a world frame F = cone frame x joint frame (Mat3MultiplyTo), whose row 0
// is the cone's axis placed on the body and whose rows 1 and 2 are its lateral directions B and A. A
// limb from particle a to particle d has the local coordinates z = v . row 0, y = v . row 1,
// x = v . row 2 with v = p_d - p_a. A limit moves d toward the allowed region and the parent part
// (a, b, c) against it, with stiffness 0.75.
//
// The cones are built once per process, by the first ragdoll construction, and never rebuilt.
#pragma once

#include "engine/zstdlib/zmat3.h"

struct ConstrainedParticle;

// Particle numbers of the ragdoll body.
enum RagdollParticle : s32 {
  RAGDOLL_HEAD = 0,
  RAGDOLL_NECK = 1,
  RAGDOLL_LEFTSHOULDER = 2,
  RAGDOLL_RIGHTSHOULDER = 3,
  RAGDOLL_LEFTELBOW = 4,
  RAGDOLL_LEFTWAIST = 5,
  RAGDOLL_RIGHTWAIST = 6,
  RAGDOLL_RIGHTELBOW = 7,
  RAGDOLL_LEFTHIP = 8,
  RAGDOLL_RIGHTHIP = 9,
  RAGDOLL_LEFTHAND = 10,
  RAGDOLL_RIGHTHAND = 11,
  RAGDOLL_LEFTKNEE = 12,
  RAGDOLL_RIGHTKNEE = 13,
  RAGDOLL_LEFTFOOT = 14,
  RAGDOLL_RIGHTFOOT = 15,
};
constexpr s32 RagdollParticleCount = 16;
constexpr s32 RagdollConstraintCount = 24;
constexpr s32 RagdollSpecialCount = 13;

// An elliptic cone: its frame (rows: axis, lateral B, lateral A) and the cotangents of its two half
// ranges.
struct JointCone {
  ZMat3 frame;
  float cotA;
  float cotB;
};

enum RagdollCone : int {
  CONE_LEFTHIP,
  CONE_RIGHTHIP,
  CONE_LEFTKNEE,
  CONE_RIGHTKNEE,
  CONE_RIGHTSHOULDER,
  CONE_LEFTSHOULDER,
  CONE_RIGHTELBOW,
  CONE_LEFTELBOW,
  RAGDOLL_CONE_COUNT
};

// The cone of angle ranges in degrees (min A .. max A, min B .. max B): the axis leans by the mean
// of each range, the cotangents are those of the half ranges.
void BuildJointCone(ZMat3* frame, float* cotA, float* cotB, float minA, float maxA, float minB, float maxB);
// The eight process-wide cones, built on the first call.
const JointCone* RagdollJointCones();

// Keeps b on the positive side of the plane through a with the unit normal n, closing 75 % of a
// violation, split by mass.
void ResolveHalfSpace(ZVec3& a, ZVec3& b, float massA, float massB, const ZVec3& n);
void ResolveHalfSpace(s32 a, s32 b, ConstrainedParticle* particles, const ZVec3& n);
// The limb a -> d within the elliptic cone of the frame: nothing inside, otherwise d goes toward its
// projection on the nearest boundary ray.
void LimitInCone(s32 a, s32 b, s32 c, s32 d, const ZMat3& frame, float cotA, float cotB,
                 ConstrainedParticle* particles);
// The limb within the wedge of rows 0 and 2 (cotA) or of rows 0 and 1 (cotB); a limb pointing
// backwards (z < 0) is left alone.
void LimitInPlaneA(s32 a, s32 b, s32 c, s32 d, const ZMat3& frame, float cotA, float cotB,
                   ConstrainedParticle* particles);
void LimitInPlaneB(s32 a, s32 b, s32 c, s32 d, const ZMat3& frame, float cotA, float cotB,
                   ConstrainedParticle* particles);
// One run of the joint-limit block over a ragdoll body (hips, knees, shoulders, elbows, then knees
// and feet kept apart), each joint seeing the corrections of the ones before.
void ApplyRagdollJointLimits(ConstrainedParticle* particles);
