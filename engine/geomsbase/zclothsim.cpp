/*
 * Moves one cloth's vertices in fixed steps. A vertex's velocity is current minus previous, so
 * whatever shifts current alone also changes its speed in the next step. Load comes first, then
 * Pin for each held vertex and ComputeWeights once the pins are set; after that TakeSteps says how
 * many times to call Step. An inverse mass of 0 is what marks a vertex as pinned throughout.
 */
#include "engine/geomsbase/zclothsim.h"

#include <algorithm>
#include <cmath>

#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

namespace {}  // namespace

void ZClothSim::Load(const ZClothMesh& mesh) {
  const u32 count = mesh.VertexCount();
  rest.resize(count);
  for (u32 v = 0; v < count; ++v) rest[v] = mesh.Rest(v);
  current = previous = rest;
  // The masses stored in the block are not used, and pins from an earlier Load are dropped.
  mass.assign(count, 1.0f);
  inverseMass.assign(count, 1.0f);
  constraints.resize(mesh.ConstraintCount());
  for (u32 i = 0; i < mesh.ConstraintCount(); ++i) {
    const ZClothMesh::Constraint c = mesh.GetConstraint(i);
    constraints[i] = {c.a, c.b, c.weight, c.c1, c.c2};
  }
  welds.resize(mesh.WeldCount());
  for (u32 i = 0; i < mesh.WeldCount(); ++i) welds[i] = mesh.WeldEntry(i);
  triangles.resize(size_t(mesh.TriangleCount()) * 3);
  for (u32 t = 0; t < mesh.TriangleCount(); ++t)
    for (u32 k = 0; k < 3; ++k) triangles[t * 3 + k] = mesh.TriangleVertex(t, k);
  ComputeWeights();
}

// An index past the end is ignored. The constraint weights do not follow by themselves:
// ComputeWeights has to run after the last pin.
void ZClothSim::Pin(u32 v) {
  if (v >= mass.size()) return;
  mass[v] = PinnedMass;
  inverseMass[v] = 0.0f;
}

// The weight is the share of a correction that a takes. Equal masses give 0.5; with b pinned it is
// 1e31 / (1e31 + 1), in effect 1, so a does all the moving.
void ZClothSim::ComputeWeights() {
  for (Constraint& c : constraints) c.weight = mass[c.b] / (mass[c.b] + mass[c.a]);
}

void ZClothSim::ResetToRest() { current = previous = rest; }

// From an empty accumulator, 0.04 s gives 2 steps and keeps about 0.0067 s. A frame of 0.508 s
// gives 10 steps, and the remainder then drops its whole steps and keeps about 0.008 s.
int ZClothSim::TakeSteps(float* accumulator, float frameSeconds) {
  if (frameSeconds > 0.0f) *accumulator += frameSeconds;
  int steps = 0;
  while (*accumulator >= StepSeconds && steps < MaxStepsPerFrame) {
    *accumulator -= StepSeconds;
    ++steps;
  }
  if (*accumulator >= StepSeconds) *accumulator = std::fmod(*accumulator, StepSeconds);
  return steps;
}

ZVec3 ZClothSim::MotionTerm(const ZVec3& delta, bool* reset) {
  const float lengthSq = delta.LengthSq();
  *reset = lengthSq > 10000.0f;
  if (*reset) return {};
  // Both branches meet at length 1 for a 15 unit move, so the term grows smoothly and then stays
  // capped; 3 units give 0.2.
  if (lengthSq <= 225.0f) return delta * 0.06666667f;
  return delta * (1.0f / std::sqrt(lengthSq));
}

void ZClothSim::Integrate(const ZVec3& gravityDir, const ZVec3* motion, float t) {
  // Before the first step lastStep is negative and the ratio is 1.
  float ratio = lastStep > 0.0f ? t / lastStep : 1.0f;
  lastStep = t;
  ratio = std::clamp(ratio, 0.2f, 5.0f);
  ZVec3 a = gravityDir * (params.gravity * 0.0004f);
  // The cloth lives in its own frame, so a move of that frame shows as a push the opposite way.
  if (motion) a = a - *motion;
  // Damping follows the step length: 0.01 keeps 0.99 of the velocity at ratio 1 and 0.9801 at
  // ratio 2.
  const float k = std::pow(1.0f - params.damping, ratio);
  for (size_t v = 0; v < current.size(); ++v) {
    if (inverseMass[v] == 0.0f) continue;
    const ZVec3 old = current[v];
    current[v] = current[v] + (current[v] - previous[v]) * k + a;
    previous[v] = old;
  }
}

void ZClothSim::ApplyWind(const ZVec3& wind, float t) {
  const ZVec3 w = wind * (t * 60.0f);
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const u16 i0 = triangles[i], i1 = triangles[i + 1], i2 = triangles[i + 2];
    ZVec3 n = Vec3Cross(current[i1] - current[i2], current[i0] - current[i1]);
    const float length = n.Length();
    if (length > 0.0f) n = n * (1.0f / length);
    // The normal enters twice, so the winding of the triangle does not matter. A collapsed
    // triangle has a zero normal and gets no push.
    const ZVec3 push = n * -(2.0f * Vec3Dot(n, w));
    for (u16 v : {i0, i1, i2}) {
      if (inverseMass[v] != 0.0f) current[v] += push;
    }
  }
}

void ZClothSim::SatisfyConstraints() {
  for (const Constraint& c : constraints) {
    const ZVec3 d = current[c.b] - current[c.a];
    const float denominator = d.LengthSq() + c.c1;
    // A degenerate record (two coincident vertices and no rest length) has no direction to correct.
    if (denominator == 0.0f) continue;
    // The factor is 0 when the squared length equals c2 - c1. With c1 = 100, c2 = 200 and
    // stiffness 1, length 10 is at rest, while length 12 gives about 0.18 and shortens the link by
    // about 2.2. Corrections apply at once, so later constraints see them.
    const float k = (1.0f - c.c2 / denominator) * params.stiffness;
    current[c.a] += d * (k * c.weight);
    current[c.b] += d * (k * c.weight - k);
  }
}

void ZClothSim::ResetPins() {
  for (size_t v = 0; v < current.size(); ++v) {
    if (inverseMass[v] == 0.0f) current[v] = rest[v];
  }
}

// The axis runs from r + 5 to 180 - r along up, so with the round ends the capsule covers 5 to 180
// whatever the radius.
void ZClothSim::CollideCapsule(const Capsule& capsule) {
  const float r = capsule.radius;
  const ZVec3 a = capsule.base + capsule.up * (r + 5.0f);
  const ZVec3 b = capsule.base + capsule.up * (180.0f - r);
  const ZVec3 e = a - b;
  const float lengthSq = e.LengthSq();
  for (ZVec3& v : current) {
    const float s = Vec3Dot(v - b, e);
    // Nearest point on the axis; s is scaled by the squared length, hence the comparison with
    // lengthSq.
    const ZVec3 q = s < 0.0f ? b : (s > lengthSq ? a : b + e * (s / lengthSq));
    ZVec3 d = v - q;
    const float distance = d.Length();
    if (distance * distance > r * r) continue;
    if (distance < 1e-6f) {
      // On the axis: any way out will do. A draw too short to give one (without a system the
      // generator answers the middle of its range) takes the way across the axis.
      d = {EngineRandomUnit() - 0.5f, EngineRandomUnit() - 0.5f, EngineRandomUnit() - 0.5f};
      if (d.Length() < 1e-6f)
        d = Vec3Cross(e, std::fabs(e.y) < 0.9f * e.Length() ? ZVec3{0, 1, 0} : ZVec3{1, 0, 0});
    }
    v += d * ((r - distance) / d.Length());
  }
}

void ZClothSim::CollideWithBoxes(const std::vector<ZClothBox>& boxes) {
  if (boxes.empty()) return;
  for (size_t v = 0; v < current.size(); ++v) {
    if (inverseMass[v] == 0.0f) continue;
    const ZClothBox* best = nullptr;
    // Depths are negative, measured along row 1 from the box's pos. The box needing the shortest
    // lift wins, a later one on a tie, and vertices deeper than 500 are left alone.
    float bestDepth = -500.0f;
    for (const ZClothBox& box : boxes) {
      const ZVec3 d = current[v] - box.pos;
      const float up = Vec3Dot(d, box.axes.r[1]);
      if (std::fabs(Vec3Dot(d, box.axes.r[2])) < box.half.x &&
          std::fabs(Vec3Dot(d, box.axes.r[0])) < box.half.z && up < 0.0f &&
          std::fabs(up) <= std::fabs(bestDepth)) {
        best = &box;
        bestDepth = up;
      }
    }
    if (!best) continue;
    current[v] = current[v] - best->axes.r[1] * bestDepth;
    // Halves the velocity the lifted vertex carries into the next step.
    previous[v] = (previous[v] - current[v]) * 0.5f + current[v];
  }
}

void ZClothSim::ApplyWelds() {
  for (size_t i = 0; i + 1 < welds.size(); i += 2) current[welds[i + 1]] = current[welds[i]];
}

void ZClothSim::Step(const ZVec3& gravityDir, const ZVec3* motion, const ZVec3& wind, float velocityStep,
                     const std::vector<Capsule>* capsules, const std::vector<ZClothBox>& boxes) {
  Integrate(gravityDir, motion, velocityStep);
  ApplyWind(wind, velocityStep);
  // At least one pass runs even for 0 iterations. Pins are put back after each pass so that the
  // next one pulls from their true places.
  for (u32 i = 0; i < std::max(params.iterations, 1u); ++i) {
    SatisfyConstraints();
    ResetPins();
  }
  if (capsules)
    for (const Capsule& capsule : *capsules) CollideCapsule(capsule);
  CollideWithBoxes(boxes);
  ApplyWelds();
}

void ZClothSim::WarmUp(const ZVec3& gravityDir, const ZVec3& wind, const std::vector<ZClothBox>& boxes) {
  ResetToRest();
  // These steps are half as long as those of a drawn frame, so each applies half the wind push.
  for (int i = 0; i < WarmUpSteps; ++i) Step(gravityDir, nullptr, wind, StepSeconds, nullptr, boxes);
}
