// The box object and its companion, and the bound object.
#include "engine/geomsbase/zboxstdobj.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zbound.h"
#include "engine/geomsbase/zboxcompanion.h"
#include "engine/geomsbase/zclassinfo.h"
#include "tests/geomsbase/primtestsupport.h"

namespace {

// A box object that records the messages and events its companion hands on.
class RecordingBox : public ZBOXSTDOBJ {
 public:
  using ZBOXSTDOBJ::ZBOXSTDOBJ;
  // Folds both numbers into one, message * 1000 + data, so message 12 with data 3 reads 12003; the
  // two stay apart as long as data is below 1000.
  void* OnMessage(u32 message, uword data) override {
    messages.push_back(message * 1000 + u32(data));
    return nullptr;
  }
  // The event is noted before the box's own handling runs, which still decides the result.
  int CallEvent(int type, uword second, uword first, ZGEOM* sender) override {
    events.push_back(type);
    return ZBOXSTDOBJ::CallEvent(type, second, first, sender);
  }
  std::vector<u32> messages;
  std::vector<int> events;
};

}  // namespace

ZGEOM_CLASSINFO(RecordingBox, "ZBOXSTDOBJ", 0x207F61, 0);

namespace {

class BoxTest : public GeomTest {
 protected:
  // Place, primitive and flags are set before the properties are read, because the reading makes
  // the companion from what the node holds then. The block is an empty group: the box gets no
  // entries of its own here.
  RecordingBox* AddBox(ZGEOM* parent) {
    auto* box = static_cast<RecordingBox*>(Add("crate", "RecordingBox", parent));
    ZMat3 mat;
    mat.SetIdentity();
    box->GetNode()->SetMatPosQuiet(mat, {1, 2, 3});
    box->GetNode()->SetPrimitive(0x120);
    box->GetNode()->ModifyFlags(0x13, 0);
    Properties block;
    block.WriteGroup();
    DBLK read = block.Read();
    box->ReadProperties(&read);
    return box;
  }
  ZGEOM* Companion(ZBOXSTDOBJ* box) { return ZGEOM::GeomOf(box->GetCompanionRef()); }
};

TEST_F(BoxTest, PropertiesMakeAVisibleCompanionBesideTheBox) {
  ZGROUP* shelf = AddGroup("shelf");
  shelf->GetNode()->SetMatPosQuiet(
      [] {
        ZMat3 m;
        m.SetIdentity();
        return m;
      }(),
      {10, 0, 0});
  RecordingBox* box = AddBox(shelf);
  ZGEOM* companion = Companion(box);
  ASSERT_NE(companion, nullptr);
  EXPECT_STREQ(companion->GetName(), "crate");
  EXPECT_EQ(companion->GetParent(), shelf);
  EXPECT_TRUE(companion->IsKindOf(GEOMTYPE_ZSTDOBJ));
  ZBaseGeom* node = companion->GetNode();
  EXPECT_EQ(node->GetPrimitive(), 0x120u);
  EXPECT_EQ(node->GetFlags() & 0xFF, 0x13u);
  EXPECT_TRUE(node->Has(ZBaseGeom::Initialised));
  // The box lies at (1, 2, 3) within shelf, which is (11, 2, 3) in the scene. The companion has
  // the same parent, so the same place reads (1, 2, 3) again; an 11 here would mean that the scene
  // place was stored unconverted.
  EXPECT_EQ(node->GetPos(), (ZVec3{1, 2, 3})) << "placed at the box's world place, in the same parent";
  EXPECT_EQ(companion->GetExtraFlags() & 0x2, 0x2u);
  // The companion got the low flags 0x13 whole; the box gives up 0x12 of them and keeps 0x01.
  EXPECT_EQ(box->GetNode()->GetFlags() & 0xFF, 0x01u);
  EXPECT_TRUE(box->GetNode()->Has(ZBaseGeom::NoRoomLists));
}

TEST_F(BoxTest, MovingTheBoxMovesItsCompanion) {
  RecordingBox* box = AddBox(nullptr);
  ZMat3 turned = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  box->SetMatPos(turned, {4, 5, 6});
  // The node is fetched once and read again after each further setter, so the companion has to
  // move along rather than be made anew.
  ZBaseGeom* node = Companion(box)->GetNode();
  EXPECT_EQ(node->GetPos(), (ZVec3{4, 5, 6}));
  EXPECT_EQ(node->GetMat(), turned);
  box->SetPos({7, 8, 9});
  EXPECT_EQ(node->GetPos(), (ZVec3{7, 8, 9}));
  ZMat3 identity;
  identity.SetIdentity();
  box->SetMat(identity);
  EXPECT_EQ(node->GetMat(), identity);
}

TEST_F(BoxTest, TheCompanionHandsMessagesAndEventsToTheBoxAndGoesWithIt) {
  RecordingBox* box = AddBox(nullptr);
  ZGEOM* companion = Companion(box);
  EXPECT_EQ(companion->OnMessage(12, 3), nullptr);
  EXPECT_EQ(box->messages, std::vector<u32>{12003});
  companion->CallEvent(EVENT_START, 0, 0, nullptr);
  EXPECT_EQ(box->events, std::vector<int>{EVENT_START});
  // The reference and the node are taken while the box still lives; afterwards the companion is
  // asked for by its reference, as the pointer may no longer be used.
  u32 companionRef = box->GetCompanionRef();
  ZBaseGeom* node = box->GetNode();
  node->Delete();
  node->Release();
  EXPECT_FALSE(Alive(companionRef));
}

TEST_F(BoxTest, ABoundLeavesTheRoomListsAndDrawsNothing) {
  auto* bound = static_cast<ZBOUND*>(Add("bound", "ZBOUND"));
  bound->GetNode()->ModifyFlags(0x7, 0);
  Properties block;
  block.WriteLong(5);  // an entry of a later version, skipped
  block.WriteGroup();
  block.WriteLong(6);
  DBLK read = block.Read();
  bound->ReadProperties(&read);
  EXPECT_EQ(read.GetType(), DBLK_LONG) << "the next section is left alone";
  // Of the flags 0x7 set above, reading the properties clears 0x3.
  EXPECT_EQ(bound->GetNode()->GetFlags() & 0xFF, 0x4u);
  EXPECT_TRUE(bound->GetNode()->Has(ZBaseGeom::NoRoomLists));
  EXPECT_EQ(bound->GetCollisionKey(), -1);
}

}  // namespace
