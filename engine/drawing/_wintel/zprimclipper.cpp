/*
 * Poses the records of a primitive chain into the caller's space and cuts their triangles to a set
 * of planes. A gather takes record after record: PlaceVertices fills m_placed, ClipRecordStrips
 * copies the indexed positions of a strip or run into m_strip, and ClipStrip sorts triangles into
 * whole, wholly outside and cut. Cut ones go through ClipFrom, which recurses plane by plane until
 * EmitPiece hands the result to the sink. Both buffers are overwritten by the next record, so
 * placing must come right before clipping, and planes are expected in the negated form that
 * CreateClipVolume stores.
 */
#include "engine/drawing/_wintel/zprimclipper.h"

#include <cmath>
#include <cstring>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/ztrianglesink.h"
#include "engine/system/zsyscom.h"

using R = ZPrimRecord;

namespace {

// Below this a cut is too flat to place: the triangle is dropped.
constexpr float FlatCut = 0.0001220703125f;  // 2^-13
// Squared distance from a source edge's line within which a point lies on it.
constexpr float OnEdgeSq = 0.01f;
// Planes that take part in the wholly-outside-one-plane test of a strip.
constexpr u32 MaskedPlanes = 32;

// Bit j set when the point is outside plane j (of the first 32).
u32 OutsideMask(const ZClipPlane* planes, u32 planeCount, const ZVec3& p) {
  // Planes from the 33rd on get no bit, which costs work but changes no result: ClipFrom still
  // drops a triangle with all three corners outside such a plane.
  u32 mask = 0;
  for (u32 j = 0; j < planeCount && j < MaskedPlanes; ++j) {
    if (planes[j].Distance(p) > 0.0f) mask |= 1u << j;
  }
  return mask;
}

bool IsInside(const ZClipPlane* planes, u32 planeCount, const ZVec3& p) {
  for (u32 j = 0; j < planeCount; ++j) {
    if (planes[j].Distance(p) > 0.0f) return false;
  }
  return true;
}

ZVec3 Vec3At(const u8* at) { return {R::Get<float>(at, 0), R::Get<float>(at, 4), R::Get<float>(at, 8)}; }

// Whether the segment p0-p1 lies on the line through s0 and s1.
bool LiesOnEdge(const ZVec3& p0, const ZVec3& p1, const ZVec3& s0, const ZVec3& s1) {
  ZVec3 direction = s1 - s0;
  float length = direction.Length();
  // A source edge of no length has no direction to scale, so nothing counts as lying on it. For
  // the others, the cross product with the unit direction is as long as the distance to the line,
  // so a squared limit of 0.01 allows 0.1 units.
  if (length == 0.0f) return false;
  direction.Scale(1.0f / length);
  return Vec3Cross(p0 - s0, direction).LengthSq() < OnEdgeSq &&
         Vec3Cross(p1 - s0, direction).LengthSq() < OnEdgeSq;
}

}  // namespace

// Skinning ---------------------------------------------------------------------------------------------

ZVec3 ZSkinMatrix::Apply(const ZVec3& p) const {
  ZVec3 out;
  for (int i = 0; i < 3; ++i) out[i] = row[i][0] * p.x + row[i][1] * p.y + row[i][2] * p.z + row[i][3];
  return out;
}

void BuildSkinMatrix(ZSkinMatrix* out, const ZMatPos& world, const ZMatPos& bind) {
  ZMat3 rotation;
  Mat3MultiplyTo(rotation, world.mat, bind.mat);
  for (int i = 0; i < 3; ++i) {
    // Output row i (x, y, z) is the rotation's stored row 2 - i (x, y, z axes).
    const ZVec3& axis = rotation.r[2 - i];
    out->row[i][0] = axis.x;
    out->row[i][1] = axis.y;
    out->row[i][2] = axis.z;
    out->row[i][3] = world.pos[i] - Vec3Dot(axis, bind.pos);
  }
}

// The volume ----------------------------------------------------------------------------------------------

ZClipVolume* ZPrimClipper::CreateClipVolume(u32 kind, u32 planeCount, const ZClipPlane* planes,
                                            u32 userValue) {
  // Replacing the pointer frees the previous volume, so a pointer answered by an earlier call must
  // not be used after this.
  m_volume = std::make_unique<ZClipVolume>();
  m_volume->kind = kind;
  m_volume->userValue = userValue;
  m_volume->planes.resize(planeCount);
  // Example: the given plane (1, 0, 0, -5) keeps x of 5 and more; stored as (-1, 0, 0, 5) it gives
  // -2 for x = 7, which is inside, and 2 for x = 3, which is outside.
  for (u32 j = 0; j < planeCount; ++j)
    m_volume->planes[j] = {-planes[j].a, -planes[j].b, -planes[j].c, -planes[j].d};
  return m_volume.get();
}

// Primitive chains ----------------------------------------------------------------------------------------

void ZPrimClipper::GatherPrimTriangles(ZTriangleSink* sink, u32 planeCount, const ZClipPlane* planes,
                                       u32 firstPrim, const ZMat3& rotation, const ZVec3& position,
                                       const ZSkinMatrix* skin, u32 boneCount) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  if (!prims || !RendererPrimBuffer().IsInstalled()) return;
  prims->ForEachChainRecord(firstPrim, [&](u32 offset, u8* header) {
    u16 type = R::GetType(header);
    bool used = type == PRIMTYPE_MESH || type == PRIMTYPE_LINES || (type == PRIMTYPE_SKINNED && skin);
    // Clipping reads m_placed, so it must wait until this record's vertices are all placed;
    // otherwise it would use positions left by an earlier record.
    if (used && PlaceVertices(offset, type, rotation, position, skin, boneCount))
      ClipRecordStrips(sink, planes, planeCount, offset, type);
    return true;
  });
}

bool ZPrimClipper::PlaceVertices(u32 offset, u16 type, const ZMat3& rotation, const ZVec3& position,
                                 const ZSkinMatrix* skin, u32 boneCount) {
  ZPrimControlBase* prims = GetRendererPrimControl();
  bool skinned = type == PRIMTYPE_SKINNED;
  u32 count = 0;
  const u8* vertices =
      prims->GetVertexArray(offset, skinned ? R::SkinnedVertexBytes : R::VertexBytes, &count);
  if (!vertices) return false;
  m_placed.resize(count);
  for (u32 i = 0; i < count; ++i) {
    ZVec3 v;
    if (skinned) {
      const u8* at = vertices + i * R::SkinnedVertexBytes;
      ZVec3 bind = Vec3At(at);
      float weight[4] = {R::Get<float>(at, R::SkinnedWeightsAt), R::Get<float>(at, R::SkinnedWeightsAt + 4),
                         R::Get<float>(at, R::SkinnedWeightsAt + 8), 0.0f};
      // The fourth weight is what the stored three leave of 1: 0.5, 0.25 and 0.125 give 0.125. The
      // loop below ends at the first zero weight, so the used weights must come first, and bone
      // bytes behind a zero are not looked at.
      weight[3] = 1.0f - weight[0] - weight[1] - weight[2];
      v = {0, 0, 0};
      for (int k = 0; k < 4 && weight[k] != 0.0f; ++k) {
        u32 bone = at[R::SkinnedBonesAt + k] / R::SkinnedBoneScale;
        if (!Z_CHECK(bone < boneCount)) return false;
        v += skin[bone].Apply(bind) * weight[k];
      }
    } else {
      v = Vec3At(vertices + i * R::VertexBytes);
    }
    m_placed[i] = rotation.LocalToParent(v) + position;
  }
  return true;
}

void ZPrimClipper::ClipRecordStrips(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount, u32 offset,
                                    u16 type) {
  ZPrimStrips strips = GetRendererPrimControl()->IndexStrips(offset);
  const u8* indices = nullptr;
  u32 length = 0;
  // Copies indices [first, first + count) into the strip; false for an index past the vertices.
  auto gather = [&](u32 first, u32 count) {
    m_strip.resize(count);
    for (u32 i = 0; i < count; ++i) {
      u16 index = ZPrimStrips::Index(indices, first + i);
      if (!Z_CHECK(index < m_placed.size())) return false;
      m_strip[i] = m_placed[index];
    }
    return true;
  };
  while (strips.Next(&indices, &length)) {
    if (type != PRIMTYPE_MESH) {
      // Skinned records and sets of lines are clipped as whole strips.
      if (!gather(0, length)) return;
      ClipStrip(sink, planes, planeCount, m_strip.data(), length, m_markEdges);
      continue;
    }
    bool intact = true;
    ForEachStripRun(indices, length, [&](u32 first, u32 count) {
      // Runs of one or two vertices hold no triangle. The callback has no way to stop the walk, so
      // after a bad index intact makes the remaining runs do nothing.
      if (!intact || count <= 2) return;
      intact = gather(first, count);
      if (intact) ClipStrip(sink, planes, planeCount, m_strip.data(), count, m_markEdges);
    });
    // One bad index gives up the rest of the record, while triangles already handed to the sink
    // stay there.
    if (!intact) return;
  }
}

// Strips and triangles -----------------------------------------------------------------------------------

void ZPrimClipper::ClipStrip(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount,
                             const ZVec3* vertices, u32 count, bool markEdges) {
  u32 inside = 0;  // inside bits of the last three vertices, the newest lowest
  u32 mask[3] = {};
  bool previousInside = false;
  Triangle last;
  for (u32 i = 0; i < count; ++i) {
    // Slot i % 3 overwrites the mask of the vertex three back, so from i = 2 on the three slots
    // belong to the corners of the current triangle.
    mask[i % 3] = OutsideMask(planes, planeCount, vertices[i]);
    inside = ((inside << 1) | (IsInside(planes, planeCount, vertices[i]) ? 1u : 0u)) & 7u;
    if (i < 2) continue;
    // A run of whole triangles starts on an even vertex, so that its winding is the strip's.
    if (inside == 7u && (previousInside || !(i & 1))) {
      last = previousInside ? Triangle{{last.v[1], last.v[2], vertices[i]}}
                            : Triangle{{vertices[i - 2], vertices[i - 1], vertices[i]}};
      if (float* slot = sink->AddTriangle(TRIKIND_STRIP)) memcpy(slot, last.v, sizeof last.v);
      previousInside = true;
      continue;
    }
    // Also reached by a whole triangle at an odd vertex with no run going, such as i = 3 after a
    // cut at i = 2: it passes ClipFrom uncut as TRIKIND_CLIPPED, and a run can start at i = 4.
    previousInside = false;
    // A common bit means that all three corners lie outside the same plane: 011, 110 and 010 share
    // 010. Masks 01, 01 and 10 share none, and such a triangle may still cross the volume.
    if (mask[0] & mask[1] & mask[2]) continue;
    Triangle triangle = (i & 1) ? Triangle{{vertices[i - 2], vertices[i], vertices[i - 1]}}
                                : Triangle{{vertices[i - 2], vertices[i - 1], vertices[i]}};
    ClipFrom(sink, planes, planeCount, 0, triangle, triangle, markEdges);
  }
}

void ZPrimClipper::ClipTriangle(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount,
                                const ZVec3 triangle[3], const ZVec3 source[3], bool markEdges) {
  ClipFrom(sink, planes, planeCount, 0, Triangle{{triangle[0], triangle[1], triangle[2]}},
           Triangle{{source[0], source[1], source[2]}}, markEdges);
}

void ZPrimClipper::ClipFrom(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount, u32 first,
                            const Triangle& triangle, const Triangle& source, bool markEdges) {
  for (u32 j = first; j < planeCount; ++j) {
    const ZClipPlane& plane = planes[j];
    float distance[3];
    int outside = 0;
    for (int k = 0; k < 3; ++k) {
      distance[k] = plane.Distance(triangle.v[k]);
      if (distance[k] > 0.0f) ++outside;
    }
    if (outside == 0) continue;
    if (outside == 3) return;
    // A is the vertex alone on its side; B and C follow it in the triangle's order.
    int lone = 0;
    while ((distance[lone] > 0.0f) != (outside == 1)) ++lone;
    const ZVec3& a = triangle.v[lone];
    const ZVec3& b = triangle.v[(lone + 1) % 3];
    const ZVec3& c = triangle.v[(lone + 2) % 3];
    // Along gives the change of distance from A to the other corner, so -distance / along is the
    // fraction of the edge at which the plane is met: distances of 2 at A and -6 at B give -8 and
    // 0.25, a quarter of the way to B.
    float alongB = plane.Along(b - a), alongC = plane.Along(c - a);
    if (std::fabs(alongB) < FlatCut || std::fabs(alongC) < FlatCut) return;
    ZVec3 p = a + (b - a) * (-distance[lone] / alongB);
    ZVec3 q = a + (c - a) * (-distance[lone] / alongC);
    if (outside == 1) {
      // The inside part is the quadrilateral p, b, c, q.
      ClipFrom(sink, planes, planeCount, j + 1, Triangle{{p, b, c}}, source, markEdges);
      // Both halves continue with plane j + 1, because the cut has already put them inside plane
      // j, and both keep the winding of the triangle.
      ClipFrom(sink, planes, planeCount, j + 1, Triangle{{p, c, q}}, source, markEdges);
    } else {
      ClipFrom(sink, planes, planeCount, j + 1, Triangle{{a, p, q}}, source, markEdges);
    }
    return;
  }
  EmitPiece(sink, triangle, source, markEdges);
}

void ZPrimClipper::EmitPiece(ZTriangleSink* sink, const Triangle& piece, const Triangle& source,
                             bool markEdges) {
  u32 kind = TRIKIND_CLIPPED;
  for (int e = 0; markEdges && e < 3; ++e) {
    const ZVec3& p0 = piece.v[e];
    const ZVec3& p1 = piece.v[(e + 1) % 3];
    bool onSource = false;
    for (int s = 0; s < 3 && !onSource; ++s)
      onSource = LiesOnEdge(p0, p1, source.v[s], source.v[(s + 1) % 3]);
    // Bit e stands for the edge from corner e to the next one, so e = 2 is the closing edge from
    // corner 2 back to corner 0.
    if (!onSource) kind |= TRIKIND_CUT_EDGE01 << e;
  }
  if (float* slot = sink->AddTriangle(kind)) memcpy(slot, piece.v, sizeof piece.v);
}
