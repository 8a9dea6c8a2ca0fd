// The player profile: its 1,024-byte record, its values in GlobalCom, the zone changes, the file
// name, the debriefing and the demo inventory.
#include "LWBackground/cplayerprofile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/zstdlib/ccom.h"
#include "tests/lwbackground/gamedatatestsupport.h"
#include "tests/lwbackground/inventorytestsupport.h"
#include "tests/lwbackground/profiletestsupport.h"

namespace {

using Record = std::vector<u8>;

// The record is filled with 0xCD beforehand, so a byte that SaveProfileToBuffer left unwritten
// would show up as 0xCD instead of passing for a zero. Comparing two such records compares the
// whole stored state of two profiles.
Record Save(CPlayerProfile* profile) {
  Record record(CPlayerProfile::RecordSize, 0xCD);
  profile->SaveProfileToBuffer(record.data(), false);
  return record;
}

// Writes the value lowest byte first, the byte order of the stored record, whatever the order of
// the host.
void PutLE32(Record* record, size_t offset, u32 value) {
  for (int i = 0; i < 4; ++i) (*record)[offset + size_t(i)] = u8(value >> (8 * i));
}

// A profile with something in every part.
void Fill(CPlayerProfile* profile) {
  profile->GetStats()->SetPlayerName("Avery");
  profile->GetStats()->SetDifficulty(3);
  profile->GetStats()->SetResumeZone("C03R");
  profile->SetMissionVar("C03A_Bridge", 1);
  profile->SetMissionVar("HintMsg4", 1);
  profile->GetInventory()->SetPrimaryWeapon(6, 30);
  profile->GetInventory()->SetSecondaryWeapon(4, 16);
  profile->GetInventory()->GetItemCounts().Set(INVKIND_GRENADE_12, 3);
  profile->GetInventory()->GetHeldWeapons().Set(6, 90);
  ZMat3 facing;
  ZSewerControl::OrientationOf(64, &facing);
  profile->GetSewers()->SetEntrance("C03A", 2, ZVec3{1, 2, 3}, facing);
}

using PlayerProfileTest = ProfileTest;

// A zeroed record carries version 0, which stands for no profile. The load has to find this out
// before it touches a part, so the filled profile must save the same bytes afterwards.
TEST_F(PlayerProfileTest, AnEmptyRecordLoadsAsFalseAndChangesNothing) {
  CPlayerProfile profile;
  Fill(&profile);
  Record before = Save(&profile);
  Record zeros(CPlayerProfile::RecordSize, 0);
  EXPECT_FALSE(profile.LoadProfileFromBuffer(zeros.data()));
  EXPECT_EQ(Save(&profile), before);
  // Filling a profile through its setters does not mark it initialized; a successful load does.
  EXPECT_FALSE(profile.IsProfileInitialized());
}

// The version at the end of the record decides where the missions slice begins: at byte 256 in
// version 1, at byte 384 in version 2.
struct VersionCase {
  s32 version;
  size_t missionsOffset;
};

class RecordVersionTest : public ProfileTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(RecordVersionTest, MissionsComeFromTheVersionsSlice) {
  Record record(CPlayerProfile::RecordSize, 0);
  PutLE32(&record, CPlayerProfile::VersionOffset, u32(GetParam().version));
  size_t missions = GetParam().missionsOffset;
  // The slice opens with its own version word, followed by one byte for each mission and then the
  // recent list. Mission 9 of a version 2 record therefore lies at 384 + 4 + 9 = 397.
  PutLE32(&record, missions, CSaveMissions::CurrentVersion);
  record[missions + 4 + 9] = 1;  // "C03A_Bridge"
  // An empty recent entry reads as -1, hence the 0xFF bytes; zeros would stand for mission number
  // 0.
  memset(&record[missions + 4 + CSaveMissions::MaxMissions], 0xFF, CSaveMissions::MaxRecent);
  CPlayerProfile profile;
  // The other parts are all zero here, their version words included, and the load still answers
  // true.
  EXPECT_TRUE(profile.LoadProfileFromBuffer(record.data()));
  EXPECT_EQ(profile.GetMissionVar("C03A_Bridge"), 1);
  EXPECT_TRUE(profile.IsProfileInitialized());
}

INSTANTIATE_TEST_SUITE_P(Versions, RecordVersionTest,
                         ::testing::Values(VersionCase{1, 256}, VersionCase{2, 384}));

TEST_F(PlayerProfileTest, AnUnknownVersionIsLoggedAndChangesNothing) {
  CPlayerProfile profile;
  Fill(&profile);
  Record before = Save(&profile);
  Record record(CPlayerProfile::RecordSize, 0);
  // Version 3 is one above the newest known one. Like the empty record it must be refused before a
  // part is changed, but with a line in the log.
  PutLE32(&record, CPlayerProfile::VersionOffset, 3);
  EXPECT_FALSE(profile.LoadProfileFromBuffer(record.data()));
  EXPECT_TRUE(log.Contains(
      "CPlayerProfile::LoadProfileFromBuffer, can not load this version of the profile is not supported."));
  EXPECT_EQ(Save(&profile), before);
  EXPECT_FALSE(profile.IsProfileInitialized());
}

TEST_F(PlayerProfileTest, AVersionTwoRecordHasItsPartsInPlaceAndLoadsAndSavesBackByteForByte) {
  CPlayerProfile source;
  Fill(&source);
  Record golden = Save(&source);
  // Puts four bytes together lowest first, so the checks below do not depend on the host's byte
  // order or on alignment.
  auto word = [&golden](size_t offset) {
    return u32(golden[offset]) | u32(golden[offset + 1]) << 8 | u32(golden[offset + 2]) << 16 |
           u32(golden[offset + 3]) << 24;
  };
  // The offsets are written as plain numbers on purpose: stats at 0, missions at 384, inventory at
  // 512, sewers at 640 and the record version at 1016. A shifted part would make existing saved
  // profiles unreadable.
  EXPECT_EQ(word(0), u32(CPlayerStats::CurrentVersion));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&golden[4])), "Avery");
  EXPECT_EQ(word(384), u32(CSaveMissions::CurrentVersion));
  EXPECT_EQ(golden[384 + 4 + 9], 1);
  EXPECT_EQ(word(512), u32(CPlayerInventory::CurrentVersion));
  EXPECT_EQ(word(512 + 4), 6u);
  EXPECT_EQ(word(512 + 8), 30u);
  EXPECT_EQ(word(640), u32(ZSewerControl::CurrentVersion));
  EXPECT_EQ(word(1016), 2u);
  // Save filled the record with 0xCD, so zeros in these gaps prove that saving clears them and
  // does not merely skip them.
  for (size_t i = 940; i < 1016; ++i) ASSERT_EQ(golden[i], 0) << "byte " << i;
  for (size_t i = 1020; i < 1024; ++i) ASSERT_EQ(golden[i], 0) << "byte " << i;

  CPlayerProfile loaded;
  ASSERT_TRUE(loaded.LoadProfileFromBuffer(golden.data()));
  EXPECT_EQ(Save(&loaded), golden);
}

TEST_F(PlayerProfileTest, LoadingOneRecordTwiceLeavesTheHeldAmountsAsStored) {
  CPlayerProfile source;
  Fill(&source);
  Record record = Save(&source);
  CPlayerProfile profile;
  ASSERT_TRUE(profile.LoadProfileFromBuffer(record.data()));
  // The inventory part adds held amounts when it loads. Unless the profile empties it first, the
  // second load would give 90 + 90 = 180 instead of 90.
  ASSERT_TRUE(profile.LoadProfileFromBuffer(record.data()));
  EXPECT_EQ(profile.GetInventory()->GetHeldWeapons().Get(6), 90);
  EXPECT_EQ(Save(&profile), record);
}

TEST_F(PlayerProfileTest, FetchOnAnEmptyStorePutsTheFreshProfileThere) {
  CPlayerProfile profile;
  // True means that nothing was stored and the fresh profile was put there; a fetch that reads a
  // stored profile answers false.
  EXPECT_TRUE(profile.Fetch(false));
  EXPECT_TRUE(profile.WasFetched());
  EXPECT_TRUE(CProfileStore::Exists("Profile", 7));
  EXPECT_TRUE(CProfileStore::GetFlag("ProfileInitialized"));
  // A save slot of -1 stands for no slot chosen yet.
  EXPECT_EQ(CProfileStore::GetLong("SaveGameSlot"), -1);
  EXPECT_EQ(CProfileStore::GetLong("ProfileInMem"), 1);
  // Fetching the main profile must not create a backup as a side effect.
  EXPECT_FALSE(CProfileStore::Exists("ProfileBackUp", 12));
}

TEST_F(PlayerProfileTest, FetchReadsTheStoredProfileWithItsNameSlotAndSerial) {
  CPlayerProfile first;
  Fill(&first);
  first.SetFileName("Avery.dat");
  first.SetSaveSlot(2);
  first.Store(false);
  u8 serial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The serial is put straight into the store after Store, so the bytes found later come from the
  // store and not from the first profile. The 22 is the length of the key.
  CProfileStore::PutBytes("SaveDeviceSerialNumber", 22, serial, 8);

  CPlayerProfile next;
  EXPECT_FALSE(next.Fetch(false));
  EXPECT_STREQ(next.GetFileName(), "Avery.dat");
  EXPECT_EQ(next.GetSaveSlot(), 2);
  EXPECT_EQ(memcmp(next.GetSerial(), serial, 8), 0);
  EXPECT_EQ(Save(&next), Save(&first));
}

TEST_F(PlayerProfileTest, AStoredFileNameIsCutAtItsLastByte) {
  char name[CPlayerProfile::FileNameSize];
  memset(name, 'n', sizeof name);
  CPlayerProfile first;
  // Storing first makes the later Fetch take the path that reads. On an empty store it would write
  // its own fresh values, and the name would not be tested.
  first.Store(false);
  // All the bytes are 'n' with no terminator among them, so Fetch has to end the text itself,
  // giving up the last byte.
  CProfileStore::PutBytes("FileName", 8, name, sizeof name);
  CPlayerProfile next;
  next.Fetch(false);
  EXPECT_EQ(strlen(next.GetFileName()), size_t(CPlayerProfile::FileNameSize - 1));
}

TEST_F(PlayerProfileTest, StoreAsBackupWritesOnlyTheBackupAndFetchFromBackupLoadsIt) {
  CPlayerProfile profile;
  Fill(&profile);
  profile.Store(true);
  Record stored = Save(&profile);  // after the store refreshed the option mirrors
  EXPECT_TRUE(CProfileStore::Exists("ProfileBackUp", 12));
  EXPECT_TRUE(CProfileStore::GetFlag("ProfileBackUpInitialized"));
  // A backup must not disturb the main profile: none of its five keys may appear.
  for (const char* key :
       {"Profile", "FileName", "ProfileInitialized", "SaveGameSlot", "SaveDeviceSerialNumber"}) {
    EXPECT_FALSE(GlobalCom.Exists(key, 0)) << key;
  }

  profile.SetMissionVar("C03A_Bridge", 0);
  // Set adds to a held kind, so the amount is now 95. Fetching the backup must bring back exactly
  // 90, which also shows that the parts are emptied before the load.
  profile.GetInventory()->GetHeldWeapons().Set(6, 5);
  EXPECT_FALSE(profile.Fetch(true));
  EXPECT_EQ(Save(&profile), stored);
}

TEST_F(PlayerProfileTest, FetchFromBackupWithoutOneChangesNothing) {
  CPlayerProfile profile;
  Fill(&profile);
  Record before = Save(&profile);
  // A missing backup answers false, just as a loaded one does, so the result alone does not tell
  // them apart. Unlike the main fetch, this one stores no fresh profile.
  EXPECT_FALSE(profile.Fetch(true));
  EXPECT_EQ(Save(&profile), before);
  EXPECT_FALSE(GlobalCom.Exists("Profile", 0));
}

TEST_F(PlayerProfileTest, StoreKeysMatchOverTheirKeyLengthsOnly) {
  CPlayerProfile profile;
  profile.Store(false);
  profile.Store(true);
  u8 record[CPlayerProfile::RecordSize];
  // Keys match without regard to case, and a length of 0 compares the whole key.
  EXPECT_EQ(GlobalCom.GetRaw(record, sizeof record, "PROFILE", 0), u32(CPlayerProfile::RecordSize));
  EXPECT_FALSE(GlobalCom.Exists("ProfileX", 0));
  EXPECT_TRUE(CProfileStore::Exists("profilebackuX", 12)) << "the backup's last letter takes no part";
  // This one differs at the twelfth letter, the last that is compared, where the key above differs
  // at the thirteenth.
  EXPECT_FALSE(CProfileStore::Exists("ProfileBackX", 12));
  EXPECT_TRUE(GlobalCom.Exists("savedeviceserialnumber", 0));
  EXPECT_FALSE(GlobalCom.Exists("SaveDeviceSerialNumbe", 0));
}

// The cases start from C03A: C03B is another sub-zone of the same area, C03R is the area's hub,
// and C02A belongs to a different area.
struct ZoneChangeCase {
  const char* next;
  s32 firstTime;
  bool objectivesKept;
};

class EnterZoneTest : public ProfileTest, public ::testing::WithParamInterface<ZoneChangeCase> {};

TEST_P(EnterZoneTest, OnlyANewAreaClearsTheObjectives) {
  CPlayerProfile profile;
  profile.EnterZone("C03A");
  EXPECT_STREQ(profile.GetStats()->GetCurrentArea(), "3A");
  // The bit and the recent mission are set after the first EnterZone, since entering an area from
  // none may clear them as well.
  profile.GetStats()->SetObjectiveBit(0, 0, true, 0);
  profile.GetMissions()->AddResentMission(9);
  profile.EnterZone(GetParam().next);
  EXPECT_EQ(profile.GetMissionVar("FirstTimeInZone"), GetParam().firstTime);
  EXPECT_EQ(profile.IsFirstTimeInZone(), GetParam().firstTime != 0);
  EXPECT_EQ(profile.GetStats()->GetObjectiveBit(0, 0, 0), GetParam().objectivesKept);
  // The recent missions share the fate of the objectives: both are kept within an area and both
  // are dropped on entering a new one.
  EXPECT_EQ(profile.GetMissions()->GetRecent(0) == 9, GetParam().objectivesKept);
}

INSTANTIATE_TEST_SUITE_P(Zones, EnterZoneTest,
                         ::testing::Values(ZoneChangeCase{"C03B", 0, true}, ZoneChangeCase{"C02A", 1, false},
                                           ZoneChangeCase{"C03R", 0, true}));

TEST_F(PlayerProfileTest, AHubSetsUpItsCluesAndAShortCodeReadsNothingPastIt) {
  CPlayerProfile profile;
  // The trailing R marks a hub. Entering one prepares the clues of its section but gives no
  // sub-zone, so the current area stays at its default.
  profile.EnterZone("C05R");
  EXPECT_STREQ(profile.GetClues()->GetSection(), "C05RB/CLues");
  EXPECT_EQ(profile.GetClues()->GetClueCount(), 3);
  EXPECT_STREQ(profile.GetStats()->GetCurrentArea(), "NA") << "a hub is no sub-zone";

  // A heap copy of exactly three bytes: the sanitiser catches any read past the terminator.
  CPlayerProfile shortCode;
  // EnterZone and SetupClues look at single characters of a code that is normally four long. With
  // "C05" or "C0" they have to stop at the terminator, and no clues are set up.
  std::vector<char> code = {'C', '0', '5', 0};
  std::vector<char> hubDigit = {'C', '0', 0};
  shortCode.SetupClues(hubDigit.data());
  shortCode.EnterZone(code.data());
  EXPECT_EQ(shortCode.GetClues()->GetClueCount(), 0);
  EXPECT_STREQ(shortCode.GetZoneCode(), "C05");
}

TEST_F(PlayerProfileTest, AnAreaWithEveryFlagSetResumesInTheNextHubAndResetsTheClues) {
  CPlayerProfile profile;
  profile.EnterZone("C03C");
  // Stored clues set CluesInitialized to 1, which lets the later check see that finishing the area
  // resets it to 0.
  profile.GetClues()->Store();
  profile.SetMissionVar("C03A_Flag", 1);
  profile.SetMissionVar("C03B_Flag", 1);
  // With two of the three flags set, the resume zone is simply the zone the profile is in, and the
  // clues are left alone.
  profile.SetResumeZone();
  EXPECT_STREQ(profile.GetStats()->GetResumeZone(), "C03C") << "one flag is still open";
  EXPECT_EQ(CProfileStore::GetLong("CluesInitialized"), 1);
  EXPECT_TRUE(CProfileStore::Exists("Profile", 7)) << "the profile was stored";

  // The third flag completes area 3, so resuming moves on from C03C to the hub of area 4.
  profile.SetMissionVar("C03C_Flag", 1);
  profile.SetResumeZone();
  EXPECT_STREQ(profile.GetStats()->GetResumeZone(), "C04R");
  // The default of -1 tells a key that was written as 0 from one that is missing.
  EXPECT_EQ(CProfileStore::GetLong("CluesInitialized", -1), 0);
  EXPECT_EQ(profile.GetMissionVar("FirstTimeInZone"), 0);
}

// A level whose scene names no zone (level "NA", or no level yet) leaves the zone "Continue" resumes
// in as it was.
TEST_F(PlayerProfileTest, ALevelOfNoZoneKeepsTheResumeZone) {
  for (const char* zone : {"NA", "", "C0"}) {
    SCOPED_TRACE(zone);
    CPlayerProfile profile;
    profile.GetStats()->SetResumeZone("C02R");
    profile.EnterZone(zone);
    profile.SetResumeZone();
    EXPECT_STREQ(profile.GetStats()->GetResumeZone(), "C02R");
  }
}

// The B flag decides the first value, 0 or 1, and the A flag the second, 0 or 2. C02R with B clear
// and A set therefore gives 0 and 2.
struct AreaFlagsCase {
  const char* zone;
  s32 flagB;
  s32 flagA;
  s32 first;
  s32 second;
};

class AreaFlagsTest : public ProfileTest, public ::testing::WithParamInterface<AreaFlagsCase> {};

TEST_P(AreaFlagsTest, OnlyAreaTwoHasFlags) {
  CPlayerProfile profile;
  profile.EnterZone(GetParam().zone);
  profile.SetMissionVar("C02B_Flag", GetParam().flagB);
  profile.SetMissionVar("C02A_Flag", GetParam().flagA);
  // Starting from 7 shows that all four values are written, also the two that come out as 0.
  s32 out[4] = {7, 7, 7, 7};
  profile.GetAreaFlags(out);
  EXPECT_EQ(out[0], GetParam().first);
  EXPECT_EQ(out[1], GetParam().second);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
}

INSTANTIATE_TEST_SUITE_P(Areas, AreaFlagsTest,
                         ::testing::Values(AreaFlagsCase{"C02A", 1, 1, 1, 2},
                                           AreaFlagsCase{"C02R", 0, 1, 0, 2},
                                           AreaFlagsCase{"C02B", 1, 0, 1, 0},
                                           AreaFlagsCase{"C03A", 1, 1, 0, 0}));

TEST_F(PlayerProfileTest, TheSecondDemoLevelGetsItsFixedInventory) {
  // The flag is put into the store and the zone entered before the set-up, so both are in place
  // when SetupDemoInventory runs.
  CProfileStore::PutFlag("DEMO2A", true);
  CPlayerProfile profile;
  profile.EnterZone("C02A");
  profile.SetupDemoInventory();
  s32 kind = 0;
  s32 rounds = 0;
  profile.GetInventory()->GetPrimaryWeapon(&kind, &rounds);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(rounds, 30);
  profile.GetInventory()->GetSecondaryWeapon(&kind, &rounds);
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(rounds, 16);
  const CItemCounts& counts = profile.GetInventory()->GetItemCounts();
  EXPECT_EQ(counts.Get(12), 10);
  EXPECT_EQ(counts.Get(13), 10);
  EXPECT_EQ(counts.Get(16), 5);
  EXPECT_EQ(counts.Get(14), 1);
}

TEST_F(PlayerProfileTest, WithoutADemoFlagTheInventoryStaysEmpty) {
  // The flag exists but is false, so finding its key must not be enough to hand out weapons.
  CProfileStore::PutFlag("DEMO9A", false);
  CPlayerProfile profile;
  profile.SetupDemoInventory();
  EXPECT_FALSE(profile.GetInventory()->HasKind(6));
  EXPECT_EQ(profile.GetInventory()->GetItemCounts().Get(14), 0);
}

// A refused name leaves the previous one in place and is logged as an error.
struct FileNameCase {
  std::string name;
  bool taken;
};

class FileNameTest : public ProfileTest, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(FileNameTest, OnlyABareShortNameIsTaken) {
  CPlayerProfile profile;
  profile.SetFileName("old.dat");
  // The name lies in a larger buffer with more data behind it. SetFileName returns the position
  // after the terminator even for a refused name, so a caller can go on reading.
  std::string source = GetParam().name + std::string(1, '\0') + "next";
  const char* after = profile.SetFileName(source.c_str());
  EXPECT_EQ(after, source.c_str() + GetParam().name.size() + 1) << "the position after the terminator";
  EXPECT_STREQ(after, "next");
  EXPECT_EQ(std::string(profile.GetFileName()), GetParam().taken ? GetParam().name : "old.dat");
  EXPECT_EQ(log.Contains("ERROR:"), !GetParam().taken);
}

// 127 characters are the longest name that fits with its terminator; 128 is refused rather than
// cut. Slashes, backslashes, colons, control characters and ".." are refused too, so a name cannot
// lead out of its folder.
INSTANTIATE_TEST_SUITE_P(Names, FileNameTest,
                         ::testing::Values(FileNameCase{"Avery.dat", true}, FileNameCase{"", true},
                                           FileNameCase{std::string(127, 'a'), true},
                                           FileNameCase{"a/b.dat", false}, FileNameCase{"..\\x.dat", false},
                                           FileNameCase{std::string(200, 'a'), false},
                                           FileNameCase{std::string(128, 'a'), false},
                                           FileNameCase{"C:x.dat", false}, FileNameCase{"a\tb.dat", false},
                                           FileNameCase{"..", false}));

TEST_F(PlayerProfileTest, AreaEightDebriefsOneToFourDistinctClosingComments) {
  std::set<s32> counts;
  for (u32 seed = 0; seed < 64; ++seed) {
    // Stored values outlive a profile, so the store is emptied for each seed. Otherwise one round
    // could influence the picks of the next.
    GlobalCom.Clear();
    // The product wraps in 32 bits and spreads the small seeds far apart, while the run stays
    // repeatable.
    system->SeedRandom(seed * 2654435761u, ZSRC);
    CPlayerProfile profile;
    profile.EnterZone("C08R");
    CDebriefing debriefing;
    profile.GetDebriefing(&debriefing);
    ASSERT_GE(debriefing.count, 1);
    ASSERT_LE(debriefing.count, 4);
    EXPECT_STREQ(debriefing.section, "C08RB/Clues");
    std::set<std::string> keys;
    for (int i = 0; i < debriefing.count; ++i) {
      std::string key = debriefing.textKeys[i];
      EXPECT_EQ(key.substr(key.size() - 3), "All");
      keys.insert(key);
    }
    EXPECT_EQ(keys.size(), size_t(debriefing.count)) << "least-told picks never repeat within eleven";
    counts.insert(debriefing.count);
  }
  // Each round lies between 1 and 4 comments; this makes sure that the number really varies with
  // the seed and is not fixed.
  EXPECT_GT(counts.size(), 1u);
}

TEST_F(PlayerProfileTest, AreaEightAfterTheEndHasNoCommentsAndCountsNone) {
  CPlayerProfile profile;
  profile.EnterZone("C08R");
  profile.SetMissionVar("C08E_Completed", 1);
  CDebriefing debriefing;
  profile.GetDebriefing(&debriefing);
  EXPECT_EQ(debriefing.count, 0);
}

TEST_F(PlayerProfileTest, RecentChangesAreDebriefedFromTheAreasSection) {
  CPlayerProfile profile;
  profile.EnterZone("C03A");
  profile.SetMissionVar("C03A_Bridge", 1);
  // The hub C03R belongs to the same area, so entering it keeps the recent list that the change to
  // the bridge went into. The debriefing then reads that list and clears it.
  profile.EnterZone("C03R");
  CDebriefing debriefing;
  profile.GetDebriefing(&debriefing);
  EXPECT_STREQ(debriefing.section, "C03RB/DeBriefing");
  ASSERT_EQ(debriefing.count, 1);
  EXPECT_STREQ(debriefing.textKeys[0], "C03RB_Kettridge_Bridge3A");
  EXPECT_EQ(profile.GetMissions()->GetRecent(0), -1) << "the recent list was cleared";

  // Nothing recent: one clue of the sub-zone last played.
  profile.GetDebriefing(&debriefing);
  EXPECT_STREQ(debriefing.section, "C03RB/Clues");
  ASSERT_EQ(debriefing.count, 1);
  std::string key = debriefing.textKeys[0];
  // The profile stands in the hub now, yet the clue still ends in "3A", the sub-zone entered
  // before it.
  EXPECT_EQ(key.substr(key.size() - 2), "3A");
}

class CaptureInventoryTest : public InventoryFixture {};

TEST_F(CaptureInventoryTest, TheHerosWeaponsAndCountsReplaceTheInventorys) {
  BindStandardKinds();
  // CaptureInventory takes no arguments: the kind bindings and the hero are put up as scene values
  // first, for it to find.
  SetSceneValue(CInventoryInfoList::SceneValueName, bindings);
  SetSceneValue("VanguardGround", hero);
  ZLWInventoryBridge bridge;
  bridge.SetData(hero, &list);
  // The pistol is given before the rifle, yet the rifle ends up as primary: the kind of a weapon
  // decides its slot, not the order.
  bridge.GiveWeapon(PistolKind, 8, false, false);
  bridge.GiveWeapon(RifleKind, 50, false, false);
  // Grenades are given like a weapon, but the profile keeps them as a count and not in a weapon
  // slot.
  bridge.GiveWeapon(GrenadeKind, 3, false, false);
  bridge.GiveItems(MedkitKind, 2);
  CPlayerProfile profile;
  // This count is there before the capture. Merging non-zero values alone would keep the 4, so the
  // capture has to clear the old counts first.
  profile.GetInventory()->GetItemCounts().Set(INVKIND_ITEM_14, 4);
  profile.CaptureInventory();
  s32 kind = 0;
  s32 rounds = 0;
  profile.GetInventory()->GetPrimaryWeapon(&kind, &rounds);
  EXPECT_EQ(kind, RifleKind);
  EXPECT_EQ(rounds, 50);
  profile.GetInventory()->GetSecondaryWeapon(&kind, &rounds);
  EXPECT_EQ(kind, PistolKind);
  EXPECT_EQ(rounds, 8);
  const CItemCounts& counts = profile.GetInventory()->GetItemCounts();
  EXPECT_EQ(counts.Get(GrenadeKind), 3);
  EXPECT_EQ(counts.Get(MedkitKind), 2);
  EXPECT_EQ(counts.Get(INVKIND_ITEM_14), 0) << "a kind the hero no longer carries is cleared";
}

using RegisteredProfileTest = GameDataTest;

TEST_F(RegisteredProfileTest, TheRegisteredProfileAnswersTheGamesDifficulty) {
  {
    // The profile registers itself with the game data when it is made. The inner scope ends its
    // life, after which both pointers must be null so that nothing reaches a destroyed profile.
    CPlayerProfile profile;
    EXPECT_EQ(data->playerProfile, &profile);
    // The multiplier is taken from the profile's difficulty at the moment of the call: 7 gives 1.0
    // and 0 gives 15.0.
    profile.GetStats()->SetDifficulty(7);
    EXPECT_EQ(data->GetHitpointMultiplier("Hero", -1), 1.0f);
    profile.GetStats()->SetDifficulty(0);
    EXPECT_EQ(data->GetHitpointMultiplier("Hero", -1), 15.0f);
  }
  EXPECT_EQ(data->playerProfile, nullptr);
  EXPECT_EQ(data->profileStats, nullptr);
}

}  // namespace
