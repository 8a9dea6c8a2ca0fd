// The renderer module's collision object: the collision base plus the operations that work directly
// on the triangle strips of mesh records in the primitive buffer. A piece of a strip is named by a
// ZStripRef (packed index position, length and parity, and the mesh's offset); its positions are
// read from the mesh's vertex array when needed and never copied, except into the caller's buffer
// by ClipStripToBox, which writes the gathered-strip format of zcollisionbox.h.
//
// Strip pieces come from scene data: every index position and vertex index is checked against the
// mesh's blocks, and one that does not fit ends the operation through a failed check. Only
// BuildStripRefs allocates. Main thread only; works without a device.
#pragma once

#include "engine/drawing/zcollisionbase.h"

// The strip references of one mesh, built by BuildStripRefs and owned by its caller
// (FreeStripRefSets gives them back).
struct ZStripRefSet {
  ZStripRefSet* previous;  // the set built before this one in the same call (null for the first)
  u32 indexCount;          // all strip lengths summed
  u32 stripCount;
  ZVec3* positions;  // the position of each index, strip after strip
  u32* lengths;      // the length of each strip
  ZStripRef* refs;   // one per index: its position in the index block and its parity, length 0
  u32 flags;         // the mesh's flags word
};

class ZStripColiTreeCompiled : public ZCollisionBase {
 public:
  static constexpr u32 MaxPieceIndices = 17;

  // The value goes to the collision base; the renderer module passes 0.
  explicit ZStripColiTreeCompiled(int value) : ZCollisionBase(value) {}

  // The nearest accepted hit (0 <= t < the record's fraction, t <= 1) on every strip of every mesh
  // of the chain whose flags meet the mask; the record's triangle is its number within its strip
  // and its strip reference words are 0.
  bool CollidePrimChainLine(ZCollisionBoxHit* hit, u32 chain, const ZVec3& start, const ZVec3& delta,
                            bool twoSided, u32 mask) override;
  // The same on one piece; the triangle is its index position, and the strip reference names the
  // hit triangle as a three-index piece.
  bool CollideStripRefLine(ZCollisionBoxHit* hit, ZStripRef ref, const ZVec3& start, const ZVec3& delta,
                           bool twoSided, u32 mask) override;
  // Whether a triangle of a chain mesh whose flags meet the low 8 bits of the mask meets the box.
  bool OverlapPrimChainBox(u32 chain, u32 mask, const ZMat3& orientation, const ZVec3& centre,
                           const ZVec3& halfSizes);
  static void SetStripRefLength(ZStripRef* destination, const ZStripRef& source, u32 length);
  // The strip-reference sets of the chain's meshes, the last built first; null when the chain's
  // first record is not a type-0 mesh.
  ZStripRefSet* BuildStripRefs(u32 chain);
  static void FreeStripRefSets(ZStripRefSet* sets);
  // The strip-reference sets of the primitive's chain (BuildStripRefs).
  ZStripRefSet* GetPrimitiveStrips(u32 primitive) override { return BuildStripRefs(primitive); }
  static u32 GetStripRefPrim(const ZStripRef& ref) { return ref.mesh; }
  // The flags word of the reference's mesh.
  u32 GetStripRefFlags(const ZStripRef& ref);
  // The piece (one index earlier when its parity is odd; at most 17 indices, else a failed check)
  // in the box's frame, with leading and trailing triangles wholly beyond one face dropped and the
  // winding parity kept. Writes the head (leaving its node and item words) and the positions at
  // out and answers the position after them; out itself when the mesh misses the mask or no
  // triangle is left (the head's counts then 0).
  u8* ClipStripToBox(u8* out, ZStripRef ref, u32 mask, const ZMat3& orientation, const ZVec3& centre,
                     const ZVec3& halfSizes) override;
  // Whether the piece, as ClipStripToBox takes it, lies in its mesh's index block, names vertices of
  // the mesh and is at most 17 indices long.
  bool StripRefFits(ZStripRef ref) const override;
  // Whether any triangle of the piece meets the segment, with no fraction bounds.
  bool StripRefHitsLine(ZStripRef ref, const ZVec3& start, const ZVec3& delta, bool twoSided, u32 mask);
};
