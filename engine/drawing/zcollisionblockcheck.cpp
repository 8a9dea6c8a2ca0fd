/*
 * Checks the collision blocks read from scene files against the bytes that hold them and answers
 * the first fault as a sentence, or an empty string. Both entry points work the same way: sizes
 * and offsets are settled first, then the packed octree's own check runs, and only then is the
 * tree set up and walked to collect its items. Each item's word is a byte offset, into the volume
 * records in one case and into the strip data in the other, and what it names is read only after
 * the offset has been found to fit. Nothing is kept between calls.
 */
#include "engine/drawing/zcollisionblockcheck.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/drawing/zcollisionbase.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zpackedoctree.h"
#include "engine/zstdlib/ztreequery.h"

namespace {

// Stands where the next block's size word would, so it has to be compared before the word is used
// as a size.
constexpr u32 EndOfOctreeBlocks = 0xFFFFFFFF;
constexpr u32 VolumeFloats = 18;  // axes, centre, primitive origin and half extents
// The floats fill bytes 4 to 75 of a record, behind the axis flag.
constexpr u32 VolumeFloatsAt = 4;

// Text beyond 191 characters is cut off. The attribute lets the compiler check the arguments
// against the format.
__attribute__((format(printf, 1, 2))) std::string Said(const char* format, ...) {
  char text[192];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Every item the tree's nodes hold, with its index in the item table.
struct HeldItemsQuery : ZTreeQuery {
  explicit HeldItemsQuery(const ZPackedOctree& octree) : tree(octree) {
    callback = Keep;
    BoxEverything();
  }
  static bool Keep(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<HeldItemsQuery*>(query);
    self->items.push_back({*item, self->tree.ItemIndex(item)});
    return false;
  }
  struct Held {
    ZTreeItem item;
    u32 index;
  };
  // Held by reference, so the octree must outlive the query; the items are copies and may outlive
  // both.
  const ZPackedOctree& tree;
  std::vector<Held> items;
};

std::vector<HeldItemsQuery::Held> HeldItems(ZPackedOctree& tree) {
  HeldItemsQuery query(tree);
  tree.QueryBox(&query);
  return query.items;
}

// Whether the item's box holds the volume's box in the tree's fixed units, give or take the unit
// either end is rounded to.
bool BoxHoldsVolume(const u16 box[6], const ZCollisionVolume& volume, const ZPackedOctree& tree) {
  // A turned volume needs the half extents of the upright box around it, which the absolute values
  // of its axes give; an aligned one uses its own.
  ZVec3 reach = volume.halfExtents;
  if (!volume.axisAligned) Mat3AbsTransform(volume.axes, reach);
  s32 fixed[6];
  TreeFixedBox(fixed, volume.centre - reach, volume.centre + reach, tree.GetOrigin(), tree.GetScale());
  // With a volume from 100 to 200 units, an item box from 101 to 199 still passes, while one
  // starting at 102 fails.
  for (int a = 0; a < 3; ++a)
    if (s32(box[a]) > fixed[a] + 1 || s32(box[a + 3]) + 1 < fixed[a + 3]) return false;
  return true;
}

// What is wrong with the volume record its item names; empty when nothing is.
std::string VolumeRecordFault(const u8* record, const ZTreeItem& item, const ZPackedOctree& tree) {
  const ZCollisionVolume volume = ZCollisionVolume::Read(record);
  if (volume.axisAligned > 1) return Said("its axis flag is %u", volume.axisAligned);
  // This has to come before the sign and box tests: a comparison with NaN is false, so a NaN half
  // extent would pass as not negative.
  for (u32 i = 0; i < VolumeFloats; ++i)
    if (!std::isfinite(LoadLEFloat(record + VolumeFloatsAt + 4 * i))) return "a number is not finite";
  for (int a = 0; a < 3; ++a)
    if (volume.halfExtents[a] < 0.0f) return "a half extent is negative";
  if (!volume.owner) return "it names no owner";
  if (!BoxHoldsVolume(item.box, volume, tree)) return "its item's box does not hold it";
  return {};
}

// The primitive octree block at the offset of the part, its size word checked to fit: what is wrong
// with its octree and the strip references its items name; empty when nothing is.
std::string OctreeBlockFault(const u8* part, u32 at, u32 size, u32 stripData, u32 stripBytes,
                             const ZCollisionBlockCheck::StripFits& stripFits) {
  // The caller has checked that size exceeds the image bytes, so the subtraction below cannot
  // wrap.
  const u8* octree = part + at + ZCollisionBase::PrimOctreeImageBytes;
  const u32 octreeBytes = size - ZCollisionBase::PrimOctreeImageBytes;
  if (const char* fault = ZPackedOctree::Fault(octree, octreeBytes))
    return Said("the octree block at byte %u: its octree %s", at, fault);
  ZPackedOctree tree;
  tree.Init(octree, octreeBytes);
  for (const HeldItemsQuery::Held& held : HeldItems(tree)) {
    const uword word = held.item.word;
    // Testing word > stripBytes first keeps the subtraction from wrapping. With 16 bytes of 8-byte
    // references, word 8 passes and word 16 fails, as no bytes are left behind it.
    if (word % sizeof(ZStripRef) != 0 || word > stripBytes || stripBytes - word < sizeof(ZStripRef))
      return Said(
          "the octree block at byte %u names the strip reference at byte %u of the strip data at byte "
          "%u, outside its %u bytes",
          at, u32(word), stripData, stripBytes);
    const ZStripRef ref{LoadLE32(part + stripData + word), LoadLE32(part + stripData + word + 4)};
    if (stripFits && !stripFits(ref))
      return Said(
          "the strip reference at byte %u of the strip data at byte %u: its piece (%u indices from %u) "
          "lies outside the mesh at %u",
          u32(word), stripData, ref.Length(), ref.Position(), ref.mesh);
  }
  return {};
}

}  // namespace

std::string ZCollisionBlockCheck::VolumeOctree(const u8* block, u32 size) {
  if (!block || size == 0) return "it is empty";
  if (const char* fault = ZPackedOctree::Fault(block, size)) return Said("its octree %s", fault);
  ZPackedOctree tree;
  tree.Init(block, size);
  const std::vector<HeldItemsQuery::Held> items = HeldItems(tree);
  // The item table's length is taken from the highest index any node holds, and the volume records
  // begin right behind it: a highest index of 4 means five items. Without items the records begin
  // at the table's own offset.
  u32 lastIndex = 0;
  for (const HeldItemsQuery::Held& held : items) lastIndex = held.index > lastIndex ? held.index : lastIndex;
  const u32 records = LoadLE32(block) + ZPackedOctree::ItemSize * (items.empty() ? 0 : lastIndex + 1);
  if ((size - records) % ZCollisionVolume::Bytes != 0)
    return Said("its volume records from byte %u are not whole %u-byte records (%u bytes)", records,
                ZCollisionVolume::Bytes, size - records);
  for (const HeldItemsQuery::Held& held : items) {
    const uword word = held.item.word;
    // With records from byte 200 and 84 bytes each, 200, 284 and 368 are accepted. As the space
    // behind the items is a whole number of records, an accepted start has a full record behind
    // it.
    if (word < records || word >= size || (word - records) % ZCollisionVolume::Bytes != 0)
      return Said("its item %u names byte %u, not the start of a volume record behind its items", held.index,
                  u32(word));
    if (std::string fault = VolumeRecordFault(block + word, held.item, tree); !fault.empty())
      return Said("its volume record at byte %u: %s", u32(word), fault.c_str());
  }
  return {};
}

std::string ZCollisionBlockCheck::ObjectCollision(const u8* part, u32 size, const u8* blocks,
                                                  const StripFits& stripFits) {
  // The strip data lies behind the blocks: find the end word first.
  std::vector<u32> starts;
  // Here at never passes size, because each step is first checked against the bytes left; size -
  // at therefore cannot wrap as long as blocks lies inside the part.
  u32 at = u32(blocks - part);
  for (;;) {
    if (size - at < 4) return Said("its octree blocks from byte %u have no end word", u32(blocks - part));
    const u32 blockSize = LoadLE32(part + at);
    if (blockSize == EndOfOctreeBlocks) break;
    // Refusing sizes up to the image bytes also guarantees that the walk moves on; a size word of
    // 0 would repeat the same block forever.
    if (blockSize <= ZCollisionBase::PrimOctreeImageBytes || blockSize > size - at)
      return Said("the octree block at byte %u has a size word of %u, which does not fit (%u bytes are left)",
                  at, blockSize, size - at);
    starts.push_back(at);
    at += blockSize;
  }
  // The strip data runs from behind the end word to the part's end: an end word at byte 500 of
  // 1000 leaves 496 bytes from byte 504, which is 62 references of 8 bytes.
  const u32 stripData = at + 4, stripBytes = size - stripData;
  if (stripBytes % sizeof(ZStripRef) != 0)
    return Said("its strip data at byte %u is not whole %zu-byte strip references (%u bytes)", stripData,
                sizeof(ZStripRef), stripBytes);
  for (u32 start : starts)
    if (std::string fault =
            OctreeBlockFault(part, start, LoadLE32(part + start), stripData, stripBytes, stripFits);
        !fault.empty())
      return fault;
  return {};
}
