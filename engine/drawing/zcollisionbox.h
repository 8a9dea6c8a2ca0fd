// The collision box: the query record through which movers, thrown items and rigid bodies ask the
// scene's collision geometry about the space around them. The caller describes an oriented box,
// hands over a buffer it owns (normally on its stack), and has the collision object fill it with
// every collision triangle strip inside the box, re-expressed in the box's own space. Every later
// question (a swept ellipsoid, a ray, an oriented box, a push-out from a blocker box) is answered
// from that buffer alone, without touching the scene again.
//
// Box space: for a world point p, x = (p - centre).row2, y = (p - centre).row1, z = (p - centre).row0
// of the orientation (the engine convention of ZMat3); vectors the same without the centre.
//
// Gathered-strip buffer (shared with the collision object, the collision cache and the decals):
// strips follow each other from the buffer's start, each a 24-byte ZGatheredStrip head and then its
// n vertices (three floats each, box space). Triangle i of a strip is (v[i], v[i+1], v[i+2]) for even
// i and (v[i+2], v[i+1], v[i]) for odd i. A source strip holds at most 17 vertices, so one strip needs
// at most 228 bytes; the gather stops as soon as fewer remain. Per-strip bounds, when computed, start
// at the first 16-byte boundary after the strips: one ZGatheredStripBounds per strip while they fit.
//
// Nothing here allocates: the strips live in the caller's buffer and a sweep keeps its contacts on
// its own stack. One gather at a time; the box is not reentrant.
#pragma once

#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZCollisionBase;

// One strip of a gathered-strip buffer: this 24-byte head, then its vertices. The scene node is held
// as its GeomRef and the octree item as its index in the node's collision octree, so that the head
// keeps its 32-bit fields.
struct ZGatheredStrip {
  u32 vertexCount;
  s32 firstPosition;  // the source position of the strip's first vertex (even)
  u32 id0;            // the source strip reference: packed index position, length and parity
  u32 id1;            // the source strip reference: the mesh record's offset in the primitive buffer
  u32 node;           // GeomRef of the scene node that carries the geometry
  u32 item;           // the strip's item in the node's collision octree
};
static_assert(sizeof(ZGatheredStrip) == 24, "the strip head is six words");

// The box of one gathered strip, box space.
struct ZGatheredStripBounds {
  ZVec3 min;
  ZVec3 max;
};
static_assert(sizeof(ZGatheredStripBounds) == 24, "a bounds record is six floats");

// A segment or ray hit. Rays here write every field but the part; the collision object's segment
// queries write the part of a linked object and the primitive.
struct ZCollisionBoxHit {
  float t = 1.0f;  // in: the best fraction so far (1.0 to start); out: the nearest hit's
  ZVec3 point{};   // start + direction x t
  ZBaseGeom* node = nullptr;
  ZVec3 a{}, b{}, c{};   // the hit triangle in the winding it was tested with
  s32 triangle = -1;     // the triangle's position in its strip (-1 from the box's rays)
  s32 part = -1;         // the bone of a linked object that was hit
  u32 id0 = 0, id1 = 0;  // the hit strip's identification words
  u32 primitive = 0;     // the hit node's primitive record
};

// What a sweep stands on.
struct ZCollisionBoxGround {
  u32 id0 = 0;
  u32 id1 = 0;
  u8 hit = 0;
};

// One contact of a sweep, in its unit-sphere space: the direction points out of the surface.
struct ZSweepContact {
  ZVec3 direction;
  ZVec3 planePoint;
};

class ZCollisionBox {
 public:
  static constexpr u32 MaxStripBytes = 24 + 17 * 12;  // a 17-vertex strip
  static constexpr int MaxContacts = 1024;

  // The owner is the collision object that gathers for this box; null: the renderer module's.
  explicit ZCollisionBox(ZCollisionBase* owner = nullptr) : m_owner(owner) { Clear(); }

  // Record upkeep ---------------------------------------------------------------------------------
  // Zeroes the buffer, its size, the bounds, the own times and both flags.
  void Clear();
  void SetStripBuffer(void* buffer, s32 size);
  // gathering := true, blocker := none.
  void BeginGather();
  void EndGather() { m_gathering = 0; }
  bool IsGathering() const { return m_gathering != 0; }
  void SetBox(const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfExtents);
  // Own time and time step in seconds; 0 selects the system's game time or frame time.
  void SetTimes(float time, float step);
  float GetTime() const;
  float GetTimeStep() const;
  void SetGroundRef(u32 ref) { m_groundRef = ref; }
  u32 GetGroundRef() const { return m_groundRef; }
  // The node of the ground reference; the default when it does not resolve.
  ZBaseGeom* GetGroundNode(ZBaseGeom* defaultNode) const;
  // The node of the floor the last sweep found; null when none.
  ZBaseGeom* GetLastGroundNode() const { return m_groundNode; }
  void SetCallerVector(const ZVec3& v) { m_callerVector = v; }
  const ZVec3& GetCallerVector() const { return m_callerVector; }
  // The blocker box of PushOutOfBlocker: its axes (engine convention), world centre and half sizes.
  void SetBlocker(const ZMat3& axes, const ZVec3& centre, const ZVec3& halfSizes);
  // A geom whose strips the sweeps pass through (a ladder's guide spline); 0: none. Cleared by
  // BeginGather.
  void SetOwnerRef(u32 ref) { m_skipRef = ref; }
  u32 GetOwnerRef() const { return m_skipRef; }
  // A moving obstacle's ellipsoid (rotation, world centre, half axes along its rotation's axes): the
  // sweeps keep the swept ellipsoid out of it too. Cleared by BeginGather.
  void SetEllipsoid(const ZMat3& rotation, const ZVec3& centre, const ZVec3& radii);
  void ClearEllipsoid() { m_ellipsoidSet = 0; }
  bool HasEllipsoid() const { return m_ellipsoidSet != 0; }

  // Box-space transforms (in place, and from a source).
  void LocalToWorldPoint(ZVec3* p) const { *p = LocalToWorldPoint(*p); }
  void WorldToLocalPoint(ZVec3* p) const { *p = WorldToLocalPoint(*p); }
  void LocalToWorldVector(ZVec3* v) const { *v = LocalToWorldVector(*v); }
  void WorldToLocalVector(ZVec3* v) const { *v = WorldToLocalVector(*v); }
  ZVec3 LocalToWorldPoint(const ZVec3& p) const { return m_orientation.LocalToParent(p) + m_centre; }
  ZVec3 WorldToLocalPoint(const ZVec3& p) const { return m_orientation.ParentToLocal(p - m_centre); }
  ZVec3 LocalToWorldVector(const ZVec3& v) const { return m_orientation.LocalToParent(v); }
  ZVec3 WorldToLocalVector(const ZVec3& v) const { return m_orientation.ParentToLocal(v); }

  // Queries ---------------------------------------------------------------------------------------
  // Fills the buffer with the strips inside the box whose surface class bits meet the mask (32:
  // movement and physics, 1: thrown items) and clears the bounds. False, with an error in the log,
  // when the buffer ran short; the strips gathered until then stay usable.
  bool GatherStrips(u32 classMask);
  // Computes the per-strip bounds behind the strips, as many as fit. Nothing without a buffer.
  void GatherStripsWithBounds();
  // Moves an ellipsoid of the radii (world axes) from start towards *end: *end becomes the resolved
  // position, *velocity the achieved movement per 1/60 s, the ground record and the ground node and
  // reference what it stands on. Always false; the outcome is in the outputs.
  bool SweepEllipsoid(ZCollisionBoxGround* ground, const ZVec3& start, ZVec3* end, const ZVec3& radii,
                      ZVec3* velocity, uword unused);
  // The nearest strip triangle on start + t direction, 0 <= t < 1 (world space; the record's point
  // in world space, its triangle in box space). Back faces count only when two-sided.
  bool RayCast(ZCollisionBoxHit* hit, const ZVec3& start, const ZVec3& direction, bool twoSided);
  // The same in box space.
  bool RayCastLocal(ZCollisionBoxHit* hit, const ZVec3& start, const ZVec3& direction, bool twoSided);
  // Whether an ellipsoid of the radii (world axes) at the point meets the obstacle ellipsoid: when it
  // does, the point is moved out of it (along the line from the obstacle's centre) and the answer is
  // true. False without an obstacle. The two are taken as one ellipsoid of the summed half axes.
  bool CollidePoint(ZVec3* point, const ZVec3& radii) const;
  // Whether any strip triangle meets the oriented box (world centre, half sizes along its own axes).
  bool HitsOrientedBox(const ZMat3& orientation, const ZVec3& centre, const ZVec3& halfExtents);
  // Pushes a world point inside the blocker (grown by the extra half sizes) out along its x or z
  // axis, whichever is nearer. False without a blocker or when the point is not inside.
  bool PushOutOfBlocker(ZVec3* point, const ZVec3& extraHalfSizes);

  // Sweep steps, public for their own tests -----------------------------------------------------------
  // Resolves the box-space end e of a sweep from s (unit-sphere space inside); fills the ground.
  void ResolveUnitSphere(ZVec3* e, const ZVec3& s, const ZVec3& radii, ZCollisionBoxGround* ground);
  // The contacts of the unit sphere at p (unit space, scale = 1 / radii); answers how many.
  int CollectSphereContacts(ZSweepContact* contacts, const ZVec3& p, const ZVec3& scale,
                            ZCollisionBoxGround* ground);
  // A sphere (centre p, radius r) against a triangle: m from p toward the surface, depth r - distance.
  static bool SphereTriangleContact(const ZVec3& p, float r, const ZVec3& q0, const ZVec3& q1,
                                    const ZVec3& q2, ZVec3* m, float* depth);
  // p - q0 = s n + u e1 + v e2 by Cramer's rule; false when |determinant| < 1e-6.
  static bool SolveTriangleFrame(const ZVec3& d, const ZVec3& n, const ZVec3& e1, const ZVec3& e2, float* s,
                                 float* u, float* v);
  // The point of segment ab nearest p; false when it lies beyond the limit. *away is the unit
  // direction from it to p (random when p lies on the segment).
  static bool ClosestOnSegment(const ZVec3& p, const ZVec3& a, const ZVec3& b, float limit, float* distance,
                               ZVec3* away);
  static ZVec3 RandomUnitVector();

  // State -----------------------------------------------------------------------------------------
  s32* StripCountField() { return &m_stripCount; }
  u32 GetStripCount() const { return u32(m_stripCount); }
  u8* GetStripBuffer() const { return m_buffer; }
  s32 GetBufferSize() const { return m_bufferSize; }
  const ZGatheredStripBounds* GetBounds() const { return m_bounds; }
  u32 GetBoundsCount() const { return m_boundsCount; }
  const ZMat3& GetOrientation() const { return m_orientation; }
  const ZVec3& GetCentre() const { return m_centre; }
  const ZVec3& GetHalfExtents() const { return m_halfExtents; }

 private:
  // Calls visit(index, head, vertices) for each strip that lies wholly inside the buffer.
  template <class Visit>
  void ForEachStrip(Visit visit) const;
  ZCollisionBase* Owner() const;
  bool StripSphereMisses(u32 index, const ZVec3& p, const ZVec3& scale) const;
  void AddTriangleContacts(const ZGatheredStrip& head, const ZVec3& q0, const ZVec3& q1, const ZVec3& q2,
                           const ZVec3& p, const ZVec3& scale, ZSweepContact* contact, bool* isContact,
                           ZCollisionBoxGround* ground);
  void VelocityOfSweep(ZVec3* velocity, const ZVec3& s, const ZVec3& e, const ZVec3& requested) const;

  ZCollisionBase* m_owner;
  ZBaseGeom* m_groundNode = nullptr;
  u32 m_groundRef = 0;
  s32 m_stripCount = 0;
  u8* m_buffer = nullptr;
  s32 m_bufferSize = 0;
  ZGatheredStripBounds* m_bounds = nullptr;
  u32 m_boundsCount = 0;
  ZMat3 m_orientation{};
  ZVec3 m_centre{};
  ZVec3 m_halfExtents{};
  ZVec3 m_callerVector{};
  float m_time = 0.0f;
  float m_timeStep = 0.0f;
  ZMat3 m_blockerAxes{};
  ZVec3 m_blockerCentre{};
  ZVec3 m_blockerHalf{};
  u8 m_blockerSet = 0;
  u8 m_gathering = 0;
  u32 m_skipRef = 0;
  ZMat3 m_ellipsoidMat{};
  ZVec3 m_ellipsoidCentre{};
  ZVec3 m_ellipsoidRadii{};
  u8 m_ellipsoidSet = 0;
};
