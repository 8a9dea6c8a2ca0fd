// The clue record: least-told picks, groups by the keys' last two characters, and the use counts
// kept in GlobalCom between levels.
#include "LWBackground/cclues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/csavemissions.h"
#include "tests/lwbackground/profiletestsupport.h"

namespace {

class CluesTest : public ProfileTest {
 protected:
  CluesTest() {
    missions.AddMission(MISSIONKIND_FLAG, "C03A_Flag", nullptr, 0);
    clues.SetProfile(&missions);
    clues.SetSection("C03RB/Clues");
  }

  // Three clues of group "3A", told while "C03A_Flag" is 0.
  void AddThreeClues() {
    clues.AddClue("K_One3A", "C03A_Flag", 0, nullptr, 0);
    clues.AddClue("K_Two3A", "C03A_Flag", 0, nullptr, 0);
    clues.AddClue("K_Three3A", "C03A_Flag", 0, nullptr, 0);
  }

  // Declared before the clues, so the missions they are given as profile are destroyed after them.
  CSaveMissions missions;
  CClues clues;
};

TEST_F(CluesTest, ThePickIsAlwaysOneOfTheLeastTold) {
  AddThreeClues();
  std::set<s32> picked;
  // Many seeds are needed because one draw could hit an allowed clue by luck; the set shows that
  // the choice also varies.
  for (u32 seed = 0; seed < 200; ++seed) {
    system->SeedRandom(seed * 7919u, ZSRC);
    clues.Reset();  // the counts below, not the ones the last pick stored
    // With counts 2, 1, 1 the clue at index 0 must never come up. The pick raises its own count
    // from 1 to 2, so the counts are set anew for each seed.
    clues.SetUseCount(0, 2);
    clues.SetUseCount(1, 1);
    clues.SetUseCount(2, 1);
    CClueText text;
    s32 index = -1;
    ASSERT_TRUE(clues.GetClueText("3A", &text, &index));
    ASSERT_TRUE(index == 1 || index == 2) << "seed " << seed << " picked " << index;
    EXPECT_EQ(clues.GetUseCount(index), 2);
    EXPECT_STREQ(text.textKey, clues.GetClueTextKey(index));
    EXPECT_STREQ(text.section, "C03RB/Clues");
    picked.insert(index);
  }
  EXPECT_EQ(picked.size(), 2u) << "both least-told clues are picked over many draws";
}

TEST_F(CluesTest, AClueWhoseConditionFailsIsNotTold) {
  // The clue wants the value 1 while the flag is still 0, so the group has nothing to tell until
  // SetLevelVar changes the flag.
  clues.AddClue("K_One3A", "C03A_Flag", 1, nullptr, 0);
  CClueText text;
  EXPECT_FALSE(clues.GetClueText("3A", &text, nullptr));
  missions.SetLevelVar("C03A_Flag", 1);
  s32 index = -1;
  EXPECT_TRUE(clues.GetClueText("3A", &text, &index));
  EXPECT_EQ(index, 0);
}

TEST_F(CluesTest, ASubZoneWithoutCluesAndASeventhGroupAnswerFalseWithAnEmptyOutput) {
  AddThreeClues();
  CClueText text;
  // A stale value shows that a failed request clears the output instead of leaving it as it was.
  text.section = "left over";
  EXPECT_FALSE(clues.GetClueText("3B", &text, nullptr));
  EXPECT_EQ(text.section, nullptr);
  EXPECT_EQ(text.textKey, nullptr);
  // Asking for an unknown sub-zone makes an empty group for it. With 3A and 3B these four fill all
  // six places, so 3G finds none.
  for (const char* key : {"3C", "3D", "3E", "3F"}) EXPECT_NE(clues.FindClue(key), nullptr);
  EXPECT_EQ(clues.GetGroupCount(), 6);
  EXPECT_FALSE(clues.GetClueText("3G", &text, nullptr));
  EXPECT_EQ(clues.FindClue("3G"), nullptr);
  EXPECT_FALSE(clues.GetClueText(nullptr, &text, nullptr));
  EXPECT_TRUE(clues.GetClueText("3A", &text, nullptr)) << "an existing group still answers";
}

TEST_F(CluesTest, AKeyAddedTwiceIsOneClueAndAShortKeyJoinsNoGroup) {
  clues.AddClue("K_One3A", "C03A_Flag", 0, nullptr, 0);
  // The key alone decides what is a duplicate: the second call differs in its wanted value, 1
  // instead of 0, and still adds nothing.
  clues.AddClue("K_One3A", "C03A_Flag", 1, nullptr, 0);
  EXPECT_EQ(clues.GetClueCount(), 1);
  // One character is too short for a two-character group name; the clue is counted all the same.
  clues.AddClue("A", "C03A_Flag", 0, nullptr, 0);
  EXPECT_EQ(clues.GetClueCount(), 2);
  CClueText text;
  clues.GetClueText("3A", &text, nullptr);
  EXPECT_EQ(clues.GetGroupCount(), 1) << "the one-character key made no group";
}

TEST_F(CluesTest, SeventeenthClueIsIgnored) {
  // Seventeen different keys, one more than the record holds, so the duplicate check cannot be
  // what stops the last one.
  static const char* const keys[] = {"a0A", "a1A", "a2A", "a3A", "a4A", "a5A", "a6A", "a7A", "a8A",
                                     "a9A", "b0A", "b1A", "b2A", "b3A", "b4A", "b5A", "b6A"};
  for (const char* key : keys) clues.AddClue(key, "C03A_Flag", 0, nullptr, 0);
  EXPECT_EQ(clues.GetClueCount(), CClues::MaxClues);
  EXPECT_EQ(clues.GetClueTextKey(CClues::MaxClues), nullptr);
}

TEST(ClueGroupTest, AddKeepsIndicesOnceAndRemoveTakesEveryOccurrence) {
  CClueGroup group;
  // The second 3 is dropped, leaving 3, 5, 7. Removing 3 then moves 7 to the front, giving 7, 5:
  // the order is not kept.
  for (s32 i : {3, 5, 3, 7}) group.Add(i);
  EXPECT_EQ(group.GetCount(), 3);
  group.Remove(3);
  EXPECT_EQ(group.GetCount(), 2);
  EXPECT_EQ(group.GetIndex(0), 7) << "the last index moves into the freed place";
  EXPECT_EQ(group.GetIndex(1), 5);
  for (s32 i = 0; i < 20; ++i) group.Add(100 + i);
  EXPECT_EQ(group.GetCount(), CClueGroup::MaxIndices);
}

TEST_F(CluesTest, CountsPersistInTheStoreAndAfterResetTheCountsInMemoryStay) {
  AddThreeClues();
  system->SeedRandom(1, ZSRC);
  CClueText text;
  s32 first = -1;
  // The pick itself writes the counts and the initialised flag to the store; no separate save call
  // is made.
  ASSERT_TRUE(clues.GetClueText("3A", &text, &first));
  u8 stored[CClues::MaxClues] = {};
  EXPECT_EQ(CProfileStore::GetBytes("Clues", 5, stored, sizeof stored), u32(CClues::MaxClues));
  EXPECT_EQ(stored[first], 1);
  EXPECT_EQ(CProfileStore::GetLong("CluesInitialized"), 1);

  // A later level's record reads the counts back: the clue told already is not told next.
  CClues later;
  later.SetProfile(&missions);
  // The keys are added in the same order as before, because the stored counts are matched to clues
  // by index.
  later.AddClue("K_One3A", "C03A_Flag", 0, nullptr, 0);
  later.AddClue("K_Two3A", "C03A_Flag", 0, nullptr, 0);
  later.AddClue("K_Three3A", "C03A_Flag", 0, nullptr, 0);
  s32 second = -1;
  // The counts read back are one 1 and two 0s, so the clue told first is no longer among the least
  // told.
  ASSERT_TRUE(later.GetClueText("3A", &text, &second));
  EXPECT_NE(second, first);
  EXPECT_EQ(later.GetUseCount(first), 1);

  later.Reset();
  // The default of -1 tells a stored 0 from an entry that does not exist.
  EXPECT_EQ(CProfileStore::GetLong("CluesInitialized", -1), 0);
  u8 many[CClues::MaxClues];
  // If these were read back the sum below would be at least 27. The kept counts give 3: one for
  // each of the two earlier picks and one for this pick.
  memset(many, 9, sizeof many);
  CProfileStore::PutBytes("Clues", 5, many, sizeof many);
  ASSERT_TRUE(later.GetClueText("3A", &text, nullptr));
  EXPECT_EQ(later.GetUseCount(0) + later.GetUseCount(1) + later.GetUseCount(2), 3)
      << "the counts in memory were kept, not the stored nines";
}

}  // namespace
