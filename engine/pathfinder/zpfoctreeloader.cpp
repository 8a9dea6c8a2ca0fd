// ZPfOctreePacked::Load: reads the packed octree into the octree's arrays and checks it whole before
// anything uses it. Every failure goes through Refuse, which names the check and the byte offset
// (from the start of the octree data) where it stood.
#include <cmath>
#include <cstdio>

#include "engine/pathfinder/zpfoctreepacked.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"

// Walks the data once with the offset m_at, filling the tree's own arrays as it goes. The checks
// wait until everything is read, because the arrays index one another: links name pathways, which
// are stored after them, and leaves name records and maps. Each step returns false on failure, and
// Run then empties the half-filled tree.
class ZPfOctreeLoader {
 public:
  ZPfOctreeLoader(ZPfOctreePacked* tree, const u8* data, u32 size)
      : m_tree(*tree), m_data(data), m_size(size) {}

  // The bytes consumed; 0 when refused (the octree is then empty).
  u32 Run();

 private:
  // Offsets of the arrays, for the reports.
  struct Offsets {
    // Each offset points at the first element, past the 16-bit count word; the grid has no count,
    // so its offset is its first byte.
    u32 nodes, leaves, links, maps, records, translation, grid;
  };

  bool ReadArrays();
  bool ReadGrid();
  bool CheckGrid();
  bool CheckRecords();
  bool CheckTree();
  bool CheckNode(u16 node, int level, std::vector<bool>* seenNodes, std::vector<bool>* seenLeaves);
  bool CheckLeaf(u16 leaf);
  // Translation bytes of a record below a parent whose record is given.
  bool CheckTranslation(u16 record, u16 parentRecord, u32 at);

  // Returns false in every case, so a check can log and fail in a single return statement.
  bool Refuse(const char* what, u32 at);
  // Whether `bytes` more bytes are there; refuses ("<what> runs past the data") when not.
  bool Need(u64 bytes, const char* what);
  // These readers do no bounds check: Need or Count must have covered the bytes first. The value
  // is loaded at the old m_at before Advance moves it.
  u16 U16() { return u16(Advance(2, LoadLE16(m_data + m_at))); }
  u32 U32() { return Advance(4, LoadLE32(m_data + m_at)); }
  float Float() { return Advance(4, LoadLEFloat(m_data + m_at)); }
  ZVec3 Vec() {
    // Separate declarators fix the order x, y, then z; as plain function arguments the three reads
    // could run in any order.
    float x = Float(), y = Float();
    return {x, y, Float()};
  }
  // A count word, then whether its records of `recordBytes` each are there.
  bool Count(u32 recordBytes, const char* what, u16* count) {
    if (!Need(2, what)) return false;
    *count = U16();
    // The product needs 64 bits: 65535 blocks of 262140 bytes each come to about 17 billion, which
    // would wrap in 32 bits and pass.
    return Need(u64(*count) * recordBytes, what);
  }
  template <class T>
  T Advance(u32 bytes, T value) {
    m_at += bytes;
    return value;
  }

  ZPfOctreePacked& m_tree;
  const u8* m_data;
  u32 m_size;
  u32 m_at = 0;
  Offsets m_offsets = {};
};

u32 ZPfOctreePacked::Load(const u8* data, u32 size) {
  Clear();
  const u32 used = ZPfOctreeLoader(this, data, size).Run();
  // The tables are built from a checked tree only. A successful run has consumed at least the
  // header and the grid, so 0 can't be mistaken for success.
  if (used) MakeTables();
  return used;
}

u32 ZPfOctreeLoader::Run() {
  // The order matters: CheckGrid bounds the level count and makes sure node 1 exists before
  // CheckTree descends from it.
  if (!ReadArrays() || !ReadGrid() || !CheckGrid() || !CheckRecords() || !CheckTree()) {
    m_tree.Clear();
    return 0;
  }
  // This may be less than the size given: bytes after the grid are left to the caller.
  return m_at;
}

bool ZPfOctreeLoader::Refuse(const char* what, u32 at) {
  ZLOG("WARNING! Pathfinder info is corrupt! Please recalculate.");
  ZLOG("  %s (octree byte %u)", what, at);
  return false;
}

bool ZPfOctreeLoader::Need(u64 bytes, const char* what) {
  // Comparing with what remains avoids an overflowing sum; m_at never passes m_size, since reads
  // are covered beforehand, so the subtraction can't wrap.
  if (bytes <= u64(m_size) - m_at) return true;
  char text[96];
  snprintf(text, sizeof text, "%s runs past the data", what);
  return Refuse(text, m_at);
}

// Reading ------------------------------------------------------------------------------------------

bool ZPfOctreeLoader::ReadArrays() {
  ZPfOctreePacked& t = m_tree;
  if (!Need(6, "header")) return false;
  // Read as signed, so a huge count turns negative and fails the range check. Three planes, for
  // example, need blocks of at least 6 words.
  s32 planes = s32(U32());
  t.m_blockWords = U16();
  // A block holds its planes of 64 bits each.
  if (planes < 1 || planes > 32 || t.m_blockWords < 2 * planes)
    return Refuse("bit planes and block words", 0);
  t.m_planes = planes;

  u16 count;
  m_offsets.nodes = m_at + 2;
  if (!Count(2 * ZPfOctreePacked::NODE_WORDS, "nodes", &count)) return false;
  t.m_nodes.resize(size_t(count) * ZPfOctreePacked::NODE_WORDS);
  for (u16& word : t.m_nodes) word = U16();

  m_offsets.leaves = m_at + 2;
  if (!Count(2 * ZPfOctreePacked::LEAF_WORDS, "leaves", &count)) return false;
  t.m_leaves.resize(size_t(count) * ZPfOctreePacked::LEAF_WORDS);
  for (u16& word : t.m_leaves) word = U16();

  if (!Count(4 * u32(t.m_blockWords), "walkability blocks", &count)) return false;
  t.m_blocks.resize(size_t(count) * t.m_blockWords);
  for (u32& word : t.m_blocks) word = U32();

  if (!Count(4, "connectivity", &count)) return false;
  t.m_connectivity.resize(count);
  for (u32& word : t.m_connectivity) word = U32();

  m_offsets.links = m_at + 2;
  if (!Count(10, "links", &count)) return false;
  t.m_links.resize(count);
  for (ZPfLink& link : t.m_links) {
    // Two single bytes and four 16-bit words make up the 10 bytes per link that Count has covered.
    link.own = m_data[m_at];
    link.target = m_data[m_at + 1];
    m_at += 2;
    link.dx = s16(U16());
    link.dy = s16(U16());
    link.dz = s16(U16());
    link.pathway = s16(U16());
  }

  // Flag and point records follow the pathways when the data has them.
  u16 pathways;
  // Two ends of three 16-bit coordinates take 12 bytes, two flags 4 and two points 24, so 40 with
  // both extras. One Count covers three arrays that lie one after another, not interleaved.
  u32 pathwayBytes = 12 + (t.m_hasPathwayFlags ? 4 : 0) + (t.m_hasPathwayPoints ? 24 : 0);
  if (!Count(pathwayBytes, "pathways", &pathways)) return false;
  t.m_pathways.resize(pathways);
  for (ZPfPathway& pathway : t.m_pathways) {
    for (ZPfCell& end : pathway.end) {
      u16 x = U16(), y = U16();
      end = {x, y, U16()};
    }
  }
  if (t.m_hasPathwayFlags) {
    t.m_pathwayFlags.resize(size_t(pathways) * 2);
    for (u16& flag : t.m_pathwayFlags) flag = U16();
  }
  if (t.m_hasPathwayPoints) {
    t.m_pathwayPoints.resize(size_t(pathways) * 2);
    for (ZVec3& point : t.m_pathwayPoints) point = Vec();
  }

  m_offsets.maps = m_at + 2;
  if (!Count(4, "component maps", &count)) return false;
  t.m_componentMaps.resize(count);
  for (u32& word : t.m_componentMaps) word = U32();

  m_offsets.records = m_at + 2;
  // Ten bytes of record plus one link count. The link counts follow as an array of their own: 3
  // records take 30 bytes, then 3 count bytes.
  if (!Count(11, "component records", &count)) return false;
  t.m_records.resize(count);
  for (ZPfComponentInfo& record : t.m_records) {
    record.count = m_data[m_at];
    record.countPlusX = m_data[m_at + 1];
    record.countPlusY = m_data[m_at + 2];
    record.unused = m_data[m_at + 3];
    m_at += 4;
    record.translation = U16();
    record.connectivity = U16();
    record.firstLink = U16();
  }
  t.m_linkCounts.assign(m_data + m_at, m_data + m_at + count);
  m_at += count;

  m_offsets.translation = m_at + 2;
  if (!Count(1, "translation", &count)) return false;
  t.m_translation.assign(m_data + m_at, m_data + m_at + count);
  m_at += count;
  return true;
}

bool ZPfOctreeLoader::ReadGrid() {
  ZPfOctreePacked& t = m_tree;
  m_offsets.grid = m_at;
  // Five vectors or triples of 12 bytes and two level words: 68 bytes.
  if (!Need(68, "grid")) return false;
  t.m_vUnused1 = Vec();
  for (int& res : t.m_res) res = s32(U32());
  t.m_vMin = Vec();
  t.m_vMax = Vec();
  t.m_vUnused2 = Vec();
  t.m_levels = s32(U32());
  t.m_coarseLevels = s32(U32());
  return true;
}

// Checks ---------------------------------------------------------------------------------------------

bool ZPfOctreeLoader::CheckGrid() {
  ZPfOctreePacked& t = m_tree;
  const u32 at = m_offsets.grid;
  int levels = t.m_levels;
  // Must come before the shifts by levels - 1 below. Two is the least because the root is a node
  // and its children, at the earliest, are leaves.
  if (levels < 2 || levels > ZPfOctreePacked::MaxLevels) return Refuse("tree levels", at + 60);
  if (t.m_coarseLevels < 1 || t.m_coarseLevels > levels) return Refuse("coarse search levels", at + 64);
  // The root's box holds the grid; cell coordinates are 16-bit.
  const int rootCells[3] = {8 << (levels - 1), 8 << (levels - 1), 1 << (levels - 1)};
  // With 3 levels the root spans 32 by 32 by 4 cells, and a larger grid would have cells that no
  // path from the root reaches.
  for (int axis = 0; axis < 3; ++axis) {
    if (t.m_res[axis] < 1 || t.m_res[axis] > rootCells[axis] || t.m_res[axis] > 65535) {
      return Refuse("grid resolution against the tree levels", at + 12 + 4 * u32(axis));
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    float low = t.m_vMin[axis], high = t.m_vMax[axis];
    // Two finite limits can still be too far apart: -3e38 and 3e38 differ by more than a float
    // holds, giving infinity.
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || !std::isfinite(high - low)) {
      return Refuse("grid extent", at + 24);
    }
  }
  // Index 0 means "no child", so record 0 is a placeholder and the root is node 1.
  if (t.NodeCount() < 2) return Refuse("no root node", m_offsets.nodes - 2);
  if (t.LeafCount() < 1) return Refuse("no leaf record 0", m_offsets.leaves - 2);
  return true;
}

bool ZPfOctreeLoader::CheckRecords() {
  ZPfOctreePacked& t = m_tree;
  for (u16 i = 0; i < t.RecordCount(); ++i) {
    const ZPfComponentInfo& record = t.m_records[i];
    u32 at = m_offsets.records + 10 * u32(i);
    // The end of the range may equal the array's size: with 10 links, first link 8 and count 2
    // pass, count 3 does not.
    if (u32(record.firstLink) + t.m_linkCounts[i] > t.m_links.size()) return Refuse("record's links", at + 8);
    if (record.connectivity > t.m_connectivity.size()) return Refuse("record's connectivity words", at + 6);
  }
  for (u16 i = 0; i < t.LinkTotal(); ++i) {
    const ZPfLink& link = t.m_links[i];
    // The sign is dropped for the range check, after widening so that -32768 becomes 32768.
    // Pathway 0 needs a record too, so links without any pathways are refused.
    int pathway = link.pathway < 0 ? -int(link.pathway) : int(link.pathway);
    if (pathway >= t.PathwayCount()) return Refuse("link's pathway", m_offsets.links + 10 * u32(i) + 8);
  }
  return true;
}

bool ZPfOctreeLoader::CheckTree() {
  std::vector<bool> seenNodes(m_tree.NodeCount()), seenLeaves(m_tree.LeafCount());
  // Marking the root first stops a child word from leading back to it. Its record is checked here
  // because CheckNode looks at the records of children only.
  seenNodes[1] = true;
  u16 record = m_tree.NodeWord(1, ZPfOctreePacked::NODE_RECORD);
  if (record >= m_tree.RecordCount()) return Refuse("root's record", m_offsets.nodes + 22);
  return CheckNode(1, 0, &seenNodes, &seenLeaves);
}

// The children of the node at the level, depth first: each one in range, met once, naming the node as
// its parent, with its record and translation bytes in range.
bool ZPfOctreeLoader::CheckNode(u16 node, int level, std::vector<bool>* seenNodes,
                                std::vector<bool>* seenLeaves) {
  ZPfOctreePacked& t = m_tree;
  // With 3 levels, the root's child words index nodes, and those nodes' child words index leaves.
  const bool leaves = level + 1 == t.m_levels - 1;
  const u16 parentRecord = t.NodeWord(node, ZPfOctreePacked::NODE_RECORD);
  for (int child = 0; child < 8; ++child) {
    u32 at = m_offsets.nodes + 22 * u32(node) + 2 * u32(ZPfOctreePacked::NODE_CHILDREN + child);
    u16 index = t.NodeWord(node, ZPfOctreePacked::NODE_CHILDREN + child);
    if (index == 0) continue;
    std::vector<bool>& seen = leaves ? *seenLeaves : *seenNodes;
    if (index >= seen.size()) return Refuse(leaves ? "child leaf" : "child node", at);
    // Refusing a second meeting rules out loops and shared subtrees, so the walk visits a record
    // at most once.
    if (seen[index]) return Refuse("child met twice", at);
    seen[index] = true;
    u16 parent = leaves ? t.LeafWord(index, ZPfOctreePacked::LEAF_PARENT)
                        : t.NodeWord(index, ZPfOctreePacked::NODE_PARENT);
    u32 childAt = leaves ? m_offsets.leaves + 12 * u32(index) : m_offsets.nodes + 22 * u32(index);
    if (parent != node) return Refuse("parent word", childAt + 4);
    u16 record = leaves ? t.LeafWord(index, ZPfOctreePacked::LEAF_RECORD)
                        : t.NodeWord(index, ZPfOctreePacked::NODE_RECORD);
    // Must precede CheckTranslation and CheckLeaf, which index the records with it; the parent's
    // record passed the same test one level up, or in CheckTree for the root.
    if (record >= t.RecordCount()) return Refuse("record index", childAt);
    if (!CheckTranslation(record, parentRecord, childAt)) return false;
    if (leaves ? !CheckLeaf(index) : !CheckNode(index, level + 1, seenNodes, seenLeaves)) return false;
  }
  return true;
}

bool ZPfOctreeLoader::CheckTranslation(u16 record, u16 parentRecord, u32 at) {
  const ZPfComponentInfo& info = m_tree.m_records[record];
  if (u32(info.translation) + info.count > m_tree.m_translation.size())
    return Refuse("translation bytes", at);
  for (int c = 0; c < info.count; ++c) {
    // A parent with 3 components accepts bytes 0 to 3 and refuses 4.
    if (m_tree.m_translation[info.translation + c] > m_tree.m_records[parentRecord].count) {
      return Refuse("component translated past its parent's", m_offsets.translation + info.translation + c);
    }
  }
  return true;
}

// The leaf's walkability block and component map in range, and every cell's component one of its own.
bool ZPfOctreeLoader::CheckLeaf(u16 leaf) {
  ZPfOctreePacked& t = m_tree;
  const u32 at = m_offsets.leaves + 12 * u32(leaf);
  u16 block = t.LeafWord(leaf, ZPfOctreePacked::LEAF_BLOCK);
  // Block 0 needs no stored block. For others the start is enough to test, as the array's size is
  // a multiple of m_blockWords.
  if (block != 0 && size_t(block) * t.m_blockWords >= t.m_blocks.size())
    return Refuse("walkability block", at + 6);
  int count = t.m_records[t.LeafWord(leaf, ZPfOctreePacked::LEAF_RECORD)].count;
  // Counts the bits needed to write count: 5 takes 3 planes, so 6 map words, and 0 takes none.
  int planes = 0;
  while (count >> planes) ++planes;
  if (u32(t.LeafWord(leaf, ZPfOctreePacked::LEAF_MAP)) + 2 * u32(planes) > t.m_componentMaps.size()) {
    return Refuse("component map words", at + 8);
  }
  // Runs after the map's range is known, as it reads the map. Three planes can spell 7 though the
  // leaf has 5 components, so each of the 64 cells is tested.
  for (int bit = 0; bit < 64; ++bit) {
    if (int(t.LeafCellComponent(leaf, bit)) > count) {
      return Refuse("cell component past the leaf's",
                    m_offsets.maps + 4 * u32(t.LeafWord(leaf, ZPfOctreePacked::LEAF_MAP)));
    }
  }
  return true;
}
