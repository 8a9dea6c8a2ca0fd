// The GeomBuffer: GeomRefs of scene nodes and of nodes made at run time, exhausted pools, scene
// objects made through their class records, geom resources and room-list records.
#include "engine/enginedata/geombuffer.h"

#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/win/pwinthread.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

using GeomBufferTest = SceneTest;

// Nodes lie 112 bytes apart and a scene node's reference is 0x40000000 plus its byte offset, so
// the third node is at 2 * 112 = 224 and its reference is 0x400000E0. Indices count from 1, which
// leaves 0 free to mean no node, just as reference 0 does.
TEST_F(GeomBufferTest, SceneNodesAreNamedByTheirOffsetAtTheStoredStride) {
  ZBaseGeom* nodes = store->AllocNodes(3);
  ASSERT_NE(nodes, nullptr);
  ZBaseGeom* third = store->NodeFromIndex(3);
  EXPECT_TRUE(nodes->Has(ZBaseGeom::SceneNode));
  EXPECT_EQ(store->RefFromNode(nodes), 0x40000000u);
  EXPECT_EQ(store->RefFromNode(third), 0x40000000u + 2 * 112);
  EXPECT_EQ(store->NodeFromRef(0x40000000u + 2 * 112), third);
  EXPECT_EQ(store->NodeFromRef(0x40000000u), nodes);
  EXPECT_EQ(store->NodeFromRef(0), nullptr);
  EXPECT_EQ(store->RefFromNode(nullptr), 0u);
  // Offset 5 is no multiple of 112 and still passes, so this test alone does not prove that a
  // reference names a node; NodeFromRef does the stricter check.
  EXPECT_TRUE(store->IsValidRef(0x40000000u + 5));
  EXPECT_FALSE(store->IsValidRef(0));
}

TEST_F(GeomBufferTest, OffsetsInsideANodeOrBeyondThePoolAreRefused) {
  store->AllocNodes(2);
  // 8 and 16 fall inside the first node, 112 + 16 = 128 falls inside the second, and NodeCount *
  // 112 is the first byte past the pool. The message gives the offset in hex, so 128 appears as
  // 80.
  for (u32 offset : {8u, 16u, 112u + 16u, SceneTest::NodeCount * 112u}) {
    // Without clearing, a message left by an earlier offset could satisfy the check for this one.
    log.Clear();
    EXPECT_EQ(store->NodeFromRef(0x40000000u | offset), nullptr) << offset;
    char expected[120];
    snprintf(expected, sizeof expected,
             "ERROR: An object reference names offset %x, which is no object of the scene", offset);
    EXPECT_TRUE(log.Contains(expected)) << offset;
  }
}

TEST_F(GeomBufferTest, ADeletedSceneNodeIsNoLongerFoundButKeepsItsPlace) {
  ZBaseGeom* node = Make("first");
  ZBaseGeom* second = Make("second");
  u32 ref = store->RefFromNode(node);
  node->Delete();
  node->Release();
  EXPECT_TRUE(node->Has(ZBaseGeom::Free));
  EXPECT_EQ(store->NodeFromRef(ref), nullptr);
  EXPECT_NE(store->RefFromNode(second), ref);
  // The slot of a node made while the scene loaded is never handed out again.
  ZBaseGeom* third = Make("third");
  EXPECT_NE(third, node);
}

TEST_F(GeomBufferTest, NodesMadeAtRunTimeAreNamedByHandlesThatDieWithThem) {
  Make("loaded");
  // From here on new nodes lack the SceneNode flag and are named by a handle instead of by their
  // offset.
  database->BeginRuntimeCreation();
  ZBaseGeom* node = Make("made at run time");
  EXPECT_FALSE(node->Has(ZBaseGeom::SceneNode));
  EXPECT_TRUE(node->Has(ZBaseGeom::Moved));
  u32 ref = database->RefFromNode(node);
  EXPECT_NE(ref, 0u);
  // This bit tells the two kinds of reference apart, so a handle must keep it clear.
  EXPECT_EQ(ref & GeomBuffer::OffsetRef, 0u);
  EXPECT_EQ(database->RefFromNode(node), ref);
  EXPECT_EQ(database->NodeFromRef(ref), node);
  EXPECT_EQ(database->GeomFromRef(ref), node->GetOwner());

  node->Delete();
  // The handle stops resolving at Delete, before Release gives the slot back.
  EXPECT_EQ(database->NodeFromRef(ref), nullptr);
  node->Release();
  EXPECT_FALSE(database->IsValidRef(ref));
  // The slot is reused; the old handle still names nothing.
  ZBaseGeom* again = Make("reused");
  // Old and new node share one address, so only the differing handles keep a stale reference from
  // reaching the new node.
  EXPECT_EQ(again, node);
  u32 newRef = database->RefFromNode(again);
  EXPECT_NE(newRef, ref);
  EXPECT_EQ(database->NodeFromRef(ref), nullptr);
  EXPECT_EQ(database->NodeFromRef(newRef), again);
}

TEST_F(GeomBufferTest, ExhaustedPoolsFailWithAnErrorInsteadOfAnEmptyNode) {
  // Room for two nodes: the bare node takes slot 1 and the geom slot 2, so the third and fourth
  // requests fail.
  GeomBuffer small(2 * GeomBuffer::NodeStride, 64, GeomBuffer::MemberListBytes, 64);
  ScopedFatalHook hook(ScopedFatalHook::Count);
  EXPECT_NE(small.AllocNode(), nullptr);
  EXPECT_NE(small.CreateGeomByClassName("two", "ZGEOM", nullptr, nullptr), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(small.AllocNode(), nullptr);
  EXPECT_EQ(small.CreateGeomByClassName("three", "ZGEOM", nullptr, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ZQElemsBuffer::Add: Out of memory\nZQElemsBuffer::Add: Out of memory\n");
  const std::string nodes = "the node pool has room for the node";
  // One entry for each refused call: AllocNode and CreateGeomByClassName end at the same check.
  EXPECT_EQ(hook.checks(), (std::vector<std::string>{nodes, nodes}));
  EXPECT_TRUE(log.Contains("Geom Memory Dump"));
  EXPECT_TRUE(log.Contains("ZGEOM"));
  EXPECT_TRUE(log.Contains("):       1 * ( 112 (BaseGeom) + "));

  // The routine area holds 64 bytes, so one routine of 40 fits and a second does not.
  EXPECT_NE(small.EventAlloc(40), nullptr);
  EXPECT_EQ(small.EventAlloc(40), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: No more room for routines"));
  // The geom sits in slot 2, behind the bare node, and is deleted while its buffer still exists.
  small.NodeFromIndex(2)->Delete();
}

TEST_F(GeomBufferTest, GeomsAreMadeByClassNameOrTypeAndNotWhileLocked) {
  ZBaseGeom* node = store->CreateGeomByType("typed", 0x100001, nullptr);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->GetOwner(), nullptr);
  EXPECT_STREQ(node->GetName(), "typed");
  EXPECT_TRUE(node->IsKindOf(0x100001));
  EXPECT_EQ(store->CreateGeomByClassName("none", "NoSuchClass", nullptr, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("WARNING: Unable to get class info for \"NoSuchClass\""));

  database->LockGeomAllocation();
  // The lock does not refuse the geom: it is made all the same, and only the logged error tells of
  // it.
  EXPECT_NE(Make("locked"), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Creating Geom locked when geom creation is locked!!!"));
  database->UnlockGeomAllocation();
}

// A loaded scene keeps geom creation locked; the sound and stream threads still allocate and free
// through the memory system meanwhile.
TEST_F(GeomBufferTest, OtherThreadsAllocateWhileGeomCreationIsLocked) {
  ASSERT_NE(SysMem, nullptr);
  database->LockGeomAllocation();
  PThread thread;
  bool started = thread.Start(
      [](void*) -> unsigned {
        void* block = EngineAlloc(152);
        EngineFree(block);
        return block ? 1 : 0;
      },
      nullptr);
  // The wait is bounded, so a thread stuck on the scene's lock shows up as a failed join instead
  // of hanging the test.
  bool joined = started && thread.Join(HangGuardMilliseconds);
  // Unlocking comes before the unbounded join, since a thread blocked on the lock could not end
  // otherwise. The ASSERT waits until after both, because it returns from the test at once and
  // would leave the lock held or the thread running.
  database->UnlockGeomAllocation();
  if (started && !joined) thread.JoinToEnd();
  ASSERT_TRUE(started);
  EXPECT_TRUE(joined) << "the thread waited for the scene's lock";
  EXPECT_EQ(thread.GetExitCode(), 1u);
}

// A scene block with the resource table at header word 8 and the type table at word 9.
std::vector<u8> ResourceBlock(u32 available) {
  // Ten header words take 40 bytes, so the resource table starts right behind them. Its four words
  // bring the size to 14 words, which puts the type table at byte 56; that offset must be taken
  // before the type words are appended. The whole block is 17 words, or 68 bytes.
  std::vector<u32> words(10, 0);
  words[8] = 40;
  words.insert(words.end(), {1, 7, 0, 1});  // one resource: id 7, type entries 0..0
  words[9] = u32(words.size() * 4);
  words.insert(words.end(), {1, 0x100001, available});  // one type entry
  std::vector<u8> bytes(words.size() * 4);
  memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

TEST_F(GeomBufferTest, GeomResourcesHandOutTheirInstancesAndTakeThemBack) {
  std::vector<u8> block = ResourceBlock(1);
  ASSERT_TRUE(store->LoadResourceTables(block.data(), u32(block.size())));
  ZBaseGeom* first = store->AllocResourceGeom("first", 7, 0x100001);
  ASSERT_NE(first, nullptr);
  // The index is the resource's place in the table counted from 1, not its id 7; 0 means the node
  // came from no resource.
  EXPECT_EQ(first->GetResourceIndex(), 1);
  EXPECT_EQ(store->AllocResourceGeom("second", 7, 0x100001), nullptr);
  EXPECT_TRUE(log.Contains("WARNING: Too many allocresourcegeoms with Id 7 allocated!, Name: second"));
  // 0x100020 is the 1048608 of the message.
  EXPECT_EQ(store->AllocResourceGeom("other type", 7, 0x100020), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: GeomType 1048608 does not exist in geomresource 7"));
  EXPECT_EQ(store->AllocResourceGeom("unknown", 8, 0x100001), nullptr);

  first->Delete();
  first->Release();
  // Giving the node back clears its index and returns the single instance, so the next request
  // succeeds.
  EXPECT_EQ(first->GetResourceIndex(), 0);
  EXPECT_NE(store->AllocResourceGeom("third", 7, 0x100001), nullptr);
}

TEST_F(GeomBufferTest, ResourceTablesOutsideTheirBlockAreRefused) {
  std::vector<u8> block = ResourceBlock(1);
  // Four bytes less cuts off the last word of the type entry.
  EXPECT_FALSE(store->LoadResourceTables(block.data(), u32(block.size()) - 4));
  // Byte 36 is the low byte of header word 9, so the offset goes from 56 to 240 in a block of 68
  // bytes.
  block[36] = 0xF0;  // the type table's offset far beyond the block
  EXPECT_FALSE(store->LoadResourceTables(block.data(), u32(block.size())));
  // 16 bytes end before header words 8 and 9, so the table offsets themselves cannot be read.
  EXPECT_FALSE(store->LoadResourceTables(block.data(), 16));
  EXPECT_TRUE(log.Contains("ERROR: The geom resource tables do not fit their scene block"));
}

TEST_F(GeomBufferTest, ObjectMemoryComesZeroedFromExtraGeomsUntilItRunsOut) {
  GeomBuffer small(GeomBuffer::NodeStride, 64, GeomBuffer::MemberListBytes, 0);
  ScopedFatalHook hook(ScopedFatalHook::Count);
  // A request for nothing returns null without counting as a failure: the hook later lists just
  // the one check, from the 17-byte request.
  EXPECT_EQ(small.GeomAlloc(0, nullptr), nullptr);
  // Sizes round up to 16: 40 bytes take 48 of the 64, leaving 16. A request for 17 needs 32 and
  // fails without using up the rest, so 16 still fits.
  auto* memory = static_cast<u8*>(small.GeomAlloc(40, nullptr));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory[39], 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(small.GeomAlloc(17, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ZQElemsBuffer::Add: Out of memory\n");
  EXPECT_EQ(hook.checks(), std::vector<std::string>{"the object store has room for the geom"});
  EXPECT_NE(small.GeomAlloc(16, nullptr), nullptr);
  // An object re-created where it was gets its old memory back, zeroed.
  memory[0] = 7;
  // The area is full by now, so this succeeds only because the old memory is used again.
  EXPECT_EQ(small.GeomAlloc(40, memory), memory);
  EXPECT_EQ(memory[0], 0);
}

TEST_F(GeomBufferTest, RoomListRecordsRunOutAndComeBack) {
  std::vector<ZRoomList*> records;
  for (int i = 0; i < GeomBuffer::RoomListCount; ++i) records.push_back(store->RoomListAlloc());
  EXPECT_EQ(store->RoomListIndex(records[0]), 1);
  // Indices run from 1 to 510, so the last record is found at the full count.
  EXPECT_EQ(store->RoomListFromIndex(510), records.back());
  EXPECT_EQ(store->RoomListAlloc(), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: No more room for dynamic object's room lists!"));
  store->RoomListFree(records[17]);
  // The freed record is the only one available, so it must be the one handed out.
  EXPECT_EQ(store->RoomListAlloc(), records[17]);
  EXPECT_EQ(store->RoomListFromIndex(0), nullptr);
  EXPECT_EQ(store->RoomListIndex(nullptr), 0);
}

TEST_F(GeomBufferTest, RoutinesInTheEventBufferGetMemoryHandlesOnRequest) {
  void* routine = store->EventAlloc(40);
  ASSERT_NE(routine, nullptr);
  EXPECT_EQ(reinterpret_cast<uword>(routine) % 16, 0u);
  EXPECT_EQ(store->GetEventCount(), 1u);
  REF handle = SysMem->RefOf(routine);
  EXPECT_NE(handle, 0u);
  // The first request gives the routine its handle and later ones return the same.
  EXPECT_EQ(SysMem->RefOf(routine), handle);
  EXPECT_EQ(SysMem->RefToPointer(handle), routine);
  store->EventFree(static_cast<ZEventBase*>(routine));
  // Freeing the routine also ends its handle, so a kept handle yields null rather than the freed
  // memory.
  EXPECT_EQ(SysMem->RefToPointer(handle), nullptr);
  EXPECT_EQ(store->GetEventBytesInUse(), 0u);
}

}  // namespace
