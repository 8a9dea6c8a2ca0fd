/*
 * Checks the translation between bone names, numeric identifiers and bone groups. Names come in
 * two spellings with a lookup each: the engine's, such as RIGHT_HAND, and the tool's, such as
 * RHand. Both ignore case and answer 0, the identifier of NONE, for unknown, empty or null names.
 * The enumeration used by skeletons is compared with the same names.
 */
#include "engine/zstdlib/zbonenames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/geomsextend/zboneid.h"

TEST(BoneNames, LookupsByName) {
  // A tool suffix can be ignored or can matter: RHand_1 is still 21, but head is 23 and head_1 is
  // 27.
  struct Case {
    const char* name;
    int engineId, toolId;
  } cases[] = {
      {"head", 23, 23},
      {"HEAD", 23, 23},
      {"tentacle", 0, 0},
      {"RHand_1", 0, 21},
      {"RHand", 0, 21},
      {"RIGHT_HAND", 21, 0},
      {"left_finger_4_2", 57, 0},
      {"LFinger42", 0, 57},
      {"RFinger01", 0, 29},
      {"Spine1", 0, 12},
      {"head_1", 0, 27},
      {"ponytail", 27, 27},
      {"Left_Upper_Lip", 75, 75},
      {"bip01", 77, 77},
      {"NONE", 0, 0},
      {"", 0, 0},
      {nullptr, 0, 0},
      {"TAIL_3", 26, 0},
      {"Pelvis_1_1_1", 0, 26},
      {"ground", 1, 1},
  };
  for (const Case& c : cases) {
    const char* shown = c.name ? c.name : "(null)";
    EXPECT_EQ(BoneIdFromName(c.name), c.engineId) << shown;
    EXPECT_EQ(BoneIdFromToolName(c.name), c.toolId) << shown;
  }
}

TEST(BoneNames, EveryIdentifierHasOneNameAndGroup) {
  // The round trip also proves the names distinct: if two identifiers shared one, at least one of
  // them would come back as the other.
  for (int id = 0; id < 78; ++id) {
    const char* name = BoneNameFromId(id);
    EXPECT_EQ(BoneIdFromName(name), id) << name;
  }
  EXPECT_STREQ(BoneNameFromId(99), "NONE");
  EXPECT_STREQ(BoneNameFromId(-1), "NONE");
  EXPECT_STREQ(BoneNameFromId(23), "HEAD");
  EXPECT_STREQ(BoneNameFromId(43), "LEFT_FINGER_0");

  // Identifiers outside 0 to 77, here 78 and -5, fall into group 0, as do 0, 1, 27 and 77.
  struct Case {
    int id, group;
  } groups[] = {{0, 0},  {1, 0},  {27, 0}, {77, 0}, {2, 1},  {26, 1}, {23, 2}, {58, 3}, {76, 3}, {17, 4},
                {57, 4}, {14, 5}, {6, 6},  {21, 7}, {42, 7}, {20, 8}, {7, 9},  {10, 9}, {78, 0}, {-5, 0}};
  for (const Case& c : groups) EXPECT_EQ(BoneGroupFromId(c.id), c.group) << c.id;
}

TEST(BoneNames, TheBoneKindsOfSkeletonsHaveTheSameValuesAsTheirNames) {
  const std::pair<BoneId, const char*> kinds[] = {{BoneId::NONE, "NONE"},
                                                  {BoneId::GROUND, "GROUND"},
                                                  {BoneId::PELVIS, "PELVIS"},
                                                  {BoneId::RIGHT_HAND, "RIGHT_HAND"},
                                                  {BoneId::HEAD, "HEAD"},
                                                  {BoneId::PONYTAIL, "PONYTAIL"},
                                                  {BoneId::LEFT_FINGER_0, "LEFT_FINGER_0"},
                                                  {BoneId::JAW, "JAW"},
                                                  {BoneId::HAIR, "HAIR"},
                                                  {BoneId::BIP01, "BIP01"}};
  for (const auto& [kind, name] : kinds) EXPECT_STREQ(BoneNameFromId(int(kind)), name);
  // BIP01 is 77, the highest identifier, so the count is 78; a bone added after it breaks this
  // line.
  EXPECT_EQ(int(BoneId::BIP01) + 1, BoneIdCount);
}
