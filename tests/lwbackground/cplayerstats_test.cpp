/*
 * Checks the statistics part of a profile: its defaults, its length-limited texts, the objective
 * bits and the stored image in versions 1 and 2. Options travel from the system or GlobalCom
 * through ReadOptions into the part, from there through Put into bytes, and through Take back into
 * another part. GoldenImage and FillStats describe the same statistics, once as bytes and once as
 * setter calls, so a change to one needs the same change in the other. The difficulty option is
 * read by the constructor and has to be set before the object is made.
 */
#include "LWBackground/cplayerstats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/system/cconfiguration.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/profiletestsupport.h"

namespace {

class PlayerStatsTest : public ProfileTest {};

// A text that is not known gives the medium level, 2, and a message; the known ones map from 0 to
// 3.
struct DifficultyCase {
  const char* text;
  s32 difficulty;
  bool invalid;
};

class DifficultyOptionTest : public ProfileTest, public ::testing::WithParamInterface<DifficultyCase> {};

TEST_P(DifficultyOptionTest, MapsTheOptionWithoutRegardToCase) {
  system->SetOption("DifficultyLevel", GetParam().text);
  CPlayerStats stats;
  EXPECT_EQ(stats.GetDifficulty(), GetParam().difficulty);
  EXPECT_TRUE(log.Contains(std::string("Setting difficulty level to '") + GetParam().text + "'"));
  EXPECT_EQ(log.Contains(std::string("Invalid difficulty level (use: easy, medium or hard): '") +
                         GetParam().text + "'"),
            GetParam().invalid);
}

// The last text consists of printf directives. It has to appear unchanged in the log, so it must
// be passed as an argument and not as the format.
INSTANTIATE_TEST_SUITE_P(
    Texts, DifficultyOptionTest,
    ::testing::Values(DifficultyCase{"HARD", 3, false}, DifficultyCase{"VeryEasy", 0, false},
                      DifficultyCase{"easy", 1, false}, DifficultyCase{"Medium", 2, false},
                      DifficultyCase{"normal", 2, true}, DifficultyCase{"%s%n", 2, true}));

TEST_F(PlayerStatsTest, DefaultsWithoutTheOption) {
  CPlayerStats stats;
  EXPECT_EQ(stats.GetDifficulty(), 2);
  EXPECT_STREQ(stats.GetCurrentArea(), "NA");
  EXPECT_STREQ(stats.GetPlayerName(), "");
  EXPECT_STREQ(stats.GetResumeZone(), "");
  // The control setting starts at 1, but ReadOptions turns it into 0 when its key is missing.
  EXPECT_EQ(stats.GetControlSetting(), 1);
  EXPECT_FALSE(log.Contains("difficulty"));
}

TEST_F(PlayerStatsTest, LongNamesAreCutTo63Characters) {
  CPlayerStats stats;
  // The name field holds 64 bytes with the terminator, so 70 characters are cut to 63 and the cut
  // is logged; 62 fit without a message.
  stats.SetPlayerName(std::string(70, 'n').c_str());
  EXPECT_EQ(std::string(stats.GetPlayerName()), std::string(63, 'n'));
  EXPECT_TRUE(log.Contains("CPlayerStats::SetPlayerName, m_pacPlayerName, is too small to hold the string."));

  log.Clear();
  stats.SetPlayerName(std::string(62, 'm').c_str());
  EXPECT_EQ(std::string(stats.GetPlayerName()), std::string(62, 'm'));
  EXPECT_FALSE(log.Contains("too small"));
}

TEST_F(PlayerStatsTest, ZoneAndAreaCopyNoFurtherThanTheirTexts) {
  CPlayerStats stats;
  // Heap texts without room after their terminator: a copy past it would show under ASan.
  std::string shortZone = "C3";
  std::string longZone = "C04RX";
  std::string shortArea = "3";
  // A zone keeps at most four characters and an area at most two. A null pointer leaves the
  // previous text.
  stats.SetResumeZone(longZone.c_str());
  EXPECT_STREQ(stats.GetResumeZone(), "C04R");
  stats.SetResumeZone(shortZone.c_str());
  EXPECT_STREQ(stats.GetResumeZone(), "C3");
  stats.SetResumeZone(nullptr);
  EXPECT_STREQ(stats.GetResumeZone(), "C3");
  stats.SetCurrentArea("3BX");
  EXPECT_STREQ(stats.GetCurrentArea(), "3B");
  stats.SetCurrentArea(shortArea.c_str());
  EXPECT_STREQ(stats.GetCurrentArea(), "3");
  stats.SetCurrentArea(nullptr);
  EXPECT_STREQ(stats.GetCurrentArea(), "3");
}

TEST_F(PlayerStatsTest, ObjectiveBitsCountOnlyTheKindsCount) {
  CPlayerStats stats;
  stats.SetObjectiveCount(1, 3);
  // The arguments are bit, kind, value and slot. Bits 0 and 1 make two of the three that kind 1
  // counts; bit 5 is kept but takes no part in the count.
  stats.SetObjectiveBit(0, 1, true, 0);
  stats.SetObjectiveBit(1, 1, true, 0);
  stats.SetObjectiveBit(5, 1, true, 0);  // beyond the count: not counted
  EXPECT_FALSE(stats.AllObjectiveBitsSet(1, 0));
  EXPECT_EQ(stats.CountObjectiveBits(1, 0), 2);
  EXPECT_TRUE(stats.GetObjectiveBit(5, 1, 0));
  EXPECT_FALSE(stats.GetObjectiveBit(0, 1, 1)) << "slots are separate";

  stats.SetObjectiveBit(2, 1, true, 0);
  EXPECT_TRUE(stats.AllObjectiveBitsSet(1, 0));
  stats.SetObjectiveBit(2, 1, false, 0);
  EXPECT_FALSE(stats.AllObjectiveBitsSet(1, 0));

  // With a count of 0 there is nothing left to fulfil, so the objectives count as all set although
  // bits remain in the mask.
  stats.SetObjectiveCount(1, 0);
  EXPECT_TRUE(stats.AllObjectiveBitsSet(1, 0));
  EXPECT_EQ(stats.CountObjectiveBits(1, 0), 0);

  // The full width needs care: shifting a 32-bit value by 32 is undefined in C++, so a mask for 32
  // bits cannot come from a plain shift by the count.
  stats.SetObjectiveCount(2, 32);
  for (int bit = 0; bit < 32; ++bit) stats.SetObjectiveBit(bit, 2, true, 4);
  EXPECT_TRUE(stats.AllObjectiveBitsSet(2, 4));
  EXPECT_EQ(stats.CountObjectiveBits(2, 4), 32);

  // Outside the tables nothing is touched.
  stats.SetObjectiveBit(0, 3, true, 0);
  stats.SetObjectiveBit(0, 0, true, 5);
  // Each of the three calls is one past the end of its range: kind 3, slot 5 and bit 32. Were bit
  // 32 to wrap round to bit 0, the mask below would be 1.
  stats.SetObjectiveBit(32, 0, true, 0);
  EXPECT_EQ(stats.GetObjectiveMask(0, 0), 0u);
  EXPECT_FALSE(stats.GetObjectiveBit(0, -1, 0));

  stats.ClearObjectiveBits();
  EXPECT_EQ(stats.GetObjectiveMask(2, 4), 0u);
  EXPECT_EQ(stats.GetObjectiveCount(1), 0);
}

TEST_F(PlayerStatsTest, LevelBitsCountBelowBit31AndMergeIntoKindOne) {
  CPlayerStats stats;
  // Bits 0, 2 and 31 are set, and bit 31 is left out of the count, so 2 remain.
  stats.SetLevelBits(0x80000005u);
  EXPECT_EQ(stats.CountLevelBits(), 2);
  stats.SetObjectiveBit(4, 1, true, 2);
  // Merging keeps the bits already there: 0x10 joined with 0x80000005 gives 0x80000015, with bit
  // 31 carried along. Slot 3 stays empty.
  stats.MergeLevelBits(2);
  EXPECT_EQ(stats.GetObjectiveMask(1, 2), 0x80000015u);
  EXPECT_EQ(stats.GetObjectiveMask(1, 3), 0u);
}

// The version-2 image of the stats below, built field by field from the stored layout.
std::vector<u8> GoldenImage() {
  std::vector<u8> image;
  AppendLE32(&image, 2);
  std::string name = "Wren Ashdown";
  // The name takes a fixed 64 bytes padded with zeros, while the zone and the area are stored
  // without a terminator.
  name.resize(64, '\0');
  image.insert(image.end(), name.begin(), name.end());
  for (char c : std::string("C04R")) image.push_back(u8(c));
  AppendLE32(&image, 3);                        // difficulty
  image.insert(image.end(), {'3', 'B', 1, 1});  // area, auto level, wide screen
  AppendLE32(&image, 75);                       // charisma experience
  AppendLE32(&image, 4);                        // charisma level
  image.insert(image.end(), {0xFE, 1, 0, 1});   // control setting -2, rumble, invert h, invert v
  AppendLE32(&image, 80);                       // music
  AppendLE32(&image, 70);                       // speech
  AppendLE32(&image, 60);                       // effects
  AppendLE32(&image, 0x40000003u);              // level bits
  image.push_back(1);                           // all prisoners freed
  for (u32 kind = 0; kind < 3; ++kind) {
    // 0x9 is bits 0 and 3, the two objectives FillStats sets for kind 1 in slot 2.
    for (u32 slot = 0; slot < 5; ++slot) AppendLE32(&image, kind == 1 && slot == 2 ? 0x9u : 0u);
  }
  // The eight values of an area record are not stored in index order. Each is record * 100 +
  // index, so a swapped pair shows up: index 6 of record 2 is 206.
  const int order[8] = {7, 6, 5, 4, 1, 0, 2, 3};
  for (int record = 0; record < 5; ++record) {
    for (int value : order) AppendLE32(&image, u32(record * 100 + value));
  }
  return image;
}

// Stats matching GoldenImage.
void FillStats(CPlayerStats* stats) {
  // The control setting, rumble, volumes and screen flags are not set here; they come from the
  // options by way of ReadOptions.
  stats->SetPlayerName("Wren Ashdown");
  stats->SetResumeZone("C04R");
  stats->SetDifficulty(3);
  stats->SetCurrentArea("3B");
  stats->SetCharismaExperience(75);
  stats->SetCharismaLevel(4);
  stats->SetLevelBits(0x40000003u);
  stats->SetAllPrisonersFreed(true);
  stats->SetObjectiveCount(1, 4);  // counts are not stored
  stats->SetObjectiveBit(0, 1, true, 2);
  stats->SetObjectiveBit(3, 1, true, 2);
  for (int record = 0; record < 5; ++record) {
    for (int value = 0; value < 8; ++value) stats->GetAreaRecord(record)[value] = record * 100 + value;
  }
}

TEST_F(PlayerStatsTest, VersionTwoPartMatchesItsLayoutByteForByte) {
  // A negative setting shows that the single stored byte keeps its sign: -2 becomes 0xFE.
  GlobalCom.SetLongTyped("ControlSettingP0", -2, COMTYPE_LONG);
  GlobalCom.SetBoolTyped("Rumble0", 1, COMTYPE_BOOL);
  GlobalCom.SetBoolTyped("InvertVertical0", 1, COMTYPE_BOOL);
  GlobalCom.SetBoolTyped("AutoLevel0", 1, COMTYPE_BOOL);
  GlobalCom.SetLongTyped("MusicV", 80, COMTYPE_LONG);
  GlobalCom.SetLongTyped("SpeechV", 70, COMTYPE_LONG);
  GlobalCom.SetLongTyped("SfxV", 60, COMTYPE_LONG);
  // The wide screen flag comes from the configuration, which must therefore exist before
  // ReadOptions runs.
  system->CreateConfiguration();
  system->GetConfiguration()->SetWideScreen(true);
  CPlayerStats stats;
  FillStats(&stats);
  stats.ReadOptions();
  bool result = false;
  std::vector<u8> image = Put(&stats, 384, &result);
  EXPECT_TRUE(result);
  // The fields before the area records take 169 bytes and the five records of eight words 160,
  // together 329, which fits the 384 given.
  EXPECT_EQ(image.size(), 329u);
  EXPECT_EQ(image, GoldenImage());

  CPlayerStats loaded;
  EXPECT_TRUE(Take(&loaded, image));
  EXPECT_EQ(Put(&loaded, 384), image) << "what loads writes back the same";
  EXPECT_EQ(loaded.GetControlSetting(), -2);
  EXPECT_STREQ(loaded.GetResumeZone(), "C04R");
  EXPECT_STREQ(loaded.GetCurrentArea(), "3B");
  EXPECT_EQ(loaded.GetObjectiveCount(1), 0);
}

TEST_F(PlayerStatsTest, ReadOptionsClearsMissingKeysAndTakesWideScreenFromTheConfiguration) {
  CPlayerStats stats;
  GlobalCom.SetBoolTyped("WideScreen", 1, COMTYPE_BOOL);
  stats.ReadOptions();
  EXPECT_TRUE(stats.GetWideScreen()) << "without a configuration the stored flag stands";
  EXPECT_EQ(stats.GetControlSetting(), 0) << "a missing key reads 0";

  // The new configuration has wide screen off and overrules the stored flag, which is still 1.
  system->CreateConfiguration();
  stats.ReadOptions();
  EXPECT_FALSE(stats.GetWideScreen()) << "the configuration's setting wins";
  system->GetConfiguration()->SetWideScreen(true);
  stats.ReadOptions();
  EXPECT_TRUE(stats.GetWideScreen());
}

// The option names given as options ("-o", the options file: texts) read as the numbers and flags
// they hold; a text that is no number is said and leaves the default.
TEST_F(PlayerStatsTest, OptionsGivenAsTextsReadAsTheirNumbers) {
  // The hook counts fatal errors, so the check below can show that texts in place of numbers raise
  // none.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  const std::pair<const char*, const char*> options[] = {
      {"ControlSettingP0", "2"}, {"Rumble0", "1"},    {"InvertHorizontal0", "1"},
      {"InvertVertical0", "0"},  {"AutoLevel0", "1"}, {"WideScreen", "1"},
      {"MusicV", "40"},          {"SpeechV", "30"},   {"SfxV", "loud"}};
  for (const auto& [name, value] : options) system->SetOption(name, value);
  CPlayerStats stats;
  stats.ReadOptions();
  EXPECT_EQ(hook.calls(), 0);
  EXPECT_EQ(stats.GetControlSetting(), 2);
  EXPECT_TRUE(stats.GetRumble());
  EXPECT_TRUE(stats.GetInvertHorizontal());
  EXPECT_FALSE(stats.GetInvertVertical());
  EXPECT_TRUE(stats.GetAutoLevel());
  EXPECT_TRUE(stats.GetWideScreen());
  EXPECT_EQ(stats.GetMusicVolume(), 40);
  EXPECT_EQ(stats.GetSpeechVolume(), 30);
  EXPECT_EQ(stats.GetEffectsVolume(), 0);
  EXPECT_TRUE(log.Contains("ERROR: The value SfxV holds a text but is read as a whole number")) << log.text();
}

TEST_F(PlayerStatsTest, RecruitsOptionSetsTheCharismaLevel) {
  CPlayerStats stats;
  stats.SetCharismaLevel(2);
  stats.ReadRecruitsOption();
  EXPECT_EQ(stats.GetCharismaLevel(), 2);
  system->SetOption("Recruits", "6");
  stats.ReadRecruitsOption();
  EXPECT_EQ(stats.GetCharismaLevel(), 6);
}

TEST_F(PlayerStatsTest, VersionOnePartLeavesTheAreaRecords) {
  std::vector<u8> image = GoldenImage();
  image.resize(CPlayerStats::VersionOneSize);
  // The image is cut to the shorter size and its first byte says version 1, so the load must not
  // look for area records.
  image[0] = 1;
  CPlayerStats stats;
  // This value is set beforehand to show that a version 1 load leaves the records alone and does
  // not clear them.
  stats.GetAreaRecord(4)[7] = 99;
  EXPECT_TRUE(Take(&stats, image));
  EXPECT_EQ(stats.GetVersion(), 1);
  EXPECT_STREQ(stats.GetPlayerName(), "Wren Ashdown");
  EXPECT_EQ(stats.GetObjectiveMask(1, 2), 0x9u);
  EXPECT_EQ(stats.GetAreaRecord(4)[7], 99);
  EXPECT_EQ(stats.GetAreaRecord(0)[0], 0);
}

TEST_F(PlayerStatsTest, StoredControlByteIsSignExtended) {
  std::vector<u8> image = GoldenImage();
  // Byte 88 is the control setting. Read as unsigned it would be 255 instead of -1.
  image[88] = 0xFF;
  CPlayerStats stats;
  EXPECT_TRUE(Take(&stats, image));
  EXPECT_EQ(stats.GetControlSetting(), -1);
}

TEST_F(PlayerStatsTest, UnterminatedStoredNameLoadsAsItsFirst63Bytes) {
  std::vector<u8> image = GoldenImage();
  // Bytes 4 to 67 are the whole name field, so no terminator is left in it and the load has to
  // place one itself.
  for (int i = 4; i < 68; ++i) image[i] = 'z';
  CPlayerStats stats;
  EXPECT_TRUE(Take(&stats, image));
  EXPECT_EQ(std::string(stats.GetPlayerName()), std::string(63, 'z'));
}

TEST_F(PlayerStatsTest, ShortSlicesFailWithoutChangingWhatDidNotFit) {
  CPlayerStats stats;
  FillStats(&stats);
  bool result = true;
  // The area records begin at byte 169. Seven words bring it to 197, and the eighth would need 201
  // of the 200 bytes.
  std::vector<u8> image = Put(&stats, 200, &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(image.size(), 197u) << "fields stop where the next does not fit";

  CPlayerStats loaded;
  // Index 3 comes last in the stored order, so it is the value of the first record that no longer
  // fits and must keep its 42.
  loaded.GetAreaRecord(0)[3] = 42;
  EXPECT_FALSE(Take(&loaded, image));
  EXPECT_STREQ(loaded.GetPlayerName(), "Wren Ashdown");
  EXPECT_EQ(loaded.GetAreaRecord(0)[7], 7) << "the records that fitted were read";
  EXPECT_EQ(loaded.GetAreaRecord(0)[3], 42) << "the ones that did not stay";
  // Two bytes do not even hold the version word.
  EXPECT_FALSE(Take(&loaded, {2, 0}));
}

}  // namespace
