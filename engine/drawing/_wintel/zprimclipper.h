// Cutting the triangles of scene primitives to a convex volume: the render window's clipper. It
// brings the records of a primitive chain into the caller's space, walks their triangle strips,
// passes triangles that lie wholly inside the volume through unchanged (TRIKIND_STRIP) and clips
// the others plane by plane, handing every piece that lies inside to the caller's triangle sink
// (TRIKIND_CLIPPED, with the edges made by the cut marked on request).
//
// Planes are kept negated: a given plane (a, b, c, d) is stored as (-a, -b, -c, -d), so a point is
// inside the volume when the stored planes all give a value of at most 0, and outside a plane when
// it gives more. The clipper owns one clip volume at a time and work buffers that every gather
// reuses, so one clipper serves one caller at a time.
#pragma once

#include <memory>
#include <vector>

#include "engine/zstdlib/zmat3.h"

class ZTriangleSink;

// A plane as the clipper keeps it: a point p is outside when a p.x + b p.y + c p.z + d > 0.
struct ZClipPlane {
  float a, b, c, d;

  float Distance(const ZVec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
  float Along(const ZVec3& v) const { return a * v.x + b * v.y + c * v.z; }
};

// The render window's clip volume: the caller's kind and user value, and the stored planes.
struct ZClipVolume {
  u32 kind = 0;
  u32 userValue = 0;
  std::vector<ZClipPlane> planes;
};

// The skinning matrix of one bone: three rows (x, y, z) of a rotation and a translation; a point p
// goes to (row . (p, 1)) for each row.
struct ZSkinMatrix {
  float row[3][4];

  ZVec3 Apply(const ZVec3& p) const;
};

// The skinning matrix of a bone from its world matrix and position W, p and its bind matrix and
// position B, b: R = W x B, t = R b, rows (R row 2, p.x - t.x), (R row 1, p.y - t.y),
// (R row 0, p.z - t.z). The rows come out in x, y, z order although the engine stores z first.
void BuildSkinMatrix(ZSkinMatrix* out, const ZMatPos& world, const ZMatPos& bind);

class ZPrimClipper {
 public:
  // The planes of a new clip volume (given form, count of them); the previous volume is freed.
  // Answers the volume, which the clipper owns.
  ZClipVolume* CreateClipVolume(u32 kind, u32 planeCount, const ZClipPlane* planes, u32 userValue);
  void FreeClipVolume() { m_volume.reset(); }
  ZClipVolume* GetClipVolume() const { return m_volume.get(); }

  // Clips the triangles of the chain that starts at the record to the stored planes, with the
  // records placed by the rotation (the engine's convention) and position. Meshes (type 0) and
  // sets of lines (type 3) are used as they are; a skinned record (type 1) is first posed by the
  // skinning matrices, whose count must cover its bones (skipped without them); other records are
  // skipped. Nothing happens without a primitive control or buffer.
  void GatherPrimTriangles(ZTriangleSink* sink, u32 planeCount, const ZClipPlane* planes, u32 firstPrim,
                           const ZMat3& rotation, const ZVec3& position, const ZSkinMatrix* skin = nullptr,
                           u32 boneCount = 0);
  // Clips the strip of count vertices: triangles wholly inside go to the sink unchanged, from the
  // start of an even-aligned run on; the others are clipped (ClipTriangle), except those wholly
  // outside one plane.
  void ClipStrip(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount, const ZVec3* vertices,
                 u32 count, bool markEdges);
  // Clips the triangle to the planes and hands every inside piece to the sink; with markEdges the
  // piece's edges that lie on no edge of the source triangle are marked in its kind. A triangle
  // cut along an edge nearly parallel to a plane (|denominator| below 2^-13) is dropped.
  void ClipTriangle(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount, const ZVec3 triangle[3],
                    const ZVec3 source[3], bool markEdges);

 private:
  struct Triangle {
    ZVec3 v[3];
  };
  // ClipTriangle from plane `first` on.
  void ClipFrom(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount, u32 first,
                const Triangle& triangle, const Triangle& source, bool markEdges);
  // Hands a finished piece to the sink.
  static void EmitPiece(ZTriangleSink* sink, const Triangle& piece, const Triangle& source, bool markEdges);
  // Fills m_placed with the record's vertices in the caller's space; false when it has none.
  bool PlaceVertices(u32 offset, u16 type, const ZMat3& rotation, const ZVec3& position,
                     const ZSkinMatrix* skin, u32 boneCount);
  // Clips the strips of the record's index block over m_placed.
  void ClipRecordStrips(ZTriangleSink* sink, const ZClipPlane* planes, u32 planeCount, u32 offset, u16 type);

  std::unique_ptr<ZClipVolume> m_volume;
  // The edge-marking switch of the gather: off, and nothing turns it on.
  bool m_markEdges = false;
  std::vector<ZVec3> m_placed;  // the record's vertices in the caller's space
  std::vector<ZVec3> m_strip;   // the vertices of the strip or run being clipped
};
