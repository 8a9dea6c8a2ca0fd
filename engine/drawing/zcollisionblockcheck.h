// The checks a scene's collision parts pass before any of their blocks reaches the collision object
// (zcollisionbase.h describes the blocks). The parts come from files and carry no checksum: what is
// checked is what their layout allows, every size, offset and count against the bytes that hold it,
// and every number read as a float finite. A part that fails is refused whole by the database and
// said once, in the words these checks answer.
#pragma once

#include <functional>
#include <string>

#include "engine/zstdlib/ztypes.h"

struct ZStripRef;

class ZCollisionBlockCheck {
 public:
  // A volume or room octree block: its tree holds together; the records behind its items are whole
  // 84-byte records, one after another to the block's end; each item names the start of one, whose
  // box it holds; each record's axis flag is 0 or 1, its numbers finite, its half extents not
  // negative and it names an owner. Answers what did not hold and where, empty when all did.
  static std::string VolumeOctree(const u8* block, u32 size);

  // Whether a strip reference names a piece of a mesh that can be read.
  using StripFits = std::function<bool(const ZStripRef& ref)>;

  // The object collision data of the part from the first primitive octree block on (blocks, which
  // is inside the part): each block's size word fits the part and the block holds an octree that
  // holds together, the blocks end with the end word, the strip data behind it is whole strip
  // references and each octree item names one of them, which, given stripFits, is a piece it
  // passes. Answers what did not hold and the byte of the part where, empty when all did.
  static std::string ObjectCollision(const u8* part, u32 size, const u8* blocks,
                                     const StripFits& stripFits = {});
};
