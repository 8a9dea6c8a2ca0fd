// Pitch and level ramps of sound sources: the linear path to the target, the level floor of a
// silent source, start messages with and without data, and the saved state.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/eventsbase/zsndobjsoundsegmentpitch.h"
#include "engine/eventsbase/zsndobjsoundsegmentvolume.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/eventsbase/soundroutinetest.h"

namespace {

// Hours, minutes, seconds, frames.
void WriteStamp(Properties& p, int seconds, int frames = 0) {
  for (int v : {0, 0, seconds, frames}) p.WriteLong(v);
}

class SoundRampTest : public SoundRoutineTest {
 protected:
  SoundRampTest() { source = AddSource(); }
  template <class T>
  T* Ramp(const char* name, int start, int end, bool pitch, float target, u16 msgStart = 0) {
    return Attach<T>(source, name, [&](Properties& p) {
      if (msgStart) {
        p.WriteMsg(msgStart);
        p.WriteMsg(EngineMessageId("MSG_SOUNDSEGMENTSTOP"));
      }
      WriteStamp(p, start);
      WriteStamp(p, end);
      pitch ? p.WriteLong(s32(target)) : p.WriteFloat(target);
    });
  }
  // Frames of 0.1 s from the tick after `from` up to `to` (ticks).
  void Run(ZTime from, ZTime to) {
    for (ZTime t = from; t <= to; t += 102) FrameAt(t, 102.0f / 1024.0f);
  }
  ZSoundObject* Record() { return RecordOf(source); }
  ZSNDOBJ* source = nullptr;
};

TEST_F(SoundRampTest, PitchMovesLinearlyAndLandsOnTheTargetAtTheEnd) {
  Record()->pitch = 0;
  auto* ramp = Ramp<ZSNDOBJ_SoundSegmentPitch>("SoundSegmentPitch", 0, 2, true, 1200.0f);
  FrameAt(1024, 0.0f);  // sets the base time and takes the start value
  Run(1126, 2048);
  EXPECT_NEAR(Record()->pitch, 600, 70);
  Run(2150, 3072 + 200);
  EXPECT_EQ(Record()->pitch, 1200);
  EXPECT_FALSE(ramp->IsInFrameList());
}

TEST_F(SoundRampTest, LevelPassesMinusTenDecibelsHalfwayAndSettlesOnTheTarget) {
  Record()->volumeFactor = 1.0f;
  Ramp<ZSNDOBJ_SoundSegmentVolume>("SoundSegmentVolume", 0, 4, false, -20.0f);
  FrameAt(1024, 0.0f);
  Run(1126, 3072);
  EXPECT_NEAR(Record()->volumeFactor, 0.316f, 0.03f);
  Run(3174, 6000);
  EXPECT_NEAR(Record()->volumeFactor, 0.1f, 1e-4f);
}

TEST_F(SoundRampTest, ASilentSourceRampsUpFromTheFloorAndStaysFinite) {
  Record()->volumeFactor = 0.0f;
  auto* ramp = Ramp<ZSNDOBJ_SoundSegmentVolume>("SoundSegmentVolume", 0, 1, false, 0.0f);
  FrameAt(1024, 0.0f);
  EXPECT_TRUE(std::isfinite(ramp->GetCurrent()));
  EXPECT_TRUE(std::isfinite(ramp->GetRate()));
  Run(1126, 2300);
  EXPECT_TRUE(std::isfinite(Record()->volumeFactor));
  EXPECT_NEAR(Record()->volumeFactor, 1.0f, 1e-4f);
}

TEST_F(SoundRampTest, InvalidTimesWaitForAStartMessageThatBringsValidOnes) {
  Record()->pitch = 0;
  u16 go = EngineMessageId("MSG_SOUNDSEGMENTSTART");
  auto* ramp = Ramp<ZSNDOBJ_SoundSegmentPitch>("SoundSegmentPitch", 2, 1, true, 500.0f, go);
  EXPECT_FALSE(ramp->IsEnabled());
  Run(1024, 4096);
  EXPECT_EQ(Record()->pitch, 0);

  // Data with an end before its start replaces the times but starts nothing.
  ZSoundRampStart bad{3, 3, 900};
  {
    ZMsgRecord<const ZSoundRampStart> scope(&bad);
    ramp->OnMessage(go, scope.Data());
  }
  EXPECT_FALSE(ramp->IsEnabled());
  EXPECT_EQ(ramp->GetTarget(), 900);
  // An integer sent by name is no record, and the kept times are still invalid.
  ramp->OnMessage(go, 12345);
  EXPECT_FALSE(ramp->IsEnabled());

  ZSoundRampStart good{0, 1, 300};
  {
    ZMsgRecord<const ZSoundRampStart> scope(&good);
    ramp->OnMessage(go, scope.Data());
  }
  Run(5000, 5000 + 1024 + 300);
  EXPECT_EQ(Record()->pitch, 300);
  ramp->OnMessage(EngineMessageId("MSG_SOUNDSEGMENTSTOP"), 0);
  EXPECT_FALSE(ramp->IsEnabled());
}

TEST_F(SoundRampTest, ARunningRampSavesAndLoadsFieldForField) {
  Record()->pitch = 100;
  auto* ramp = Ramp<ZSNDOBJ_SoundSegmentPitch>("SoundSegmentPitch", 1, 3, true, -200.0f);
  Run(1024, 3000);
  auto* copy = Ramp<ZSNDOBJ_SoundSegmentPitch>("SoundSegmentPitch", 0, 0, true, 0.0f);
  ASSERT_TRUE(CopyState(ramp, copy));
  EXPECT_EQ(copy->IsEnabled(), ramp->IsEnabled());
  EXPECT_TRUE(copy->IsRunning());
  EXPECT_EQ(copy->GetCurrent(), ramp->GetCurrent());
  EXPECT_EQ(copy->GetRate(), ramp->GetRate());
  EXPECT_EQ(copy->GetStart(), 1.0f);
  EXPECT_EQ(copy->GetEnd(), 3.0f);
  EXPECT_EQ(copy->GetTarget(), -200);
}

}  // namespace
