// The simulation of one cloth: Verlet integration of the mesh vertices in the cloth's own frame,
// distance constraints, pinned vertices, wind on the triangles, a standing capsule and collision
// boxes, welded vertices. It works on its own copy of the positions, made once (no allocation per
// frame); the cloth loads it from its slot of the shared mesh block and stores it back.
//
// Steps are fixed: 1/60 s of frame time each, integrated as a velocity step of 1/30 s, at most
// MaxStepsPerFrame a frame (a longer backlog is dropped: after a hitch the cloth would otherwise run
// hundreds of steps in one frame).
#pragma once

#include <vector>

#include "engine/geomsbase/zclothmesh.h"
#include "engine/zstdlib/zmat3.h"

// A collision box in the cloth's frame: rows 0, 1, 2 are its z, y and x axes.
struct ZClothBox {
  ZMat3 axes;
  ZVec3 pos;
  ZVec3 half;  // x, y, z half sizes
};

class ZClothSim {
 public:
  static constexpr float StepSeconds = 1.0f / 60.0f;
  static constexpr float VelocityStep = 1.0f / 30.0f;
  static constexpr int MaxStepsPerFrame = 10;
  static constexpr int WarmUpSteps = 20;
  static constexpr float PinnedMass = 1e31f;

  enum WindMode { WindNone = 0, WindConstant = 1, WindNoise = 2, WindMotion = 3 };

  struct Params {
    u32 iterations = 1;
    float stiffness = 1.0f;
    float gravity = 1500.0f;
    float damping = 0.01f;
  };
  struct Constraint {
    u16 a, b;
    float weight, c1, c2;
  };

  // Takes the mesh's rest shape, constraints, welds and triangles; every vertex free (mass 1).
  void Load(const ZClothMesh& mesh);
  // Pins the vertex at its rest position (mass 1e31, inverse mass 0).
  void Pin(u32 v);
  // Constraint weights from the masses: mass of b / (mass of b + mass of a).
  void ComputeWeights();
  // Every current and previous position at rest.
  void ResetToRest();

  // Frame time into whole steps: answers how many to run and keeps the rest in the accumulator.
  static int TakeSteps(float* accumulator, float frameSeconds);
  // The motion term of a move of the cloth's bound centre (in its frame): zero and *reset for a jump
  // of more than 100 units, delta / 15 up to 15 units, else delta's direction.
  static ZVec3 MotionTerm(const ZVec3& delta, bool* reset);

  // One step: integrate, wind, the constraint passes with the pin reset, the capsules (when given),
  // the boxes, the welds.
  struct Capsule {
    ZVec3 base;  // the standing geom's origin in the cloth's frame
    ZVec3 up;
    float radius;
  };
  void Step(const ZVec3& gravityDir, const ZVec3* motion, const ZVec3& wind, float velocityStep,
            const std::vector<Capsule>* capsules, const std::vector<ZClothBox>& boxes);
  // Rest shape, then 20 steps of 1/60 s without motion or capsule.
  void WarmUp(const ZVec3& gravityDir, const ZVec3& wind, const std::vector<ZClothBox>& boxes);

  // The parts of a step.
  void Integrate(const ZVec3& gravityDir, const ZVec3* motion, float t);
  // The wind (already in the cloth's frame, per 1/60 s) pushes every triangle against its normal.
  void ApplyWind(const ZVec3& wind, float t);
  void SatisfyConstraints();
  void ResetPins();
  void CollideCapsule(const Capsule& capsule);
  void CollideWithBoxes(const std::vector<ZClothBox>& boxes);
  void ApplyWelds();

  Params params;
  float lastStep = -1.0f;
  std::vector<ZVec3> current, previous, rest;
  std::vector<float> mass, inverseMass;
  std::vector<Constraint> constraints;
  std::vector<u16> welds;  // source, target pairs
  std::vector<u16> triangles;
};
