// Room member lists in the GeomBuffer's region: runs of pool neighbours grow at both ends and split
// when a middle node leaves; kinds and parents keep runs apart; chunks chain in front and go back to
// the region when they empty; a full region and a node that is not there are reported.
#include <gtest/gtest.h>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zmemberchunk.h"
#include "tests/enginedata/roomtestsupport.h"

namespace {

using RunList = std::vector<std::pair<u32, u32>>;

class MemberListTest : public RoomSceneTest {
 protected:
  // Nodes next to each other in the pool, without objects: members of kind 1 that share no parent.
  ZBaseGeom* Neighbours(u32 count) { return store->AllocNodes(count); }
  u32 Slot(const ZBaseGeom* node) { return store->NodeIndex(node) - 1u; }
};

TEST_F(MemberListTest, NeighboursJoinOneRunAtEitherEndAndAMiddleNodeLeavingSplitsIt) {
  ZBaseGeom* n = Neighbours(3);
  u32 first = Slot(&n[0]);
  ZMemberChunk* list = store->ListAdd(nullptr, &n[1]);
  list = store->ListAdd(list, &n[0]);
  list = store->ListAdd(list, &n[2]);
  EXPECT_EQ(Runs(list), (RunList{{first, first + 2}}));
  list = store->ListRemove(list, &n[1]);
  EXPECT_EQ(Runs(list), (RunList{{first, first}, {first + 2, first + 2}}));
  EXPECT_FALSE(store->ListContains(list, &n[1]));
  list = store->ListRemove(list, &n[0]);
  list = store->ListRemove(list, &n[2]);
  EXPECT_EQ(list, nullptr);
}

TEST_F(MemberListTest, RunsEndAtAnotherParentOrAnotherKind) {
  ZBaseGeom* n = Neighbours(4);
  n[2].SetParent(root->GetNode());
  store->CreateGeomByClassName("group", "ZGROUP", &n[3], nullptr);
  n[3].SetParent(root->GetNode());
  ZMemberChunk* list = nullptr;
  for (int i = 0; i < 4; ++i) list = store->ListAdd(list, &n[i]);
  u32 first = Slot(&n[0]);
  EXPECT_EQ(Runs(list), (RunList{{first, first + 1}, {first + 2, first + 2}, {first + 3, first + 3}}));
  u32 kinds = 0;
  ForEachMemberRun(list, [&](ZBaseGeom*, ZBaseGeom*, u32 kind) {
    kinds |= 1u << kind;
    return true;
  });
  EXPECT_EQ(kinds, 0x3u);
  store->ListFree(list);
  // The nodes were never their parent's children.
  n[2].SetParent(nullptr);
  n[3].SetParent(nullptr);
}

TEST_F(MemberListTest, ChunksChainInFrontAndGoBackToTheRegionWhenTheyEmpty) {
  u32 freeChunks = store->GetFreeMemberChunks();
  ZBaseGeom* n = Neighbours(20);
  // Every other node: ten runs of one node, in three chunks (four pairs, then three and a link).
  ZMemberChunk* list = nullptr;
  for (int i = 0; i < 20; i += 2) list = store->ListAdd(list, &n[i]);
  EXPECT_EQ(store->GetFreeMemberChunks(), freeChunks - 3);
  EXPECT_EQ(Runs(list).size(), 10u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(store->ListContains(list, &n[i]), i % 2 == 0) << i;
  // The oldest chunk, at the end of the chain, empties first; then the first one.
  for (int i : {0, 2, 4, 6, 14, 16, 18}) list = store->ListRemove(list, &n[i]);
  EXPECT_EQ(store->GetFreeMemberChunks(), freeChunks - 1);
  u32 first = Slot(&n[0]);
  EXPECT_EQ(Runs(list),
            (RunList{{first + 8, first + 8}, {first + 10, first + 10}, {first + 12, first + 12}}));
  // The chunk that lost its successor takes pairs again.
  list = store->ListAdd(list, &n[1]);
  EXPECT_TRUE(store->ListContains(list, &n[1]));
  EXPECT_EQ(store->GetFreeMemberChunks(), freeChunks - 1);
  for (int i : {1, 8, 10, 12}) list = store->ListRemove(list, &n[i]);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(store->GetFreeMemberChunks(), freeChunks);
}

TEST_F(MemberListTest, RemovingANodeThatIsNotThereWarnsAndCallsTheFatalHook) {
  ZBaseGeom* n = Neighbours(3);
  ZMemberChunk* list = store->ListAdd(nullptr, &n[0]);
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(store->ListRemove(list, &n[2]), "the node is in the group's list");
  EXPECT_TRUE(log.Contains("WARNING: Trying to detach geom from group when geom is not in group list"));
  EXPECT_EQ(Runs(list).size(), 1u);
  store->ListFree(list);
}

TEST_F(MemberListTest, AFullRegionLeavesTheNodeOutWithAnError) {
  ZBaseGeom* n = Neighbours(3);
  std::vector<ZMemberChunk*> lists;
  while (store->GetFreeMemberChunks() > 0) lists.push_back(store->ListAdd(nullptr, &n[0]));
  EXPECT_EQ(lists.size(), GeomBuffer::MemberListBytes / ZMemberChunk::StoredBytes);
  EXPECT_EQ(store->ListAdd(nullptr, &n[2]), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: No more room in the room member lists"));
  // A list whose chunk is full cannot grow either.
  ZMemberChunk* full = lists[0];
  for (int i = 0; i < 3; ++i) full = store->ListAdd(full, &n[0]);
  EXPECT_EQ(store->ListAdd(full, &n[2]), full);
  EXPECT_FALSE(store->ListContains(full, &n[2]));
  for (ZMemberChunk* list : lists) store->ListFree(list);
  EXPECT_EQ(store->GetFreeMemberChunks(), GeomBuffer::MemberListBytes / ZMemberChunk::StoredBytes);
}

}  // namespace
