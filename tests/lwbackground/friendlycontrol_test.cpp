// The friendly control: the two keys cycling through their groups' children and the orders the
// routine's geom receives, and its saved state.
#include "LWBackground/friendlycontrol.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/lwbackground/levelcontrollertestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

// One RecordingActor owns the routine under test and records the orders it is sent, while two
// ZGROUPs under the same root hold the children that the keys step through. A test fills the
// groups, calls Attach for a routine that knows them, presses keys through Tick and reads the
// result back through Orders.
class FriendlyControlTest : public LevelControllerTest {
 protected:
  FriendlyControlTest() {
    own = MakeAt<RecordingActor>("Controller", "RecordingActor", {}, root);
    own->received.Copy<ScriptEventRecord>("ScriptEvent");
    markers = MakeAt("Markers", "ZGROUP", {}, root);
    friends = MakeAt("Friends", "ZGROUP", {}, root);
  }
  // Builds the routine's property block by hand and feeds it to ReadProperties, as level data
  // would. Either group may be null, which stands for a group that is not set. The result is null
  // when no routine of this class could be made, so callers assert on it before use.
  FriendlyControl* Attach(ZGEOM* markerGroup, ZGEOM* friendGroup) {
    auto* routine = dynamic_cast<FriendlyControl*>(own->CreateEvent("ZGEOM_FriendlyControl", 0));
    if (!routine) return nullptr;
    DBLKWriter writer(EngineAlloc(64), 64);
    // The marker group goes in before the friend group, the order in which the routine reads them.
    // Swapped, the position key would walk the friends.
    writer.WriteLong(s32(ZGEOM::RefOf(markerGroup)));
    writer.WriteLong(s32(ZGEOM::RefOf(friendGroup)));
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    DBREAD reader(block);
    routine->ReadProperties(&reader);
    // The block and the reader were made from this pointer, so it is released after ReadProperties
    // has returned.
    EngineFree(writer.GetBlock());
    return routine;
  }
  // One timer tick with the keys pressed in it.
  void Tick(FriendlyControl* routine, std::vector<int> keys) {
    // The key query reads the input records, indexed by scan code.
    for (int key : keys) system->GetInputRecord(key)->flags |= KEYREC_PRESSED;
    // The timer is called directly, so one Tick is exactly one pass over the keys. The flags are
    // set before it and cleared after it, so a key does not stay pressed into the next Tick.
    routine->OnTimer();
    for (int key : keys)
      system->GetInputRecord(key)->flags = u8(system->GetInputRecord(key)->flags & ~KEYREC_PRESSED);
  }
  std::vector<RecordedMessage> Orders() { return own->received.Named("ScriptEvent"); }
  // The first word of the record is a pointer to the event's name. Copying it into a string makes
  // the tests compare the text and not the address.
  static std::string EventName(const RecordedMessage& order) {
    return reinterpret_cast<const char*>(order.As<ScriptEventRecord>().words[0]);
  }
  // Arguments start at word 1. The value is cut to 32 bits, enough for a geom reference or for the
  // bit pattern of a float.
  static u32 Word(const RecordedMessage& order, int i) { return u32(order.As<ScriptEventRecord>().words[i]); }

  RecordingActor* own = nullptr;
  ZGEOM* markers = nullptr;
  ZGEOM* friends = nullptr;
};

// Three presses over two markers show the wrap-around: A, B, then A again, which is also the
// marker remembered at the end.
TEST_F(FriendlyControlTest, ThePositionKeyCyclesThroughTheMarkersInChildOrder) {
  ZGEOM* a = MakeAt("A", "ZGEOM", {10.0f, 20.0f, 30.0f}, markers);
  ZGEOM* b = MakeAt("B", "ZGEOM", {-5.0f, 0.0f, 7.0f}, markers);
  FriendlyControl* routine = Attach(markers, friends);
  ASSERT_NE(routine, nullptr);
  for (int i = 0; i < 3; i++) Tick(routine, {FriendlyControl::PositionKey});
  const auto orders = Orders();
  ASSERT_EQ(orders.size(), 3u);
  const std::vector<ZGEOM*> expected = {a, b, a};
  for (size_t i = 0; i < orders.size(); i++) {
    EXPECT_EQ(EventName(orders[i]), "Friendly_Position");
    ZMat3 mat;
    ZVec3 position{};
    expected[i]->GetWorldMatPos(&mat, &position);
    // The words carry the floats' bits, not converted numbers: 10.0f travels as 0x41200000, so a
    // plain numeric cast would give 1092616192.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(Word(orders[i], 1)), position.x) << i;
    EXPECT_FLOAT_EQ(std::bit_cast<float>(Word(orders[i], 2)), position.y) << i;
    EXPECT_FLOAT_EQ(std::bit_cast<float>(Word(orders[i], 3)), position.z) << i;
  }
  EXPECT_EQ(routine->GetLastMarker(), ZGEOM::RefOf(a));
}

TEST_F(FriendlyControlTest, BothKeysInOneTickSendThePositionFirst) {
  MakeAt("A", "ZGEOM", {1.0f, 2.0f, 3.0f}, markers);
  ZGEOM* guard = MakeAt("Guard", "ZGEOM", {}, friends);
  FriendlyControl* routine = Attach(markers, friends);
  ASSERT_NE(routine, nullptr);
  // The follow key is listed first on purpose. Both flags are set before the timer runs, so the
  // order of the two events comes from the routine alone.
  Tick(routine, {FriendlyControl::FollowKey, FriendlyControl::PositionKey});
  const auto orders = Orders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(EventName(orders[0]), "Friendly_Position");
  EXPECT_FLOAT_EQ(std::bit_cast<float>(Word(orders[0], 1)), 1.0f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(Word(orders[0], 2)), 2.0f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(Word(orders[0], 3)), 3.0f);
  EXPECT_EQ(EventName(orders[1]), "Friendly_Follow");
  EXPECT_EQ(Word(orders[1], 1), ZGEOM::RefOf(guard));
  Tick(routine, {});
  EXPECT_EQ(Orders().size(), 2u) << "no key, no order";
}

// Covers both cases at once: the marker group exists but has no children, and the friend group is
// null.
TEST_F(FriendlyControlTest, AnEmptyOrMissingGroupSendsNothing) {
  FriendlyControl* routine = Attach(markers, nullptr);
  ASSERT_NE(routine, nullptr);
  Tick(routine, {FriendlyControl::FollowKey, FriendlyControl::PositionKey});
  EXPECT_TRUE(Orders().empty());
  EXPECT_EQ(FriendlyControl::NextInGroup(nullptr, 0), 0u);
}

TEST_F(FriendlyControlTest, AFormerChildStartsTheCycleOverAndTheCursorsSurviveASave) {
  ZGEOM* a = MakeAt("A", "ZGEOM", {}, friends);
  ZGEOM* b = MakeAt("B", "ZGEOM", {}, friends);
  // B is the last child, so the next one is A again. The markers group is no child of friends, and
  // such a reference also leads to the first child.
  EXPECT_EQ(FriendlyControl::NextInGroup(friends, ZGEOM::RefOf(b)), ZGEOM::RefOf(a));
  EXPECT_EQ(FriendlyControl::NextInGroup(friends, ZGEOM::RefOf(markers)), ZGEOM::RefOf(a));

  FriendlyControl* routine = Attach(markers, friends);
  ASSERT_NE(routine, nullptr);
  Tick(routine, {FriendlyControl::FollowKey});
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(routine->SaveState(&writer));
  // The copy starts without groups, so the friend group and the cursor it uses below can only come
  // from the loaded state.
  FriendlyControl* copy = Attach(nullptr, nullptr);
  ASSERT_NE(copy, nullptr);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, writer.GetBuffer(SAVEBUFFER_GEOMSDATA));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  ASSERT_TRUE(copy->LoadState(&reader));
  EXPECT_EQ(copy->GetLastFriendly(), ZGEOM::RefOf(a));
  // The copy sits on the same actor, so the first routine's order is dropped before counting. With
  // A restored as the last friendly, the next press must name B.
  own->received.messages.clear();
  Tick(copy, {FriendlyControl::FollowKey});
  ASSERT_EQ(Orders().size(), 1u);
  EXPECT_EQ(Word(Orders()[0], 1), ZGEOM::RefOf(b));
}

}  // namespace
