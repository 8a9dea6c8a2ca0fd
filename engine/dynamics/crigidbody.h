// The rigid-body routine ("ZGEOM_QRigidBody"): makes its geom fall, tumble, bounce and come to rest.
// The body is not a full rigid-body state: four particles at the corners of a tetrahedron (particles
// 1 to 4 of a five-particle ConstrainedParticleSystem; particle 0 is never placed) are held together
// by its six edges, and every vertex of the geom's collision shape is a fixed weighted sum of the four
// (the weights sum to 1). Each step integrates the particles, resolves the swept centroid and the
// vertex rays against the scene's collision strips (or a collision cache), pushes the corrections
// back onto the particles and rebuilds the geom's world frame from them.
//
// A body sleeps until a message wakes it (Activate, RigidBodyEnable, ProjectileHit, an explosion
// within 500 units, SetVelocity). Awake, it steps once per frame until its smoothed motion falls below
// a threshold that slowly rises, or 1000 steps have passed; it then sleeps and, by default, removes
// itself from the geom, leaving the object where it came to rest.
//
// Message data goes by address inside a ZMsgRecord scope (engine/geomsbase/zmsgrecord.h) with the
// record types below: ExplodeBomb, IKBomb_Explode and SetPosition a ZVec3, SetMaterial an s32,
// SetSndInfo a SoundInfo, SetVelocity a PosePair, ProjectileHit a ZProjectileHitRecord. A message
// without a record only wakes (or does nothing); non-finite data is ignored.
//
// Building, messages and saving in crigidbody.cpp; the step and the contact response in
// crigidbodystep.cpp. Main thread only: the strip buffer of the step is one static buffer.
#pragma once

#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZCollisionBox;
class ZCollisionCache;
struct ZCachedTriangle;

class CRigidBody : public ZRoutineBase {
 public:
  // The vertex list holds this many; further unique vertices are dropped with a warning.
  static constexpr s32 MaxVertices = 1000;
  static constexpr s32 StepsPerWaking = 1000;
  static constexpr float WakeEnergy = 3200.0f;
  static constexpr float WakeRestThreshold = 400.0f;
  static constexpr float ExplosionRange = 500.0f;
  // Frames longer than this step this long; the rest of the frame is dropped.
  static constexpr float MaxStep = 0.05f;
  // Engine ticks (1/1024 s) without contact before another impact sound may play.
  static constexpr ZTime SoundGapTicks = 153;
  static constexpr u32 StripBufferBytes = 65536;
  // A step settles vertex contacts and the tetrahedron's edges in at most this many rounds.
  static constexpr int ContactRounds = 8;

  // Weights of one vertex: it lies at w[0] P1 + w[1] P2 + w[2] P3 + w[3] P4; s is the sum of their
  // squares.
  struct VertexWeights {
    float w[4];
    float s;
  };
  // Data of SetVelocity: the previous positions become the current ones turned from the first
  // orientation to the second about the centroid and moved back by (secondPos - firstPos).
  struct PosePair {
    ZMat3 first;
    ZMat3 second;
    ZVec3 firstPos;
    ZVec3 secondPos;
  };
  // Data of SetSndInfo: the saved sound info and the impact sounds allowed per waking.
  struct SoundInfo {
    s32 info;
    s32 budget;
  };

  // Registers the eleven messages; a new body is asleep and has no vertices.
  CRigidBody();
  // Deletes the collision cache and the vertex weights in every case.
  ~CRigidBody() override;

  // Up to three entries, each only when of its type: remove at rest (LONG), sound material (SNDREF),
  // sound budget base (LONG). Warns about a body without material while a sound module exists. The
  // budget becomes the base in every case.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Clears fast collide and the node's tree bit 0x1, makes the geom's extra data and stops the frame
  // updates.
  void OnInit() override;
  // The second init pass builds the body.
  void OnStart() override { Build(); }
  // Remove at rest, sound material and budget base.
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  // Reads what SaveState wrote (the particles through the system's checked load). A damaged save
  // answers false and leaves the body asleep as it was built.
  bool LoadState(ZLoadGame* reader) override;
  // The body is built again from the geom's frame once the scene is back (pass 0): a body that was
  // moving resumes from rest.
  void PostLoad(int pass) override;
  // One frame of an awake body (crigidbodystep.cpp).
  void OnFrameUpdate() override;
  // Runs the handler of every registered message that matches; always 0.
  int OnMessage(u16 message, uword data) override;
  // Frees the vertex weights.
  void OnDeinit() override;
  // Gives the particles the motion of the pose pair and wakes the body.
  virtual void SetVelocity(const PosePair& pose);

  // Building ----------------------------------------------------------------------------------------
  // Vertex set, centroid, particles at rest around it, weights and the first transform; clears the
  // node's tree bit 0x20.
  void Build();
  // The particles at rest around the world centroid in the geom's current orientation, the template
  // scaled to the geom's half size.
  void InitParticles();
  // The weights of every vertex of the list in the template, then the transform.
  void ComputeWeights();
  // Body matrix and position from the four particles.
  void ComputeTransform();
  // Solves d = b.x c0 + b.y c1 + b.z c2 by Cramer's rule; false (b untouched) when the determinant's
  // magnitude is below 1e-6.
  static bool Solve3x3(const ZVec3& c0, const ZVec3& c1, const ZVec3& c2, const ZVec3& d, ZVec3* b);

  // Waking and sleeping ---------------------------------------------------------------------------
  // Restarts the countdown, the energy, the threshold and the sound budget; runs the frame updates.
  void Wake();
  // Deletes the cache, stops the frame updates and, with remove at rest, asks to be removed.
  void Sleep();

  // Impulses ----------------------------------------------------------------------------------------
  // The vector at the point, spread by the point's weights in the current tetrahedron; nothing when
  // the tetrahedron is degenerate.
  void ApplyImpulseAtPoint(const ZVec3& point, const ZVec3& vector);
  // Each particle gains w[i] v of displacement per step.
  void ApplyDisplacement(const ZVec3& v, const float w[4]);

  // Stepping (crigidbodystep.cpp) -------------------------------------------------------------------
  // One step of dt seconds; answers the step's motion energy.
  float Step(float dt);
  // One collision and contact pass against the gathered box (default back-end) or the cache.
  void Simulate(ZCollisionBox* box, bool firstPass);
  // Takes the velocity fields' part into the surface out while the mean one points into it; answers
  // the centroid one unit off the surface.
  ZVec3 ResolveCentreContact(const ZVec3& hit, const ZVec3& normal, ZVec3 velocity[4]);
  // Moves the particles so that the vertex at x (weights w, sum of squares s) goes to the target;
  // previous positions and velocity fields stay.
  void ApplyVertexCorrection(const ZVec3& x, const ZVec3& target, const float w[4], float s);
  // The one-sided cast's normal of the hit triangle (box space): (c - a) x (b - a), normalised; the
  // horizontal plane's normal for a triangle whose cross product is shorter than 0.99999.
  static ZVec3 HitNormal(const ZVec3& a, const ZVec3& b, const ZVec3& c);
  // The one-sided test of the cache back-end: the segment start + f direction, 0 < f < 1, against
  // the cached triangle.
  static bool SegmentHitsTriangle(const ZVec3& start, const ZVec3& direction, const ZCachedTriangle& triangle,
                                  ZVec3* hit, float* fraction);
  // Where a vertex moving from previous to current through the plane (point, normal) ends: both
  // projected onto the plane, and a tenth of the slide between them kept.
  static ZVec3 VertexContactTarget(const ZVec3& current, const ZVec3& previous, const ZVec3& planePoint,
                                   const ZVec3& normal);
  // A contact at the world point with the normal on the node (null: none) at the end of a first
  // pass: an impact sound when the budget allows and the body was free of contacts for more than 153
  // ticks; the contact time is noted in every case. Nothing without a sound module.
  void OnImpact(const ZVec3& point, const ZVec3& normal, ZBaseGeom* node);

  // State ---------------------------------------------------------------------------------------------
  bool IsActive() const { return m_active; }
  bool IsFastCollide() const { return m_fastCollide; }
  bool UsesOldCode() const { return m_oldCode; }
  bool RemovesAtRest() const { return m_removeAtRest; }
  s32 GetVertexCount() const { return m_vertexCount; }
  const VertexWeights* GetWeights() const { return m_weights; }
  s32 GetStepCountdown() const { return m_stepCountdown; }
  float GetMotionEnergy() const { return m_motionEnergy; }
  float GetRestThreshold() const { return m_restThreshold; }
  const ZMat3& GetBodyMatrix() const { return m_bodyMatrix; }
  const ZVec3& GetBodyPosition() const { return m_bodyPosition; }
  const ZVec3& GetWorldCentroid() const { return m_worldCentroid; }
  const ZVec3& GetLocalCentroid() const { return m_localCentroid; }
  // The template's vertices as the last InitParticles scaled them, in the geom's frame.
  const ZVec3* GetScaledTemplate() const { return m_template; }
  s32 GetSoundMaterial() const { return m_soundMaterial; }
  s32 GetSoundInfo() const { return m_soundInfo; }
  s32 GetSoundBudget() const { return m_soundBudget; }
  s32 GetSoundBudgetBase() const { return m_soundBudgetBase; }
  ZTime GetLastContactTime() const { return m_lastContactTime; }
  ZCollisionCache* GetCollisionCache() const { return m_collisionCache; }
  ConstrainedParticleSystem* GetParticleSystem() { return m_particleSystem; }
  // The world position of a vertex of the list from the current particles.
  ZVec3 VertexPosition(s32 vertex) const;

 private:
  // One contact of a pass.
  struct Contact {
    bool seen = false;
    ZVec3 point{};
    ZVec3 normal{};
    ZBaseGeom* node = nullptr;
  };
  // The four tetrahedron particles as read for a pass: position, velocity field, previous position.
  struct Corners {
    ZVec3 p[4];
    ZVec3 v[4];
    ZVec3 q[4];
  };

  // Building steps.
  void BuildFromStrips(ZVec3* vertices, s32* count);
  void AddBoundingBoxCorners(ZVec3* vertices, s32* count);
  // Adds the vertex unless one of the list lies closer than the squared distance 0.001.
  void AddUniqueVertex(ZVec3* vertices, s32* count, const ZVec3& v, bool* warned);
  void ComputeCentre(const ZVec3* vertices, s32 count);
  // The geom's bound centre and half size in its frame (a group: its children's box).
  void GeomBounds(ZVec3* centre, ZVec3* halfSize) const;

  // Message handlers.
  void OnProjectileHit(uword data);
  void OnExplosion(uword data, bool fromNodePosition);
  void OnSetPosition(uword data);

  // Step helpers (crigidbodystep.cpp).
  void ReadCorners(Corners* corners) const;
  void WriteCorners(const Corners& corners);
  // The box over every vertex's current and previous position, grown by 10 on every side.
  void StepBox(const Corners& corners, ZVec3* centre, ZVec3* halfSize) const;
  // Gathers the strips (default back-end) or updates the cache; the box handed out, or null.
  ZCollisionBox* PrepareCollision(const ZVec3& centre, const ZVec3& halfSize);
  bool CentreSweep(ZCollisionBox* box, const ZVec3& from, const ZVec3& to, ZVec3 velocity[4], ZVec3* centre,
                   ZVec3* normal, ZBaseGeom** node);
  bool CentreSweepBox(ZCollisionBox* box, const ZVec3& from, const ZVec3& to, ZVec3 velocity[4],
                      ZVec3* centre, ZVec3* normal, ZBaseGeom** node);
  bool CentreSweepCache(const ZVec3& from, const ZVec3& to, ZVec3 velocity[4], ZVec3* centre, ZVec3* normal,
                        ZBaseGeom** node);
  void VertexRays(ZCollisionBox* box, const ZVec3& centre, Contact* contact);
  // The distance pass, then further rounds of vertex rays and distance passes while a vertex still
  // meets a surface.
  void SettleContacts(ZCollisionBox* box);
  bool VertexRayBox(ZCollisionBox* box, const ZVec3& centre, s32 vertex, ZVec3* normal, ZBaseGeom** node);
  // The vertex's world position from the previous positions.
  ZVec3 PreviousVertexPosition(s32 vertex) const;
  bool VertexRayCache(const ZVec3& centre, s32 vertex, ZVec3* normal, ZBaseGeom** node);
  // Moves the vertex onto the plane of the hit as VertexContactTarget says.
  void CorrectVertex(s32 vertex, const ZVec3& planePoint, const ZVec3& normal);
  // The sound of the material mapping between the body and what the node shows.
  void PlayImpactSound(const ZVec3& point, const ZVec3& normal, ZBaseGeom* node);
  // Whether the particles are finite; when not, the body goes back to its last good frame at rest.
  bool KeepFinite();

  u16 m_msgRigidBodyEnable = 0;
  u16 m_msgProjectileHit = 0;
  u16 m_msgExplodeBomb = 0;
  u16 m_msgIKBombExplode = 0;
  u16 m_msgActivate = 0;
  u16 m_msgSetPosition = 0;
  u16 m_msgSetVelocity = 0;
  u16 m_msgSetSndInfo = 0;
  u16 m_msgFastCollide = 0;
  u16 m_msgOldCode = 0;
  u16 m_msgSetMaterial = 0;
  ZCollisionCache* m_collisionCache = nullptr;
  s32 m_vertexCount = 0;
  ConstrainedParticleSystem m_system{ConstrainedParticleSystem::KindRefusingUpdate, 5};
  ConstrainedParticleSystem* m_particleSystem = &m_system;
  ZMat3 m_bodyMatrix{};
  s32 m_stepCountdown = StepsPerWaking;
  float m_motionEnergy = WakeEnergy;
  float m_restThreshold = WakeRestThreshold;
  ZVec3 m_bodyPosition{};
  bool m_active = false;
  bool m_fastCollide = false;
  ZVec3 m_worldCentroid{};
  ZVec3 m_localCentroid{};
  ZVec3 m_centroidOffset{};  // world centroid minus the node's position; kept, not read
  VertexWeights* m_weights = nullptr;
  s32 m_soundInfo = 0;
  s32 m_soundBudget = 10;
  s32 m_soundBudgetBase = 10;
  s32 m_soundMaterial = 0;
  bool m_removeAtRest = true;
  ZTime m_lastContactTime = 0;
  bool m_oldCode = false;
  // The vertex list while the body is built.
  const ZVec3* m_buildVertices = nullptr;
  s32 m_buildCount = 0;
  ZVec3 m_template[4] = {};
};
