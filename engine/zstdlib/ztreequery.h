// What the loose spatial trees (ZQuadTree, ZPackedOctree) share: the 16-bit fixed-point space they
// index, the item their query callbacks receive and the query record the caller fills in.
//
// World coordinates map to the fixed-point space with an origin and a scale:
//   fixed = (world - origin) * scale + 0x8000
// so a tree spans 65,536 / scale world units centred on its origin.
#pragma once

#include "engine/zstdlib/zcolinearest.h"
#include "engine/zstdlib/zvec3.h"

class REFTAB;
class ZBaseGeom;
struct ZTreeQuery;

// One indexed object as a callback sees it: the owner's word, then its box in fixed units
// (minimum x, y, z, maximum x, y, z). The word is pointer-width so that it can hold a pointer.
struct ZTreeItem {
  uword word;
  u16 box[6];
};

// Called for each object a query finds; a query reports whether any call returned true.
using ZTreeCallback = bool (*)(ZTreeItem* item, ZTreeQuery* query);

// Filled in by the caller; the trees read and write these fields while they search.
struct ZTreeQuery {
  ZTreeCallback callback = nullptr;
  // Box queries: minimum x, y, z, maximum x, y, z in fixed units.
  s32 box[6] = {};
  // Segment queries, in fixed units (not truncated).
  ZVec3 start{};
  ZVec3 end{};
  ZVec3 delta{};        // end - start
  float invDelta[3]{};  // 1 / delta per axis, 0 where that component is 0
  // Octree segment queries: the best hit fraction so far. Callbacks lower it on a hit, and the
  // search skips every cell that the segment enters only beyond it.
  ZColiNearest nearest;

  // Sets the box beyond every fixed unit, so that a box query reports every item of the tree.
  void BoxEverything() {
    for (int a = 0; a < 3; ++a) {
      box[a] = -0x10000;
      box[a + 3] = 0x20000;
    }
  }
  // Fills start, end, delta and the reciprocals from two points already in fixed units.
  void SetSegment(const ZVec3& from, const ZVec3& to);
  // Where the segment enters the region centre +- half (x and z only, or all three axes): false
  // when it misses; entry 0 when it starts inside.
  bool EntersRegion(const s32 centre[3], s32 half, bool withY, float& entry) const;
};

// World to fixed units, not truncated.
inline float TreeFixedFloat(float world, float origin, float scale) {
  return (world - origin) * scale + 32768.0f;
}
inline ZVec3 TreeFixedPoint(const ZVec3& world, const ZVec3& origin, float scale) {
  return {TreeFixedFloat(world.x, origin.x, scale), TreeFixedFloat(world.y, origin.y, scale),
          TreeFixedFloat(world.z, origin.z, scale)};
}
// Truncated toward zero and saturated to +-2^30, so that far-away or invalid coordinates (NaN
// gives 0) still leave room for the margins the trees add.
s32 TreeFixedTrunc(float fixed);
inline void TreeFixedTrunc(s32 out[3], const ZVec3& fixed) {
  out[0] = TreeFixedTrunc(fixed.x);
  out[1] = TreeFixedTrunc(fixed.y);
  out[2] = TreeFixedTrunc(fixed.z);
}

// A world box in fixed units: the minimum truncated, the maximum truncated + 1.
void TreeFixedBox(s32 out[6], const ZVec3& min, const ZVec3& max, const ZVec3& origin, float scale);

// Collects the user words of what a query finds in a reference table.
struct ZTreeRefTabQuery : ZTreeQuery {
  explicit ZTreeRefTabQuery(REFTAB* target);

  static bool AddWord(ZTreeItem* item, ZTreeQuery* query);

  REFTAB* table;
};

// How the node-collecting query reaches the scene: the scene layer connects these once its nodes
// exist. Until then no word resolves to a node and the query collects nothing.
struct ZTreeNodeLinks {
  // The scene node a user word (its node reference) names, or null.
  ZBaseGeom* (*nodeFromRef)(uword ref) = nullptr;
  u32 (*nodeFlags)(const ZBaseGeom* node) = nullptr;
};

// Collects the scene nodes that a query finds into the caller's array: nodes that are inactive or
// hidden, or share no flag with the mask, are skipped; once the array is full the rest are dropped.
struct ZTreeNodeQuery : ZTreeQuery {
  static constexpr u32 NodeInactive = 0x400;
  static constexpr u32 NodeHidden = 0x800;

  ZTreeNodeQuery(ZBaseGeom** array, int arrayCapacity, u32 flagMask);

  static bool CollectNode(ZTreeItem* item, ZTreeQuery* query);
  static void SetLinks(const ZTreeNodeLinks& links);

  ZBaseGeom** nodes;
  int count = 0;
  int capacity;
  u32 mask;
};
