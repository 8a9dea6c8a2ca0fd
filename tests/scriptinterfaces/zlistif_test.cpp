// List_If's methods called as the interpreter calls them, on a list of a small scene.
#include "engine/ScriptInterfaces/zlistif.h"

#include <set>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/zsysinterface.h"
#include "tests/scriptinterfaces/interfacetestsupport.h"

namespace {

// The values are the indices the interpreter passes, so their order is part of the interface and
// not free to change.
enum ListMethod : u16 {
  GetRndLocation = 0,
  GetRndLocationEx = 1,
  GetCount = 2,
  GetAt = 3,
  SendMessageToAll = 4,
  SendMessageWithValue = 5,
  SendMessageWithValueToo = 6,
  PostScriptEvent = 7,
  HideAll = 8,
  ShowAll = 9,
  SetAllActive = 10,
};

}  // namespace

// Keeps the messages it receives with their data.
class ListMember : public ZSTDOBJ {
 public:
  ListMember(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    // The data is kept as a bare number. For a script event it is the address of a record that is
    // gone after the send, so later checks may compare it but must not follow it.
    received.push_back({message, data});
    // A script event's record lives for the send only: what it says is kept now.
    if (const ScriptEventRecord* record = ZMsgRecord<ScriptEventRecord>::From(data))
      events.push_back(std::string(reinterpret_cast<const char*>(record->words[0])) + ":" +
                       std::to_string(record->words[1]));
    return ZSTDOBJ::OnMessage(message, data);
  }
  std::vector<std::pair<u32, uword>> received;
  // One text per script event, name and value joined by a colon, such as "Alarm:5".
  std::vector<std::string> events;
};

// Registered under the name the fixture passes to Add, whose result is cast to ListMember.
ZGEOM_CLASSINFO(ListMember, "ZSTDOBJ", 0x2F0B11, 0);

namespace {

class ListIfTest : public InterfaceTest {
 protected:
  ListIfTest() {
    list = static_cast<ZLIST*>(Add("Spots", {}, "ZLIST"));
    // Members are stored and listed in the same order, so members[i] is the answer expected from
    // GetAt(i).
    for (const char* name : {"A", "B", "C"}) {
      members.push_back(static_cast<ListMember*>(Add(name, {}, "ListMember")));
      list->AddGeom(members.back());
    }
    lists = static_cast<ZListIf*>(InterfaceOf("List_If", list));
    // A fixed seed makes the random draws the same on each run, so the sampling test cannot fail
    // now and then.
    SysInterface->SeedRandom(7, ZSRC);
  }
  s32 IntCall(ListMethod index, s32 argument) {
    NativeCall call("ListMethod", index);
    return call.Int(argument).On(lists).IntResult();
  }
  // For methods without arguments. The overload keeps their argument list empty instead of passing
  // a spare 0.
  s32 IntCall(ListMethod index) {
    NativeCall call("ListMethod", index);
    return call.On(lists).IntResult();
  }

  ZLIST* list = nullptr;
  std::vector<ListMember*> members;
  ZListIf* lists = nullptr;
};

TEST_F(ListIfTest, RandomMembersReachEveryMemberAndNeverTheAvoidedOne) {
  std::set<s32> seen;
  std::set<s32> seenAvoiding;
  // The middle member is avoided, so skipping it cannot be mistaken for a range that is one short
  // at either end.
  s32 avoided = s32(Ref(members[1]));
  // With even draws the chance that 60 of them miss a given one of three members is (2/3)^60,
  // about 3 in 10^11.
  for (int i = 0; i < 60; ++i) {
    seen.insert(IntCall(GetRndLocation));
    seenAvoiding.insert(IntCall(GetRndLocationEx, avoided));
  }
  // Comparing whole sets checks both directions: each member was drawn, and no 0 or foreign ref
  // was.
  EXPECT_EQ(seen, (std::set<s32>{s32(Ref(members[0])), avoided, s32(Ref(members[2]))}));
  EXPECT_EQ(seenAvoiding, (std::set<s32>{s32(Ref(members[0])), s32(Ref(members[2]))}));
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ListIfTest, AOneMemberListAnswersItsMemberEvenWhenAvoided) {
  ZLIST* single = static_cast<ZLIST*>(Add("Single", {}, "ZLIST"));
  // "A" now belongs to two lists. The avoided ref is the sole candidate here, and the method
  // answers it rather than 0 or drawing without end.
  single->AddGeom(members[0]);
  auto* one = static_cast<ZListIf*>(InterfaceOf("List_If", single));
  NativeCall call("GetRndLocationEx", GetRndLocationEx);
  EXPECT_EQ(call.Int(s32(Ref(members[0]))).On(one).IntResult(), s32(Ref(members[0])));
}

TEST_F(ListIfTest, EmptyAndMissingListsAnswerZeroWithTheirWarnings) {
  // Two different situations follow: a list without members, and an interface bound to no geom at
  // all. Both answer 0, and the warning text tells them apart.
  auto* empty = static_cast<ZListIf*>(InterfaceOf("List_If", Add("Empty", {}, "ZLIST")));
  NativeCall ex("GetRndLocationEx", GetRndLocationEx);
  EXPECT_EQ(ex.Int(0).On(empty).IntResult(), 0);
  EXPECT_TRUE(Logged("WARNING: GetRndLocationEx on an empty list, 'Empty'. Returning 0"));
  auto* none = static_cast<ZListIf*>(InterfaceOf("List_If", nullptr));
  NativeCall rnd("GetRndLocation", GetRndLocation);
  EXPECT_EQ(rnd.On(none).IntResult(), 0);
  EXPECT_TRUE(Logged("WARNING: GetRndLocation on no list. Returning 0"));
  NativeCall count("GetCount", GetCount);
  EXPECT_EQ(count.On(none).IntResult(), 0);
  NativeCall send("SendMessageToAll", SendMessageToAll);
  // There is no result to compare. What counts is that a broadcast on no list returns quietly,
  // which the fatal count below confirms.
  send.Text("Ping").On(none, 0);
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ListIfTest, MembersByIndexAnswerZeroOutsideTheList) {
  EXPECT_EQ(IntCall(GetCount), 3);
  EXPECT_EQ(IntCall(GetAt, 0), s32(Ref(members[0])));
  EXPECT_EQ(IntCall(GetAt, 2), s32(Ref(members[2])));
  // The valid indices are 0 to 2. One step outside on each side is tried, since a negative index
  // needs its own check in signed arithmetic.
  EXPECT_EQ(IntCall(GetAt, -1), 0);
  EXPECT_EQ(IntCall(GetAt, 3), 0);
}

TEST_F(ListIfTest, BroadcastsReachEveryMemberThatIsStillThere) {
  // The member is deleted without being taken off the list by hand. Its pointer must not be used
  // from here on, so the loop below names the other two.
  members[1]->GetNode()->Delete();
  // Indices 5 and 6 are expected to behave alike, so each surviving member should hold two equal
  // messages, one from each pass.
  for (u16 index : {SendMessageWithValue, SendMessageWithValueToo}) {
    NativeCall call("SendMessageWithValue", index);
    call.Text("Ping").Int(42).On(lists, 0);
  }
  u16 ping = EngineMessageId("Ping");
  for (ListMember* member : {members[0], members[2]}) {
    // An exact count also shows that nothing else was sent to the members since the fixture made
    // them.
    ASSERT_EQ(member->received.size(), 2u);
    for (auto& [message, data] : member->received) {
      EXPECT_EQ(message, ping);
      EXPECT_EQ(data, 42u);
    }
  }
  EXPECT_EQ(FatalCalls(), 0);
}

TEST_F(ListIfTest, ScriptEventsReachEveryMemberWithTheirNameAndValue) {
  NativeCall call("PostScriptEvent", PostScriptEvent);
  call.Text("Alarm").Int(5).On(lists, 0);
  u16 scriptEvent = EngineMessageId("ScriptEvent");
  for (ListMember* member : members) {
    // The size is asserted before the first elements are read. The member's name is printed to
    // show which one missed the event.
    ASSERT_EQ(member->events.size(), 1u) << member->GetName();
    EXPECT_EQ(member->received[0].first, scriptEvent);
    EXPECT_EQ(member->events[0], "Alarm:5");
  }
}

TEST_F(ListIfTest, VisibilityAndActivityGoToEveryMember) {
  NativeCall hide("HideAll", HideAll);
  hide.On(lists, 0);
  // Hidden has to be checked before ShowAll runs. The final state, not hidden, would look the same
  // if HideAll had done nothing.
  for (ListMember* member : members) EXPECT_TRUE(member->GetNode()->Has(ZBaseGeom::Hidden));
  NativeCall show("ShowAll", ShowAll);
  show.On(lists, 0);
  NativeCall off("SetAllActive", SetAllActive);
  off.Int(0).On(lists, 0);
  for (ListMember* member : members) {
    EXPECT_FALSE(member->GetNode()->Has(ZBaseGeom::Hidden));
    EXPECT_TRUE(member->GetNode()->Has(ZBaseGeom::Inactive));
  }
}

TEST_F(ListIfTest, AnIndexPastTheMethodsIsNoSuchMethod) {
  // 12 lies beyond the last method named above, 10. The call is reported and reaches the fatal
  // hook once.
  NativeCall call("Nothing", 12);
  call.On(lists, 0);
  EXPECT_TRUE(Logged("NO SUCH METHOD"));
  EXPECT_EQ(FatalCalls(), 1);
}

}  // namespace
