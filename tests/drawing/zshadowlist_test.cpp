// The shadow caster list's result buffer (groups closed empty are taken out, overflow keeps what was
// written) and the triangle-box overlap test it chooses receivers with.
#include "engine/drawing/zshadowlist.h"

#include <vector>

#include "tests/common/lwtest.h"

namespace {

// These tests drive the shadow list through its nested calls, BeginLight, BeginCaster,
// AddReceiver, then the matching ends, and read back the words it leaves in the caller's buffer.
// FinishBuffer hands out those words, and ZShadowResult walks them. Other cases fill the candidate
// arrays and check the triangle and plane overlap functions against a box centred on the origin.
// The node pointers are made-up multiples of 16 that point at no object, so the list may store
// them but not follow them.
ZBaseGeom* Node(uword n) { return reinterpret_cast<ZBaseGeom*>(n * 16); }

class ShadowListTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  // The filler is neither zero nor a multiple of 16, so a count or node that was not written
  // cannot pass for a real one.
  std::vector<uword> buffer = std::vector<uword>(1024, 0xDEAD);
  // Declared after the buffer, so it is destroyed before the memory it points into.
  ZShadowList list{nullptr};
  void SetUp() override { list.SetBuffer(buffer.data(), u32(buffer.size())); }
};

TEST_F(ShadowListTest, WritesGroupsAndDropsEmptyOnes) {
  ASSERT_TRUE(list.BeginLight(Node(1)));
  ASSERT_TRUE(list.BeginCaster(Node(2)));
  list.AddReceiver(Node(3));
  list.AddReceiver(Node(4));
  list.EndCaster();
  ASSERT_TRUE(list.BeginCaster(Node(5)));  // no receivers: removed
  list.EndCaster();
  list.EndLight();
  ASSERT_TRUE(list.BeginLight(Node(6)));  // no casters: removed
  ASSERT_TRUE(list.BeginCaster(Node(7)));
  list.EndCaster();
  list.EndLight();
  const uword* out = list.FinishBuffer();

  // Word 0 counts the lights. A light group is its node, the index just past the group and its
  // caster count; a caster group is its node, its receiver count and the receivers. Here the light
  // starts at word 1 and takes 3 + 2 + 2 words, so its end index is 8.
  const std::vector<uword> expected = {
      1, uword(Node(1)), 8, 1, uword(Node(2)), 2, uword(Node(3)), uword(Node(4))};
  EXPECT_EQ(std::vector<uword>(out, out + expected.size()), expected);
  ZShadowResult result(out);
  ASSERT_EQ(result.GetLightCount(), 1);
  const uword* light = result.FirstLight();
  const uword* caster = ZShadowResult::FirstCaster(light);
  EXPECT_EQ(ZShadowResult::ReceiverCount(caster), 2);
  // The last caster starts at word 4 and takes 2 + 2 words, so stepping past it lands on word 8,
  // the light's own end. A caster walk can stop there.
  EXPECT_EQ(ZShadowResult::NextCaster(caster), result.NextLight(light));
}

TEST_F(ShadowListTest, LightWithoutCastersLeavesNoGroup) {
  ASSERT_TRUE(list.BeginLight(Node(1)));
  list.EndLight();
  EXPECT_EQ(list.FinishBuffer()[0], 0u);
}

TEST_F(ShadowListTest, OverflowDropsTheGroupThatDoesNotFitAndKeepsEarlierOnes) {
  LogCapture log;
  list.SetBuffer(buffer.data(), 1 + 6 + 2);  // one full group, then room for two words
  ASSERT_TRUE(list.BeginLight(Node(1)));
  ASSERT_TRUE(list.BeginCaster(Node(2)));
  list.AddReceiver(Node(3));
  list.EndCaster();
  list.EndLight();
  // The first group fills words 1 to 6, leaving 2 of the 9, while a light header needs 3.
  EXPECT_FALSE(list.BeginLight(Node(4)));
  EXPECT_TRUE(log.Contains("WARNING: Shadow buffer overflow!"));
  EXPECT_FALSE(list.BeginCaster(Node(5)));  // no light group open
  // Ending a light that never began must leave the finished group and the count of 1 alone.
  list.EndLight();
  const uword* out = list.FinishBuffer();
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[1], uword(Node(1)));
  EXPECT_EQ(out[2], 7u);
}

TEST_F(ShadowListTest, CandidateArraysKeep127Entries) {
  // Entries 128 to 130 are dropped without disturbing the count.
  for (uword i = 1; i <= 130; ++i) list.AddCasterCandidate(Node(i));
  EXPECT_EQ(list.GetCasterCandidateCount(), 127);
  list.AddReceiverCandidate(Node(1));
  EXPECT_EQ(list.GetReceiverCandidateCount(), 1);
  list.ClearCandidates();
  EXPECT_EQ(list.GetCasterCandidateCount(), 0);
}

TEST(TriangleBoxOverlap, Cases) {
  const ZVec3 half{1, 1, 1};
  struct Case {
    const char* what;
    ZVec3 a, b, c;
    bool overlaps;
  } cases[] = {
      {"through the centre", {-5, 0, -5}, {5, 0, -5}, {0, 0, 5}, true},
      {"in a face plane", {-5, 1, -5}, {5, 1, -5}, {0, 1, 5}, true},
      {"just above a face", {-5, 1.01f, -5}, {5, 1.01f, -5}, {0, 1.01f, 5}, false},
      {"beside the box on x", {2, -1, -1}, {3, 1, 0}, {2, 1, 1}, false},
      {"past a corner, edge axis separates", {2.5f, 0, 0}, {0, 2.5f, 0}, {2.5f, 2.5f, 0}, false},
      {"cutting a corner", {1.2f, 0, 0}, {0, 1.2f, 0}, {1.5f, 1.5f, 0}, true},
      {"inside", {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}, true},
      {"diagonal plane misses the corner", {3.2f, 0, 0}, {0, 3.2f, 0}, {0, 0, 3.2f}, false},
  };
  // The corner cases turn on sums of coordinates. The box reaches x + y = 2, so an edge on x + y =
  // 2.5 misses it and one on 1.2 cuts it; x + y + z reaches 3, so the plane at 3.2 misses.
  for (const Case& c : cases) EXPECT_EQ(TriangleOverlapsBox(half, c.a, c.b, c.c), c.overlaps) << c.what;
}

TEST(PlaneBoxOverlap, Cases) {
  const ZVec3 half{1, 2, 3};
  EXPECT_TRUE(PlaneOverlapsBox({0, 1, 0}, 0, half));
  EXPECT_TRUE(PlaneOverlapsBox({0, 1, 0}, -2, half));  // touching the top face
  EXPECT_FALSE(PlaneOverlapsBox({0, 1, 0}, -2.5f, half));
  // A plane holds the points where normal · p + d = 0, so this one lies at z = -3.5, beyond the
  // half size of 3.
  EXPECT_FALSE(PlaneOverlapsBox({0, 0, -1}, -3.5f, half));
}

}  // namespace
