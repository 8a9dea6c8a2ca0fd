// A ragdoll: a character turned into the sixteen particles of a constrained particle system (the
// ragdoll body of engine/dynamics), stepped each frame until the body comes to rest, with the
// character's root carried along and its bones solved back from the particles.
//
// Particles and the bones they start from (skeleton bone ids): 0 head 23, 1 neck 22, 2 and 3 upper
// arms 19 and 15, 4 and 7 forearms 20 and 16, 5 and 6 the shoulders (the chest bone 11 moved across
// its frame), 8 and 9 thighs 7 and 3, 10 and 11 hands 21 and 17, 12 and 13 shins 8 and 4, 14 and 15
// feet 9 and 5. The bone slots map 23 fixed bone ids to the character's bone indices (-1 when the
// skeleton lacks one). Particles are in world space; bone records in the character's frame.
//
// Lifecycle: free -> taken (pool) -> Init and Activate (bone modifier) -> active -> settled (Step
// clears active) -> free again. Main thread only. Parts: pins, impulses and saving in zragdoll.cpp,
// building, stepping and the bone solve in zragdollsolve.cpp.
#pragma once

#include "engine/zstdlib/zmat3.h"

class ConstrainedParticleSystem;
class ZLNKOBJ;
class ZLoadGame;
class ZRagdollPool;
class ZSaveGame;
struct ZSkeletonData;

class ZRagdoll {
 public:
  static constexpr int ParticleCount = 16;
  static constexpr int SlotCount = 23;
  static constexpr s32 StartCountdown = 1000;
  static constexpr float StartThreshold = 150.0f;
  static constexpr float StartMotion = 1500.0f;
  static constexpr float PinnedWeight = 10000.0f;

  ZRagdoll() = default;
  ZRagdoll(const ZRagdoll&) = delete;
  ZRagdoll& operator=(const ZRagdoll&) = delete;
  // Deletes the particle system.
  ~ZRagdoll();

  // The pool whose settings (nailgun, forcemult, flymo, extra control) the ragdoll follows.
  void SetPool(ZRagdollPool* pool) { m_pool = pool; }

  // Activation: settle allowed, countdown, threshold, motion and settle counter at their start values,
  // active.
  void Activate();
  // Stores the flag; a change from false to true restarts the countdown, threshold, motion and settle
  // counter.
  void SetSettleAllowed(bool allowed);
  bool IsActive() const { return m_active != 0; }
  void SetActive(bool on) { m_active = on ? 1 : 0; }
  bool IsSettleAllowed() const { return m_settleAllowed != 0; }

  // Building (zragdollsolve.cpp) --------------------------------------------------------------------
  // Clears the pins, takes the character, its bind bones, current bones, bone count and the game time,
  // maps the bones and makes the particle system when there is none.
  void Bind(ZLNKOBJ* character);
  // Bind, Build, then forgets the current bones.
  void Init(ZLNKOBJ* character);
  // Rest lengths from the bind pose, particles at the current pose, joint limits applied, root point.
  void Build();
  // The bone slots from the character's skeleton.
  void MapBones();

  // Stepping (zragdollsolve.cpp) ---------------------------------------------------------------------
  // One frame of the time step (seconds, clamped to [0.005, 0.03]); true while still simulating, and
  // then mat and movement hold the root's turn and movement for the frame.
  bool Step(ZMat3* mat, ZVec3* movement, float timeStep);
  // The body's facing and hips point, both in the character's frame.
  void BodyDirection(ZVec3* direction, ZVec3* point);
  void RootMotion(ZMat3* mat, ZVec3* movement);
  // Solves the character's bones (model space, one record per bone) from the particles.
  void UpdateBones(ZMatPos* bones);
  // The rotation about the unit axis by the angle of that cosine and sine, in the engine's row
  // convention: each row is the turned basis axis, so LocalToParent turns a vector.
  static ZMat3 AxisAngleMatrix(const ZVec3& axis, float cosine, float sine);

  // Pins, impulses and particles (zragdoll.cpp) ------------------------------------------------------
  // Pins the particle (0..15) to the position; false when a far pin broke.
  bool Pin(int particle, const ZVec3& position);
  void Unpin(int particle);
  bool IsPinned(int particle) const;
  // The particle's position; false (zero) without particle system or outside 0..15.
  bool GetParticle(ZVec3* position, int particle) const;
  // Activates and pushes the body; with nailgun on, nails it to the wall behind.
  void ApplyImpulse(const ZVec3& point, const ZVec3& direction, float strength);

  // Saved games (zragdoll.cpp) -----------------------------------------------------------------------
  void Save(ZSaveGame* writer);
  // Reads what Save wrote into a fresh particle system; false for a damaged record.
  bool Load(ZLoadGame* reader);
  // After a load: the character from its GeomRef, bound again when there are particles.
  void Reinit();

  ZLNKOBJ* GetCharacter() const { return m_character; }
  ConstrainedParticleSystem* GetParticleSystem() const { return m_particles; }
  const ZVec3& GetRootPoint() const { return m_rootPoint; }
  s32 GetCountdown() const { return m_countdown; }
  float GetThreshold() const { return m_threshold; }
  float GetMotion() const { return m_motion; }
  s32 GetSettleCounter() const { return m_settleCounter; }
  s32 GetSlot(int slot) const { return m_slots[slot]; }
  ZTime GetActivationTime() const { return m_activationTime; }

 private:
  // Where the particles go for a bone set (model space, one per bone).
  void PlaceParticles(const ZMatPos* bones);
  // The bone's world matrix and position from the bone set, and the two vectors of its record.
  void GetBoneState(const ZMatPos* bones, int bone, ZMat3* mat, ZVec3* pos, ZVec3* first, ZVec3* second);
  void SetBoneWorld(int bone, const ZMat3& mat, const ZVec3& pos, ZMatPos* bones);
  void FollowParent(int bone, ZMatPos* bones);
  // Step's parts.
  void ApplyPins();
  void Settle(float motion);
  // The bone solve's parts; each writes its bone (marking it) when the slot's bone exists.
  void WriteSlot(int slot, const ZMat3& frame, const ZVec3& pos, ZMatPos* bones, bool* marked);
  void FollowSlot(int slot, ZMatPos* bones, bool* marked);
  ZMat3 SolveArm(int slot, int from, int to, const ZMat3& chest, const ZMat3* upper, ZMatPos* bones,
                 bool* marked);
  ZMat3 SolveThigh(int slot, int from, int to, const ZMat3& legs, ZMatPos* bones, bool* marked);
  void SolveShin(int slot, int from, int to, const ZMat3& thigh, ZMatPos* bones, bool* marked);
  ZVec3 P(int particle) const;
  const ZSkeletonData* Skeleton() const;
  float Nailgun() const;

  ZVec3 m_rootPoint = {};
  u8 m_settleAllowed = 0;
  u8 m_active = 0;
  s32 m_countdown = 0;
  float m_threshold = 0.0f;
  float m_motion = 0.0f;
  s32 m_settleCounter = 0;
  s32 m_boneCount = 0;
  ZTime m_activationTime = 0;
  const ZMatPos* m_currentBones = nullptr;
  const ZMatPos* m_bindBones = nullptr;
  ZLNKOBJ* m_character = nullptr;
  u32 m_characterRef = 0;
  u8 m_hasParticles = 0;
  s32 m_pinned[ParticleCount] = {};
  s32 m_pinCounters[ParticleCount] = {};
  ZVec3 m_pins[ParticleCount] = {};
  ConstrainedParticleSystem* m_particles = nullptr;
  s32 m_slots[SlotCount] = {};
  ZRagdollPool* m_pool = nullptr;
};
