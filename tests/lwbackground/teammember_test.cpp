// Team records: the masks each team id gives, the role that makes a record peaceful at the next
// team change, and the saved form of four words taken back as it stands.
#include "LWBackground/teammember.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

namespace {

// In both masks bit n stands for team n, so 0x02 means team 1.
struct MaskCase {
  s32 team;
  u32 hostile;
  u32 own;
};

class TeamMasksTest : public testing::TestWithParam<MaskCase> {};

TEST_P(TeamMasksTest, TheTeamIdGivesBothMasks) {
  const MaskCase& c = GetParam();
  TeamMember made(nullptr, c.team);
  EXPECT_EQ(made.GetHostileMask(), c.hostile);
  EXPECT_EQ(made.GetOwnTeamMask(), c.own);

  // Setting the team clears what another team left.
  TeamMember changed(nullptr, 4);
  // Team 4 starts with the hostile mask 0xE8, so bits it left behind would show in the comparison.
  changed.SetTeam(c.team);
  EXPECT_EQ(changed.GetHostileMask(), c.hostile);
  EXPECT_EQ(changed.GetOwnTeamMask(), c.own);
}

// Teams 0 and 1 oppose each other. Teams 3 to 7 are hostile to one another but not to themselves:
// 0xF8 covers all five, and team 4 drops its own 0x10, giving 0xE8. Any other id here, -1 and 40
// included, gets empty masks.
INSTANTIATE_TEST_SUITE_P(Teams, TeamMasksTest,
                         testing::Values(MaskCase{0, 0x02, 0x01}, MaskCase{1, 0x01, 0x02}, MaskCase{2, 0, 0},
                                         MaskCase{3, 0xF0, 0}, MaskCase{4, 0xE8, 0}, MaskCase{5, 0xD8, 0},
                                         MaskCase{6, 0xB8, 0}, MaskCase{7, 0x78, 0}, MaskCase{8, 0, 0},
                                         MaskCase{-1, 0, 0}, MaskCase{40, 0, 0}));

TEST(TeamMemberTest, APeacefulRoleEmptiesTheHostileMaskOnlyAtTheNextTeamChange) {
  TeamMember member(nullptr, 1);
  member.SetRole(TeamMember::RolePeaceful);
  EXPECT_EQ(member.GetHostileMask(), 0x01u);
  EXPECT_TRUE(member.IsHostileTo(0));
  // Setting the same team again is enough to recompute the masks. The role empties only the
  // hostile one; the own mask stays 0x02.
  member.SetTeam(1);
  EXPECT_EQ(member.GetHostileMask(), 0u);
  EXPECT_EQ(member.GetOwnTeamMask(), 0x02u);
  EXPECT_FALSE(member.IsHostileTo(0));
}

TEST(TeamMemberTest, TheSavedFourWordsComeBackWithoutBeingRecomputed) {
  TeamMember member(nullptr, 5);
  member.SetRole(7);
  // Team 5 alone would give an own mask of 0, so 0x20 after the load proves that the stored word
  // was used.
  member.SetOwnTeamMask(0x20);  // as a multiplayer hero sets its own
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  member.Save(&writer);
  const std::vector<u8> saved = writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
  // Four words, low byte first: team, role, hostile mask, own mask.
  EXPECT_EQ(saved, (std::vector<u8>{5, 0, 0, 0, 7, 0, 0, 0, 0xD8, 0, 0, 0, 0x20, 0, 0, 0}));

  TeamMember loaded(nullptr, 0);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, saved);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  loaded.Load(&reader);
  EXPECT_EQ(loaded.GetTeamId(), 5);
  EXPECT_EQ(loaded.GetRole(), 7);
  EXPECT_EQ(loaded.GetHostileMask(), 0xD8u);
  EXPECT_EQ(loaded.GetOwnTeamMask(), 0x20u);
  EXPECT_FALSE(reader.HasFailed());
}

TEST(TeamMemberTest, ARecordWithoutACharacterIsNotOut) {
  TeamMember member(nullptr, 1);
  // A record without a character and a null record both answer false.
  EXPECT_FALSE(TeamMember::IsOut(&member));
  EXPECT_FALSE(TeamMember::IsOut(nullptr));
}

}  // namespace
