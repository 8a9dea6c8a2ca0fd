// The game actor's speech: subtitle text keys and the heard sounds it hands its script.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/audio/soundengine/zsoundeventlist.h"
#include "tests/common/lwtest.h"
#include "tests/lwbackground/armedactortestsupport.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/lwactortestsupport.h"

namespace {

// The name only labels the case in the test output; wave goes in, and a null wave is a valid input
// that must give an empty key.
struct KeyCase {
  const char* name;
  const char* wave;
  const char* key;
};

class SubtitleTextKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SubtitleTextKeyTest, IsTheNameFromItsSecondSlashWithoutTheExtension) {
  // The buffer starts with text so that the cases expecting "" prove the call writes an empty
  // string and doesn't just leave the buffer alone. Its 16 bytes also set the cut: 15 characters
  // and the terminator.
  char key[16] = "unchanged";
  ZLWActor::SubtitleTextKey(GetParam().wave, key, sizeof key);
  EXPECT_STREQ(key, GetParam().key);
}

// In "sp/en/l1/hi.wav" the second slash follows "en", so the key is "/l1/hi", with the slash kept
// and the later one untouched. "a/b/c" leaves only "/c", shorter than a four-character extension,
// and gives an empty key. The long name is cut to "/abcdefghijklmn", 15 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleTextKeyTest,
    ::testing::Values(KeyCase{"ThreeParts", "a/b/c.wav", "/c"},
                      KeyCase{"FourParts", "sp/en/l1/hi.wav", "/l1/hi"}, KeyCase{"OneSlash", "a/c.wav", ""},
                      KeyCase{"NoSlash", "c.wav", ""}, KeyCase{"PartShorterThanTheExtension", "a/b/c", ""},
                      KeyCase{"NoName", nullptr, ""},
                      KeyCase{"CutToTheBuffer", "a/b/abcdefghijklmnopqrstuvwxyz.wav", "/abcdefghijklmn"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// One heard event from the hero: what the actor of the team hands its script.
struct HeardCase {
  const char* name;
  u32 type;
  float distance;
  s32 actorTeam, heroTeam;
  const char* message;  // null: nothing
};

// The hero's team record belongs to the fixture and the hero only points to it, so a case can
// change the team through heroTeam after the hero is set up.
class HeardSoundTest : public GameDataTest, public ::testing::WithParamInterface<HeardCase> {
 protected:
  HeardSoundTest() {
    actor = MakeAt<RecordingActor>("Guard", "RecordingActor", {});
    hero = MakeAt<ZPlayer>("Hero", "SquadHero", {});
    if (hero) hero->SetTeamMember(&heroTeam);
  }
  ~HeardSoundTest() override {
    // The members are destroyed before the base fixture, so the hero must let go of heroTeam here
    // or it would keep a pointer to a dead object while the base is torn down.
    if (hero) hero->SetTeamMember(nullptr);
  }
  ZHeardSoundEvent From(ZGEOM* source, u32 type, float distance) const {
    // The closing 77 is an arbitrary marker, which a later test looks for in the last word of the
    // script's record.
    return {{1.0f, 2.0f, 3.0f}, type, distance, ZGEOM::RefOf(source), 0, 77};
  }
  void Hear(std::vector<ZHeardSoundEvent> events) {
    // The actor gets a pointer into the by-value vector, which is valid only until this call
    // returns.
    actor->HandleSoundEvent({events.data(), int(events.size())});
  }
  std::vector<std::string> SoundMessages() const {
    std::vector<std::string> names;
    // Other messages the actor receives are left out, so an empty result means no sound message,
    // not no message at all.
    for (const RecordedMessage& message : actor->received.messages)
      if (message.name.starts_with("msg_sound_")) names.push_back(message.name);
    return names;
  }

  RecordingActor* actor = nullptr;
  ZPlayer* hero = nullptr;
  TeamMember heroTeam{nullptr, 0};
};

TEST_P(HeardSoundTest, BecomesTheMessageOfItsKind) {
  const HeardCase& c = GetParam();
  ASSERT_TRUE(actor && hero);
  actor->SetTeamMember(new TeamMember(actor, c.actorTeam));
  heroTeam.SetTeam(c.heroTeam);
  Hear({From(hero, c.type, c.distance)});
  EXPECT_EQ(SoundMessages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
}

// The distance limits are inclusive: a shot or impact at 1500 is passed on and at 1501 is not, and
// a step passes at 1000 but not at 1001. With the hero on team 0, a step reaches the script of an
// actor on team 1 but not on team 2. Pain and death pass at 5000 even within one team.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeardSoundTest,
    ::testing::Values(HeardCase{"HostileShotAt1500", 1, 1500.0f, 1, 0, "msg_sound_shot"},
                      HeardCase{"HostileShotAt1501", 1, 1501.0f, 1, 0, nullptr},
                      HeardCase{"FriendlyShot", 1, 100.0f, 0, 0, nullptr},
                      HeardCase{"KindTwoIsIgnored", 2, 100.0f, 1, 0, nullptr},
                      HeardCase{"PainAtAnyDistance", 3, 5000.0f, 0, 0, "msg_sound_pain"},
                      HeardCase{"HostileStepHeardByAnEnemy", 4, 1000.0f, 1, 0, "msg_sound_footstep"},
                      HeardCase{"StepTooFar", 4, 1001.0f, 1, 0, nullptr},
                      HeardCase{"StepHeardByAnotherTeam", 4, 100.0f, 2, 0, nullptr},
                      HeardCase{"ImpactAt1500", 6, 1500.0f, 0, 0, "msg_sound_impact"},
                      HeardCase{"ImpactAt1501", 6, 1501.0f, 0, 0, nullptr},
                      HeardCase{"Death", 7, 5000.0f, 0, 0, "msg_sound_die"}),
    [](const ::testing::TestParamInfo<HeardCase>& info) { return std::string(info.param.name); });

TEST_F(HeardSoundTest, TheScriptReadsPositionDistanceSourceAndTheLastWord) {
  ASSERT_TRUE(actor && hero);
  actor->received.Copy<ScriptEventRecord>("Msg_Sound_Pain");
  Hear({From(hero, 3, 250.0f)});
  const std::vector<RecordedMessage> pain = actor->received.Named("Msg_Sound_Pain");
  ASSERT_EQ(pain.size(), 1u);
  const auto record = pain[0].As<ScriptEventRecord>();
  // The floats are compared as raw bits because the record holds them in integer words. The
  // distance arrives divided by 100, so 250 becomes 2.5.
  const std::vector<u32> expected = {std::bit_cast<u32>(1.0f), std::bit_cast<u32>(2.0f),
                                     std::bit_cast<u32>(3.0f), std::bit_cast<u32>(2.5f),
                                     ZGEOM::RefOf(hero),       77u};
  // Checking starts at word 1; word 0 is not part of the expectation.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(u32(record.words[1 + i]), expected[i]) << "word " << i + 1;
}

TEST_F(HeardSoundTest, OnlyPlayersCountAndAnUndefinedEventEndsTheList) {
  ASSERT_TRUE(actor && hero);
  ZGEOM* crate = MakeAt("Crate", "ZGEOM", {});
  LogCapture log;
  // The crate's pain is skipped and the list goes on to the hero's, but type 5 stops it with a
  // warning, so the death after it never reaches the script.
  Hear({From(crate, 3, 10.0f), From(hero, 3, 10.0f), From(hero, 5, 10.0f), From(hero, 7, 10.0f)});
  EXPECT_EQ(SoundMessages(), std::vector<std::string>{"msg_sound_pain"});
  EXPECT_TRUE(log.Contains("WARNING: undefined sound event"));
}

using SpecialAnimTest = ArmedActorTest;

TEST_F(SpecialAnimTest, ScriptsReplaceThePunchAndTheKickInAnyCase) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  const s32 walk = guard->AnimToOffset(guard->FindAnim("Walk"));
  const s32 hit = guard->AnimToOffset(guard->FindAnim("Hit_Torso_Front"));
  // Both offsets must be nonzero, since 0 asks for no change and would make the replacements below
  // meaningless.
  ASSERT_TRUE(walk && hit);
  const s32 punch = guard->AnimToOffset(guard->GetPunchAnim());
  EXPECT_EQ(guard->ReplaceSpecialAnim("CC_PUNCH", walk), punch);
  EXPECT_EQ(guard->GetPunchAnim(), guard->FindAnim("Walk"));
  guard->ReplaceSpecialAnim("cc_kick", hit);
  // The kick was just set to hit, so getting hit back shows that the return value is the animation
  // being replaced, whatever the case of the name.
  EXPECT_EQ(guard->ReplaceSpecialAnim("CC_Kick", walk), hit) << "the old kick comes back as an offset";
  EXPECT_EQ(guard->GetKickAnim(), guard->FindAnim("Walk"));
  EXPECT_EQ(guard->ReplaceSpecialAnim("cc_punch", 0), 0) << "offset 0 changes nothing";
  EXPECT_EQ(guard->GetPunchAnim(), guard->FindAnim("Walk"));
}

TEST_F(SpecialAnimTest, AnUnknownMoveIsAnErrorAndChangesNothing) {
  RecordingActor* guard = Actor("Guard");
  ASSERT_NE(guard, nullptr);
  const s32 walk = guard->AnimToOffset(guard->FindAnim("Walk"));
  // The punch is kept as a pointer so the last check can show that the rejected name left it in
  // place.
  const ZAnimRecord* punch = guard->GetPunchAnim();
  LogCapture log;
  EXPECT_EQ(guard->ReplaceSpecialAnim("cc_headbutt", walk), 0);
  EXPECT_TRUE(log.Contains("ERROR: ReplaceSpecialAnim() called with unknown special move: 'cc_headbutt'"));
  EXPECT_EQ(guard->GetPunchAnim(), punch);
}

}  // namespace
