// Sounds on scene events: PlaySound at the start and on its message, following its geom;
// SoundNotify once the source has started; GeomSound's pending time; SoundAnimation's envelope;
// DefaultAcusticEnv's log and delete.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/eventsbase/zgeomgeomsound.h"
#include "engine/eventsbase/zgeomplaysound.h"
#include "engine/eventsbase/zgroupsoundanimation.h"
#include "engine/eventsbase/zsndobjsoundnotify.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "tests/common/lwtest.h"
#include "tests/eventsbase/soundroutinetest.h"

// Counts the messages of one name.
class NotifyCounter : public ZRoutineBase {
 public:
  int OnMessage(u16 message, uword) override {
    // Other messages are ignored, so the count is not disturbed by whatever else the geom
    // receives.
    if (message == EngineMessageId("MSG_SOUNDSEGMENTSTART")) ++count;
    return 0;
  }
  int count = 0;
};
ZROUT_CLASSINFO(NotifyCounter, "NotifyCounter", "ZGEOM", 0, EVENT_INIT | EVENT_MESSAGE);

namespace {

class SoundEventsTest : public SoundRoutineTest {
 protected:
  // Tells whether the routine is still registered for frame updates; the tests use it to see a
  // routine stop itself.
  static bool Updating(ZEventBase* routine) { return routine->GetRegistrations() & EVENT_FRAME; }
  void Updates(int count) {
    // now is advanced after each frame and kept between calls, so it holds the time of the next
    // frame. 102 ticks are just under 0.1 s.
    for (int i = 0; i < count; ++i, now += 102) FrameAt(now, 0.1f);
  }
  ZGEOM_PlaySound* Player(ZGEOM* geom, bool autoStart, bool follow) {
    auto* play = Attach<ZGEOM_PlaySound>(geom, "PlaySound", [&](Properties& p) {
      p.WriteLong(s32(hum));
      p.WriteLong(autoStart);
      p.WriteMsg(EngineMessageId("Activate"));
      p.WriteLong(follow);
    });
    // The start event is sent by hand, as autoStart takes effect there and not at the attach.
    play->CallTimed(EVENT_START, 0, 0);
    return play;
  }
  ZTime now = 1024;
};

TEST_F(SoundEventsTest, PlaySoundIsSilentWithoutAutoStartUntilItsMessage) {
  ZGEOM* bell = Add("Bell");
  ZGEOM_PlaySound* play = Player(bell, false, false);
  // Sound number 0 means that nothing has been started.
  EXPECT_EQ(play->GetSoundNumber(), 0u);
  bell->ReceiveMessage(EngineMessageId("Activate"), 0, nullptr);
  EXPECT_NE(EngineSoundModule()->GetSoundObject(play->GetSoundNumber()), nullptr);
}

TEST_F(SoundEventsTest, AFollowingSoundTakesTheGeomsPositionEachFrameUntilItIsGone) {
  ZGEOM* cart = Add("Cart");
  ZGEOM_PlaySound* play = Player(cart, true, true);
  u32 id = play->GetSoundNumber();
  ASSERT_NE(EngineSoundModule()->GetSoundObject(id), nullptr);
  for (float x : {100.0f, 250.0f}) {
    cart->SetPos({x, 0.0f, 5.0f});
    Updates(1);
    EXPECT_EQ(EngineSoundModule()->GetSoundObject(id)->position.x, x);
  }
  // Freeing the object behind the routine's back stands for a sound that has ended. The next
  // update no longer finds the id and gives up its frame updates.
  EngineSoundModule()->FreeSoundObjectById(id);
  Updates(1);
  EXPECT_FALSE(Updating(play));
}

TEST_F(SoundEventsTest, SoundNotifySendsOnceAfterTheStartLatencyIsSetAndNeverWithoutIt) {
  ZGEOM* listener = Add("Listener");
  auto* counter = Attach<NotifyCounter>(listener, "NotifyCounter", nullptr);
  ZSNDOBJ* source = AddSource();
  // Set before the attach, because the routine takes its play length from the time left in the
  // record.
  RecordOf(source)->timeLeft = 2.0f;
  auto* notify = Attach<ZSNDOBJ_SoundNotify>(source, "SoundNotify", [&](Properties& p) {
    p.WriteLong(s32(Ref(listener)));
    p.WriteMsg(EngineMessageId("MSG_SOUNDSEGMENTSTART"));
  });
  EXPECT_EQ(notify->GetPlayLength(), 2.0f);
  RecordOf(source)->startLatency = 0.0f;
  Updates(3);
  EXPECT_EQ(counter->count, 0);
  // A start latency above zero is the sign that the source has started. Three updates follow, so a
  // message sent on each of them would count 3.
  RecordOf(source)->startLatency = 0.05f;
  Updates(3);
  EXPECT_EQ(counter->count, 1);

  auto* copy = Attach<ZSNDOBJ_SoundNotify>(source, "SoundNotify", [&](Properties& p) {
    p.WriteLong(0);
    p.WriteMsg(0);
  });
  ASSERT_TRUE(CopyState(notify, copy));
  EXPECT_EQ(copy->GetPlayLength(), 2.0f);
}

TEST_F(SoundEventsTest, GeomSoundKeepsALiveNameAndClearsItsDueTimeWhenItComes) {
  ZGEOM* post = Add("Post");
  auto* geomSound = Attach<ZGEOM_GeomSound>(post, "GeomSound", [](Properties& p) { p.WriteLong(7); });
  // -1 means that no sound is pending.
  EXPECT_EQ(geomSound->GetDueSecond(), -1);
  // Puts the clock at tick 1024, second 1, so that the delay of 2 below falls due in second 3.
  FrameAt(now);
  post->ReceiveMessage(EngineMessageId("GeomSound_SetDelay"), 2, nullptr);
  EXPECT_EQ(geomSound->GetDueSecond(), 3);
  // These frames end at tick 1432, still in second 1. The twenty after them reach tick 3472, past
  // the start of second 3 at 3072.
  Updates(5);
  EXPECT_EQ(geomSound->GetDueSecond(), 3);
  Updates(20);
  EXPECT_EQ(geomSound->GetDueSecond(), -1);
  post->ReceiveMessage(EngineMessageId("GeomSound_SetDelay"), 0, nullptr);
  // A delay of 0 is kept as 0 and not as the current second; it is due at once, and the next
  // update clears it.
  EXPECT_EQ(geomSound->GetDueSecond(), 0);
  Updates(1);
  EXPECT_EQ(geomSound->GetDueSecond(), -1);

  // A plain integer is not a message record, so it must not be read as a text pointer; the name
  // stays empty.
  post->ReceiveMessage(EngineMessageId("GeomSound_PlaySound"), 12345, nullptr);
  EXPECT_STREQ(geomSound->GetSoundName(), "");
  std::string longName(300, 'n');
  {
    // The record lives just for this block, while the name is read after it. The routine has to
    // hold its own copy, cut to 255 characters.
    ZMsgRecord<const char> text(longName.c_str());
    post->ReceiveMessage(EngineMessageId("GeomSound_PlaySound"), text.Data(), nullptr);
  }
  EXPECT_EQ(std::string(geomSound->GetSoundName()), std::string(255, 'n'));
}

TEST_F(SoundEventsTest, SoundAnimationWithProbabilityZeroStopsAtItsFirstUpdate) {
  ZGROUP* group = AddGroup("Anim");
  auto animation = [&](float probability) {
    return Attach<ZGROUP_SoundAnimation>(group, "SoundAnimation", [&](Properties& p) {
      p.WriteString("Wind");
      // Four time stamps of four integers each; the second one is 0, 0, 2, 0 and the others are
      // zero.
      for (int stamp = 0; stamp < 4; ++stamp)
        for (int v : {0, 0, stamp == 1 ? 2 : 0, 0}) p.WriteLong(v);
      p.WriteFloat(probability);
    });
  };
  ZGROUP_SoundAnimation* never = animation(0.0f);
  EXPECT_FALSE(never->IsEnabled());
  // The start message stores its trigger and turns on the updates even at probability 0; the
  // chance is applied at the first update, which turns them off again.
  group->ReceiveMessage(EngineMessageId("MSG_ANIMSOUNDSTART"), Ref(group), nullptr);
  EXPECT_EQ(never->GetTrigger(), Ref(group));
  EXPECT_TRUE(Updating(never));
  Updates(1);
  EXPECT_FALSE(Updating(never));

  ZGROUP_SoundAnimation* always = animation(1.0f);
  EXPECT_TRUE(always->IsEnabled());
  auto* copy = animation(1.0f);
  ASSERT_TRUE(CopyState(never, copy));
  // The copy never received a start message, so its trigger can come only from the saved state.
  EXPECT_EQ(copy->GetTrigger(), Ref(group));
}

TEST_F(SoundEventsTest, DefaultAcusticEnvLogsItselfAndDeletesItsGeomAtTheStart) {
  LogCapture log;
  ZGEOM* env = Add("Cave");
  // The reference is taken while the geom exists; after the start event the pointer must not be
  // used, and Alive asks by reference.
  u32 ref = Ref(env);
  ZEventBase* routine = AttachRoutine(
      env, "DefaultAcusticEnv", [](Properties& p) { p.WriteLong(3); }, true);
  // The text is compared as the routine writes it, spelling included.
  EXPECT_TRUE(log.Contains("Default env attached to obejct Cave"));
  EXPECT_FALSE(log.Contains("Default NO SOUNDDLL"));
  routine->CallTimed(EVENT_START, 0, 0);
  EXPECT_FALSE(Alive(ref));
}

}  // namespace
