/*
 * Lays collision shapes out as little-endian bytes that point at each other by byte offset. Both
 * kinds of block are built round PackedOctreeBlock: VolumeOctreeBlock adds its records behind the
 * items, ObjectCollisionWriter::Block puts an image with the total size in front. The writer
 * gathers blocks and strip references call by call, and AttachTo or Part joins them, so the Block
 * calls come first.
 */
#include "tools/scenewriter/collisionwriter.h"

#include <cstring>

#include "engine/drawing/zcollisionbase.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

void Word(std::vector<u8>& out, u32 value) {
  out.resize(out.size() + 4);
  StoreLE32(out.data() + out.size() - 4, value);
}

void Float(std::vector<u8>& out, float value) {
  u32 bits;
  memcpy(&bits, &value, sizeof bits);
  Word(out, bits);
}

void Vec(std::vector<u8>& out, const ZVec3& v) {
  Float(out, v.x);
  Float(out, v.y);
  Float(out, v.z);
}

// Holds for coordinates from -32768 to just under 32768; the fraction is cut off, so 10.5 becomes
// 32778.
u16 Fixed(float world) { return u16(world + 32768.0f); }

}  // namespace

std::vector<u8> PackedOctreeBlock(const std::vector<OctreeItemSpec>& items) {
  std::vector<u8> out;
  // The offset of the first item: 4 bytes for this word, 12 for the origin, 4 for the scale and 6
  // for the node.
  Word(out, 26);
  Vec(out, {0, 0, 0});
  Float(out, 1.0f);
  u8 node[6];
  // The item count sits above the low three bits and below the top one, which leaves room for 4095
  // items; two items give 0x8010.
  StoreLE16(node, u16(items.size() << 3 | 0x8000));
  StoreLE16(node + 2, 0);
  StoreLE16(node + 4, 0);
  out.insert(out.end(), node, node + 6);
  for (const OctreeItemSpec& item : items) {
    Word(out, item.word);
    u8 box[12];
    for (int a = 0; a < 3; ++a) {
      StoreLE16(box + 2 * a, Fixed(item.low[a]));
      // One unit more makes up for the cut fraction, so the box still encloses the item: a high of
      // 10.5 is stored as 32779. A high of 32767 or more would not fit.
      StoreLE16(box + 6 + 2 * a, u16(Fixed(item.high[a]) + 1));
    }
    out.insert(out.end(), box, box + 12);
  }
  return out;
}

std::vector<u8> VolumeOctreeBlock(const std::vector<CollisionVolumeSpec>& volumes) {
  std::vector<OctreeItemSpec> items;
  // The records start behind the header and the 16-byte items: with two volumes at 58 and 142.
  u32 record = 26 + 16 * u32(volumes.size());
  for (const CollisionVolumeSpec& v : volumes) {
    ZVec3 reach = v.halfExtents;
    if (!v.axisAligned) Mat3AbsTransform(v.axes, reach);
    items.push_back({record, v.centre - reach, v.centre + reach});
    record += ZCollisionVolume::Bytes;
  }
  std::vector<u8> out = PackedOctreeBlock(items);
  for (const CollisionVolumeSpec& v : volumes) {
    Word(out, v.axisAligned ? 1 : 0);
    for (const ZVec3& row : v.axes.r) Vec(out, row);
    Vec(out, v.centre);
    Vec(out, v.centre);
    Vec(out, v.halfExtents);
    Word(out, v.owner);
    Word(out, v.exactGeom);
  }
  return out;
}

u32 ObjectCollisionWriter::Block(const std::vector<Strip>& strips) {
  std::vector<OctreeItemSpec> items;
  for (const Strip& strip : strips) {
    // The strip reference's byte offset, taken before its 8 bytes are added. m_strips is shared by
    // the blocks, so the offsets run on from one block to the next.
    items.push_back({u32(m_strips.size()), strip.low, strip.high});
    Word(m_strips, strip.packed);
    Word(m_strips, strip.mesh);
  }
  // Where this block will lie once the earlier ones are joined in call order; the first answers 1,
  // or 17 in a writer from ForPart().
  u32 offset = m_base;
  for (const std::vector<u8>& block : m_blocks) offset += u32(block.size());
  std::vector<u8> block;
  std::vector<u8> octree = PackedOctreeBlock(items);
  Word(block, u32(ZCollisionBase::PrimOctreeImageBytes + octree.size()));
  block.resize(ZCollisionBase::PrimOctreeImageBytes, 0);
  block.insert(block.end(), octree.begin(), octree.end());
  m_blocks.push_back(block);
  return offset + 1;
}

void ObjectCollisionWriter::AttachTo(ZCollisionBase* collision) {
  data.clear();
  // No header goes in front here, so the offsets only fit a writer whose m_base is 0.
  for (const std::vector<u8>& block : m_blocks) data.insert(data.end(), block.begin(), block.end());
  Word(data, 0xFFFFFFFF);
  data.insert(data.end(), m_strips.begin(), m_strips.end());
  collision->SetObjectCollisionData(data.data(), u32(data.size()));
  const u8* at = data.data();
  for (size_t i = 0; i < m_blocks.size(); ++i) at = collision->ReadPrimOctreeBlock(at);
  // After the last block the pointer stands on the end word, and its 4 bytes are skipped.
  collision->SetStripData(at + 4, u32(data.data() + data.size() - at - 4));
}

ObjectCollisionWriter ObjectCollisionWriter::ForPart() {
  ObjectCollisionWriter writer;
  writer.m_base = PartHeaderBytes;
  return writer;
}

std::vector<u8> ObjectCollisionWriter::Part() const {
  std::vector<u8> part(PartHeaderBytes, 0);
  StoreLE32(part.data(), 1);
  for (const std::vector<u8>& block : m_blocks) part.insert(part.end(), block.begin(), block.end());
  Word(part, 0xFFFFFFFF);
  part.insert(part.end(), m_strips.begin(), m_strips.end());
  return part;
}
