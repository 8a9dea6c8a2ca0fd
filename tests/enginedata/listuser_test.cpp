// The light-list store over a scene's block: runs expanded and split into chunks as nodes leave
// them, lists replaced symmetrically, the chunk and head areas running out, damaged blocks.
#include "engine/enginedata/listuser.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/enginedata/lightlistsupport.h"

namespace {

using Names = std::vector<std::string>;

// A light-list block written word by word: static lists (each its packed entries, flags included),
// then the run-time heads and the chunks.
struct BlockWriter {
  std::vector<u32> lists;
  std::vector<u32> handles;

  void List(const std::vector<u32>& entries) {
    if (lists.empty()) lists.assign(ListUser::HeaderWords, 0);
    handles.push_back(u32(lists.size()));
    lists.push_back(0);
    for (u32 entry : entries) lists.push_back(entry);
    if (entries.empty()) lists.push_back(ListUser::EmptyList);
  }
  // Engine memory the store then owns; size gives its bytes.
  u8* Write(u32 heads, u32 chunks, u32* size) {
    if (lists.empty()) lists.assign(ListUser::HeaderWords, 0);
    std::vector<u32> words = lists;
    words[0] = u32(lists.size());
    words[1] = chunks * ListUser::ChunkWords;
    words[2] = heads * ListUser::HeadWords;
    words.resize(words.size() + words[1] + words[2], 0);
    *size = u32(words.size() * 4);
    auto* block = static_cast<u8*>(EngineAlloc(*size));
    memcpy(block, words.data(), *size);
    return block;
  }
};

class ListUserTest : public SceneTest {
 protected:
  // Nodes made one after the other take consecutive pool slots.
  std::vector<ZBaseGeom*> Nodes(const char* prefix, int count) {
    std::vector<ZBaseGeom*> nodes;
    for (int i = 1; i <= count; ++i) nodes.push_back(Make((prefix + std::to_string(i)).c_str()));
    for (int i = 1; i < count; ++i) EXPECT_EQ(store->NodeIndex(nodes[i]), store->NodeIndex(nodes[0]) + i);
    return nodes;
  }
  ListUser* Install(BlockWriter& writer, u32 heads, u32 chunks) {
    u32 size = 0;
    u8* block = writer.Write(heads, chunks, &size);
    lists = new ListUser(block, size);
    database->SetListUser(lists);
    lists->ResolveRefs();
    return lists;
  }
  Names List(ZBaseGeom* node) { return LightListNames(lists, node); }
  // The packed words of a static list, flags included, up to the last.
  std::vector<u32> Packed(u32 handle) {
    const u32* words = reinterpret_cast<const u32*>(lists->GetBlock());
    std::vector<u32> packed;
    for (u32 at = handle + 1;; ++at) {
      packed.push_back(words[at]);
      if (words[at] & ListUser::LastEntry) break;
    }
    return packed;
  }
  // A run-time list for each node.
  void GiveRuntimeLists(std::initializer_list<ZBaseGeom*> nodes) {
    for (ZBaseGeom* node : nodes) node->SetLightListHandle(lists->NewRuntimeList(node));
  }
  void SetList(ZBaseGeom* node, std::initializer_list<ZBaseGeom*> entries) {
    int capacity = 0;
    ZBaseGeom** scratch = lists->GetScratch(&capacity);
    int count = 0;
    for (ZBaseGeom* entry : entries) scratch[count++] = entry;
    lists->SetList(count, node);
  }
  static void ClearChanged(std::initializer_list<ZBaseGeom*> nodes) {
    for (ZBaseGeom* node : nodes) node->ModifyFlags(0, ZBaseGeom::LightChanged);
  }
  static u32 E(ZBaseGeom* node, u32 flags = 0) { return ListUser::EntryOf(node) | flags; }

  ListUser* lists = nullptr;
};

// The light L lights count consecutive nodes N1.. through one run; each node lists L.
class RunTest : public ListUserTest {
 protected:
  void BuildRun(int count) {
    light = Make("L");
    n = Nodes("N", count);
    BlockWriter writer;
    writer.List({E(n[0], ListUser::RunStart), E(n.back(), ListUser::LastEntry)});
    for (size_t i = 0; i < n.size(); ++i) writer.List({E(light, ListUser::LastEntry)});
    Install(writer, 0, 4);
    light->SetLightListHandle(writer.handles[0]);
    for (size_t i = 0; i < n.size(); ++i) n[i]->SetLightListHandle(writer.handles[i + 1]);
  }
  ZBaseGeom* light = nullptr;
  std::vector<ZBaseGeom*> n;
};

TEST_F(RunTest, ARunExpandsAndRemovedNodesLeaveTheRestInChunks) {
  BuildRun(5);
  EXPECT_EQ(List(light), (Names{"N1", "N2", "N3", "N4", "N5"}));
  EXPECT_TRUE(lists->Contains(light->GetLightListHandle(), n[2]));

  ClearChanged({light, n[0], n[1]});
  lists->RemoveNode(n[1]);
  // N1 moved into a chunk; the run now starts at N3.
  EXPECT_EQ(List(light), (Names{"N3", "N4", "N5", "N1"}));
  EXPECT_EQ(Packed(light->GetLightListHandle()),
            (std::vector<u32>{E(n[2], ListUser::RunStart), E(n[4], ListUser::LastEntry)}));
  EXPECT_TRUE(List(n[1]).empty());
  EXPECT_TRUE(light->Has(ZBaseGeom::LightChanged));
  EXPECT_TRUE(n[1]->Has(ZBaseGeom::LightChanged));
  EXPECT_FALSE(lists->Contains(light->GetLightListHandle(), n[1]));

  // The middle of the three-node run ends the run: its two ends stay as single entries.
  lists->RemoveNode(n[3]);
  EXPECT_EQ(List(light), (Names{"N3", "N5", "N1"}));
  EXPECT_EQ(Packed(light->GetLightListHandle()), (std::vector<u32>{E(n[2]), E(n[4], ListUser::LastEntry)}));

  // Single entries and chunk entries leave too, down to an empty list.
  for (int i : {0, 4, 2}) lists->RemoveNode(n[i]);
  EXPECT_TRUE(List(light).empty());
  EXPECT_EQ(Packed(light->GetLightListHandle()), std::vector<u32>{ListUser::EmptyList});
}

struct ThreeNodeCase {
  int removed;
  Names left;
};

class ThreeNodeRunTest : public RunTest, public ::testing::WithParamInterface<ThreeNodeCase> {};

TEST_P(ThreeNodeRunTest, ANodeLeavingItLeavesTheOtherTwoAsSingleEntries) {
  BuildRun(3);
  lists->RemoveNode(n[size_t(GetParam().removed)]);
  EXPECT_EQ(List(light), GetParam().left);
  std::vector<u32> packed = Packed(light->GetLightListHandle());
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_FALSE(packed[0] & ListUser::RunStart);
}

INSTANTIATE_TEST_SUITE_P(EachNode, ThreeNodeRunTest,
                         ::testing::Values(ThreeNodeCase{0, {"N2", "N3"}}, ThreeNodeCase{1, {"N1", "N3"}},
                                           ThreeNodeCase{2, {"N1", "N2"}}));

class RuntimeListTest : public ListUserTest {
 protected:
  RuntimeListTest() {
    BlockWriter writer;
    Install(writer, 8, 6);
    node = Make("node");
    a = Make("a");
    b = Make("b");
    c = Make("c");
    GiveRuntimeLists({node, a, b, c});
  }
  ZBaseGeom *node, *a, *b, *c;
};

TEST_F(RuntimeListTest, SetListKeepsTheRelationSymmetric) {
  SetList(node, {c, a});
  EXPECT_EQ(List(node), (Names{"a", "c"}));
  EXPECT_EQ(List(a), Names{"node"});
  EXPECT_EQ(List(c), Names{"node"});

  // Duplicates, the node itself and nodes without a list are left out.
  ZBaseGeom* listless = Make("listless");
  SetList(node, {b, a, b, node, listless});
  EXPECT_EQ(List(node), (Names{"a", "b"}));
  EXPECT_TRUE(List(c).empty());
  EXPECT_EQ(List(b), Names{"node"});
  EXPECT_TRUE(c->Has(ZBaseGeom::LightChanged));

  // Taking the node out empties both sides.
  lists->RemoveNode(node);
  EXPECT_TRUE(List(node).empty());
  EXPECT_TRUE(List(a).empty() && List(b).empty());
}

TEST_F(RuntimeListTest, TheSameSetInAnotherOrderOnlyMarksTheLighting) {
  SetList(node, {a, b, c});
  ClearChanged({node, a, b, c});
  SetList(node, {c, a, b});
  EXPECT_EQ(List(node), (Names{"a", "b", "c"}));
  for (ZBaseGeom* each : {node, a, b, c}) {
    EXPECT_TRUE(each->Has(ZBaseGeom::LightChanged)) << each->GetName();
    if (each != node) {
      EXPECT_EQ(List(each), Names{"node"});
    }
  }
  ClearChanged({node, a, b, c});
  lists->MarkListChanged(a);
  EXPECT_TRUE(a->Has(ZBaseGeom::LightChanged) && node->Has(ZBaseGeom::LightChanged));
  EXPECT_FALSE(b->Has(ZBaseGeom::LightChanged));
}

TEST_F(ListUserTest, RunningOutOfChunksRollsTheChangeBack) {
  BlockWriter writer;
  Install(writer, 8, 2);
  ZBaseGeom* light = Make("light");
  std::vector<ZBaseGeom*> m = Nodes("M", 7);
  light->SetLightListHandle(lists->NewRuntimeList(light));
  for (ZBaseGeom* each : m) each->SetLightListHandle(lists->NewRuntimeList(each));
  // Two chunks hold six entries: seven do not fit into the light's own list.
  int capacity = 0;
  ZBaseGeom** scratch = lists->GetScratch(&capacity);
  std::copy(m.begin(), m.end(), scratch);
  lists->SetList(7, light);
  EXPECT_TRUE(log.Contains("DEADLY WARNING!!! You've run out of lightlist memory"));
  EXPECT_TRUE(List(light).empty());
  for (ZBaseGeom* each : m) EXPECT_TRUE(List(each).empty()) << each->GetName();

  // Four fit the light's list, but the other side has only two chunks for four nodes: a pair that
  // cannot be entered on both sides is left out on both.
  log.Clear();
  std::copy(m.begin(), m.begin() + 4, scratch);
  lists->SetList(4, light);
  EXPECT_TRUE(log.Contains("DEADLY WARNING"));
  for (ZBaseGeom* each : m) {
    bool inLight = lists->Contains(light->GetLightListHandle(), each);
    EXPECT_EQ(inLight, lists->Contains(each->GetLightListHandle(), light)) << each->GetName();
  }
}

TEST_F(ListUserTest, AFullHeadAreaRefusesARuntimeListUntilOneIsFreed) {
  BlockWriter writer;
  Install(writer, 1, 1);
  ZBaseGeom* first = Make("first");
  ZBaseGeom* second = Make("second");
  first->SetLightListHandle(lists->NewRuntimeList(first));
  EXPECT_NE(first->GetLightListHandle(), 0u);
  EXPECT_EQ(lists->NewRuntimeList(second), 0u);
  EXPECT_TRUE(log.Contains("ERROR!: Runtime lightlist buffer full!"));
  lists->FreeRuntimeList(first);
  EXPECT_EQ(first->GetLightListHandle(), 0u);
  EXPECT_NE(lists->NewRuntimeList(second), 0u);
}

TEST_F(ListUserTest, DamagedBlocksAndListsAreRefused) {
  // A header whose areas do not fit the block: no lists at all.
  u32 header[4] = {4, 400, 0, 0};
  auto* block = static_cast<u8*>(EngineAlloc(sizeof header));
  memcpy(block, header, sizeof header);
  lists = new ListUser(block, sizeof header);
  database->SetListUser(lists);
  EXPECT_TRUE(log.Contains("ERROR: Damaged light-list block"));
  EXPECT_EQ(lists->GetSize(), 0u);
  EXPECT_EQ(lists->NewRuntimeList(Make("x")), 0u);

  // A list naming a node past the pool, or not ascending, is emptied; the next list is kept.
  log.Clear();
  std::vector<ZBaseGeom*> m = Nodes("M", 2);
  BlockWriter writer;
  writer.List({ListUser::EntryBias, E(m[0], ListUser::LastEntry)});
  writer.List({E(m[1]), E(m[0], ListUser::LastEntry)});
  writer.List({E(m[0]), E(m[1], ListUser::LastEntry)});
  writer.List({E(m[0], ListUser::RunStart), E(m[1], ListUser::LastEntry)});
  Install(writer, 0, 0);
  EXPECT_TRUE(log.Contains("ERROR: Damaged light list at word 4"));
  int count = 0;
  for (int i : {0, 1, 3}) {
    lists->GetList(&count, writer.handles[size_t(i)]);
    EXPECT_EQ(count, 0) << i;
  }
  lists->GetList(&count, writer.handles[2]);
  EXPECT_EQ(count, 2);
  // A handle that names no list reads as empty.
  lists->GetList(&count, writer.handles[2] + 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lists->GetSize(), writer.lists.size());
}

}  // namespace
