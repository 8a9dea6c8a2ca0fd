/*
 * Checks a table of named level variables: setting and reading them, grouping them by zone and
 * area, listing recent changes, and saving and loading them as bytes. The fixture declares the
 * same ten variables for each test, and the tests address them by name or by their index in that
 * declaration. A zone is the first four characters of a name and an area the first three, and
 * completion looks at the flag variables alone. Changes made through SetLevelVar also feed the
 * recent list, which the debriefing lookup and the saved image both use.
 */
#include "LWBackground/csavemissions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/lwbackground/profiletestsupport.h"

namespace {

// A few zones of areas 3 and 5, declared as the profile declares them.
void Declare(CSaveMissions* missions) {
  // The order fixes the index noted behind each line. Tests use those indices in recent lists and
  // as offsets into a saved image, where variable i is byte 4 + i, so inserting or moving a line
  // breaks them. Adding one at the end changes the count of 10 that other tests expect.
  missions->AddMission(MISSIONKIND_FLAG, "C03A_Flag", nullptr, 0);                  // 0
  missions->AddMission(MISSIONKIND_TARGET, "C03A_Bridge", "Key_Bridge3A", 5);       // 1
  missions->AddMission(MISSIONKIND_COMPLETED, "C03A_Completed", "Key_Flag3A", 19);  // 2
  missions->AddMission(MISSIONKIND_FLAG, "C03B_Flag", nullptr, 0);                  // 3
  // The fifth character is not an underscore here, yet the variable belongs to C03B, because the
  // first four characters decide the zone.
  missions->AddMission(MISSIONKIND_TARGET, "C03BS_Helipad", "Key_Helipad3B", 5);    // 4
  missions->AddMission(MISSIONKIND_COMPLETED, "C03B_Completed", "Key_Flag3B", 19);  // 5
  missions->AddMission(MISSIONKIND_FLAG, "C05A_Drozdov", nullptr, 0);               // 6
  missions->AddMission(MISSIONKIND_COMPLETED, "C05A_Completed", nullptr, 19);       // 7
  missions->AddAdditonal("C03A_Wendel", 19);                                        // 8
  missions->AddAdditonal("FirstTimeInZone", 19);                                    // 9
}

std::vector<s32> Recent(const CSaveMissions& missions) {
  std::vector<s32> recent;
  // Free slots read as -1, so comparing the whole vector also checks that nothing was added behind
  // the expected entries.
  for (int slot = 0; slot < CSaveMissions::MaxRecent; ++slot) recent.push_back(missions.GetRecent(slot));
  return recent;
}

class SaveMissionsTest : public ProfileTest {
 protected:
  SaveMissionsTest() { Declare(&missions); }
  // The member hides the free function of the same name inside the class, hence the leading colons
  // here and wherever a test reads another object's list.
  std::vector<s32> Recent() const { return ::Recent(missions); }

  CSaveMissions missions;
};

TEST_F(SaveMissionsTest, ChangedValuesAreListedAsRecentInOrder) {
  missions.SetLevelVar("C03A_Bridge", 0);
  EXPECT_EQ(missions.GetRecent(0), -1) << "an unchanged value adds no entry";
  missions.SetLevelVar("C03A_Bridge", 1);
  // Each change adds its own entry, even for a variable already listed, so index 1 appears twice.
  missions.SetLevelVar("C03A_Bridge", 2);
  missions.SetLevelVar("C03A_Wendel", 1);  // additional: not listed
  missions.SetLevelVar("C03B_Flag", 1);
  EXPECT_EQ(Recent(), std::vector<s32>({1, 1, 3, -1, -1, -1, -1, -1}));
  EXPECT_EQ(missions.GetLevelVar("C03A_Bridge"), 2);
  EXPECT_EQ(missions.GetLevelVar("C03A_Wendel"), 1);
  EXPECT_EQ(missions.GetLevelVar("c03a_bridge"), 0) << "names compare exactly";

  missions.ClearResentMissions();
  EXPECT_EQ(missions.GetRecent(0), -1);
}

TEST_F(SaveMissionsTest, NinthChangeIsLoggedAndNotListed) {
  // Every value differs from the one before it, so the eight changes fill the eight slots with
  // index 1.
  for (int value = 1; value <= 8; ++value) missions.SetLevelVar("C03A_Bridge", value);
  EXPECT_FALSE(log.Contains("not enough room for resent missions"));
  missions.SetLevelVar("C03B_Flag", 1);
  EXPECT_TRUE(
      log.Contains("CSaveMissions::AddResentMission, not enough room for resent missions, increase size of "
                   "resent mission array. Resent mission C03B_Flag was not added"));
  EXPECT_EQ(Recent(), std::vector<s32>(8, 1));
  EXPECT_EQ(missions.GetLevelVar("C03B_Flag"), 1) << "the value is kept all the same";
}

TEST_F(SaveMissionsTest, UndeclaredNamesAreLoggedAsArgumentsAndReadZero) {
  // The percent signs would act as conversions if the name were used as the format. The log must
  // hold them exactly as written.
  missions.SetLevelVar("C09Z_%s%n", 1);
  EXPECT_TRUE(
      log.Contains("Warning, CSaveMissions::SetLevelVar could not find variable: C09Z_%s%n. The variable "
                   "might have a wrong name or is not added in the PlayerProfiles constructor."));
  EXPECT_EQ(missions.GetLevelVar("C09Z_%s%n"), 0);
  EXPECT_EQ(missions.GetRecent(0), -1);
}

TEST_F(SaveMissionsTest, RefusesKindThreeAndAVariableBeyondTheTable) {
  EXPECT_FALSE(missions.AddMission(MISSIONKIND_ADDITIONAL, "C03A_Extra", nullptr, 19));
  EXPECT_TRUE(
      log.Contains("CSaveMissions::AddMission, can not an Additional variable use AddAdditonal instead. "
                   "C03A_Extra was not added."));
  EXPECT_EQ(missions.GetCount(), 10);

  // Names run from HintMsg10 to HintMsg116, one more than fits: with ten variables declared, 106
  // of them fill the table to its 116 entries and the last one must be refused.
  std::vector<std::string> names;
  for (int i = missions.GetCount(); i < CSaveMissions::MaxMissions + 1; ++i)
    names.push_back("HintMsg" + std::to_string(i));
  for (size_t i = 0; i + 1 < names.size(); ++i) EXPECT_TRUE(missions.AddAdditonal(names[i].c_str(), 19));
  EXPECT_FALSE(log.Contains("not enough room in mission array"));
  EXPECT_FALSE(missions.AddAnyMission(MISSIONKIND_FLAG, names.back().c_str(), nullptr, 0));
  EXPECT_TRUE(
      log.Contains("CSaveMissions::AddMission, not enough room in mission array, increase maximum size. "
                   "Mission HintMsg116 was not added."));
  EXPECT_EQ(missions.GetCount(), CSaveMissions::MaxMissions);
}

TEST_F(SaveMissionsTest, ZoneCompletesWithItsFlagsOnly) {
  EXPECT_FALSE(missions.IsZoneComplete("C05A"));
  missions.SetLevelVar("C05A_Drozdov", 1);
  EXPECT_TRUE(missions.IsZoneComplete("C05A")) << "C05A_Completed is no flag";
  EXPECT_TRUE(missions.IsZoneComplete("C09A")) << "a zone without flags";
  EXPECT_FALSE(missions.IsAreaComplete("C03"));
  // C03A has four variables but a single flag, and the flag is what counts as a mission.
  EXPECT_EQ(missions.CountZoneMissions("C03A"), 1);
  EXPECT_EQ(missions.CountZoneMissionsDone("C03A"), 0);

  missions.CompleteZoneIfDone("C03A");
  EXPECT_EQ(missions.GetLevelVar("C03A_Bridge"), 0) << "not complete: nothing set";
  missions.SetLevelVar("C03A_Flag", 1);
  missions.CompleteZoneIfDone("C03A");
  // Nobody set this one: completing the zone raised its target and its completed variable to 1.
  EXPECT_EQ(missions.GetLevelVar("C03A_Bridge"), 1);
  EXPECT_EQ(missions.GetLevelVar("C03A_Completed"), 1);
  EXPECT_EQ(missions.GetLevelVar("C03A_Wendel"), 0) << "additional variables stay";
  EXPECT_EQ(missions.CountZoneMissionsDone("C03A"), 1);
}

TEST_F(SaveMissionsTest, ListsCompletedZonesOfAnArea) {
  // Slots 0 to 4 take the finished zones, packed to the front and 0 when unused, and slot 5 takes
  // their number. A zone is written as its area followed by the place of its letter, so C03A is 31
  // and C03B is 32.
  s32 out[6];
  missions.ListCompletedZones("C03", out);
  EXPECT_EQ(out[5], 0);
  missions.SetLevelVar("C03A_Flag", 1);
  missions.ListCompletedZones("C03", out);
  EXPECT_EQ(std::vector<s32>(out, out + 6), std::vector<s32>({31, 0, 0, 0, 0, 1}));
  missions.SetLevelVar("C03B_Flag", 1);
  missions.ListCompletedZones("C03", out);
  EXPECT_EQ(std::vector<s32>(out, out + 6), std::vector<s32>({31, 32, 0, 0, 0, 2}));
  // The two flags of the area, C03A_Flag and C03B_Flag, are now both set. Its targets and
  // completed variables are still 0 and do not matter.
  EXPECT_TRUE(missions.IsAreaComplete("C03"));
}

TEST_F(SaveMissionsTest, ShortNamesAndCodesAreComparedWithinTheirBytes) {
  // Heap texts end exactly at their terminator: a read past it shows under ASan.
  auto name = std::make_unique<std::string>("C03");
  auto shortCode = std::make_unique<std::string>("C0");
  // A three-character flag is long enough to match an area but too short to match a zone.
  missions.AddMission(MISSIONKIND_FLAG, name->c_str(), nullptr, 0);  // 10
  EXPECT_TRUE(missions.MatchesArea(10, "C03"));
  EXPECT_FALSE(missions.MatchesZone(10, "C03A"));
  EXPECT_FALSE(missions.MatchesZone(0, shortCode->c_str())) << "a short code names no zone";
  EXPECT_FALSE(missions.MatchesArea(0, shortCode->c_str()));
  // An index beyond the table and a null code are answered with false as well.
  EXPECT_FALSE(missions.MatchesZone(99, "C03A"));
  EXPECT_FALSE(missions.MatchesZone(0, nullptr));

  missions.SetLevelVar("C03A_Flag", 1);
  s32 out[6];
  missions.ListCompletedZones("C03", out);
  EXPECT_EQ(std::vector<s32>(out, out + 6), std::vector<s32>({31, 0, 0, 0, 0, 1}));
  // Setting this flag must not add a zone to the list, since there is no zone letter to report.
  missions.SetLevelVar(name->c_str(), 1);
  missions.ListCompletedZones("C03", out);
  EXPECT_EQ(std::vector<s32>(out, out + 6), std::vector<s32>({31, 0, 0, 0, 0, 1})) << "C03 names no zone";
  EXPECT_FALSE(missions.IsAreaComplete("C03")) << "C03B_Flag is still open";
}

TEST_F(SaveMissionsTest, ValuesSurviveAsSignExtendedBytes) {
  // Each value is stored in one byte and read back signed: 255 becomes 0xFF and then -1, 200
  // becomes 200 - 256 = -56, 127 survives, and 256 loses its high bits and becomes 0. It still
  // differs from the old 0 when set, so it is listed as recent.
  missions.SetLevelVar("C03A_Flag", 255);
  missions.SetLevelVar("C03A_Bridge", 200);
  missions.SetLevelVar("C05A_Drozdov", 127);
  missions.SetLevelVar("C03B_Flag", 256);
  bool result = false;
  // The image is 4 bytes of version, 116 value bytes from offset 4 and 8 recent entries from
  // offset 120, 128 in total. Byte 14 is the first one behind the ten declared values.
  std::vector<u8> image = Put(&missions, 128, &result);
  EXPECT_TRUE(result);
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(image[0], 2);
  EXPECT_EQ(image[4], 0xFF);
  EXPECT_EQ(image[5], 200);
  EXPECT_EQ(image[7], 0);
  EXPECT_EQ(image[14], 0) << "entries beyond the count are 0";
  EXPECT_EQ(std::vector<u8>(image.begin() + 120, image.end()),
            std::vector<u8>({0, 1, 6, 3, 0xFF, 0xFF, 0xFF, 0xFF}));

  // The image holds values by position and no names, so the receiving object must declare the same
  // variables in the same order.
  CSaveMissions other;
  Declare(&other);
  EXPECT_TRUE(Take(&other, image));
  EXPECT_EQ(other.GetLevelVar("C03A_Flag"), -1);
  EXPECT_EQ(other.GetLevelVar("C03A_Bridge"), -56);
  EXPECT_EQ(other.GetLevelVar("C05A_Drozdov"), 127);
  EXPECT_EQ(other.GetLevelVar("C03B_Flag"), 0);
  EXPECT_EQ(::Recent(other), std::vector<s32>({0, 1, 6, 3, -1, -1, -1, -1}));
}

TEST_F(SaveMissionsTest, VersionOnePartReadsItsRecentListAsIntegers) {
  std::vector<u8> image;
  AppendLE32(&image, 1);
  // The older layout has the same version and value bytes but keeps the recent list as eight
  // 4-byte integers: 4 + 116 + 32 = 152 bytes.
  for (int i = 0; i < CSaveMissions::MaxMissions; ++i) image.push_back(i == 3 ? 1 : 0);
  for (s32 entry : {3, 1, 300, -7, -1, 9, 2, -1}) AppendLE32(&image, u32(entry));
  ASSERT_EQ(image.size(), size_t(CSaveMissions::VersionOneSize));
  EXPECT_TRUE(Take(&missions, image));
  EXPECT_EQ(missions.GetVersion(), 1);
  EXPECT_EQ(missions.GetLevelVar("C03B_Flag"), 1);
  // 300 and -7 name no variable: they read as free.
  EXPECT_EQ(Recent(), std::vector<s32>({3, 1, -1, -1, -1, 9, 2, -1}));
}

TEST_F(SaveMissionsTest, LoadedRecentEntriesOutsideTheTableAreFree) {
  std::vector<u8> image = Put(&missions, 128);
  // With ten variables declared, valid entries are 0 to 9. The four bytes left alone are still
  // 0xFF, the mark of a free slot.
  image[120] = 5;
  image[121] = 10;  // one past the count
  image[122] = 0x7F;
  image[123] = 0x80;
  EXPECT_TRUE(Take(&missions, image));
  EXPECT_EQ(Recent(), std::vector<s32>({5, -1, -1, -1, -1, -1, -1, -1}));
  CRecentMissionTexts texts;
  s32 indices[CSaveMissions::MaxRecent];
  // Free slots are skipped, so the one valid entry yields one text.
  missions.FindRecentMission(&texts, indices);
  ASSERT_EQ(texts.count, 1);
  EXPECT_STREQ(texts.textKeys[0], "Key_Flag3B");
}

TEST_F(SaveMissionsTest, HiddenVariablesLeaveTheZoneListAndTheRecentList) {
  // Hiding affects what is shown, not what is stored: the value can still be set and read.
  missions.HideMission("C03A_Bridge");
  missions.SetLevelVar("C03A_Bridge", 1);
  EXPECT_EQ(missions.GetRecent(0), -1);
  EXPECT_EQ(missions.GetLevelVar("C03A_Bridge"), 1);

  CZoneMissionList list;
  missions.GetZoneMissionList(&list, "C03A");
  ASSERT_EQ(list.count, 3);
  EXPECT_STREQ(list.names[0], "C03A_Flag");
  EXPECT_STREQ(list.names[1], "C03A_Completed");
  EXPECT_STREQ(list.names[2], "C03A_Wendel");
  EXPECT_EQ(list.kinds[2], MISSIONKIND_ADDITIONAL);
  // The marker is the number given when the variable was declared.
  EXPECT_EQ(list.markers[1], 19);
  EXPECT_FALSE(list.allDone);
  missions.SetLevelVar("C03A_Flag", 1);
  missions.GetZoneMissionList(&list, "C03A");
  // The zone counts as done with its flag set, although C03A_Completed and C03A_Wendel are still
  // 0.
  EXPECT_TRUE(list.allDone);
  EXPECT_EQ(list.values[0], 1);
  EXPECT_EQ(missions.CountZoneVars("C03A"), 4) << "hidden ones still belong to the zone";
}

TEST_F(SaveMissionsTest, DebriefingShowsTheCompletedTextOrTheRecentTexts) {
  CRecentMissionTexts texts;
  s32 indices[CSaveMissions::MaxRecent];
  missions.FindRecentMission(&texts, indices);
  EXPECT_EQ(texts.count, 0);

  missions.SetLevelVar("C03A_Bridge", 1);
  // This completes C03B, but the first recent entry belongs to C03A, and its zone decides whether
  // the completed text is used.
  missions.SetLevelVar("C03B_Flag", 1);
  missions.FindRecentMission(&texts, indices);
  ASSERT_EQ(texts.count, 2) << "C03A is not complete";
  EXPECT_STREQ(texts.textKeys[0], "Key_Bridge3A");
  // A recent variable declared without a text still takes an entry, with a null key.
  EXPECT_EQ(texts.textKeys[1], nullptr);
  EXPECT_EQ(indices[1], 3);

  missions.ClearResentMissions();
  missions.SetLevelVar("C03A_Flag", 1);
  // Two zones are complete now. The first entry is from C03A, so the result is the single text of
  // C03A_Completed, index 2.
  missions.SetLevelVar("C03B_Flag", 2);
  missions.FindRecentMission(&texts, indices);
  ASSERT_EQ(texts.count, 1);
  EXPECT_STREQ(texts.textKeys[0], "Key_Flag3A");
  EXPECT_EQ(indices[0], 2);

  missions.ClearResentMissions();
  missions.SetLevelVar("C05A_Drozdov", 1);  // complete, but its completed variable has no text
  // The index array is optional and may be null.
  missions.FindRecentMission(&texts, nullptr);
  ASSERT_EQ(texts.count, 1);
  EXPECT_EQ(texts.textKeys[0], nullptr);
}

TEST_F(SaveMissionsTest, ZoneAndAreaLookups) {
  s32 indices[CSaveMissions::MaxMissions];
  s32 count = 0;
  missions.GetIndicesByArea("C03", indices, &count);
  // Index 8, an additional variable, belongs to the area through its name. FirstTimeInZone does
  // not match it.
  EXPECT_EQ(std::vector<s32>(indices, indices + count), std::vector<s32>({0, 1, 2, 3, 4, 5, 8}));
  EXPECT_STREQ(missions.GetTextId(4), "Key_Helipad3B");
  EXPECT_EQ(missions.GetTextId(10), nullptr);
  EXPECT_TRUE(missions.MatchesZone(4, "C03B"));
  EXPECT_FALSE(missions.MatchesZone(4, "C03A"));

  missions.SetLevelVar("C03B_Completed", 1);
  const char* name = nullptr;
  bool set = false;
  // The number is a position among the variables of the zone: in C03B, 0 is the flag, 1 the
  // helipad and 2 the completed variable.
  EXPECT_TRUE(missions.GetZoneVar("C03B", 1, &name, &set));
  EXPECT_STREQ(name, "C03BS_Helipad");
  EXPECT_FALSE(set);
  EXPECT_TRUE(missions.GetZoneVar("C03B", 2, &name, &set));
  EXPECT_TRUE(set);
  EXPECT_FALSE(missions.GetZoneVar("C03B", 3, &name, &set));
  // The failed lookup left the name from the call before.
  EXPECT_STREQ(name, "C03B_Completed");
}

TEST_F(SaveMissionsTest, OptionsNamedLikeVariablesSetTheirValues) {
  system->SetOption("C03A_Bridge", "7");
  system->SetOption("FirstTimeInZone", "1");
  missions.ReadLevelVarsFromOptions();
  EXPECT_EQ(missions.GetLevelVar("C03A_Bridge"), 7);
  EXPECT_EQ(missions.GetLevelVar("FirstTimeInZone"), 1);
  // Unlike SetLevelVar, reading the options does not list the changes as recent.
  EXPECT_EQ(missions.GetRecent(0), -1);
}

TEST_F(SaveMissionsTest, DumpsLogNamesAndValues) {
  missions.SetLevelVar("C05A_Drozdov", 3);
  missions.PrintMissions();
  EXPECT_TRUE(log.Contains("PrintMissions(), Start"));
  EXPECT_TRUE(log.Contains("Number of missions: 10"));
  EXPECT_TRUE(log.Contains("Mission: C05A_Drozdov, status: 3"));
  EXPECT_TRUE(log.Contains("PrintMissions(), End"));
  // Empties the log between the dumps, so that lines of the first one cannot satisfy or spoil the
  // checks on the second, which covers a single zone.
  log.Clear();
  missions.PrintLevelVars("C05A");
  EXPECT_TRUE(log.Contains("CSaveMissions::PrintLevelVars, Variables for this level:"));
  EXPECT_TRUE(log.Contains("C05A_Drozdov\t 3"));
  EXPECT_TRUE(log.Contains("C05A_Completed\t 0"));
  EXPECT_FALSE(log.Contains("C03A_Flag"));
  EXPECT_TRUE(log.Contains("CSaveMissions::PrintLevelVars, End"));
}

}  // namespace
