// The sound clock: the group sizes of both modes, the silent first due update, the cut of the
// previous strike, the room lists of the strike sounds and the saved counters.
#include "engine/eventsbase/zgeomsoundclock.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "tests/eventsbase/routinescene.h"
#include "tests/eventsbase/soundroutinetest.h"

namespace {

constexpr float Pause = 1.0f;
constexpr float StrikeInterval = 0.25f;

class SoundClockTest : public SoundRoutineTest {
 protected:
  // The entries follow the order in which the routine reads them: two sounds, three times, the
  // strike limit and the mode. The room tables come last and are left out when no rooms are given;
  // otherwise the same list serves for both.
  ZGEOM_SoundClock* Clock(u32 sound, s32 maxStrikes, bool counting, const std::vector<u32>& rooms = {}) {
    ZGEOM* tower = AddGroup("Tower");
    bell = Add("Bell", "RecordingGeom", tower);
    return Attach<ZGEOM_SoundClock>(bell, "SoundClock", [&](Properties& p) {
      p.WriteLong(s32(sound));
      p.WriteLong(0);
      for (float v : {0.0f, Pause, StrikeInterval}) p.WriteFloat(v);
      p.WriteLong(maxStrikes);
      p.WriteLong(counting);
      if (!rooms.empty()) {
        WriteRefTab(p, rooms);
        WriteRefTab(p, rooms);
      }
    });
  }
  // Runs frames of 50 ms for the seconds and answers the sizes of the audible groups: strikes
  // closer together than the pause belong to one group.
  std::vector<int> Groups(ZGEOM_SoundClock* clock, float seconds) {
    std::vector<int> groups;
    u32 last = 0;
    ZTime lastStrike = 0;
    // A step of 51 ticks is just under 50 ms, so about five frames pass between two strikes of a
    // group.
    for (ZTime t = 1024; t < 1024 + ZTime(seconds * 1024); t += 51) {
      FrameAt(t, 51.0f / 1024.0f);
      u32 now = clock->GetStrikeSound();
      // A strike shows itself as a new sound id. An id of 0 means that nothing has sounded yet.
      if (now == last || now == 0) continue;
      // Strikes in a group are 256 ticks apart and groups 1024. The limit of 1024 - 60 = 964
      // allows for a strike seen one frame of 51 ticks off.
      if (groups.empty() || t - lastStrike > ZTime(Pause * 1024) - 60) groups.push_back(0);
      ++groups.back();
      if (last != 0) cut.push_back(last);
      last = now;
      lastStrike = t;
    }
    return groups;
  }
  ZGEOM* bell = nullptr;
  std::vector<u32> cut;
};

TEST_F(SoundClockTest, CountingGroupsGrowToTheLargestAndStartAgainAfterASilentFirstStrike) {
  std::vector<int> groups = Groups(Clock(hum, 3, true), 9.0f);
  ASSERT_GE(groups.size(), 4u);
  // The clock counts 1, 2, 3 and begins again. The first group is a single strike and that one is
  // silent, so the first group heard has two.
  EXPECT_EQ(std::vector<int>(groups.begin(), groups.begin() + 4), (std::vector<int>{2, 3, 1, 2}));
}

TEST_F(SoundClockTest, FixedGroupsHaveTheSameSizeAndTheFirstLacksItsSilentStrike) {
  struct Case {
    s32 maxStrikes;
    std::vector<int> first;
  };
  // With three strikes the silent one shortens the first group to two. With one strike it takes
  // the whole first group away, so the groups heard are equal.
  for (const Case& c : {Case{3, {2, 3, 3}}, Case{1, {1, 1, 1}}}) {
    SCOPED_TRACE(c.maxStrikes);
    std::vector<int> groups = Groups(Clock(hum, c.maxStrikes, false), 6.0f);
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(std::vector<int>(groups.begin(), groups.begin() + 3), c.first);
  }
}

TEST_F(SoundClockTest, EachStrikeCutsThePreviousSoundAndCarriesTheRoomLists) {
  ZGEOM* hall = Add("Hall");
  ZGEOM_SoundClock* clock = Clock(hum, 3, false, {Ref(hall)});
  Groups(clock, 3.0f);
  ASSERT_FALSE(cut.empty());
  ZSoundDllBase* module = EngineSoundModule();
  for (u32 id : cut) {
    ZSoundObject* record = module->GetSoundObject(id);
    // The sound module may already have dropped a cut sound, which is as good as stopped.
    if (record) {
      EXPECT_NE(record->state, SOUNDSTATE_PLAYING);
    }
  }
  ZSoundObject* current = module->GetSoundObject(clock->GetStrikeSound());
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current->audibleRooms, 0u);
  EXPECT_NE(current->excludedRooms, 0u);
  EXPECT_TRUE(current->flags & SOUNDFLAG_ROOMS);
}

TEST_F(SoundClockTest, WithoutSoundsTheCountRunsAndNothingPlays) {
  ZGEOM_SoundClock* clock = Clock(0, 3, true);
  EXPECT_TRUE(Groups(clock, 4.0f).empty());
  EXPECT_EQ(clock->GetStrikeSound(), 0u);
  EXPECT_GE(clock->GetGroup(), 2);  // counted on from the first group of one
}

TEST_F(SoundClockTest, TheCountersAndTheStrikeSoundLoadBack) {
  ZGEOM_SoundClock* clock = Clock(hum, 3, true);
  Groups(clock, 2.0f);
  // The copy has no sound, another strike limit and the other mode, so equal counters can only
  // come from the loaded state.
  auto* copy = Attach<ZGEOM_SoundClock>(bell, "SoundClock", [&](Properties& p) {
    p.WriteLong(0);
    p.WriteLong(0);
    for (float v : {0.0f, 1.0f, 1.0f}) p.WriteFloat(v);
    p.WriteLong(5);
    p.WriteLong(0);
  });
  ASSERT_TRUE(CopyState(clock, copy));
  EXPECT_EQ(copy->GetStrikeSound(), clock->GetStrikeSound());
  EXPECT_EQ(copy->GetGroup(), clock->GetGroup());
  EXPECT_EQ(copy->GetRemaining(), clock->GetRemaining());
}

}  // namespace
