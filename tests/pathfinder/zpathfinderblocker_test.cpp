// Blockers and door records: what a door hears when a character asks to pass and opens it.
#include "engine/pathfinder/zpathfinderblocker.h"

#include <string>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zstdobj.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// A door that notes every message as "<name>:<data>" ("CanOpen" with the value it was asked about)
// and answers "CanOpen" with `answer` when that is not negative.
class TestDoor : public ZSTDOBJ {
 public:
  TestDoor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // The data is either a plain value or refers to a message record that the sender reads again
  // afterwards. Only a record can carry an answer back, so the value is noted first and then
  // overwritten. The message goes on to the base class in both cases.
  void* OnMessage(u32 message, uword data) override {
    std::string name = EngineDataBase()->GetMessageName(u16(message));
    if (u32* value = ZMsgRecord<u32>::From(data)) {
      heard.push_back(name + ":" + std::to_string(*value));
      if (answer >= 0) *value = u32(answer);
    } else {
      heard.push_back(name + ":" + std::to_string(data));
    }
    return ZSTDOBJ::OnMessage(message, data);
  }
  std::vector<std::string> heard;
  int answer = -1;
};

}  // namespace

ZGEOM_CLASSINFO(TestDoor, "ZSTDOBJ", 0x207F70, 0);

namespace {

using Heard = std::vector<std::string>;

class DoorTest : public SceneTest {
 protected:
  DoorTest() {
    // The cast is unchecked and relies on the class name given to Make.
    door = static_cast<TestDoor*>(Make("Door", "TestDoor")->GetOwner());
    owner = Make("Guard", "ZSTDOBJ")->GetOwner();
    ownerRef = database->RefFromGeom(owner);
    record.SetDoor(database->RefFromGeom(door));
  }
  std::string Ref(u32 ref) { return std::to_string(ref); }

  TestDoor* door;
  ZGEOM* owner;
  u32 ownerRef;
  DoorRecord record;
};

// The question starts with the owner's reference, and what is left in it decides. Without an owner
// it starts at 0, so a silent door means no, while any other value, such as 7, means yes.
TEST_F(DoorTest, ABlockerWithoutOwnerAsksWithZeroAndTakesTheAnswer) {
  ZPathfinderBlocker blocker;
  EXPECT_FALSE(record.CanPass(&blocker));  // a door without answer leaves the null reference
  door->answer = 7;
  EXPECT_TRUE(record.CanPass(&blocker));
  EXPECT_EQ(door->heard, (Heard{"canopen:0", "canopen:0"}));
}

TEST_F(DoorTest, ABlockerAsksWithItsOwnersReference) {
  ZPathfinderBlocker blocker(owner);
  EXPECT_EQ(blocker.GetOwner(), owner);
  // Here the question starts with a reference that is not 0, so a door that says nothing lets the
  // owner pass. It has to write 0 to refuse.
  EXPECT_TRUE(record.CanPass(&blocker));  // nobody refuses
  door->answer = 0;
  EXPECT_FALSE(record.CanPass(&blocker));
  EXPECT_EQ(door->heard, (Heard{"canopen:" + Ref(ownerRef), "canopen:" + Ref(ownerRef)}));
  // Made from the reference, it speaks for the same geom.
  ZPathfinderBlocker byRef(ownerRef);
  EXPECT_EQ(byRef.GetOwner(), owner);
  EXPECT_EQ(byRef.GetCanOpenMessage(), blocker.GetCanOpenMessage());
}

// The lock message goes first and carries 0; the open message names the owner. The plain DoorOpen
// is not sent in this case.
TEST_F(DoorTest, ForceLockAndForceOpenSendForceLockThenForceOpen71) {
  ZPathfinderBlocker blocker(owner);
  blocker.forceLock = blocker.forceOpen = true;
  record.Open(&blocker);
  EXPECT_EQ(door->heard, (Heard{"forcelock:0", "forceopen71:" + Ref(ownerRef)}));
}

// Open does not ask CanOpen first; whoever calls it decides with CanPass beforehand.
TEST_F(DoorTest, APlainOpenSendsDoorOpenOnly) {
  ZPathfinderBlocker blocker(owner);
  record.Open(&blocker);
  ZPathfinderBlocker nobody;
  record.Open(&nobody);
  EXPECT_EQ(door->heard, (Heard{"dooropen:" + Ref(ownerRef), "dooropen:0"}));
}

TEST_F(DoorTest, TheOpenAllBlockerNeverAsks) {
  ZPathfinderBlockerOpenAll blocker(owner);
  // This door would refuse if it were asked, so passing shows that the question was never sent.
  door->answer = 0;
  EXPECT_TRUE(blocker.OpensEverything());
  EXPECT_TRUE(blocker.CanOpen(door));
  EXPECT_TRUE(record.CanPass(&blocker));
  EXPECT_TRUE(door->heard.empty());
}

TEST_F(DoorTest, WithoutBlockerEveryoneMayPass) {
  door->answer = 0;
  EXPECT_TRUE(record.CanPass(nullptr));
  EXPECT_TRUE(door->heard.empty());
  EXPECT_EQ(record.Kind(), 1);
}

TEST_F(DoorTest, TheCentreIsTheDoorsBoundCentreInTheWorld) {
  door->SetPos({100.0f, 0.0f, -40.0f});
  door->GetNode()->SetBoundCenter({0.0f, 50.0f, 0.0f});
  ZVec3 centre = {1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(record.GetCentre(&centre));
  // The position plus the bound centre: 0 + 50 gives the height, x and z come from the position.
  EXPECT_EQ(centre, (ZVec3{100.0f, 50.0f, -40.0f}));
  DoorRecord none;
  centre = {1.0f, 2.0f, 3.0f};
  // A record without a door fails and leaves the caller's vector as it was.
  EXPECT_FALSE(none.GetCentre(&centre));
  EXPECT_EQ(centre, (ZVec3{1.0f, 2.0f, 3.0f}));
}

}  // namespace
