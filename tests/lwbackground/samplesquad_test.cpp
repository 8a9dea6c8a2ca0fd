// The sample squad member in a level of the sample characters with its own script: it joins the
// hero's squad at the start, walks after him, holds on the stay order the squad-order keys give
// through the HUD and follows again on the form order, also across a saved game.
#include <gtest/gtest.h>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "tests/lwbackground/samplesquadtestsupport.h"
#include "tools/samplescene/common/samplesquadscript.h"

namespace {

using S = SampleSquadScript;

constexpr ZVec3 HeroAt = {0, 0, 300};
constexpr ZVec3 MemberAt = {-200, 0, 300};
constexpr s32 HoldStatus = 1, FollowStatus = 3;
// Near enough to count as following (the follow slots ring the hero 2.7 m away) or as standing at
// a place; far enough to count as left behind.
constexpr float Near = 300.0f;
constexpr float AtSlot = 50.0f;
constexpr float Behind = 450.0f;
// Seconds that let a member left 8 m behind reach its slot at walking pace.
constexpr float CatchUp = 12.0f;

class SampleSquadTest : public SampleCharacterLevelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(S::Write(dir.path()));
    UseKeyboard();
    LoadCharacters([](Level& level) {
      const int player = ActorWriter::Hero(level.scene, level.kit, level.floor, "Hero", HeroAt);
      level.scene[player].routines = {{"ZGEOM_ZActionControlMap", 0.0f}};
      const int member = ActorWriter::SquadMember(level.scene, level.kit, level.floor, "Member", MemberAt);
      S::Add(level.scene, level.kit, member);
    });
    member = dynamic_cast<ZLWActor*>(Find("Floor\\MemberPlace\\Member"));
    ASSERT_NE(member, nullptr) << log.text();
    RunFor(1.0f);
  }

  // The hero walks dz along z over the seconds, the level's frames running.
  void HeroWalks(float dz, float seconds) {
    const int frames = int(seconds * 32);
    const ZVec3 from = PositionOf(hero);
    for (int frame = 1; frame <= frames; ++frame) {
      ZMat3 mat;
      mat.SetIdentity();
      hero->PlaceAt(mat, from + ZVec3{0, 0, dz * float(frame) / float(frames)});
      RunFor(1.0f / 32.0f);
    }
  }

  // The member stands at the follow slot the hero gives it, beside him.
  void ExpectFollowing() {
    const ZVec3 slot = hero->GetFollowSlot(hero->GetFollowerRecord(0).slot).position;
    EXPECT_LT(Flat(PositionOf(member), slot), AtSlot) << log.text();
    EXPECT_LT(Flat(PositionOf(member), PositionOf(hero)), Near);
  }

  ZLWActor* member = nullptr;
};

TEST_F(SampleSquadTest, TheMemberJoinsTheHeroesSquadAtTheStartAndFollowsHim) {
  ASSERT_EQ(hero->GetFollowerCount(), 1) << log.text();
  EXPECT_EQ(hero->GetFollower(0), member);
  ASSERT_EQ(gameHud->GetFollowerCount(), 1) << log.text();
  EXPECT_EQ(gameHud->GetFollowerAt(0), member);
  EXPECT_EQ(member->GetSquadStatus(), FollowStatus);

  HeroWalks(-1000.0f, 5.0f);
  RunFor(CatchUp);
  ExpectFollowing();
  EXPECT_GT(Flat(PositionOf(member), MemberAt), 600.0f);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// The member joins a player without charisma by earning him the one level a follower needs; a player
// who has a level already keeps his charisma as it is. The level's code gives the charisma the player
// starts with.
struct CharismaCase {
  const char* levelScene;
  s32 after;  // the charisma level once the member joined
};

class SampleSquadCharismaTest : public SampleSquadTest, public testing::WithParamInterface<CharismaCase> {
 protected:
  void SetUp() override {
    levelSceneName = GetParam().levelScene;
    SampleSquadTest::SetUp();
  }
};

TEST_P(SampleSquadCharismaTest, TheMemberJoinsAndTheCharismaChangesOnlyWhenThereWasNoRoom) {
  ASSERT_EQ(gameHud->GetFollowerCount(), 1) << log.text();
  EXPECT_EQ(gameHud->GetCharismaLevel(), GetParam().after);
  RunFor(2.0f);
  EXPECT_EQ(gameHud->GetCharismaLevel(), GetParam().after);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(StartLevels, SampleSquadCharismaTest,
                         testing::Values(CharismaCase{"xxSample", 1},  // no level code: 0
                                         CharismaCase{"xxC02A", 1}, CharismaCase{"xxC03A", 3}));

TEST_F(SampleSquadTest, TheStayOrderHoldsItWhereTheHeroStoodAndTheFormOrderBringsItBack) {
  const ZVec3 held = PositionOf(hero);
  // The squad-order keys of the player's input map: a short press orders the next follower.
  PressKey(SquadStayKey, 0.1f);
  EXPECT_EQ(member->GetSquadStatus(), HoldStatus);
  HeroWalks(-1000.0f, 5.0f);
  RunFor(4.0f);
  EXPECT_LT(Flat(PositionOf(member), held), AtSlot) << log.text();
  EXPECT_GT(Flat(PositionOf(member), PositionOf(hero)), Behind);

  PressKey(SquadFormKey, 0.1f);
  EXPECT_EQ(member->GetSquadStatus(), FollowStatus);
  RunFor(CatchUp);
  ExpectFollowing();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

TEST_F(SampleSquadTest, ASavedGameKeepsTheHoldOrderAndTheFormOrderStillWorksAfterTheLoad) {
  const ZVec3 held = PositionOf(hero);
  PressKey(SquadStayKey, 0.1f);
  // Saved on its way to the place.
  RunFor(1.0f);
  SaveAndLoad();
  member = dynamic_cast<ZLWActor*>(Find("Floor\\MemberPlace\\Member"));
  ASSERT_NE(member, nullptr) << log.text();
  EXPECT_EQ(member->GetSquadStatus(), HoldStatus);
  ASSERT_EQ(hero->GetFollowerCount(), 1);
  ASSERT_EQ(gameHud->GetFollowerCount(), 1);
  EXPECT_EQ(gameHud->GetFollowerAt(0), member);

  HeroWalks(-1000.0f, 5.0f);
  RunFor(3.0f);
  EXPECT_LT(Flat(PositionOf(member), held), AtSlot) << log.text();
  EXPECT_GT(Flat(PositionOf(member), PositionOf(hero)), Behind);

  PressKey(SquadFormKey, 0.1f);
  RunFor(CatchUp);
  ExpectFollowing();
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

// Neither the follow slots nor the orders move a fallen member.
TEST_F(SampleSquadTest, AFallenMemberStaysWhereItFell) {
  const ZVec3 at = PositionOf(member);
  member->OnDieMessage(at + ZVec3{0, 120, 0}, {0, 0, 1}, 100, 0);
  ASSERT_FALSE(member->IsAlive());
  HeroWalks(-1000.0f, 5.0f);
  RunFor(4.0f);
  EXPECT_LT(Flat(PositionOf(member), at), AtSlot);
  PressKey(SquadStayKey, 0.1f);
  PressKey(SquadFormKey, 0.1f);
  RunFor(4.0f);
  EXPECT_LT(Flat(PositionOf(member), at), AtSlot);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
}

}  // namespace
