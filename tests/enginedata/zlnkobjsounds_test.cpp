// Anim sounds of a linked object: an animation with sounds copies its group from the list
// "AnimSound" next to the character, tells the copy to start, carries it along with the frame's
// root motion, starts it again at a loop once it is done, and a second start on the same channel
// deletes the first copy at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/enginedata/lnkobjtestsupport.h"

namespace {

using AnimSounds = LinkedObjectTest;

TEST_F(AnimSounds, AStartCopiesTheGroupAndTellsTheCopyToStart) {
  ASSERT_TRUE(walker && shoutGroup) << log.text();
  // Drops the calls noted so far, so the start message found below can only come from this Play.
  g_sceneCalls.clear();
  ASSERT_NE(Play("Shout", LNKANIM_STARTNOW), nullptr);
  // Channels hold references, not pointers. A reference to a deleted object resolves to null,
  // which the tests here use to see that a copy is gone.
  const u32 copyRef = walker->GetAnimSoundChannel(0);
  ZGEOM* copy = ZGEOM::GeomOf(copyRef);
  ASSERT_NE(copy, nullptr) << "channel 1: header flag 0x20";
  EXPECT_NE(copy, shoutGroup);
  EXPECT_STREQ(copy->GetName(), "Walker_Shout");
  EXPECT_EQ(walker->GetAnimSoundChannel(1), 0u);
  EXPECT_NE(std::find(g_sceneCalls.begin(), g_sceneCalls.end(), "Walker_Shout:message msg_animsoundstart 0"),
            g_sceneCalls.end())
      << testing::PrintToString(g_sceneCalls);
  // Runs a frame so that the copy gets placed. Comparing world positions makes the check
  // independent of where the copy hangs in the tree.
  UpdateAt(100);
  ZMat3 mat;
  ZVec3 pos;
  copy->GetWorldMatPos(&mat, &pos);
  EXPECT_NEAR((pos - RootPos()).Length(), 0.0f, 1e-3f) << "carried with the character";
}

TEST_F(AnimSounds, ASecondStartOnTheChannelDeletesTheFirstCopy) {
  ASSERT_TRUE(walker && shoutGroup) << log.text();
  ASSERT_NE(Play("Shout", LNKANIM_STARTNOW), nullptr);
  const u32 first = walker->GetAnimSoundChannel(0);
  ASSERT_NE(Play("Shout", LNKANIM_STARTNOW), nullptr);
  const u32 second = walker->GetAnimSoundChannel(0);
  // The first copy must be gone right after the second Play; no frame runs in between that could
  // clean it up later.
  EXPECT_EQ(ZGEOM::GeomOf(first), nullptr);
  EXPECT_NE(ZGEOM::GeomOf(second), nullptr);
  EXPECT_NE(Find("AnimSound\\Walker_Shout"), nullptr) << "the list keeps its group";
  // Stopping the animations must both delete the copy and clear the channel to 0, so no stale
  // reference stays behind.
  walker->StopAnims(false);
  EXPECT_EQ(ZGEOM::GeomOf(second), nullptr);
  EXPECT_EQ(walker->GetAnimSoundChannel(0), 0u);
}

TEST_F(AnimSounds, ACopyStandsWhereTheFramesRootMotionTakesTheCharacter) {
  ASSERT_NE(Play("Stomp", LNKANIM_STARTNOW), nullptr) << log.text();
  const ZVec3 start = RootPos();
  for (float frame : {10.0f, 20.0f}) {
    UpdateAt(TicksOf(frame));
    ZMat3 mat;
    ZVec3 pos;
    // Looked up anew in each round, so a copy deleted between the two frames fails here instead of
    // being read through an old pointer.
    ZGEOM* copy = ZGEOM::GeomOf(walker->GetAnimSoundChannel(0));
    ASSERT_NE(copy, nullptr);
    copy->GetWorldMatPos(&mat, &pos);
    // Keeps the next check meaningful: if the character stood still, a copy that never moved would
    // pass as well.
    EXPECT_GT((RootPos() - start).Length(), 1.0f) << "the character walked";
    EXPECT_NEAR((pos - RootPos()).Length(), 0.0f, 1e-3f) << frame;
  }
}

TEST_F(AnimSounds, ALoopStartsTheSoundAgainOnlyOnceTheOneBeforeIsDone) {
  ASSERT_NE(Play("Stomp", LNKANIM_STARTNOW | LNKANIM_LOOP), nullptr) << log.text();
  const u32 first = walker->GetAnimSoundChannel(0);
  ASSERT_NE(ZGEOM::GeomOf(first), nullptr);
  // Set by hand to stand for sounds still running. While it is true a loop must leave the channel
  // alone; once it is false, the next loop replaces the copy and deletes the old one.
  walker->soundsPlaying = true;
  UpdateAt(TicksOf(35));
  EXPECT_EQ(walker->GetAnimSoundChannel(0), first) << "still playing: it plays on";
  EXPECT_NE(ZGEOM::GeomOf(first), nullptr);
  walker->soundsPlaying = false;
  UpdateAt(TicksOf(65));
  const u32 second = walker->GetAnimSoundChannel(0);
  EXPECT_NE(second, first);
  EXPECT_EQ(ZGEOM::GeomOf(first), nullptr);
  EXPECT_NE(ZGEOM::GeomOf(second), nullptr);
}

TEST_F(AnimSounds, AnimationsWithoutTheSoundFlagOrGroupCopyNothing) {
  ASSERT_TRUE(walker && guard) << log.text();
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW), nullptr);
  EXPECT_TRUE(walker->AreAnimSoundsDone());
  for (int channel = 0; channel < ZLNKOBJ::SoundChannels; ++channel)
    EXPECT_EQ(walker->GetAnimSoundChannel(channel), 0u);
  // The set name may carry a directory: the full path still leads to the group that the list holds
  // for "Walker.anm".
  EXPECT_EQ(walker->FindAnimSoundGroup("C:\\Data\\Anims\\Walker.anm", "Shout", Find("AnimSound")),
            shoutGroup);
  EXPECT_EQ(walker->FindAnimSoundGroup("Walker.anm", "Shout", nullptr), nullptr);
  // 300 characters exceed the limit of 255 bytes. The name is cut and logged, and the lookup then
  // finds no group.
  const std::string longName(300, 'n');
  EXPECT_EQ(walker->FindAnimSoundGroup("Walker.anm", longName.c_str(), Find("AnimSound")), nullptr);
  EXPECT_TRUE(log.Contains("is longer than 255 bytes: cut"));
}

}  // namespace
