// Rooms: gates and the gate flag up the chain, the member lists and their collections, inner nodes and
// lights, the colour, the properties and the save data.
#include "engine/geomsbase/zroom.h"

#include <gtest/gtest.h>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zmemberchunk.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/geomsbase/geomtestsupport.h"

namespace {

// Drives ZROOM through a geometry tree that the GeomTest fixture builds, using two small object
// classes to stand for gates and lights. Adding or deleting a gate object updates the room's gate
// table, and from there a flag on the nodes of the room and its ancestors. Member lists are built
// in the fixture's store and read back through collectors that fill a caller's range and return
// the end of what they wrote, so subtracting the start gives the count. The later tests feed a
// room from a property block, a save record and another room, then compare its state.
class TestGate : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
};

class TestLight : public ZSTDOBJ {
 public:
  using ZSTDOBJ::ZSTDOBJ;
};

}  // namespace

// Add finds a class by the name given here, and the gate type in this entry is what lets a room
// register a TestGate.
ZGEOM_STANDIN_CLASSINFO(TestGate, "ZSTDOBJ", GEOMTYPE_ZGATE, 0);
ZGEOM_CLASSINFO(TestLight, "ZSTDOBJ", 0x807F70, 0);

namespace {

constexpr u32 GateFlag = ZBaseGeom::RoomObjects;

class RoomTest : public GeomTest {
 protected:
  // The cast is unchecked and holds because the class name passed to Add is always ZROOM.
  ZROOM* AddRoom(const char* name, ZGEOM* parent = nullptr) {
    return static_cast<ZROOM*>(Add(name, "ZROOM", parent));
  }
};

TEST_F(RoomTest, GatesMarkTheRoomAndItsAncestorsUntilTheLastOneGoes) {
  ZROOM* outer = AddRoom("outer");
  ZROOM* middle = AddRoom("middle", outer);
  ZROOM* inner = AddRoom("inner", middle);
  ZGEOM* outerGate = Add("g0", "TestGate", outer);
  ZGEOM* gate = Add("g1", "TestGate", inner);
  ASSERT_NE(inner->GetGateTable(), nullptr);
  // Creating the gate below the room already registered it, so this second add must leave the
  // count at 1.
  inner->AddGate(Ref(gate));
  EXPECT_EQ(inner->GetGateTable()->GetCount(), 1);
  for (ZGEOM* geom : {static_cast<ZGEOM*>(inner), static_cast<ZGEOM*>(middle), static_cast<ZGEOM*>(outer),
                      static_cast<ZGEOM*>(root)})
    EXPECT_TRUE(geom->GetNode()->Has(GateFlag)) << geom->GetShownName();
  // The flag leaves the rooms without gates and stops at the room that still has one.
  delete gate;
  // The table itself goes with its last gate: callers get null, not an empty table.
  EXPECT_EQ(inner->GetGateTable(), nullptr);
  EXPECT_FALSE(inner->GetNode()->Has(GateFlag));
  EXPECT_FALSE(middle->GetNode()->Has(GateFlag));
  EXPECT_TRUE(outer->GetNode()->Has(GateFlag));
  // A room whose group child still has gates below keeps the flag.
  ZGEOM* again = Add("g2", "TestGate", inner);
  outer->RemoveGate(Ref(outerGate));
  EXPECT_TRUE(outer->GetNode()->Has(GateFlag));
  (void)again;
}

TEST_F(RoomTest, TheColourKeepsItsFirstAndThirdBytesExchanged) {
  ZROOM* room = AddRoom("room");
  // Counting bytes from the lowest, 0x44 and 0x22 change places while 0x33 and 0x11 stay, giving
  // 0x11443322.
  room->SetColour(0x11223344);
  EXPECT_EQ(room->GetColour(), 0x11443322u);
  EXPECT_EQ(room->GetGroupFlags() & GROUPFLAG_DEFAULT, 0u);
  EXPECT_EQ(room->GetSecondMessage(), 0xFFFFFFFFu);
}

TEST_F(RoomTest, TheDynamicListGivesItsNodesInOrderAndTheStaticListsTheirRuns) {
  ZROOM* room = AddRoom("room");
  ZBaseGeom* first = store->AllocNodes(4);
  ASSERT_NE(first, nullptr);
  // Node 1 is skipped by both collectors and node 2 only by CollectVisibleNodes. Drawing therefore
  // yields nodes 0, 2 and 3, and the visible nodes are 0 and 3.
  first[1].ModifyFlags(ZBaseGeom::Marked, 0);
  first[2].ModifyFlags(ZBaseGeom::RoomAssign, 0);
  ZMemberChunk* dynamic = nullptr;
  // ListAdd starts a list when given null, and its result has to be kept as the list for the next
  // call.
  for (int i = 0; i < 4; ++i) dynamic = store->ListAdd(dynamic, &first[i]);
  room->SetMemberList(ZROOM::DynamicList, dynamic);
  ZBaseGeom* out[4] = {};
  EXPECT_EQ(room->CollectDrawGeoms(out, out + 4) - out, 3);
  EXPECT_EQ(out[1], &first[2]);
  EXPECT_EQ(room->CollectVisibleNodes(out, out + 4) - out, 2);
  EXPECT_EQ(out[1], &first[3]);
  // With no space at all the collector returns its start pointer and logs the overflow.
  EXPECT_EQ(room->CollectDrawGeoms(out, out), out);
  EXPECT_TRUE(log.Contains("DrawGeomsList too small"));
  uword pairs[4];
  // Two entries form one run, its first and last node. Node 1 is still reported although it is
  // marked, so these flags do not filter runs.
  room->SetMemberList(ZROOM::StaticList, store->ListAdd(store->ListAdd(nullptr, &first[1]), &first[2]));
  EXPECT_EQ(room->CollectPairsA(pairs, pairs + 4) - pairs, 2);
  EXPECT_EQ(pairs[0], uword(&first[1]));
  EXPECT_EQ(pairs[1], uword(&first[2]));
  // A run is written whole or not at all: one free word cannot hold the pair, so nothing is
  // counted.
  EXPECT_EQ(room->CollectPairsA(pairs, pairs + 1), pairs);
  EXPECT_EQ(room->CollectPairsB(pairs, pairs + 4), pairs);
}

TEST_F(RoomTest, InnerNodesAndTheLightsOfTheRoomAreCollected) {
  ZROOM* room = AddRoom("room");
  ZGEOM* light = Add("light", "TestLight", room);
  ZGROUP* lamps = AddGroup("lamps");
  ZGEOM* lamp = Add("lamp", "TestLight", lamps);
  EXPECT_TRUE(lamps->GetGroupFlags() & GROUPFLAG_LIGHT);
  EXPECT_TRUE(room->AddInnerNode(lamps->GetNode()));
  EXPECT_TRUE(room->AddInnerNode(light->GetNode()));
  // Adding the same node again does not create a second entry.
  room->AddInnerNode(light->GetNode());
  EXPECT_EQ(room->GetInnerTable()->GetCount(), 2);
  ZBaseGeom* out[4] = {};
  // The group node is replaced by the light below it, and results follow the order of adding, so
  // the lamp comes first.
  EXPECT_EQ(room->CollectInnerLights(out, out + 4) - out, 2);
  EXPECT_EQ(out[0], lamp->GetNode());
  EXPECT_EQ(out[1], light->GetNode());
  room->RemoveInnerNode(light->GetNode());
  EXPECT_EQ(room->GetInnerTable()->GetCount(), 1);

  // The room's light list: its own light, and the lamps' light through a node range.
  store->AddWordPair(room->GetLightList(), uword(lamps->GetNode()), uword(lamps->GetNode()));
  // Each light takes two words, with its node in the first, so two lights fill four words and the
  // second starts at index 2.
  uword lights[6] = {};
  EXPECT_EQ(room->CollectRoomLights(lights, lights + 6) - lights, 4);
  EXPECT_EQ(lights[0], uword(light->GetNode()));
  EXPECT_EQ(lights[2], uword(lamp->GetNode()));
  // A light that no longer fits ends the collection.
  EXPECT_EQ(room->CollectRoomLights(lights, lights + 3) - lights, 2);
}

TEST_F(RoomTest, PropertiesGiveTheMessagesAndFlagsAndRefuseAFloat) {
  ZROOM* room = AddRoom("room");
  // Values in the block are read by position, so the writes must follow the order in which
  // ReadProperties consumes them.
  DBLKWriter writer(nullptr, 0);
  writer.WriteGroup();    // group section
  writer.WriteLong(0);    // tree group: flag B
  writer.WriteGroup();    // tree group section
  writer.WriteMsg(0x21);  // first message
  writer.WriteMsg(0x22);  // second message
  writer.WriteLong(1);    // room flag 0x4
  writer.WriteLong(1);    // group flag 0x80
  writer.WriteGroup();
  DBLK block(writer.GetBlock());
  room->ReadProperties(&block);
  EXPECT_EQ(room->GetFirstMessage(), 0x21u);
  EXPECT_EQ(room->GetSecondMessage(), 0x22u);
  EXPECT_TRUE(room->HasRoomFlag4());
  EXPECT_TRUE(room->GetGroupFlags() & GROUPFLAG_80);
  // A room's tree-group section turns flag A on.
  EXPECT_TRUE(room->GetFlagA());
  EXPECT_EQ(room->GetGroupFlags() & GROUPFLAG_DEFAULT, 0u);
  // The test owns the writer's memory and releases it only after the block reading from it is
  // done.
  EngineFree(writer.GetBlock());

  DBLKWriter bad(nullptr, 0);
  bad.WriteGroup();
  bad.WriteGroup();
  bad.WriteFloat(1.0f);
  DBLK badBlock(bad.GetBlock());
  // The hook stays in scope for both expected failures below.
  ScopedFatalHook fatal;
  EXPECT_CHECK_FAILS(AddRoom("other")->ReadProperties(&badBlock), "block->GetType() != DBLK_FLOAT");
  EngineFree(bad.GetBlock());
  EXPECT_CHECK_FAILS(room->CalcBestRoom(0, 0, 0, 0), "ZROOM provides CalcBestRoom");
  EXPECT_TRUE(log.Contains("ERROR: ZROOM::CalcBestRoom is not supported anymore!"));
}

TEST_F(RoomTest, SaveDataAndCopies) {
  ZROOM* room = AddRoom("room");
  Add("gate", "TestGate", room);
  room->ModifyRoomFlags(ROOMFLAG_4, 0);
  room->SetLinkNode(root->GetNode());
  room->SetSharedBlock(EngineAlloc(16), 5);
  // The record is written and loaded with the same save mode.
  const std::vector<u8> bytes = SavedRecord(room, SAVEBUFFER_EVENTSDATA);
  ZROOM* restored = AddRoom("restored");
  ASSERT_TRUE(LoadRecord(restored, bytes, SAVEBUFFER_EVENTSDATA));
  ASSERT_NE(restored->GetGateTable(), nullptr);
  // The gate is a child of the original room only, yet the restored table holds the same reference
  // to it.
  EXPECT_EQ(restored->GetGateTable()->GetAt(0), room->GetGateTable()->GetAt(0));
  EXPECT_EQ(restored->GetRoomFlags(), u32(ROOMFLAG_4));
  EXPECT_EQ(restored->GetLinkRef(), Ref(root));
  EXPECT_EQ(restored->GetSecondMessage(), 0xFFFFFFFFu);
  // A copy shares the block.
  ZROOM* copy = AddRoom("copy");
  copy->CopyFrom(room);
  EXPECT_EQ(copy->GetSharedBlock(), room->GetSharedBlock());
  delete room;
  // Deleting the source room does not clear the pointer held by the copy.
  EXPECT_NE(copy->GetSharedBlock(), nullptr);
}

}  // namespace
