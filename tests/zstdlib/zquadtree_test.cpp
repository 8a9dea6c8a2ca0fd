/*
 * Checks ZQuadTree, which files objects by the x and z of their box centre, at a depth set by
 * their size, in a 16-bit fixed space. The tests insert, move, resize and unlink objects, then
 * compare boxes, node indices and the number of nodes in use with values worked out by hand. Box
 * and segment queries are also checked against a brute-force pass over random boxes. The fixture
 * keeps each inserted object and frees it at the end, so an object taken out early has to go
 * through Remove.
 */
#include "engine/zstdlib/zquadtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/lwtest.h"

namespace {

// Records the words a query reports.
struct RecordingQuery : ZTreeQuery {
  RecordingQuery() { callback = Record; }
  static bool Record(ZTreeItem* item, ZTreeQuery* query) {
    static_cast<RecordingQuery*>(query)->words.push_back(item->word);
    // Returning true for word 99 alone lets a test check a query's result separately from what it
    // reported, and shows that the walk goes on after a true.
    return item->word == 99;
  }
  // Ignores the order of the walk but keeps repeats, so an object reported twice still fails the
  // comparison.
  std::multiset<uword> Set() const { return {words.begin(), words.end()}; }
  std::vector<uword> words;
};

class QuadTreeTest : public ::testing::Test {
 protected:
  // Runs after the test's local tree is gone but before env is destroyed, as members outlive the
  // destructor's body.
  ~QuadTreeTest() override {
    for (ZQuadTreeObject* object : objects) EngineFree(object);
  }

  ZQuadTreeObject* InsertFixed(ZQuadTree& tree, s32 minX, s32 minY, s32 minZ, s32 maxX, s32 maxY, s32 maxZ,
                               uword word) {
    objects.push_back(tree.InsertFixed(minX, minY, minZ, maxX, maxY, maxZ, word));
    return objects.back();
  }
  ZQuadTreeObject* Insert(ZQuadTree& tree, const ZVec3& min, const ZVec3& max, uword word) {
    objects.push_back(tree.Insert(min, max, word));
    return objects.back();
  }
  // Takes an object out for good, as its owner does.
  void Remove(ZQuadTree& tree, ZQuadTreeObject* object) {
    // Saved before the object is unlinked and freed, because ReleaseEmptyNode needs the index
    // afterwards.
    int node = object->node;
    tree.UnlinkObject(object);
    tree.ReleaseEmptyNode(node);
    // Neither unlinking nor releasing a node lowers the count, so whoever removes an object does
    // it.
    tree.SetObjectCount(tree.GetObjectCount() - 1);
    // The pointer must leave the list before the object is freed, or the destructor would free it
    // a second time.
    objects.erase(std::find(objects.begin(), objects.end(), object));
    EngineFree(object);
  }

  static std::vector<u16> Box(const ZQuadTreeObject* object) {
    return {object->item.box, object->item.box + 6};
  }
  // The node reached from the root by a centre's bits down to the given depth.
  static int NodeOnPath(const ZQuadTree& tree, s32 x, s32 z, int depth) {
    int node = 0;
    for (int k = 0; k < depth; ++k) {
      s32 bit = 0x8000 >> k;
      // The x bit picks the odd children and the z bit adds 2. For x 0x2000 and z 0xE000 the first
      // steps are child 2, 2 and then 3. A link of 0 means no child, since node 0 is the root.
      node = tree.GetNode(node).child[((x & bit) ? 1 : 0) | ((z & bit) ? 2 : 0)];
      if (!node) return -1;
    }
    return node;
  }

  CoreEnvironment env;
  std::vector<ZQuadTreeObject*> objects;
};

TEST_F(QuadTreeTest, WorldBoxesBecomeFixedBoxesAtTheDepthOfTheirSize) {
  ZQuadTree tree(1024);
  EXPECT_EQ(tree.GetScale(), 0.125f);
  ZQuadTreeObject* small = Insert(tree, {0, 0, 0}, {7, 7, 7}, 1);
  // The lower bound is truncated, the upper one truncated plus 1: 7 * 0.125 = 0.875 becomes 0x8000
  // + 0 + 1. The extent is then 2, which gives depth 14.
  EXPECT_EQ(Box(small), (std::vector<u16>{0x8000, 0x8000, 0x8000, 0x8001, 0x8001, 0x8001}));
  EXPECT_EQ(tree.GetNode(small->node).depth, 14);
  EXPECT_EQ(small->node, NodeOnPath(tree, 0x8001, 0x8001, 14));

  // Origin and scale move and stretch the mapping.
  tree.SetOrigin({1000, 0, -1000});
  tree.SetScale(1.0f);
  ZQuadTreeObject* moved = Insert(tree, {1000, 5, -1000}, {1010, 6, -995}, 2);
  // With scale 1 the offsets from the origin are 0, 5, 0 and 10, 6, 5, and the upper three each
  // gain 1.
  EXPECT_EQ(Box(moved), (std::vector<u16>{0x8000, 0x8005, 0x8000, 0x800B, 0x8007, 0x8006}));
  EXPECT_EQ(tree.GetObjectCount(), 2);

  struct Case {
    s32 size;
    int depth;
  };
  // Each doubling of the size goes up one level, so sizes 2 and 3 share depth 14, whose cells are
  // 0x10000 >> 14 = 4 units wide. From 0x8000 upwards the root takes the object.
  for (Case c : {Case{0, 15}, {1, 15}, {2, 14}, {3, 14}, {4, 13}, {0x8000, 0}, {0x10000, 0}}) {
    EXPECT_EQ(ZQuadTree::DepthForSize(c.size), c.depth) << c.size;
    s32 max = std::max(c.size - 1, 0);
    ZQuadTreeObject* object = InsertFixed(tree, 0, 0, 0, max, 0, 0, 3);
    EXPECT_EQ(tree.GetNode(object->node).depth, c.depth) << c.size;
    // An object is placed by its centre, (min + max + 1) / 2, so its box may reach over the edge
    // of its cell.
    EXPECT_EQ(object->node, NodeOnPath(tree, (max + 1) / 2, 0, c.depth)) << c.size;
  }
}

TEST_F(QuadTreeTest, BoxesOutsideTheSpaceAreMovedIntoItsUpperCorner) {
  ZQuadTree tree(64);
  ZQuadTreeObject* object = InsertFixed(tree, -10, 100, 200, 10, 110, 220, 1);
  // Only x leaves the space, yet all three axes move. The extents are kept: x still spans 21 units
  // and y 11.
  EXPECT_EQ(Box(object), (std::vector<u16>{0xFFFF - 20, 0xFFFF - 10, 0xFFFF - 20, 0xFFFF, 0xFFFF, 0xFFFF}));
  // Larger than the whole space: it covers the space.
  object = InsertFixed(tree, -100000, 0, 0, 100000, 5, 5, 2);
  EXPECT_EQ(Box(object), (std::vector<u16>{0, 0xFFFF - 5, 0xFFFF - 5, 0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(object->node, 0);
  // Far-away and invalid world coordinates are saturated, not undefined.
  Insert(tree, {1e30f, NAN, -1e30f}, {2e30f, NAN, -1e29f}, 3);
  RecordingQuery all;
  tree.ForEach(&all);
  EXPECT_EQ(all.Set(), (std::multiset<uword>{1, 2, 3}));
}

TEST_F(QuadTreeTest, ExhaustedPoolWarnsOnceAndKeepsEveryObject) {
  LogCapture log;
  ZQuadTree tree(4);
  // Each object has extent 2 and would need a chain of 14 nodes below the root, far more than the
  // pool of 4 can give.
  for (int i = 0; i < 12; ++i) {
    s32 x = (i * 5021) & 0xFFFF;
    InsertFixed(tree, x, 0, 0xFFFF - x, x + 1, 1, 0xFFFF - x + 1, uword(i));
  }
  const std::string warning = "WARNING: Quadtree. Not enough nodes available";
  std::string text = log.text();
  size_t first = text.find(warning);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find(warning, first + 1), std::string::npos);
  EXPECT_EQ(tree.GetNodesInUse(), 4);
  RecordingQuery all;
  tree.ForEach(&all);
  EXPECT_EQ(all.words.size(), 12u);
  EXPECT_EQ(tree.GetObjectCount(), 12);
}

TEST_F(QuadTreeTest, MovesStayRelinkOrReinsertAndEmptyNodesGoBack) {
  ZQuadTree tree(256);
  // Extent 2 in x and z: depth 14, cells of 4 units.
  ZQuadTreeObject* object = InsertFixed(tree, 0x8000, 0, 0x8000, 0x8001, 1, 0x8001, 7);
  const int oldNode = object->node;
  const int parent = tree.GetNode(oldNode).parent;
  EXPECT_EQ(tree.GetNodesInUse(), 15);

  // Within its cell: same node, box moved.
  tree.MoveObjectFixed(object, 0x8003, 50, 0x8002);
  EXPECT_EQ(object->node, oldNode);
  EXPECT_EQ(Box(object), (std::vector<u16>{0x8002, 49, 0x8001, 0x8003, 50, 0x8002}));

  // Into the neighbouring cell of the same parent: the sibling takes it, the old node goes back.
  tree.MoveObjectFixed(object, 0x8005, 50, 0x8002);
  EXPECT_EQ(tree.GetNode(object->node).parent, parent);
  EXPECT_EQ(tree.GetNode(parent).child[1], object->node);
  EXPECT_EQ(tree.GetNode(parent).child[0], 0);
  EXPECT_EQ(tree.GetNodesInUse(), 15);

  // Far away: placed again from the root; the emptied chain goes back except the root's child.
  tree.MoveObjectFixed(object, 0x2000, 50, 0xE000);
  EXPECT_EQ(object->node, NodeOnPath(tree, 0x2000, 0xE000, 14));
  // The root, its old child that is kept although empty, and the 14 nodes of the new chain.
  EXPECT_EQ(tree.GetNodesInUse(), 1 + 1 + 14);

  // The centre is clamped so that the box stays inside the space.
  tree.MoveObjectFixed(object, 0x20000, -5, 0x8000);
  EXPECT_EQ(Box(object), (std::vector<u16>{0xFFFE, 0, 0x7FFF, 0xFFFF, 1, 0x8000}));

  // World moves convert the centre truncated + 1.
  tree.MoveObject(object, {0, 0, 0});
  EXPECT_EQ(Box(object)[0], 0x8000);
  EXPECT_EQ(Box(object)[3], 0x8001);

  Remove(tree, object);
  EXPECT_EQ(tree.GetObjectCount(), 0);
  // These are child 3, made by the first insertion, and child 2, made by the move to 0x2000,
  // 0xE000.
  EXPECT_EQ(tree.GetNodesInUse(), 1 + 2);           // the root's two children that were made
  tree.ReleaseEmptyNode(tree.GetNode(0).child[2]);  // the root's children stay
  EXPECT_EQ(tree.GetNodesInUse(), 3);
}

TEST_F(QuadTreeTest, NewBoxKeepsTheNodeWhileItsSizeSuitsTheCell) {
  ZQuadTree tree(256);
  ZQuadTreeObject* object = InsertFixed(tree, 0x1000, 0, 0x1000, 0x1001, 0, 0x1001, 1);  // depth 14, cell 4
  int node = object->node;
  // A new object of size 4 would go to depth 13, but one already placed may stay a level deeper
  // while its box still suits the cell, which saves relinking on small changes.
  tree.SetObjectBoxFixed(object, 0x1000, 0, 0x1000, 0x1003, 0, 0x1001);  // size 4: still cell 4
  EXPECT_EQ(object->node, node);
  tree.SetObjectBoxFixed(object, 0x1000, 0, 0x1000, 0x10FF, 0, 0x1001);  // size 256: depth 7
  EXPECT_EQ(tree.GetNode(object->node).depth, 7);
  // The new place lies on the old path, so the seven emptied nodes below depth 7 go back to the
  // pool.
  EXPECT_EQ(tree.GetNodesInUse(), 1 + 7);
  // Each bound is clamped on its own, so the box is cut at the edge and loses extent, whereas an
  // insertion moves it whole.
  tree.SetObjectBoxFixed(object, -50, 0, 0xFFF0, 3, 0, 0x20000);  // clamped to the space
  EXPECT_EQ(Box(object), (std::vector<u16>{0, 0, 0xFFF0, 3, 0, 0xFFFF}));
  tree.SetObjectBox(object, {0, 0, 0}, {7, 7, 7});
  EXPECT_EQ(Box(object), (std::vector<u16>{0x8000, 0x8000, 0x8000, 0x8001, 0x8001, 0x8001}));
}

TEST_F(QuadTreeTest, UnlinkingTwiceOrReleasingTwiceChangesNothing) {
  ZQuadTree tree(64);
  ZQuadTreeObject* a = InsertFixed(tree, 0x100, 0, 0x100, 0x101, 0, 0x101, 1);
  ZQuadTreeObject* b = InsertFixed(tree, 0x100, 0, 0x100, 0x101, 0, 0x101, 2);
  int node = a->node;
  tree.UnlinkObject(a);
  // Unlinking an object that is already out must leave b, which shares the node, in the list.
  tree.UnlinkObject(a);
  RecordingQuery all;
  tree.ForEach(&all);
  EXPECT_EQ(all.words, std::vector<uword>{2});
  tree.UnlinkObject(b);
  int inUse = tree.GetNodesInUse();
  tree.ReleaseEmptyNode(node);
  tree.ReleaseEmptyNode(node);
  // The first call gives back the emptied chain of 14 nodes except the root's child, which makes
  // 13. The second finds the node already returned and must not count it again.
  EXPECT_EQ(tree.GetNodesInUse(), inUse - 13);
}

// Objects spread over the space with boxes of every size.
std::vector<std::vector<s32>> RandomBoxes(std::mt19937& random, int count) {
  std::vector<std::vector<s32>> boxes;
  for (int i = 0; i < count; ++i) {
    // Picking the power of two first favours small boxes, so deep levels get used too. Sizes run
    // from 1 to 8192.
    s32 size = 1 + s32(random() % (1u << (random() % 14)));
    // The modulus keeps each box inside the space, so insertion does not move it and the stored
    // box equals the one in the list.
    s32 x = s32(random() % (0x10000 - size)), y = s32(random() % (0x10000 - size)),
        z = s32(random() % (0x10000 - size));
    boxes.push_back({x, y, z, x + size - 1, y + size / 2, z + size - 1});
  }
  return boxes;
}

TEST_F(QuadTreeTest, BoxQueriesFindExactlyTheOverlappingObjects) {
  std::mt19937 random(7);
  ZQuadTree tree(10240);
  tree.SetScale(1.0f);  // world = fixed - 0x8000
  auto boxes = RandomBoxes(random, 400);
  for (size_t i = 0; i < boxes.size(); ++i) {
    auto& b = boxes[i];
    InsertFixed(tree, b[0], b[1], b[2], b[3], b[4], b[5], i);
  }
  for (int round = 0; round < 60; ++round) {
    s32 x0 = s32(random() % 0x10000), z0 = s32(random() % 0x10000);
    s32 x1 = x0 + s32(random() % 0x4000), z1 = z0 + s32(random() % 0x4000);
    // The y range covers everything, so the whole-subtree shortcut cannot change the answer.
    RecordingQuery query;
    tree.QueryBox(&query, {float(x0 - 0x8000), -1e6f, float(z0 - 0x8000)},
                  {float(x1 - 0x8000), 1e6f, float(z1 - 0x8000)});
    std::multiset<uword> expected;
    for (size_t i = 0; i < boxes.size(); ++i) {
      auto& b = boxes[i];
      // The upper query bound gains 1 in the conversion and touching counts here: an object ending
      // at x0 or starting at x1 + 1 is found, one starting at x1 + 2 is not.
      if (x0 - 1 < b[3] && b[0] < x1 + 2 && z0 - 1 < b[5] && b[2] < z1 + 2) expected.insert(i);
    }
    EXPECT_EQ(query.Set(), expected) << round;
  }
  // A query over the whole space reports everything.
  RecordingQuery all;
  tree.QueryBox(&all, {-1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, 1e9f});
  EXPECT_EQ(all.words.size(), boxes.size());
}

TEST_F(QuadTreeTest, BoxQueriesTestYExceptForSubtreesTheyCover) {
  ZQuadTree tree(64);
  tree.SetScale(1.0f);
  InsertFixed(tree, 0x1000, 0x9000, 0x1000, 0x1001, 0x9001, 0x1001, 1);  // deep, high up
  RecordingQuery small;
  // The object sits at world y 0x1000, well above this range, so the y test rejects it although x
  // and z match.
  tree.QueryBox(&small, {0x1000 - 0x8000, -10, 0x1000 - 0x8000}, {0x1001 - 0x8000, 10, 0x1001 - 0x8000});
  EXPECT_TRUE(small.words.empty());
  // This box holds the whole region of one of the root's children in x and z.
  RecordingQuery wide;
  // In z the box covers the lower half of the space, and in x all of it. The object's subtree is
  // therefore reported whole, without a y test for each object.
  tree.QueryBox(&wide, {-0x10000, -10, -0x10000}, {0x10000, 10, 0});
  EXPECT_EQ(wide.words, std::vector<uword>{1});
}

TEST_F(QuadTreeTest, SegmentQueriesFindExactlyTheObjectsTheSegmentMeets) {
  std::mt19937 random(11);
  ZQuadTree tree(10240);
  tree.SetScale(0.5f);
  tree.SetOrigin({100, 200, 300});
  auto boxes = RandomBoxes(random, 400);
  for (size_t i = 0; i < boxes.size(); ++i) {
    auto& b = boxes[i];
    InsertFixed(tree, b[0], b[1], b[2], b[3], b[4], b[5], i);
  }
  auto world = [&](float fixed, float origin) { return (fixed - 32768.0f) / 0.5f + origin; };
  auto fixedPoint = [&](std::uniform_real_distribution<float>& d) {
    return ZVec3{d(random), d(random), d(random)};
  };
  std::uniform_real_distribution<float> coordinate(0.0f, 65535.0f);
  for (int round = 0; round < 80; ++round) {
    ZVec3 from = fixedPoint(coordinate), to = fixedPoint(coordinate);
    // Half of the rounds get a delta of exactly 0 in x or z, the case in which a slab test cannot
    // divide by the direction.
    if (round % 4 == 0) to.x = from.x;  // segments along an axis plane
    if (round % 4 == 1) to.z = from.z;
    RecordingQuery query;
    bool result = tree.QuerySegment(&query, {world(from.x, 100), world(from.y, 200), world(from.z, 300)},
                                    {world(to.x, 100), world(to.y, 200), world(to.z, 300)});
    std::multiset<uword> expected;
    // The query leaves its end points in fixed units. Using those, not the original points, spares
    // the brute-force pass from differing by rounding.
    ZVec3 delta = query.end - query.start;
    for (size_t i = 0; i < boxes.size(); ++i) {
      auto& b = boxes[i];
      float t;
      if (RayBoxIntersect(b[0], b[1], b[2], b[3], b[4], b[5], query.start.x, query.start.y, query.start.z,
                          delta.x, delta.y, delta.z, t))
        expected.insert(i);
    }
    EXPECT_EQ(query.Set(), expected) << round;
    EXPECT_EQ(result, expected.count(99) > 0) << round;
  }
}

// Scene nodes as the node-collecting query sees them.
struct FakeNode {
  u32 flags;
};
FakeNode g_fakeNodes[5] = {{0x1}, {0x400 | 0x1}, {0x800 | 0x1}, {0x2}, {0x1 | 0x2}};

// Refs 1 to 5 map to the array, and 0 and 6 give null, standing for words that name no node. The
// cast pointer is only a handle, which FakeNodeFlags casts back before reading.
ZBaseGeom* FakeNodeFromRef(uword ref) {
  return ref >= 1 && ref <= 5 ? reinterpret_cast<ZBaseGeom*>(&g_fakeNodes[ref - 1]) : nullptr;
}
u32 FakeNodeFlags(const ZBaseGeom* node) { return reinterpret_cast<const FakeNode*>(node)->flags; }

TEST_F(QuadTreeTest, LibraryQueriesCollectWordsAndVisibleActiveNodes) {
  ZQuadTree tree(64);
  for (uword ref = 0; ref <= 6; ++ref) InsertFixed(tree, 0x8000, 0x8000, 0x8000, 0x8001, 0x8001, 0x8001, ref);

  REFTAB table(8, 0);
  ZTreeRefTabQuery words(&table);
  EXPECT_TRUE(tree.ForEach(&words));
  // The table takes every word, including 0, so all seven objects are counted.
  EXPECT_EQ(table.GetCount(), 7);

  ZBaseGeom* nodes[2];
  ZTreeNodeQuery unconnected(nodes, 2, 0x1);
  // Without links a word cannot be turned into a node, so nothing is collected and the result is
  // false.
  EXPECT_FALSE(tree.ForEach(&unconnected));
  EXPECT_EQ(unconnected.count, 0);

  ZTreeNodeQuery::SetLinks({FakeNodeFromRef, FakeNodeFlags});
  ZTreeNodeQuery mask1(nodes, 2, 0x1);
  EXPECT_TRUE(tree.QueryBox(&mask1, {-8, -8, -8}, {8, 8, 8}));
  ZBaseGeom* others[4];
  ZTreeNodeQuery roomy(others, 4, 0x2);
  tree.ForEach(&roomy);
  // The links are static and shared by all node queries, so they are reset before the ASSERT
  // below, which could leave the test early.
  ZTreeNodeQuery::SetLinks({});
  // Inactive (2), hidden (3), unknown (0, 6) and unmasked (4) nodes are skipped.
  ASSERT_EQ(mask1.count, 2);
  EXPECT_EQ(std::set<ZBaseGeom*>(nodes, nodes + 2),
            (std::set<ZBaseGeom*>{FakeNodeFromRef(1), FakeNodeFromRef(5)}));
  // Mask 0x2 matches refs 4 and 5.
  EXPECT_EQ(roomy.count, 2);
  // Full: the rest is dropped.
  ZBaseGeom* one[1];
  ZTreeNodeQuery::SetLinks({FakeNodeFromRef, FakeNodeFlags});
  ZTreeNodeQuery full(one, 1, 0x3);
  tree.ForEach(&full);
  ZTreeNodeQuery::SetLinks({});
  // Mask 0x3 matches refs 1, 4 and 5, but the array has room for one.
  EXPECT_EQ(full.count, 1);
}

}  // namespace
