// AI sound events: which events a listener hears, the merge of an emitter's events, the two sides'
// cursors and how long events live.
#include <cstring>

#include "engine/audio/soundengine/zsoundeventcontroller.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zactor.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/audio/soundgraphwriter.h"
#include "tests/audio/soundscenetest.h"

namespace {

// What the listeners heard, in delivery order: the listener's name and the list it received.
struct Heard {
  std::string listener;
  std::vector<ZHeardSoundEvent> events;
};
std::vector<Heard> g_heard;

class EventEar : public ZGEOM {
 public:
  // The three parameters are what the class info passes on when a geom is made by class name, so
  // they go to ZGEOM unchanged.
  EventEar(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZGEOM(info, name, node) {}
  void* OnMessage(u32 message, uword data) override {
    const ZHeardSoundEvents* list = ZMsgRecord<ZHeardSoundEvents>::From(data);
    // A null list means the data carried no record of this type. The message number is looked up
    // by its name, and the entries are copied into g_heard because the tests read them after the
    // frame has ended.
    if (list && message == EngineDataBase()->RegisterMessageName("Msg_SoundEvent", 0, ZSRC))
      g_heard.push_back({GetName(), {list->entries, list->entries + list->count}});
    return nullptr;
  }
};

class HearingActor : public ZActor {
 public:
  using ZActor::ZActor;
  void HandleSoundEvent(const ZHeardSoundEvents& list) override {
    g_heard.push_back({GetName(), {list.entries, list.entries + list.count}});
  }
};

}  // namespace

// The class infos let AddGeom make both listener classes from the names that Listen passes as
// strings.
ZGEOM_CLASSINFO(EventEar, "ZGEOM", 0x2F7201, 0);
ZGEOM_CLASSINFO(HearingActor, "ZActor", 0x2F7202, 0);

namespace {

class SoundEventTest : public SoundSceneTest {
 protected:
  // g_heard is a global and outlives a test, so it is emptied first. The graph has a single room
  // without routes, and the clock starts at 100, ahead of the first frame at 110.
  SoundEventTest() {
    g_heard.clear();
    GraphWriter graph;
    graph.rooms = {{0, 0}};
    const std::vector<u8> block = graph.Block();
    auto* data = static_cast<u8*>(EngineAlloc(block.size()));
    memcpy(data, block.data(), block.size());
    sound->InstallSoundGraph(data, s32(block.size()));
    sound->InitSoundGraph();
    source = AddGeom("Source");
    SetTime(100);
  }

  ZSoundEventController* Controller() { return sound->GetEventController(); }
  void SetTime(ZTime time) { system->SetEngineTime(time); }
  ZGEOM* Listen(const char* name, const char* className = "EventEar") {
    ZGEOM* geom = AddGeom(name, className);
    sound->AddSoundEventListener(geom);
    return geom;
  }
  // The source geom is the same for the whole test. What tells emitters apart is first, while
  // second is a payload that shows which of two merged events survived.
  void Raise(u32 type, float x, u32 first, u32 second = 0) {
    sound->AddSoundEvent(source, {x, 0, 0}, type, 0, first, second);
  }
  // One frame of the controller at the time.
  void Frame(ZTime time) {
    SetTime(time);
    sound->UpdateSoundEvents();
  }

  ZGEOM* source;
};

// Of six calls two events remain: type 1 at 5,000 is within 10,000, and emitter 9 is merged to its
// distance of 200. Type 2 at 5,000 is beyond 1,000, the ear's own event is skipped and type 0 is
// not stored.
TEST_F(SoundEventTest, AListenerHearsNearEventsOfOthersEachEmittersNearestOnce) {
  ZGEOM* ear = Listen("Ear");
  SetTime(110);
  Raise(1, 5000, 7);       // type 1 reaches 10,000
  Raise(2, 5000, 8);       // others 1,000
  Raise(2, 10, Ref(ear));  // its own
  Raise(3, 300, 9, 1);     // one emitter, twice: the nearer stays
  Raise(3, 200, 9, 2);
  Raise(0, 10, 10);  // no event
  Frame(120);
  ASSERT_EQ(g_heard.size(), 1u);
  // This refers into g_heard, so it has to be read before a later frame can grow the vector.
  const std::vector<ZHeardSoundEvent>& events = g_heard[0].events;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, 1u);
  EXPECT_FLOAT_EQ(events[0].distance, 5000.0f);
  EXPECT_EQ(events[1].type, 3u);
  EXPECT_FLOAT_EQ(events[1].distance, 200.0f);
  // The payload 2 belongs to the event at 200, so the merge replaced the whole event and not just
  // its distance.
  EXPECT_EQ(events[1].second, 2u);
  EXPECT_TRUE(Controller()->GetEvents().empty()) << "every listener has been served";

  Frame(130);
  EXPECT_EQ(g_heard.size(), 1u) << "nothing new";
}

TEST_F(SoundEventTest, AnActorHearsThroughItsOwnOperation) {
  Listen("Actor", "HearingActor");
  EXPECT_EQ(Controller()->GetListeners()[0].kind, u32(ZSoundEventController::LISTENER_ACTOR));
  SetTime(110);
  // The event lies at the origin, at the actor's feet, so the distance measured is the eye height
  // alone.
  Raise(2, 0, 5);
  Frame(120);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].listener, "Actor");
  EXPECT_FLOAT_EQ(g_heard[0].events[0].distance, ZIKLNKOBJ::DefaultEyeHeight) << "heard at its eyes";
}

// Frames run at 110, 120, 130 and 140. The cursor moves one listener per frame and wraps from C to
// A, while side 1 has no listener and its cursor stays 0.
TEST_F(SoundEventTest, ThreeListenersOfOneSideAreServedInTurn) {
  ZGEOM* a = Listen("A");
  ZGEOM* b = Listen("B");
  ZGEOM* c = Listen("C");
  std::vector<u32> served;
  for (ZTime time = 110; time < 150; time += 10) {
    Frame(time);
    served.push_back(Controller()->GetCursor(0));
    EXPECT_EQ(Controller()->GetCursor(1), 0u);
  }
  EXPECT_EQ(served, (std::vector<u32>{Ref(b), Ref(c), Ref(a), Ref(b)}));
}

TEST_F(SoundEventTest, EachSideHasItsOwnListener) {
  ZGEOM* ground = Listen("Ground");
  ZGEOM* other = Listen("Other");
  // Flag 0x1000 on the node selects side 1. It changes after the listener was added, so the side
  // is not fixed at registration.
  other->GetNode()->ModifyFlags(0x1000, 0);
  Frame(110);
  EXPECT_EQ(Controller()->GetCursor(0), Ref(ground));
  EXPECT_EQ(Controller()->GetCursor(1), Ref(other));
}

// Two listeners of one side need two frames, so the event raised at 120 survives the frame at 130
// and goes with the one at 140.
TEST_F(SoundEventTest, EventsLiveUntilTheSlowestListenerWasServed) {
  Raise(1, 0, 1);
  Frame(110);
  EXPECT_TRUE(Controller()->GetEvents().empty()) << "no listeners: every event goes";

  Listen("A");
  Listen("B");
  SetTime(120);
  Raise(1, 0, 1);
  Frame(130);
  EXPECT_EQ(Controller()->GetEvents().size(), 1u) << "one listener still to serve";
  Frame(140);
  EXPECT_TRUE(Controller()->GetEvents().empty());
}

TEST_F(SoundEventTest, RemovingTheCursorsListenerMovesTheCursorOn) {
  Listen("A");
  ZGEOM* b = Listen("B");
  ZGEOM* c = Listen("C");
  Frame(110);
  ASSERT_EQ(Controller()->GetCursor(0), Ref(b));
  // The cursor holds a reference to B, so removal has to step it to C or it would name a listener
  // that is no longer in the list.
  sound->RemoveSoundEventListener(b);
  EXPECT_EQ(Controller()->GetCursor(0), Ref(c));
  EXPECT_EQ(Controller()->GetListenerCount(), 2);
}

TEST_F(SoundEventTest, AListenerWhoseGeomIsGoneIsDropped) {
  Listen("A");
  ZGEOM* gone = Listen("Gone");
  // The node is deleted without a call to RemoveSoundEventListener, so it is the next frame that
  // must notice the dead reference and drop the entry.
  gone->GetNode()->Delete();
  Raise(1, 0, 1);
  Frame(110);
  EXPECT_EQ(Controller()->GetListenerCount(), 1);
}

}  // namespace
