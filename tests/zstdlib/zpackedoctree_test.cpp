/*
 * Checks how ZPackedOctree binds a little-endian block of bytes, answers box, point and segment
 * queries from it, and refuses malformed input. Block encodes lists of nodes and items, SmallTree
 * builds the four-node tree shared by the query, ForEach and damage tests, and RecordingQuery's
 * callback collects the word of each reported item, so that results can be compared in order. Init
 * has to succeed before a query can find anything. The damage cases alter a finished block just
 * before Init and expect the tree to stay empty.
 */
#include "engine/zstdlib/zpackedoctree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"

namespace {

// Siblings are consecutive entries, from the parent's firstChild up to the one marked last. A
// firstChild of 0 means no children, since entry 0 is the root and cannot be a child.
struct OctNode {
  int octant;
  bool last;
  int firstChild;
  int firstItem;
  int itemCount;
};

struct OctItem {
  u32 word;
  u16 lo, hi;  // the same range on all three axes
};

// A block as the offline builder writes it, one byte into the buffer so that nothing relies on
// its alignment.
struct Block {
  Block(const std::vector<OctNode>& nodes, const std::vector<OctItem>& items, ZVec3 origin = {0, 0, 0},
        float scale = 1.0f) {
    // For SmallTree the items start at 20 + 4 * 6 = 44, and four items of 16 bytes bring the block
    // to 108 bytes.
    u32 itemOffset = ZPackedOctree::HeaderSize + ZPackedOctree::NodeSize * u32(nodes.size());
    bytes.assign(1 + itemOffset + ZPackedOctree::ItemSize * items.size(), 0);
    u8* b = Data();
    StoreLE32(b, itemOffset);
    const float header[4] = {origin.x, origin.y, origin.z, scale};
    memcpy(b + 4, header, sizeof header);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const OctNode& n = nodes[i];
      // Bits 0 to 2 hold the octant, bits 3 to 14 the item count and bit 15 the end of a sibling
      // run, so a count above 4095 would spill into the end mark. Octant 7, last, with one item
      // gives 0x800F.
      StoreNode(i, u16(n.octant | n.itemCount << 3 | (n.last ? 0x8000 : 0)), u16(n.firstChild),
                u16(n.firstItem));
    }
    for (size_t i = 0; i < items.size(); ++i) {
      u8* at = b + itemOffset + ZPackedOctree::ItemSize * i;
      StoreLE32(at, items[i].word);
      for (int k = 0; k < 6; ++k) StoreLE16(at + 4 + 2 * k, k < 3 ? items[i].lo : items[i].hi);
    }
  }
  // The damage cases also use this to overwrite an entry. It replaces all three fields, so a
  // caller must repeat the values it wants to keep.
  void StoreNode(size_t i, u16 flags, u16 firstChild, u16 firstItem) {
    u8* at = Data() + ZPackedOctree::HeaderSize + ZPackedOctree::NodeSize * i;
    StoreLE16(at, flags);
    StoreLE16(at + 2, firstChild);
    StoreLE16(at + 4, firstItem);
  }
  u8* Data() { return bytes.data() + 1; }
  u32 Size() const { return u32(bytes.size() - 1); }

  std::vector<u8> bytes;
};

// Root with item A across the centre; its lower child (octant 0) holds B, its upper child
// (octant 7) holds C and has an upper child of its own holding D.
Block SmallTree(ZVec3 origin = {0, 0, 0}, float scale = 1.0f) {
  return Block({{0, true, 1, 0, 1}, {0, false, 0, 1, 1}, {7, true, 3, 2, 1}, {7, true, 0, 3, 1}},
               {{10, 0x7000, 0x9000}, {11, 0x3000, 0x3100}, {12, 0xC000, 0xC100}, {13, 0xE000, 0xE010}},
               origin, scale);
}

struct RecordingQuery : ZTreeQuery {
  RecordingQuery() { callback = Record; }
  // The downcast holds because only RecordingQuery's constructor installs this callback. Returning
  // true makes a query's result tell whether anything was reported.
  static bool Record(ZTreeItem* item, ZTreeQuery* query) {
    auto* self = static_cast<RecordingQuery*>(query);
    self->words.push_back(item->word);
    // Lowers the best fraction to this item's entry when asked to.
    if (self->lowerToHit) {
      const u16* b = item->box;
      float t;
      RayBoxIntersect(b[0], b[1], b[2], b[3], b[4], b[5], query->start.x, query->start.y, query->start.z,
                      query->delta.x, query->delta.y, query->delta.z, t);
      // A segment query compares what it has still to visit with this fraction, so lowering it
      // here cuts the rest of the walk short.
      query->nearest.fraction = t;
    }
    return true;
  }
  std::vector<uword> words;
  bool lowerToHit = false;
};

// Fixed units to world units of a tree with origin 0 and scale 1.
ZVec3 World(float x, float y, float z) { return {x - 32768.0f, y - 32768.0f, z - 32768.0f}; }

class PackedOctreeTest : public ::testing::Test {
 protected:
  // Declared before log, so it is constructed first and destroyed last; a test's local trees are
  // gone before either.
  CoreEnvironment env;
  LogCapture log;
};

TEST_F(PackedOctreeTest, BoxQueriesReportOverlappingItems) {
  Block block = SmallTree();
  ZPackedOctree tree;
  ASSERT_TRUE(tree.Init(block.Data(), block.Size()));
  EXPECT_EQ(tree.GetNodeCount(), 4);
  EXPECT_EQ(tree.GetItemCount(), 4);
  struct Case {
    s32 lo, hi;
    std::vector<uword> words;
  };
  // Bounds that merely touch do not overlap: 0x3100 to 0x7000 meets B's upper and A's lower bound
  // and reports neither. The case from -1 to 0x10001 encloses the whole 16-bit range and shows the
  // order: a node's items first, then its children.
  for (const Case& c : {Case{0x2F00, 0x3050, {11}}, Case{0xBF00, 0xC010, {12}}, Case{0x3100, 0x7000, {}},
                        Case{-1, 0x10001, {10, 11, 12, 13}}, Case{0xD000, 0x10000, {13}}}) {
    RecordingQuery query;
    for (int a = 0; a < 3; ++a) {
      query.box[a] = c.lo;
      query.box[a + 3] = c.hi;
    }
    EXPECT_EQ(tree.QueryBox(&query), !c.words.empty()) << c.lo;
    EXPECT_EQ(query.words, c.words) << c.lo;
  }
}

TEST_F(PackedOctreeTest, PointQueriesIncludeItemBoundsAndUseTheBlocksOrigin) {
  Block block = SmallTree({100, 200, 300}, 0.5f);
  ZPackedOctree tree;
  ASSERT_TRUE(tree.Init(block.Data(), block.Size()));
  EXPECT_TRUE(tree.GetOrigin() == (ZVec3{100, 200, 300}));
  EXPECT_EQ(tree.GetScale(), 0.5f);
  // Inverse of the tree's mapping, where dividing by the scale of 0.5 becomes a factor of 2. Fixed
  // 0xE010 is 57360, so its x is (57360 - 32768) * 2 + 100 = 49284.
  auto world = [](float fixed, float origin) { return (fixed - 32768.0f) * 2.0f + origin; };
  struct Case {
    float fixed;
    std::vector<uword> words;
  };
  // 0xE010 is D's upper bound and 0x3000 is B's lower one; both count as inside, unlike touching
  // boxes in a box query. 0x3101 is one unit past B.
  for (const Case& c : {Case{0xE010, {13}}, Case{0x8000, {10}}, Case{0x3000, {11}}, Case{0x3101, {}}}) {
    RecordingQuery query;
    tree.QueryPoint(&query, {world(c.fixed, 100), world(c.fixed, 200), world(c.fixed, 300)});
    EXPECT_EQ(query.words, c.words) << c.fixed;
  }
  // Item boxes are in fixed units relative to the origin, so a new origin needs no second Init:
  // the same fixed point is now reached from shifted world coordinates.
  tree.SetOrigin({0, 0, 0});
  RecordingQuery moved;
  tree.QueryPoint(&moved, {world(0xE010, 0), world(0xE010, 0), world(0xE010, 0)});
  EXPECT_EQ(moved.words, std::vector<uword>{13});
}

TEST_F(PackedOctreeTest, SegmentQueriesVisitChildrenNearestFirstAndStopBeyondTheBestHit) {
  Block block = SmallTree();
  ZPackedOctree tree;
  ASSERT_TRUE(tree.Init(block.Data(), block.Size()));
  const ZVec3 nearB = World(0x3080, 0x3080, 0x3080), nearD = World(0xE008, 0xE008, 0xE008);

  RecordingQuery up;
  EXPECT_TRUE(tree.QuerySegment(&up, nearB, nearD));
  EXPECT_EQ(up.words, (std::vector<uword>{10, 11, 12, 13}));
  RecordingQuery down;
  tree.QuerySegment(&down, nearD, nearB);
  // C comes before D although the segment starts inside D, because a node reports its own items
  // before it descends. Direction only changes the order of siblings.
  EXPECT_EQ(down.words, (std::vector<uword>{10, 12, 13, 11}));

  // A hits at about 0.36 and B at 0; the upper child is entered only later and is skipped.
  RecordingQuery lowering;
  // The upper child's region begins at 0x8000, which the segment reaches at 20352 / 44936, about
  // 0.45, and so beyond A's entry.
  lowering.lowerToHit = true;
  tree.QuerySegment(&lowering, nearB, nearD);
  EXPECT_EQ(lowering.words, (std::vector<uword>{10, 11}));

  // A best fraction taken over from an earlier collision line.
  ZColiLine line;
  line.hitFraction = 0.2f;
  RecordingQuery limited;
  limited.nearest.Set(line);
  tree.QuerySegment(&limited, nearB, nearD);
  // A's entry at 0.36 lies beyond 0.2, so A is left out, but the walk still descends to B at 0.
  EXPECT_EQ(limited.words, std::vector<uword>{11});

  RecordingQuery miss;
  // Low x and y with high z is inside the root's space, but in an octant that neither of its
  // children occupies.
  EXPECT_FALSE(tree.QuerySegment(&miss, World(0x100, 0x100, 0xFF00), World(0x200, 0x100, 0xFF00)));
  EXPECT_TRUE(miss.words.empty());
}

// Fixed storage: nothing allocated here may outlive the test's memory system.
uword g_converted[8];
int g_convertedCount = 0;
u64 g_targets[4];

// Valid for words 10 to 13 only, which map to g_targets[0] to g_targets[3].
uword ToPointer(uword word) {
  if (g_convertedCount < 8) g_converted[g_convertedCount++] = word;
  return uword(&g_targets[word - 10]);
}

TEST_F(PackedOctreeTest, ForEachTurnsStoredWordsIntoPointersWithoutTouchingTheBlock) {
  Block block = SmallTree();
  const std::vector<u8> before = block.bytes;
  ZPackedOctree tree;
  ASSERT_TRUE(tree.Init(block.Data(), block.Size()));
  g_convertedCount = 0;
  tree.ForEach(ToPointer);
  EXPECT_EQ(std::vector<uword>(g_converted, g_converted + g_convertedCount),
            (std::vector<uword>{10, 11, 12, 13}));
  RecordingQuery all;
  for (int a = 0; a < 3; ++a) {
    all.box[a] = -1;
    all.box[a + 3] = 0x10001;
  }
  tree.QueryBox(&all);
  // Queries now report what the callback returned, so the converted words must be held apart from
  // the block's bytes, which are compared next.
  EXPECT_EQ(all.words, (std::vector<uword>{uword(&g_targets[0]), uword(&g_targets[1]), uword(&g_targets[2]),
                                           uword(&g_targets[3])}));
  EXPECT_EQ(block.bytes, before);
}

TEST_F(PackedOctreeTest, DamagedBlocksAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(Block&, u32& size);
  };
  // Each case damages a fresh 108-byte block. A size of 25 is one byte short of the 20-byte header
  // plus a 6-byte root, and the cut block ends at 100, halfway through the last item. Node 3 is
  // the last entry, so without its end mark the sibling run leaves the node array, and two items
  // from index 3 leave the item array.
  const Case cases[] = {
      {"shorter than a header and root", [](Block&, u32& size) { size = 25; }},
      {"item array beyond the block", [](Block& b, u32& size) { StoreLE32(b.Data(), size + 1); }},
      {"item array inside the header", [](Block& b, u32&) { StoreLE32(b.Data(), 20); }},
      {"child index beyond the nodes", [](Block& b, u32&) { b.StoreNode(0, 0x8000 | 1 << 3, 9, 0); }},
      {"child that is an ancestor", [](Block& b, u32&) { b.StoreNode(3, 0x8007 | 1 << 3, 2, 3); }},
      {"sibling run without an end", [](Block& b, u32&) { b.StoreNode(3, 7 | 1 << 3, 0, 3); }},
      {"item run beyond the items", [](Block& b, u32&) { b.StoreNode(3, 0x8007 | 2 << 3, 0, 3); }},
      {"item shared by two nodes", [](Block& b, u32&) { b.StoreNode(3, 0x8007 | 1 << 3, 0, 2); }},
      {"block cut inside the items", [](Block&, u32& size) { size = 20 + 6 * 4 + 16 * 3 + 8; }},
  };
  for (const Case& c : cases) {
    Block block = SmallTree();
    u32 size = block.Size();
    c.damage(block, size);
    ZPackedOctree tree;
    // Without this, the message from an earlier case would satisfy the check below.
    log.Clear();
    EXPECT_FALSE(tree.Init(block.Data(), size)) << c.what;
    EXPECT_TRUE(log.Contains("ERROR: ZPackedOctree::Init")) << c.what;
    EXPECT_FALSE(tree.IsBound());
    RecordingQuery query;
    // This point lies inside A, so an empty answer shows that a refused block leaves no partly
    // bound tree behind.
    EXPECT_FALSE(tree.QueryPoint(&query, World(0x8000, 0x8000, 0x8000))) << c.what;
    EXPECT_FALSE(tree.QuerySegment(&query, World(0, 0, 0), World(0xFFFF, 0xFFFF, 0xFFFF))) << c.what;
    g_convertedCount = 0;
    tree.ForEach(ToPointer);
    EXPECT_EQ(g_convertedCount, 0) << c.what;
    EXPECT_TRUE(query.words.empty()) << c.what;
  }
  ZPackedOctree none;
  EXPECT_FALSE(none.Init(nullptr, 100));
}

// A chain of nodes, each the only child of the one before.
Block Chain(int levels) {
  std::vector<OctNode> nodes;
  for (int i = 0; i < levels; ++i) nodes.push_back({7, true, i + 1 < levels ? i + 1 : 0, 0, 0});
  return Block(nodes, {});
}

TEST_F(PackedOctreeTest, AtMostSixteenLevelsAndEightChildren) {
  ZPackedOctree tree;
  // The root counts as a level: a chain of 16 nodes is accepted and one of 17 is not.
  Block deepest = Chain(16), tooDeep = Chain(17);
  EXPECT_TRUE(tree.Init(deepest.Data(), deepest.Size()));
  EXPECT_FALSE(tree.Init(tooDeep.Data(), tooDeep.Size()));

  std::vector<OctNode> nodes{{0, true, 1, 0, 0}};
  // The mask gives the ninth child octant 0 again, and only that child carries the end mark.
  for (int i = 0; i < 9; ++i) nodes.push_back({i & 7, i == 8, 0, 0, 0});
  Block nine(nodes, {});
  EXPECT_FALSE(tree.Init(nine.Data(), nine.Size()));
  nodes.pop_back();
  // Removing the ninth child took the end mark with it. Unless the eighth gets one, the run would
  // leave the node array and be refused for another reason.
  nodes.back().last = true;
  Block eight(nodes, {});
  EXPECT_TRUE(tree.Init(eight.Data(), eight.Size()));
}

}  // namespace
