// Collision blocks written in code: packed octrees of one root node, volume and room octrees with
// their 84-byte volume records, primitive octree blocks over strip references, and the object
// collision data that holds them, laid out as the scene's parts hold them.
#pragma once

#include <vector>

#include "engine/zstdlib/zmat3.h"

class ZCollisionBase;

struct CollisionVolumeSpec {
  u32 owner;  // GeomRef
  ZVec3 centre;
  ZVec3 halfExtents;
  u32 exactGeom = 0;  // GeomRef
  bool axisAligned = true;
  ZMat3 axes = {{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};
};

// A packed octree of one root node holding every item: (word, world box) pairs, at origin (0, 0, 0)
// and scale 1, so that a fixed unit is a world unit from -32768.
struct OctreeItemSpec {
  u32 word;
  ZVec3 low;
  ZVec3 high;
};
std::vector<u8> PackedOctreeBlock(const std::vector<OctreeItemSpec>& items);

// A volume (or room) octree block: each volume's box is its item, its record follows the items.
std::vector<u8> VolumeOctreeBlock(const std::vector<CollisionVolumeSpec>& volumes);

// Object collision data: primitive octree blocks, each over strips (the items' words are offsets of
// the strip references in the strip data), the end word, then the strip data.
class ObjectCollisionWriter {
 public:
  // The packed word of the piece that is the first strip's first triangle in an index block
  // (zprimstrips.h: the strip count and the strip's length come before its indices).
  static constexpr u32 FirstTriangle = 2u << 16 | 3;
  struct Strip {
    u32 packed;
    u32 mesh;
    ZVec3 low, high;  // the strip's box in its node's frame
  };
  // A block of the strips; answers the value of a mesh's octree word (its offset + 1).
  u32 Block(const std::vector<Strip>& strips);
  // The data as the database hands it over: the blocks read one by one, then the strip data.
  void AttachTo(ZCollisionBase* collision);
  // The scene's oct part: a header saying the scene has object collision, then the blocks, the end
  // word and the strip data. A part's blocks lie behind the header: write it with a writer made by
  // ForPart(), whose Block answers words that count the header.
  static ObjectCollisionWriter ForPart();
  std::vector<u8> Part() const;

  std::vector<u8> data;

 private:
  static constexpr u32 PartHeaderBytes = 16;
  // Bytes before the first block in the data the octree words are offsets into.
  u32 m_base = 0;
  std::vector<std::vector<u8>> m_blocks;
  std::vector<u8> m_strips;
};
