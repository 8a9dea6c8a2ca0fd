// Music zones: the enter burst of segment records and counts, the passages through the default room
// that stay silent, the once-a-second check, a saved game that brings no second burst, and the
// music wave started in the extra group.
#include "engine/eventsbase/zgroupmusiccontrol.h"

#include <gtest/gtest.h>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/eventsbase/soundroutinetest.h"

namespace {

// What the music target heard: the message, and the record or counts it carried.
struct MusicHeard {
  u16 message;
  // The raw data word is kept beside the copies so that a test can tell a message sent with 0 from
  // one carrying a record.
  uword data = 0;
  // Starts as zeros and stays so when the message carries some other record.
  ZMusicSegmentInfo segment{};
  ZMusicStackSize counts{};
};

// A global, because the engine creates the target routine and the tests hold no pointer to it. The
// fixture's constructor empties it.
std::vector<MusicHeard> g_heard;

}  // namespace

// The target of the music messages: copies what it receives, as a receiver must.
class MusicTarget : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword data) override {
    MusicHeard heard{message, data};
    // From gives null when the data is not a record of the type asked for, so both types can be
    // tried on any message.
    if (auto* segment = ZMsgRecord<ZMusicSegmentInfo>::From(data)) heard.segment = *segment;
    if (auto* counts = ZMsgRecord<ZMusicStackSize>::From(data)) heard.counts = *counts;
    g_heard.push_back(heard);
    return 0;
  }
};

ZROUT_CLASSINFO(MusicTarget, "MusicTarget", "ZGEOM", 0, EVENT_INIT);

namespace {

class MusicControlTest : public SoundRoutineTest {
 protected:
  MusicControlTest() {
    g_heard.clear();
    hall = Add("Hall", "ZROOM");
    crypt = Add("Crypt", "ZROOM");
    yard = Add("Yard", "ZROOM");
    ear = Add("Ear");
    band = Add("Band");
    // The init event is run by hand, before a control can send the target anything.
    band->CreateEvent("MusicTarget", 0)->CallTimed(EVENT_INIT, 0, 0);
  }
  ZGROUP_MusicControl* Control(std::vector<ZGEOM*> rooms, std::vector<ZGEOM*> segments) {
    std::vector<u32> roomRefs, segmentRefs;
    for (ZGEOM* room : rooms) roomRefs.push_back(Ref(room));
    for (ZGEOM* segment : segments) segmentRefs.push_back(Ref(segment));
    // The counter gives each group its own name, so one test can make two controls.
    return Attach<ZGROUP_MusicControl>(AddGroup(("Music" + std::to_string(++controls)).c_str()),
                                       "MusicControl", [&](Properties& p) {
                                         // The properties are read by position: listener, rooms,
                                         // music target, segments, then the enter and leave
                                         // messages. A change in this order must match the
                                         // routine's reading.
                                         p.WriteLong(s32(Ref(ear)));
                                         WriteRefTab(p, roomRefs);
                                         p.WriteLong(s32(Ref(band)));
                                         WriteRefTab(p, segmentRefs);
                                         p.WriteLong(Msg("MusicEnter"));
                                         p.WriteLong(Msg("MusicLeave"));
                                         p.WriteLong(0);
                                       });
  }
  ZGEOM* Segment(const char* name, s32 mode, float floatValue = 0.0f) {
    ZGEOM* geom = Add(name);
    Attach<ZGEOM_MusicSegment>(geom, "MusicSegment", [&](Properties& p) {
      // The three values differ from each other, so a field read from the wrong place shows up in
      // the tests.
      for (s32 v : {mode, 11, 22, 33, 1}) p.WriteLong(v);
      p.WriteFloat(floatValue);
    });
    return geom;
  }
  static u16 Msg(const char* name) { return EngineMessageId(name); }
  // The listener moves into the room (the scene's default room for null) and the next check runs.
  void MoveTo(ZGEOM* room) {
    static_cast<ZGROUP*>(room ? room : root)->AddChildGeom(ear, false, false);
    // 1100 ticks are more than the second of 1024 that has to pass between checks, so every move
    // is noticed by the frame that follows.
    now += 1100;
    FrameAt(now);
  }
  int Count(const char* message) {
    return int(std::count_if(g_heard.begin(), g_heard.end(),
                             [&](const MusicHeard& h) { return h.message == Msg(message); }));
  }

  ZGEOM* hall = nullptr;
  ZGEOM* crypt = nullptr;
  ZGEOM* yard = nullptr;
  ZGEOM* ear = nullptr;
  ZGEOM* band = nullptr;
  ZTime now = 0;
  int controls = 0;
};

TEST_F(MusicControlTest, FourSegmentsSendFourEnterMessagesInListOrderThenTheCounts) {
  // -2.7 and mode 7 are the odd inputs: the fraction is cut towards zero, giving -2 and not -3,
  // and the unknown mode is sent as 0.
  std::vector<ZGEOM*> segments = {Segment("A", 0, -2.7f), Segment("B", 0), Segment("C", 2), Segment("D", 7)};
  Control({hall}, segments);
  MoveTo(hall);
  // Four segment records and one message with the counts.
  ASSERT_EQ(g_heard.size(), 5u);
  const s32 modes[] = {0, 0, 2, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_heard[i].message, Msg("MusicEnter"));
    EXPECT_EQ(g_heard[i].segment.mode, modes[i]);
    EXPECT_EQ(g_heard[i].segment.value3, 33);
    EXPECT_TRUE(g_heard[i].segment.flag);
  }
  EXPECT_EQ(g_heard[0].segment.floatValue1, -2);
  EXPECT_EQ(g_heard[4].message, Msg("MusicStackSize"));
  // A, B and D count as mode 0, D because its mode 7 was replaced. C is the single one in mode 2.
  EXPECT_EQ(g_heard[4].counts.counts[0], 3);
  EXPECT_EQ(g_heard[4].counts.counts[1], 0);
  EXPECT_EQ(g_heard[4].counts.counts[2], 1);
}

struct Walk {
  const char* name;
  std::vector<int> rooms;  // 0 the default room, 1 hall (zone), 2 crypt (zone), 3 yard
  // Bursts are counted by their closing MusicStackSize message, one to a burst.
  int bursts;
  int leaves;
};

class MusicWalkTest : public MusicControlTest, public testing::WithParamInterface<Walk> {};

TEST_P(MusicWalkTest, PassagesThroughTheDefaultRoomStaySilent) {
  // One control covers both hall and crypt, so walking from one to the other stays inside the same
  // zone.
  Control({hall, crypt}, {Segment("A", 1)});
  ZGEOM* rooms[] = {nullptr, hall, crypt, yard};
  for (int room : GetParam().rooms) MoveTo(rooms[room]);
  EXPECT_EQ(Count("MusicStackSize"), GetParam().bursts);
  EXPECT_EQ(Count("MusicLeave"), GetParam().leaves);
  for (const MusicHeard& h : g_heard)
    if (h.message == Msg("MusicLeave")) {
      // The leave message carries no record, and a receiver must not expect one.
      EXPECT_EQ(h.data, 0u);
    }
}

// Going straight from the hall to the yard sends a leave message. With the default room in
// between, the step into it is silent and so is the next one into the yard, so the same end point
// gives no leave.
INSTANTIATE_TEST_SUITE_P(
    Walks, MusicWalkTest,
    testing::Values(Walk{"ZoneDefaultZone", {1, 0, 1}, 1, 0}, Walk{"ZoneDefaultOtherZone", {1, 0, 2}, 1, 0},
                    Walk{"ZoneOther", {1, 3}, 1, 1}, Walk{"ZoneDefaultOther", {1, 0, 3}, 1, 0},
                    Walk{"ZoneToZone", {1, 2}, 1, 0}),
    [](const testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

TEST_F(MusicControlTest, AZoneHoldingTheDefaultRoomSendsNothingThere) {
  ZGROUP_MusicControl* control = Control({root}, {Segment("A", 0)});
  MoveTo(nullptr);
  EXPECT_TRUE(g_heard.empty());
  // The control does notice the listener: it counts as inside, and the location is what keeps it
  // silent.
  EXPECT_TRUE(control->IsInside());
  EXPECT_EQ(control->GetLocation(), ZGROUP_MusicControl::LOCATION_DEFAULT);
}

TEST_F(MusicControlTest, TwoFramesLessThanASecondApartCheckOnce) {
  Control({hall}, {Segment("A", 0)});
  // The listener is moved by hand because MoveTo would also advance the clock, and the exact ticks
  // matter here.
  static_cast<ZGROUP*>(hall)->AddChildGeom(ear, false, false);
  FrameAt(1025);
  EXPECT_EQ(Count("MusicStackSize"), 1);
  static_cast<ZGROUP*>(yard)->AddChildGeom(ear, false, false);
  // 2049 - 1025 is exactly 1024, which is not yet enough. The check comes one tick later, at 2050.
  FrameAt(2049);
  EXPECT_EQ(Count("MusicLeave"), 0);
  FrameAt(2050);
  EXPECT_EQ(Count("MusicLeave"), 1);
}

TEST_F(MusicControlTest, ASaveAfterTheFirstCheckBringsNoSecondBurst) {
  ZGEOM* segment = Segment("A", 0);
  ZGROUP_MusicControl* saved = Control({hall}, {segment});
  MoveTo(hall);
  ZGROUP_MusicControl* restored = Control({hall}, {segment});
  ASSERT_TRUE(CopyState(saved, restored));
  // Both controls watch the same hall, so the first has its frame event turned off. Any further
  // burst could then come from the restored one alone.
  saved->ClearTimerFlags(EVENT_FRAME, false);
  EXPECT_TRUE(restored->IsInside());
  MoveTo(hall);
  MoveTo(hall);
  // The one burst is the saved control's own, from before the copy.
  EXPECT_EQ(Count("MusicStackSize"), 1);
}

TEST_F(MusicControlTest, ASegmentSaveLoadsBackFieldForField) {
  ZGEOM* from = Segment("A", 2, 7.9f);
  ZGEOM* to = Segment("B", 0);
  auto* saved = static_cast<ZGEOM_MusicSegment*>(from->FindEvent("MusicSegment"));
  auto* loaded = static_cast<ZGEOM_MusicSegment*>(to->FindEvent("MusicSegment"));
  ASSERT_TRUE(CopyState(saved, loaded));
  ZMusicSegmentInfo a = *saved->GetSegmentInfo();
  ZMusicSegmentInfo b = *loaded->GetSegmentInfo();
  EXPECT_EQ(b.mode, 2);
  EXPECT_EQ(b.floatValue1, 7);
  // The float fields are compared after conversion, 7.9 having become 7, so the save must keep the
  // converted values.
  EXPECT_EQ(
      std::tie(a.mode, a.value1, a.value2, a.value3, a.flag, a.floatValue1, a.floatValue2, a.floatValue3),
      std::tie(b.mode, b.value1, b.value2, b.value3, b.flag, b.floatValue1, b.floatValue2, b.floatValue3));
}

class MusicTest : public SoundRoutineTest {
 protected:
  ZSoundObject* Play(bool withLoop, s32 loop) {
    ZGEOM* geom = Add("Tune");
    Attach<ZGEOM_Music>(geom, "Music", [&](Properties& p) {
      p.WriteString("Drone");
      p.WriteFloat(80.0f);
      // Without the flag the block simply ends after the volume, which is how the missing property
      // is tested.
      if (withLoop) p.WriteLong(loop);
    });
    REFTAB* playing = sound->GetPlayingList();
    // The newest sound is the last in the playing list. Null tells the test that nothing was
    // started.
    return playing->GetCount() ? sound->GetSoundObject(u32(playing->GetAt(playing->GetCount() - 1)))
                               : nullptr;
  }
};

TEST_F(MusicTest, WithoutALoopFlagTheWaveLoopsInTheExtraGroup) {
  ZSoundObject* record = Play(false, 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->sound, drone);
  EXPECT_EQ(record->volume, 80.0f);
  EXPECT_EQ(record->group, SOUNDGROUP_EXTRA);
  EXPECT_TRUE(record->flags & SOUNDFLAG_LOOPING);
  EXPECT_TRUE(record->flags & SOUNDFLAG_GROUPCHECK);
  // The first wave is still in the list, so this relies on the new one being added behind it. A
  // flag of 0 is a real answer and turns looping off.
  ZSoundObject* once = Play(true, 0);
  ASSERT_NE(once, nullptr);
  EXPECT_FALSE(once->flags & SOUNDFLAG_LOOPING);
}

}  // namespace
