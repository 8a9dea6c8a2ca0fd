// Anim sounds of a linked object: an animation with sounds copies its group from the list
// "AnimSound" next to the character, tells the copy to start, carries it along, and a second start
// on the same channel deletes the first copy at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/enginedata/lnkobjtestsupport.h"

namespace {

using AnimSounds = LinkedObjectTest;

TEST_F(AnimSounds, AStartCopiesTheGroupAndTellsTheCopyToStart) {
  ASSERT_TRUE(walker && shoutGroup) << log.text();
  g_sceneCalls.clear();
  ASSERT_NE(Play("Shout", LNKANIM_STARTNOW), nullptr);
  const u32 copyRef = walker->GetAnimSoundChannel(0);
  ZGEOM* copy = ZGEOM::GeomOf(copyRef);
  ASSERT_NE(copy, nullptr) << "channel 1: header flag 0x20";
  EXPECT_NE(copy, shoutGroup);
  EXPECT_STREQ(copy->GetName(), "Walker_Shout");
  EXPECT_EQ(walker->GetAnimSoundChannel(1), 0u);
  EXPECT_NE(std::find(g_sceneCalls.begin(), g_sceneCalls.end(), "Walker_Shout:message msg_animsoundstart 0"),
            g_sceneCalls.end())
      << testing::PrintToString(g_sceneCalls);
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
  EXPECT_EQ(ZGEOM::GeomOf(first), nullptr);
  EXPECT_NE(ZGEOM::GeomOf(second), nullptr);
  EXPECT_NE(Find("AnimSound\\Walker_Shout"), nullptr) << "the list keeps its group";
  walker->StopAnims(false);
  EXPECT_EQ(ZGEOM::GeomOf(second), nullptr);
  EXPECT_EQ(walker->GetAnimSoundChannel(0), 0u);
}

TEST_F(AnimSounds, AnimationsWithoutTheSoundFlagOrGroupCopyNothing) {
  ASSERT_TRUE(walker && guard) << log.text();
  ASSERT_NE(Play("Walk", LNKANIM_STARTNOW), nullptr);
  EXPECT_TRUE(walker->AreAnimSoundsDone());
  for (int channel = 0; channel < ZLNKOBJ::SoundChannels; ++channel)
    EXPECT_EQ(walker->GetAnimSoundChannel(channel), 0u);
  EXPECT_EQ(walker->FindAnimSoundGroup("C:\\Data\\Anims\\Walker.anm", "Shout", Find("AnimSound")),
            shoutGroup);
  EXPECT_EQ(walker->FindAnimSoundGroup("Walker.anm", "Shout", nullptr), nullptr);
  const std::string longName(300, 'n');
  EXPECT_EQ(walker->FindAnimSoundGroup("Walker.anm", longName.c_str(), Find("AnimSound")), nullptr);
  EXPECT_TRUE(log.Contains("is longer than 255 bytes: cut"));
}

}  // namespace
