/*
 * Keeps a local copy of the collision triangles inside a margin-enlarged oriented box and answers
 * segment tests from it. Update stores the box and calls Rebuild, which empties the table and
 * refills it from the dynamic quads, when these are switched on, and from the collision strips.
 * Both sources end in AddTriangle, which applies the filters and works out the inverse edge matrix
 * that RayCachedTriangleHit tests against. Filters and switches are read while gathering, so a
 * change shows only after the next Rebuild, by Refresh or a forced Update at the latest.
 */
#include "engine/zstdlib/zcollisioncache.h"

#include <cstring>

#include "engine/drawing/zcollisionbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Compared with the length of (b - a) x (c - a), twice the triangle's area: legs of 1 and 0.5 at a
// right angle give 0.5 and fall below it, legs of 2 and 1 give 2.
constexpr float SliverLength = 0.99999f;
constexpr float DegenerateEdgeSq = 1e-9f;
constexpr float ParallelLimit = 1e-6f;

bool AnyTwoEqual(const ZVec3& a, const ZVec3& b, const ZVec3& c) { return a == b || b == c || c == a; }

ZVec3 Column(const ZMat3& m, int c) { return {m.r[0][c], m.r[1][c], m.r[2][c]}; }

// The unit normal of an edge within the triangle's plane, pointing away from the triangle; false
// when the edge is too short for one.
bool SideNormal(ZVec3* side, const ZVec3& from, const ZVec3& to, const ZVec3& normal) {
  *side = Vec3Cross(to - from, normal);
  // With the normal (0, 1, 0) and the third corner at (0, 0, -1), the edge from (0, 0, 0) to (1,
  // 0, 0) gives (0, 0, 1), away from that corner. The length is tested first because Normalize
  // needs one.
  if (side->LengthSq() <= DegenerateEdgeSq) return false;
  side->Normalize();
  return true;
}

}  // namespace

// Construction -----------------------------------------------------------------------------------

ZCollisionCache::ZCollisionCache(uword passValue, float margin, u32 stripQueryValue, u8 byteOption)
    : m_table(new REFTAB(RecordsPerBlock, ExtraWords)),
      m_passValue(passValue),
      m_margin(margin),
      m_stripQueryValue(stripQueryValue),
      m_byteOption(byteOption) {
  m_orientation.SetIdentity();
}

// The keep, quad and skip switches are still off during this first gather, since their setters can
// be called only afterwards.
ZCollisionCache::ZCollisionCache(uword passValue, const ZVec3& position, const ZMat3& orientation,
                                 const ZVec3& halfSizes, float margin, u32 stripQueryValue,
                                 const ZVec3* facingDirection, u8 byteOption)
    : ZCollisionCache(passValue, margin, stripQueryValue, byteOption) {
  // The filter is on before the first gather, so that the first table is filtered like every later
  // one.
  SetFacingFilter(facingDirection);
  Update(position, orientation, halfSizes, true);
}

ZCollisionCache::~ZCollisionCache() { DeleteTable(); }

// Only construction creates a table, so the cache stays without one after this; Rebuild and
// RayHitsAny test for null.
void ZCollisionCache::DeleteTable() {
  delete m_table;
  m_table = nullptr;
}

void ZCollisionCache::SetFacingFilter(const ZVec3* direction) {
  m_facingFilter = direction != nullptr;
  if (direction) m_facingDirection = *direction;
}

ZCachedTriangle ZCollisionCache::TriangleOf(const uword* record) {
  return WordLoad<ZCachedTriangle>(record + 1, 0);
}

// Keeping and gathering ----------------------------------------------------------------------------

// The new box, seen in the stored box's frame, must lie within the stored half sizes on every axis.
bool ZCollisionCache::BoxInsideStored(const ZVec3& position, const ZMat3& orientation,
                                      const ZVec3& halfSizes) const {
  ZMat3 relative;
  Mat3MultiplyTransposedTo(relative, orientation, m_orientation);
  ZVec3 extent = halfSizes;
  // The absolute rotation gives the half extents that enclose the turned box: 1, 1, 1 turned 45
  // degrees about one axis becomes about 1.41, 1.41, 1.
  Mat3AbsTransform(relative, extent);
  ZVec3 centre = m_orientation.ParentToLocal(position - m_position);
  for (int axis = 0; axis < 3; ++axis) {
    if (centre[axis] - extent[axis] < -m_halfSizes[axis] || centre[axis] + extent[axis] > m_halfSizes[axis])
      return false;
  }
  return true;
}

void ZCollisionCache::Update(const ZVec3& position, const ZMat3& orientation, const ZVec3& halfSizes,
                             bool force) {
  m_valid = 1;
  // The initial half sizes of -1 can hold no box, so the first Update gathers even without force.
  // With half sizes 1 and margin 0.5 the stored ones are 1.5, and an unturned object can move 0.5
  // along an axis before the next gather.
  if (!force && BoxInsideStored(position, orientation, halfSizes)) return;
  m_position = position;
  m_orientation = orientation;
  m_halfSizes = halfSizes + ZVec3{m_margin, m_margin, m_margin};
  Rebuild();
}

void ZCollisionCache::Refresh() {
  if (m_valid) Rebuild();
}

void ZCollisionCache::Rebuild() {
  if (!m_table) return;
  // Cleared before the collision object is looked up, so that without one the table is empty
  // rather than stale.
  m_table->Clear();
  ZCollisionBase* collision = GetRendererCollisionObject();
  if (!collision) return;
  if (m_addDynamicQuads) AddDynamicQuads(collision);
  AddStrips(collision);
}

void ZCollisionCache::AddDynamicQuads(ZCollisionBase* collision) {
  ZBaseGeom* nodes[MaxQuadNodes];
  int count = collision->CollectFlaggedNodesInBox(nodes, MaxQuadNodes, m_orientation, m_position, m_halfSizes,
                                                  QuadNodeFlag);
  ZEngineDataBase* database = EngineDataBase();
  for (int i = 0; i < count && i < MaxQuadNodes; ++i) {
    ZGEOM* geom = nodes[i] ? nodes[i]->GetOwner() : nullptr;
    ZVec3 corners[4];
    if (!geom || !geom->GetCollisionQuad(corners)) continue;
    for (ZVec3& corner : corners) corner = nodes[i]->LocalToWorldPoint(corner);
    u32 geomRef = database ? database->RefFromNode(nodes[i]) : 0;
    AddTriangleIfDistinct(nodes[i], geomRef, corners[0], corners[1], corners[2]);
    AddTriangleIfDistinct(nodes[i], geomRef, corners[2], corners[3], corners[0]);
  }
}

// Strips follow each other in the buffer; one that would run past it ends the walk.
void ZCollisionCache::AddStrips(ZCollisionBase* collision) {
  alignas(16) u8 buffer[StripBufferBytes];
  s32 count = 0;
  collision->GatherStripsInBox(&count, buffer, sizeof buffer, m_orientation, m_position, m_halfSizes,
                               m_stripQueryValue, 0);
  size_t at = 0;
  for (s32 i = 0; i < count; ++i) {
    ZGatheredStrip head;
    // The offset never passes the buffer's size, so this unsigned subtraction cannot wrap.
    if (sizeof buffer - at < sizeof head) break;
    memcpy(&head, buffer + at, sizeof head);
    size_t bytes = sizeof head + size_t(head.vertexCount) * sizeof(ZVec3);
    if (sizeof buffer - at < bytes) break;
    AddStrip(head, buffer + at + sizeof head);
    at += bytes;
  }
}

void ZCollisionCache::AddStrip(const ZGatheredStrip& head, const u8* vertices) {
  ZEngineDataBase* database = EngineDataBase();
  // A reference that resolves to no node does not drop the strip; only the tests on the node and
  // its geom are passed over.
  ZBaseGeom* node = database && head.node ? database->NodeFromRef(head.node) : nullptr;
  ZGEOM* geom = node ? node->GetOwner() : nullptr;
  if (m_skipFlaggedGeoms && geom && (geom->GetExtraFlags() & SkippedGeomFlag)) return;
  // A ring of the last three vertices: at i = 3 slot 0 is overwritten, so first, second and third
  // are vertices 1, 2 and 3, and this odd triangle goes in as 3, 2, 1. Degenerate triangles count
  // in i too, which keeps the alternation in step.
  ZVec3 window[3];
  for (u32 i = 0; i < head.vertexCount; ++i) {
    ZVec3 local;
    memcpy(&local, vertices + i * sizeof(ZVec3), sizeof local);
    window[i % 3] = m_orientation.LocalToParent(local) + m_position;
    if (i < 2) continue;
    const ZVec3 &first = window[(i - 2) % 3], &second = window[(i - 1) % 3], &third = window[i % 3];
    // Every other triangle of a strip turns the other way; reversing it keeps one winding.
    if ((i - 2) % 2 == 0)
      AddTriangleIfDistinct(node, head.node, first, second, third);
    else
      AddTriangleIfDistinct(node, head.node, third, second, first);
  }
}

// The front of a collision triangle is the face the renderer draws and the one-sided line queries
// hit: the one -(b - a) x (c - a) points out of. Stored as a, c, b, its record's normal is that front.
void ZCollisionCache::AddTriangleIfDistinct(ZBaseGeom* node, u32 geomRef, const ZVec3& a, const ZVec3& b,
                                            const ZVec3& c) {
  if (!AnyTwoEqual(a, b, c)) AddTriangle(node, geomRef, a, c, b);
}

void ZCollisionCache::AddTriangle(ZBaseGeom* node, u32 geomRef, const ZVec3& a, const ZVec3& b,
                                  const ZVec3& c) {
  ZCachedTriangle triangle = {};
  triangle.normal = Vec3Cross(b - a, c - a);
  // Slivers and very small triangles count as floor.
  if (triangle.normal.IsZero() || triangle.normal.Length() < SliverLength)
    triangle.normal = {0.0f, 1.0f, 0.0f};
  else
    triangle.normal.Normalize();
  // Faces at a right angle go too: for the direction (0, -1, 0) a floor gives -1 and stays, a wall
  // gives 0 and is dropped.
  if (m_facingFilter && Vec3Dot(triangle.normal, m_facingDirection) >= 0.0f) return;
  if (node && node->Has(QuadNodeFlag) && node->GetOwner() && !node->GetOwner()->GetCollisionSwitch()) return;
  ZMat3 edges = {{b - a, c - a, triangle.normal}};
  // There is no inverse when the corners lie in one line, or when a small upright triangle's plane
  // contains the floor normal it was given. Otherwise column 2 is perpendicular to both edges, so
  // ray tests use the triangle's true plane even with the floor normal.
  if (!Mat3Inverse(triangle.inverseEdges, edges)) return;
  triangle.a = a;
  if (m_keepAllVertices) {
    triangle.b = b;
    triangle.c = c;
    if (!SideNormal(&triangle.sideNormals[0], a, b, triangle.normal) ||
        !SideNormal(&triangle.sideNormals[1], b, c, triangle.normal) ||
        !SideNormal(&triangle.sideNormals[2], c, a, triangle.normal))
      return;
  }
  uword* extra = m_table->Add(geomRef) + 1;
  memset(extra, 0, ExtraWords * sizeof(uword));
  WordStore(extra, 0, triangle);
}

// Ray tests --------------------------------------------------------------------------------------

bool ZCollisionCache::RayHitsAny(const ZVec3& origin, const ZVec3& dir, bool twoSided) {
  if (!m_valid || !m_table) return false;
  REFTABITER it;
  m_table->StartLoop(&it);
  for (uword* record = m_table->GetNextRecord(&it); record; record = m_table->GetNextRecord(&it)) {
    ZCachedTriangle triangle = TriangleOf(record);
    ZVec3 point;
    float t;
    if (RayCachedTriangleHit(&point, &t, origin, dir, triangle.a, triangle.inverseEdges, twoSided))
      return true;
  }
  return false;
}

bool RayCachedTriangleHit(ZVec3* point, float* t, const ZVec3& origin, const ZVec3& dir, const ZVec3& a,
                          const ZMat3& m, bool twoSided) {
  ZVec3 plane = Column(m, 2);
  float e = Vec3Dot(dir, plane);
  if (!twoSided && e > 0.0f) return false;
  // Guards the division below, and also turns away a zero-length dir.
  if (e > -ParallelLimit && e < ParallelLimit) return false;
  ZVec3 s = origin - a;
  // From 2 above a floor with dir (0, -4, 0), e is -4 and along is 0.5, halfway down the segment.
  float along = -Vec3Dot(s, plane) / e;
  *t = along;
  if (along < 0.0f || along > 1.0f) return false;
  ZVec3 h = s + dir * along;
  // h is relative to corner a, as the columns expect. u is the weight of b and v that of c; u + v
  // above 1 lies beyond the edge b-c.
  float u = Vec3Dot(h, Column(m, 0));
  if (u < 0.0f || u > 1.0f) return false;
  float v = Vec3Dot(h, Column(m, 1));
  if (v < 0.0f || u + v > 1.0f) return false;
  *point = h + a;
  return true;
}
