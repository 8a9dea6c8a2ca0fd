// The engine's position-based body model: a fixed set of point masses (particles) joined by distance
// constraints and by lower-bound (special) constraints, advanced by Verlet integration and corrected
// by iterated constraint projection. Ragdolls own one built as the human body of the ragdoll
// skeleton (engine/dynamics/ragdollskeleton.h) and step it with Update, which also collides it with
// the scene's collision triangles and plays body impact sounds; rigid bodies own one of a few
// particles and drive it with Integrate and SatisfyDistanceConstraints.
//
// Invariants: each array is allocated once, at construction, with the count the constructor sets
// (its capacity); a count never exceeds its capacity and the set-count operations only keep or lower
// a count. The solver passes skip a constraint unless both its indices lie below the particle count
// (the default records hold -1). A particle of mass PinnedMass or more does not integrate.
//
// Parts of the class: construction and accessors here, the solver in
// constrainedparticlesystemsolve.cpp, the time step in constrainedparticlesystemstep.cpp, collision
// in constrainedparticlesystemcollide.cpp, saving in constrainedparticlesystemsave.cpp, the ragdoll
// body and its joint limits in ragdollskeleton.cpp. Main thread only: the instance count, the
// console variables and the joint cones are unguarded process-wide state.
#pragma once

#include "engine/zstdlib/zsettingrange.h"
#include "engine/zstdlib/zvec3.h"

class CConsoleCommandFloat;
class REFTAB;
class ZCollisionCache;
class ZLoadGame;
class ZSaveGame;
struct ZCachedTriangle;

// The abstract base of particle systems: one hook and the virtual destructor.
class ParticleSystemBase {
 public:
  virtual void Hook() = 0;
  virtual ~ParticleSystemBase() = default;
};

struct ConstrainedParticle {
  // A random position within one unit of the origin on each axis (three signed system random
  // values), copied into the last and previous positions; zero velocity, mass 1.0.
  ConstrainedParticle();

  void SetPosition(const ZVec3& p) { position = p; }
  const ZVec3& GetPosition() const { return position; }
  void SetVelocity(const ZVec3& v) { velocity = v; }
  // Position and previous position at p, the velocity and the mass.
  void Init(const ZVec3& p, const ZVec3& v, float m);

  ZVec3 lastPosition;      // at the end of the previous sub-step: where the swept test starts
  ZVec3 position;          // world units
  ZVec3 previousPosition;  // one integration step earlier: the Verlet history
  ZVec3 velocity;          // displacement per nominal step of 0.02 s
  float mass;              // relative; PinnedMass pins the particle
};
static_assert(sizeof(ConstrainedParticle) == 13 * sizeof(float), "thirteen floats");

// Two particles and a length: the rest length of a distance constraint, the least distance of a
// special one. The default record joins nobody.
struct ParticlePair {
  void Set(s32 a, s32 b, float l) {
    first = a;
    second = b;
    length = l;
  }
  // Joins a and b with their current distance.
  void InitFromParticles(s32 a, s32 b, const ConstrainedParticle* particles);
  // The length from the current distance of the two particles.
  void UpdateLength(const ConstrainedParticle* particles);
  // Both indices lie below the count.
  bool Joins(s32 count) const { return u32(first) < u32(count) && u32(second) < u32(count); }
  bool IsDefault() const { return first == -1 && second == -1; }

  s32 first = -1;
  s32 second = -1;
  float length = 0.0f;
};
struct ParticleConstraint : ParticlePair {};
struct SpecialConstraint : ParticlePair {};

// Selects the ragdoll constructor.
struct RagdollBodyTag {};
inline constexpr RagdollBodyTag RagdollBody{};

class ConstrainedParticleSystem : public ParticleSystemBase {
 public:
  static constexpr float PinnedMass = 10000.0f;
  static constexpr float DefaultGravity = 1500.0f;
  // What the console's "gravity" takes: up to a hundred times the default either way.
  static constexpr ZSettingRange GravityRange{-150000.0, 150000.0};
  // Special constraints of a rigid-body system, and distance constraints per particle.
  static constexpr s32 RigidSpecialCapacity = 150;
  static constexpr s32 RigidConstraintsPerParticle = 4;
  // A rigid-body system of this kind may not Update.
  static constexpr s32 KindRefusingUpdate = 3;

  // No arrays, all counts 0; Update is refused.
  ConstrainedParticleSystem();
  // nMaxNumParticles default particles, 4 x that many distance constraints and 150 special ones (all
  // default records, counts at their capacities); kind 3 refuses Update. With 0 particles: two log
  // lines and an empty system.
  ConstrainedParticleSystem(s32 kind, s32 nMaxNumParticles);
  // The 16-particle ragdoll body with its 24 distance constraints and 13 special records, and the
  // skeleton limits on (engine/dynamics/ragdollskeleton.cpp).
  explicit ConstrainedParticleSystem(RagdollBodyTag);
  ConstrainedParticleSystem(const ConstrainedParticleSystem&) = delete;
  ConstrainedParticleSystem& operator=(const ConstrainedParticleSystem&) = delete;
  ~ConstrainedParticleSystem() override;

  void Hook() override {}
  // Every particle's position becomes its last position.
  virtual void SyncLastPositions();

  // Process-wide state --------------------------------------------------------------------------
  // The number of live systems; while it is above 0 the console variables "gravity" and
  // "d_boneson" are registered.
  static s32 GetInstanceCount() { return s_instances; }
  // The gravity of Update (world units per second squared), bound to "gravity"; the ragdoll pool
  // writes it too. It keeps its value when the last system goes.
  static float& Gravity() { return s_gravity; }
  static float& BonesOn() { return s_bonesOn; }

  // Particles (index arguments are 0-based and unchecked) ----------------------------------------
  void SetPosition(s32 i, const ZVec3& p) { m_particles[i].position = p; }
  void GetPosition(s32 i, ZVec3* out) const { *out = m_particles[i].position; }
  void SetOldPosition(s32 i, const ZVec3& p) { m_particles[i].previousPosition = p; }
  // Sets the particle's velocity field.
  void SetAcceleration(s32 i, const ZVec3& v) { m_particles[i].velocity = v; }
  void GetParticleState(s32 i, ZVec3* position, ZVec3* velocity, float* mass) const;
  void GetParticleStateEx(s32 i, ZVec3* position, ZVec3* velocity, float* mass, ZVec3* previous) const;
  void SetParticleState(s32 i, const ZVec3& position, const ZVec3& velocity, float mass);
  void SetParticleStateEx(s32 i, const ZVec3& position, const ZVec3& velocity, float mass,
                          const ZVec3& previous);
  void SetParticleStateFull(s32 i, const ZVec3& position, const ZVec3& velocity, float mass,
                            const ZVec3& previous, const ZVec3& last);
  // Adds the offset to the position and the previous position.
  void TranslateParticle(s32 i, const ZVec3& offset);
  void Translate(const ZVec3& offset);
  float ParticleDistance(s32 a, s32 b) const;
  // Position, last and previous position all at p.
  void PlaceParticle(s32 i, const ZVec3& p);
  // Owners read and write particles directly (a ragdoll pins one with PinnedMass).
  ConstrainedParticle* GetParticles() { return m_particles; }
  const ConstrainedParticle* GetParticles() const { return m_particles; }

  // Initialising operations: an index n outside the count logs a warning and changes nothing; the
  // particles a and b must exist (the check fails otherwise).
  // Particle n at the position (also its previous position), with the velocity and the mass.
  void InitParticle(s32 n, const ZVec3& position, const ZVec3& velocity, float mass);
  // Constraint n joins a and b at their current distance.
  void InitConstraint(s32 n, s32 a, s32 b);
  // Special constraint n keeps a and b at least their current distance apart.
  void InitSpecialConstraintLower(s32 n, s32 a, s32 b);
  void InitSpecialConstraint(s32 n, s32 a, s32 b);

  // Counts: a count above the current one logs an error and calls the fatal-error hook (for the
  // particles only with check set; a count above the capacity fails the check whatever it is).
  void SetNumParticles(s32 count, bool check);
  void SetNumConstraints(s32 count);
  void SetNumSpecConstraints(s32 count);
  void SetNumTensionConstraints(s32 count);
  s32 GetNumParticles() const { return m_numParticles; }
  s32 GetNumConstraints() const { return m_numConstraints; }
  s32 GetNumSpecConstraints() const { return m_numSpecConstraints; }
  s32 GetNumTensionConstraints() const { return m_numTensionConstraints; }
  const ParticleConstraint* GetConstraints() const { return m_constraints; }
  const SpecialConstraint* GetSpecialConstraints() const { return m_specialConstraints; }
  // The arrays shrink to their counts, keeping their contents (the capacities with them).
  void Compact();
  // The other system's counts and a copy of its arrays (a count of 0 leaves no array).
  void CopyFrom(const ConstrainedParticleSystem& other);

  // Settings ------------------------------------------------------------------------------------
  bool HasSkeletonLimits() const { return m_skeletonLimits; }
  bool IsUpdateRefused() const { return m_updateRefused; }
  // The next sub-step of Update runs that many solver iterations instead of 3 (0: none pending).
  void SetIterationOverride(s32 iterations) { m_iterationOverride = iterations; }
  s32 GetIterationOverride() const { return m_iterationOverride; }
  float GetLastTimeStep() const { return m_lastTimeStep; }
  bool AreSoundsMuted() const { return m_soundsMuted; }
  void SetSoundsMuted(bool on) { m_soundsMuted = on; }
  bool WereSoundsMuted() const { return m_soundsMutedBefore; }
  // Geoms (a table of GeomRefs the caller keeps) whose world boxes UpdateBoundingBox tests against
  // the body's box; null for none.
  void SetWatchedGeoms(REFTAB* table) { m_watchedGeoms = table; }
  bool OverlapsWatchedGeom() const { return m_overlapsWatchedGeom; }
  // Made by the first UpdateBoundingBox; null before.
  ZCollisionCache* GetCollisionCache() const { return m_collisionCache; }

  // Solver (constrainedparticlesystemsolve.cpp) ---------------------------------------------------
  // Each iteration: the joint limits (skeleton limits only), then 4 rounds of a special pass and a
  // distance pass. 0 or fewer iterations do nothing.
  void Simulate(s32 iterations);
  // One distance pass.
  void SatisfyDistanceConstraints();
  // Rest lengths and the 13 special constraints from the current pose (ragdollskeleton.cpp).
  void SatisfyConstraints();

  // Time step (constrainedparticlesystemstep.cpp) ------------------------------------------------
  // Advances the frame of dt seconds (positive) in three sub-steps of solving, integration and
  // collision; returns the body's motion measure (0 once particle 0 fell below y = -10000). A system
  // that refuses Update fails the check and answers 0.
  float Update(float dt, bool inWater, float waterLevel);
  // One damped Verlet step with a fixed gravity of 1500.
  void Integrate(float dt);
  // A radial push away from the centre; strengths below 0.001 do nothing.
  void ApplyExplosion(const ZVec3& centre, float strength);
  // A push along the direction spread over the body, nearer particles taking more; a zero direction
  // gives the radial push of ApplyExplosion at the point.
  void ApplyImpulseAt(const ZVec3& point, float strength, const ZVec3& direction);

  // Collision (constrainedparticlesystemcollide.cpp) ---------------------------------------------
  // Measures the body, keeps the collision cache around it and tests the watched geoms.
  void UpdateBoundingBox();
  // Moves particles out of the cached triangles: the swept waist particle, and the body capsules of
  // a ragdoll body.
  void CollideWithCache();
  void CollideBodyCapsules();

  // Saving (constrainedparticlesystemsave.cpp) ---------------------------------------------------
  // Counts, particles (position, last, previous position, velocity) and both constraint tables;
  // masses and settings come from the construction. Always true.
  bool Save(ZSaveGame* writer);
  // Reads what Save wrote into a system built the same way. A damaged save (a count above a
  // capacity, a constraint joining particles that do not exist, a save that runs short) logs an error
  // and answers false with the system unchanged.
  bool Load(ZLoadGame* reader);
  // The particles alone, for the particle count the system has. SaveParticles is always true;
  // LoadParticles fails (system unchanged) on a save that runs short.
  bool SaveParticles(ZSaveGame* writer);
  bool LoadParticles(ZLoadGame* reader);

 private:
  // The fields every constructor sets alike, and the particle array of the count.
  void InitCommon();
  void AllocateArrays(s32 particles, s32 constraints, s32 specials);
  void FreeArrays();
  void AdoptCopies(const ConstrainedParticleSystem& source);
  static void AddInstance();
  static void ReleaseInstance();
  // Sets the count unless it is above the current one (when asked: the message is logged and the
  // fatal-error hook called) or outside the capacity (the check fails).
  static void SetCount(s32& field, s32 count, s32 capacity, bool checkCurrent, const char* message);
  bool InitIndexValid(s32 n, s32 count, const char* warning) const;
  void InitSpecial(s32 n, s32 a, s32 b, const char* warning);
  // The pair joins two particles of the system at their distance; other indices fail the check.
  void JoinParticles(ParticlePair& pair, s32 a, s32 b);

  // The ragdoll body (16 particles) is there, so the joint limits and body capsules may run.
  bool HasRagdollBody() const;
  // Calls the correction with every pair of the table that joins two particles, and those two.
  template <typename Pair, typename Correct>
  void ForEachJoinedPair(Pair* pairs, s32 count, Correct correct);
  void SpecialPass();
  void DistancePass();
  void ApplyJointLimits();
  void BuildRagdollBody();

  void RebuildHistory(float stepsPerSubStep);
  void SubStep(float damping, float drop, bool inWater, float waterLevel);
  float MotionMeasure(float dt, float steps);

  void UpdateCollisionCache(const ZVec3& centre, const ZVec3& halfSize);
  void TestWatchedGeoms(const ZVec3& minimum, const ZVec3& maximum);
  void SweptPass();
  void SweepParticle(ConstrainedParticle& p);
  void CollideHeadCapsule(const ZCachedTriangle& triangle, u32 owner);
  void CollideLimbCapsules(const ZCachedTriangle& triangle, u32 owner);

  bool m_soundsMuted = false;
  bool m_soundsMutedBefore = false;
  REFTAB* m_watchedGeoms = nullptr;
  bool m_overlapsWatchedGeom = false;
  ConstrainedParticle* m_particles = nullptr;
  ParticleConstraint* m_constraints = nullptr;
  SpecialConstraint* m_specialConstraints = nullptr;
  bool m_updateRefused = false;
  s32 m_numParticles = 0;
  s32 m_numConstraints = 0;
  s32 m_numSpecConstraints = 0;
  s32 m_numTensionConstraints = 0;
  bool m_skeletonLimits = false;
  s32 m_iterationOverride = 0;
  ZCollisionCache* m_collisionCache = nullptr;
  float m_lastTimeStep = -1.0f;
  // The lengths the arrays were allocated with.
  s32 m_particleCapacity = 0;
  s32 m_constraintCapacity = 0;
  s32 m_specialCapacity = 0;

  static s32 s_instances;
  static float s_gravity;
  static float s_bonesOn;
  static CConsoleCommandFloat* s_gravityCommand;
  static CConsoleCommandFloat* s_bonesOnCommand;
};
