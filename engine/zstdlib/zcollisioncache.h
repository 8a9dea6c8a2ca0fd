// A moving object's private copy of the static collision triangles around it. The cache stores an
// oriented box enlarged by a margin, fills a table with the triangles the scene's collision data
// holds inside it, and gathers again only when the object's box leaves the stored one, so that the
// object's many collision questions per frame do not go to the scene every time.
//
// The table is a REFTAB of 31-word records: the reference word holds the GeomRef of the triangle's
// scene node; the extra words hold the floats of a ZCachedTriangle, packed from their start.
#pragma once

#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmat3.h"

class ZBaseGeom;
class ZCollisionBase;
struct ZGatheredStrip;

struct ZCachedTriangle {
  ZVec3 normal;  // unit, on the front side (the face the renderer draws)
  // Inverse of the array with rows b - a, c - a, normal: for q = point - a, q . column 0 and
  // q . column 1 are the barycentric coordinates and q . column 2 the distance from the plane.
  ZMat3 inverseEdges;
  ZVec3 a;
  // Kept with the keep-all-vertices switch only: the other corners and one unit normal per edge
  // (a-b, b-c, c-a), each pointing out of the triangle within its plane.
  ZVec3 b;
  ZVec3 c;
  ZVec3 sideNormals[3];
};
static_assert(sizeof(ZCachedTriangle) == 30 * sizeof(float), "thirty floats in the record's extra words");

class ZCollisionCache {
 public:
  static constexpr int RecordsPerBlock = 64;
  static constexpr int ExtraWords = 30;
  // Node flag of the geoms that answer with a collision quad.
  static constexpr u32 QuadNodeFlag = 0x400000;
  // Extra-data flag of geoms whose strips the skip switch leaves out.
  static constexpr u32 SkippedGeomFlag = 0x2;
  static constexpr u32 StripBufferBytes = 102400;
  static constexpr int MaxQuadNodes = 256;

  ZCollisionCache(uword passValue, float margin, u32 stripQueryValue, u8 byteOption);
  // With a first box, filled at once; a facing direction drops the triangles that face along it.
  ZCollisionCache(uword passValue, const ZVec3& position, const ZMat3& orientation, const ZVec3& halfSizes,
                  float margin, u32 stripQueryValue, const ZVec3* facingDirection, u8 byteOption);
  ZCollisionCache(const ZCollisionCache&) = delete;
  ZCollisionCache& operator=(const ZCollisionCache&) = delete;
  ~ZCollisionCache();

  // Keeps the table while the box lies inside the stored box; otherwise (and always with force)
  // stores the box with the margin added and gathers the triangles again.
  void Update(const ZVec3& position, const ZMat3& orientation, const ZVec3& halfSizes, bool force);
  // Gathers again for the stored box, after the scene changed; nothing before the first box.
  void Refresh();
  // Whether the segment origin + t dir (t in [0, 1]) hits a cached triangle.
  bool RayHitsAny(const ZVec3& origin, const ZVec3& dir, bool twoSided);
  void DeleteTable();

  void SetKeepAllVertices(bool on) { m_keepAllVertices = on; }
  void SetAddDynamicQuads(bool on) { m_addDynamicQuads = on; }
  void SetSkipFlaggedGeoms(bool on) { m_skipFlaggedGeoms = on; }
  void SetFacingFilter(const ZVec3* direction);

  REFTAB* GetTable() { return m_table; }
  bool IsValid() const { return m_valid != 0; }
  uword GetPassValue() const { return m_passValue; }
  u8 GetByteOption() const { return m_byteOption; }
  const ZVec3& GetPosition() const { return m_position; }
  const ZMat3& GetOrientation() const { return m_orientation; }
  const ZVec3& GetHalfSizes() const { return m_halfSizes; }

  // A record's triangle and the GeomRef of its scene node.
  static ZCachedTriangle TriangleOf(const uword* record);
  static u32 GeomRefOf(const uword* record) { return u32(record[0]); }

 private:
  bool BoxInsideStored(const ZVec3& position, const ZMat3& orientation, const ZVec3& halfSizes) const;
  void Rebuild();
  void AddDynamicQuads(ZCollisionBase* collision);
  void AddStrips(ZCollisionBase* collision);
  void AddStrip(const ZGatheredStrip& head, const u8* vertices);
  // Adds the triangle, given in its source winding, unless two of its corners are equal.
  void AddTriangleIfDistinct(ZBaseGeom* node, u32 geomRef, const ZVec3& a, const ZVec3& b, const ZVec3& c);
  void AddTriangle(ZBaseGeom* node, u32 geomRef, const ZVec3& a, const ZVec3& b, const ZVec3& c);

  REFTAB* m_table = nullptr;
  u8 m_valid = 0;
  uword m_passValue;
  ZVec3 m_position = {0.0f, 0.0f, 0.0f};
  ZMat3 m_orientation;
  ZVec3 m_halfSizes = {-1.0f, -1.0f, -1.0f};
  u8 m_facingFilter = 0;
  ZVec3 m_facingDirection = {0.0f, 0.0f, 0.0f};
  float m_margin;
  u32 m_stripQueryValue;
  u8 m_keepAllVertices = 0;
  u8 m_addDynamicQuads = 0;
  u8 m_skipFlaggedGeoms = 0;
  u8 m_byteOption;
};

// The segment origin + t dir, t in [0, 1], against one cached triangle (corner a, inverse edge
// matrix m). One-sided tests take only hits on the front. The hit point and t are written on a hit.
bool RayCachedTriangleHit(ZVec3* point, float* t, const ZVec3& origin, const ZVec3& dir, const ZVec3& a,
                          const ZMat3& m, bool twoSided);
