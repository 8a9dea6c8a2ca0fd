// The PC save device on a temporary documents folder: profile files written, listed, checked,
// loaded and deleted, new profiles named from the player's name, and the quick save and load of a
// level through an engine database whose saves the tests control.
#include "LWBackground/zlwsavedevicepc.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LWBackground/cprofilestore.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/reftab.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// A database whose saved games are three small part files that take the slot together, or a
// failure at a part that leaves the slot as it was.
class SaveDataBase : public TestDataBase {
 public:
  // Returns true for a failure and false for a success. The parts are staged one by one and take
  // the slot only at CommitSave, so a failure on the way leaves the slot's earlier files
  // untouched.
  bool SaveGame(int slot) override {
    for (int part = 1; part <= 3; ++part) {
      const std::string content = "saved " + std::to_string(saves) + " part " + std::to_string(part);
      // The chosen part fails before it is written, but the parts ahead of it are already staged
      // and have to be discarded. The default of 0 matches no part, as they count from 1.
      if (failAtPart == part || !SysFile->WriteSavePart(content.data(), u32(content.size()), slot, part)) {
        SysFile->DiscardStagedSave(slot);
        return true;
      }
    }
    if (!SysFile->CommitSave(slot)) return true;
    // Counted after the commit, so the text of a save carries the number of good saves before it:
    // the first one reads "saved 0".
    ++saves;
    return false;
  }
  // Here true means success, the opposite of SaveGame. The slots asked for are kept in order, so a
  // test can tell which one was loaded.
  bool LoadGame(int slot) override {
    loadedSlots.push_back(slot);
    return loadAnswer;
  }
  int failAtPart = 0;
  int saves = 0;
  bool loadAnswer = true;
  std::vector<int> loadedSlots;
};

// Puts the documents folder inside the test's temporary directory, so no real user folder is
// touched.
class DocumentsSystem : public TestSystem {
 public:
  zstring GetUserDocumentsFolder() override { return documents.c_str(); }
  std::string documents;
};

// Writes beyond the limit fail (as on a full disk) until the scope ends.
class FileSizeLimit {
 public:
  // A write beyond the limit raises SIGXFSZ, which would end the process by default. With the
  // signal ignored, the write returns an error instead. Only the soft limit is lowered, so the
  // destructor may raise it again. The limit holds for the whole process and so belongs in a scope
  // as short as possible.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit is lifted before the old handler comes back, so no write in between can raise the
    // signal with its default action in place.
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler;
};

using Bytes = std::string;

// The device works on folders below one temporary directory: profiles in Docs/Warden/Profiles,
// quick saves in Saves. The profile is handed over before InitPaths, which leaves the profiles
// folder in place for the tests.
class SaveDeviceTest : public ::testing::Test {
 protected:
  SaveDeviceTest() {
    // GlobalCom is shared by the whole process. It is cleared here and at the end, so a
    // SaveGameOnThisLevel value from one test does not reach the next.
    GlobalCom.Clear();
    system = new DocumentsSystem();
    system->documents = dir.path() + "/Docs/";
    system->SetApplicationName("Warden");
    database = new SaveDataBase();
    system->SetEngine(database);
    files = new ZSysFileWintel();
    files->SetSavePath((dir.path() + "/Saves").c_str());
    files->SetSaveName("game");
    profile = new CPlayerProfile();
    device.SetProfile(profile);
    device.InitPaths();
  }
  // The members, the device and the temporary directory among them, are destroyed only after this
  // body, when the profile, the file system and the system are already gone.
  ~SaveDeviceTest() override {
    delete profile;
    delete files;
    delete system;
    GlobalCom.Clear();
  }

  // An absolute path for direct calls to the operating system. ProfileFile gives the path relative
  // to the temporary directory, which is what its Read and Write take.
  std::string Folder() const { return dir.path() + "/Docs/Warden/Profiles/"; }
  std::string ProfileFile(const std::string& name) const { return "Docs/Warden/Profiles/" + name; }
  // The file of a record: the record, then its CRC-32.
  static Bytes WithCrc(Bytes record) {
    // The inner call with a null buffer returns zlib's starting value for a CRC.
    const u32 crc =
        u32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(record.data()), uInt(record.size())));
    // The lowest byte goes first: a CRC of 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) record.push_back(char(u8(crc >> (8 * i))));
    return record;
  }
  // A profile file of the player's name and held weapon amount.
  static Bytes ProfileBytes(const char* player, s32 heldAmount) {
    // Built from a profile of its own, so the fixture's profile is not changed by writing test
    // files.
    CPlayerProfile source;
    source.GetStats()->SetPlayerName(player);
    source.GetInventory()->GetHeldWeapons().Set(6, heldAmount);
    Bytes record(CPlayerProfile::RecordSize, '\0');
    source.SaveProfileToBuffer(reinterpret_cast<u8*>(record.data()), false);
    return WithCrc(record);
  }
  void WriteProfile(const std::string& name, const char* player, s32 heldAmount = 0) {
    dir.Write(ProfileFile(name), ProfileBytes(player, heldAmount));
  }
  s32 Query(s32 command, bool* result) {
    // Not a real status, so a query that writes none would show up in the tests that expect
    // StatusNoCheck.
    s32 status = -1;
    *result = device.QueryCommand(command, &status);
    return status;
  }
  s32 Execute(s32 command, bool* result) {
    // Begins as StatusNoCheck, so a command that fails without setting a status leaves that value.
    // The tests therefore check the result as well as the status.
    s32 status = ZLWSaveDevice::StatusNoCheck;
    *result = device.ExecuteCommand(command, &status);
    return status;
  }
  // The names stand in a table of fixed-size rows. They are sorted because the order in which a
  // folder is listed is not fixed.
  std::vector<std::string> KeptNames() {
    std::vector<std::string> names;
    for (int i = 0; i < device.GetLoadedCount(); ++i)
      names.emplace_back(device.GetNameTable() + i * ZLWSaveDevicePC::NameSize);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string SavePart(int slot, int part) {
    return dir.Read("Saves/game" + std::to_string(slot) + "." + std::to_string(part));
  }
  static bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  static bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
  }
  s32 LevelSaved() {
    s32 value = -1;
    GlobalCom.GetLongValue("SaveGameOnThisLevel", &value);
    return value;
  }

  LogCapture log;
  CoreEnvironment core;
  TempDir dir;
  DocumentsSystem* system;
  SaveDataBase* database;
  ZSysFileWintel* files;
  CPlayerProfile* profile;
  ZLWSaveDevicePC device;
};

// A full round trip: the query names the new file, the save writes it, and the load finds it
// again. The bytes on disk are compared with the record the profile gives itself, so both the
// layout and the CRC are checked.
TEST_F(SaveDeviceTest, AProfileSavedIsAFileOfItsRecordAndCrcThatLoadsBack) {
  EXPECT_TRUE(IsFolder(Folder()));
  profile->GetStats()->SetPlayerName("Avery");
  profile->GetInventory()->GetHeldWeapons().Set(6, 45);
  bool result = false;
  // The query does more than answer: it turns the player's name into the file name that the save
  // after it uses.
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandSaveNewProfile, &result), ZLWSaveDevice::StatusNoCheck);
  ASSERT_TRUE(result);
  EXPECT_STREQ(profile->GetFileName(), "Avery.dat");
  Execute(ZLWSaveDevicePC::CommandSaveProfile, &result);
  ASSERT_TRUE(result);
  Bytes record(CPlayerProfile::RecordSize, '\0');
  profile->SaveProfileToBuffer(reinterpret_cast<u8*>(record.data()), true);
  EXPECT_EQ(dir.Read(ProfileFile("Avery.dat")), WithCrc(record)) << "record, then CRC-32 little-endian";

  // Changed in memory only, so the name Avery after the load can only have come from the file.
  profile->GetStats()->SetPlayerName("Other");
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandLoadAllProfiles, &result), ZLWSaveDevice::StatusNoCheck);
  ASSERT_TRUE(result);
  Execute(ZLWSaveDevicePC::CommandLoadFoundProfiles, &result);
  ASSERT_TRUE(result);
  EXPECT_STREQ(profile->GetStats()->GetPlayerName(), "Avery");
  EXPECT_EQ(KeptNames(), std::vector<std::string>{"Avery.dat"});
  EXPECT_EQ(device.GetSlotTable()[0], profile->GetSaveSlot());
}

struct DamageCase {
  const char* name;
  size_t size;      // bytes kept of the good file (more are zeros)
  // A value of -2 is no position either: it asks for a record of zeros with its correct CRC in
  // place of a normal profile.
  int flippedByte;  // -1 for none
  s32 status;
};

class ProfileDamageTest : public SaveDeviceTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ProfileDamageTest, OnlyAWholeFileWithItsCrcLoads) {
  const DamageCase& c = GetParam();
  // An empty record (version 0) has a good CRC but nothing a profile can take.
  Bytes bytes =
      c.flippedByte == -2 ? WithCrc(Bytes(CPlayerProfile::RecordSize, '\0')) : ProfileBytes("Blake", 7);
  // Cuts the file for a smaller size and adds zeros for a larger one; 1028 leaves it alone.
  bytes.resize(c.size, '\0');
  // Flips a single bit, which is enough to break the CRC.
  if (c.flippedByte >= 0) bytes[size_t(c.flippedByte)] ^= 0x10;
  dir.Write(ProfileFile("Blake.dat"), bytes);
  profile->GetStats()->SetPlayerName("Before");
  bool result = false;
  EXPECT_EQ(Execute(ZLWSaveDevicePC::CommandLoadAllProfiles, &result), c.status);
  EXPECT_EQ(result, c.status == ZLWSaveDevice::StatusNoCheck);
  // A refused file must leave the profile in memory as it was, so its old name is still there.
  EXPECT_STREQ(profile->GetStats()->GetPlayerName(),
               c.status == ZLWSaveDevice::StatusNoCheck ? "Blake" : "Before");
  // The file's name is noted in both outcomes, so a damaged file can be named to the player and
  // deleted.
  EXPECT_STREQ(profile->GetFileName(), "Blake.dat");
}

// A whole file is the 1024 bytes of the record and 4 of the CRC, 1028 in all. Position 100 lies in
// the record and 1026 in the CRC, so a change in either part is caught. Status 25 is the one
// without a complaint and 17 the one for damage. The last case passes the CRC and is refused for
// its content.
INSTANTIATE_TEST_SUITE_P(Files, ProfileDamageTest,
                         ::testing::Values(DamageCase{"Whole", 1028, -1, 25},
                                           DamageCase{"OneShort", 1027, -1, 17},
                                           DamageCase{"OneOver", 1029, -1, 17},
                                           DamageCase{"RecordByteChanged", 1028, 100, 17},
                                           DamageCase{"CrcByteChanged", 1028, 1026, 17},
                                           DamageCase{"EmptyRecordWithItsCrc", 1028, -2, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveDeviceTest, AnEmptyFolderOrOneWithoutProfileFilesHasNothingToLoad) {
  // Starts as true, so the false below has to be written by the query.
  bool result = true;
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandLoadAllProfiles, &result), ZLWSaveDevicePC::StatusNoProfiles);
  EXPECT_FALSE(result);
  dir.Write(ProfileFile("notes.txt"), "not a profile");
  // A folder with the right ending must not be taken for a profile file.
  mkdir((Folder() + "folder.dat").c_str(), 0755);
  // A name too long for the tables would be cut into another file's name: it is skipped.
  WriteProfile(std::string(130, 'n') + ".dat", "Long");
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandLoadAllProfiles, &result), ZLWSaveDevicePC::StatusNoProfiles);
  EXPECT_EQ(Execute(ZLWSaveDevicePC::CommandLoadAllProfiles, &result), ZLWSaveDevice::StatusNoCheck);
  EXPECT_FALSE(result) << "nothing loaded, and no file was damaged";
  EXPECT_EQ(dir.Read(ProfileFile("notes.txt")), "not a profile");
}

// The query refuses for two reasons with a status each: a file of that name exists, or the folder
// already holds 64 profiles.
TEST_F(SaveDeviceTest, ANewProfileIsRefusedWhenItsNameExistsOrSixtyFourProfilesAre) {
  WriteProfile("Casey.dat", "Casey");
  profile->GetStats()->SetPlayerName("Casey");
  bool result = true;
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandSaveNewProfile, &result), ZLWSaveDevicePC::StatusProfileExists);
  EXPECT_FALSE(result);
  profile->GetStats()->SetPlayerName("Dana");
  // With Casey.dat there are now 64 files, but only one of them ends in .dat.
  for (int i = 0; i < 63; ++i) dir.Write(ProfileFile("other" + std::to_string(i) + ".txt"), "x");
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandSaveNewProfile, &result), ZLWSaveDevice::StatusNoCheck);
  EXPECT_TRUE(result) << "files that are no profiles do not fill the folder";
  // Now Casey.dat and these 63 make 64. One byte is no valid profile, so the query counts by file
  // name and does not read the contents.
  for (int i = 0; i < 63; ++i) dir.Write(ProfileFile("p" + std::to_string(i) + ".dat"), "x");
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandSaveNewProfile, &result), ZLWSaveDevicePC::StatusFolderFull);
  EXPECT_FALSE(result);
  EXPECT_EQ(device.GetLoadedCount(), 64);
}

// One file more than the tables hold. Which of them is left out depends on the folder's order, so
// only the number is checked.
TEST_F(SaveDeviceTest, OfSixtyFiveProfilesAllAreCheckedAndSixtyFourKept) {
  for (int i = 0; i < 65; ++i)
    WriteProfile("p" + std::to_string(i) + ".dat", ("P" + std::to_string(i)).c_str(), i);
  bool result = false;
  Execute(ZLWSaveDevicePC::CommandLoadAllProfiles, &result);
  EXPECT_TRUE(result);
  EXPECT_EQ(device.GetLoadedCount(), 64);
  EXPECT_EQ(KeptNames().size(), 64u);
}

// The name table and the record table have to agree row by row. The amounts 30 and 90 tie each
// record to its file, whichever of the two is listed first.
TEST_F(SaveDeviceTest, EachKeptRecordHoldsItsOwnProfilesWeapons) {
  WriteProfile("a.dat", "A", 30);
  WriteProfile("b.dat", "B", 90);
  bool result = false;
  Execute(ZLWSaveDevicePC::CommandLoadAllProfiles, &result);
  ASSERT_TRUE(result);
  ASSERT_EQ(device.GetLoadedCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // A new profile for each row, so nothing of the row before can stay behind.
    CPlayerProfile kept;
    ASSERT_TRUE(kept.LoadProfileFromBuffer(device.GetRecordTable() + i * CPlayerProfile::RecordSize));
    const std::string name = device.GetNameTable() + i * ZLWSaveDevicePC::NameSize;
    EXPECT_EQ(kept.GetInventory()->GetHeldWeapons().Get(6), name == "a.dat" ? 30 : 90) << name;
  }
}

// One damaged file makes the whole command report failure, although the three good profiles are
// kept and can be used.
TEST_F(SaveDeviceTest, ADamagedFileAmongGoodOnesKeepsTheGoodAndIsNamed) {
  WriteProfile("a.dat", "A");
  WriteProfile("b.dat", "B");
  WriteProfile("c.dat", "C");
  // The first 1000 of 1028 bytes, as if the writing had stopped early.
  dir.Write(ProfileFile("bad.dat"), ProfileBytes("Bad", 0).substr(0, 1000));
  bool result = true;
  EXPECT_EQ(Execute(ZLWSaveDevicePC::CommandLoadAllProfiles, &result), ZLWSaveDevicePC::StatusDamaged);
  EXPECT_FALSE(result);
  EXPECT_EQ(KeptNames(), (std::vector<std::string>{"a.dat", "b.dat", "c.dat"}));
  EXPECT_STREQ(profile->GetFileName(), "bad.dat");
  // Deletes the file the profile names at that moment, which the failed load has just set to the
  // damaged one.
  Execute(ZLWSaveDevicePC::CommandDeleteProfile, &result);
  EXPECT_TRUE(result);
  EXPECT_EQ(dir.Read(ProfileFile("bad.dat")), "") << "only the damaged file is removed";
  EXPECT_EQ(dir.Read(ProfileFile("a.dat")), ProfileBytes("A", 0));
}

// A player's name and the file name that has to come out of it.
struct NameCase {
  const char* player;
  const char* file;
};

class ProfileFileNameTest : public ::testing::TestWithParam<NameCase> {};

// The output buffer is NameSize long, the same size as a row of the device's name table.
TEST_P(ProfileFileNameTest, KeepsLettersDigitsBlanksDashesAndUnderscores) {
  char out[ZLWSaveDevicePC::NameSize];
  ZLWSaveDevicePC::MakeProfileFileName(GetParam().player, out);
  EXPECT_STREQ(out, GetParam().file);
}

// Each character not allowed becomes one underscore, so ../x gives ___x. A two-byte UTF-8 letter
// stays, a three-byte sign becomes a single underscore, and a lead byte without its second byte is
// replaced alone. At most 31 bytes of the name are kept: of 32 letters the last is dropped, and a
// two-byte letter that would end at byte 32 is dropped whole instead of cut. The split literal
// keeps the b from being read as part of the hex escape before it.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileFileNameTest,
    ::testing::Values(NameCase{"../x", "___x.dat"}, NameCase{"a/b", "a_b.dat"}, NameCase{"C:\\x", "C__x.dat"},
                      NameCase{"Jo Doe-2_b", "Jo Doe-2_b.dat"}, NameCase{"Zo\xC3\xAB", "Zo\xC3\xAB.dat"},
                      NameCase{"a\xE2\x82\xAC"
                               "b",
                               "a_b.dat"},
                      NameCase{"\xC3/x", "__x.dat"},
                      NameCase{"abcdefghijabcdefghijabcdefghijab", "abcdefghijabcdefghijabcdefghija.dat"},
                      NameCase{"abcdefghijabcdefghijabcdefghij\xC3\xAB",
                               "abcdefghijabcdefghijabcdefghij.dat"}));

// The same replacement seen through the commands: the query builds the name, and the command then
// writes the file of 1028 bytes under it.
TEST_F(SaveDeviceTest, NamesTypedByThePlayerStayInsideTheFolder) {
  for (const char* player : {"../x", "a/b"}) {
    profile->GetStats()->SetPlayerName(player);
    bool result = false;
    Query(ZLWSaveDevicePC::CommandSaveNewProfile, &result);
    ASSERT_TRUE(result) << player;
    Execute(ZLWSaveDevicePC::CommandSaveNewProfile, &result);
    ASSERT_TRUE(result) << player;
  }
  EXPECT_EQ(dir.Read(ProfileFile("___x.dat")).size(), 1028u);
  EXPECT_EQ(dir.Read(ProfileFile("a_b.dat")).size(), 1028u);
  // Where ../x would have ended up, one folder above the profiles.
  EXPECT_FALSE(Exists(dir.path() + "/Docs/Warden/x.dat"));
}

// The store gives back a file name that never went through MakeProfileFileName, so the device has
// to check the name again at the moment it is used.
TEST_F(SaveDeviceTest, ANameReadBackFromTheStoreNeverLeavesTheFolder) {
  const Bytes file = ProfileBytes("Finn", 0);
  char name[CPlayerProfile::FileNameSize] = "../../escape.dat";
  // Only the record goes into the store, without the four CRC bytes that follow it in a file.
  CProfileStore::PutBytes(CPlayerProfile::ProfileKey, CPlayerProfile::ProfileKeyLength, file.data(),
                          CPlayerProfile::RecordSize);
  CProfileStore::PutBytes(CPlayerProfile::FileNameKey, CPlayerProfile::FileNameKeyLength, name, sizeof name);
  CProfileStore::PutFlag(CPlayerProfile::InitializedKey, true);
  profile->Fetch(false);
  // Makes sure the bad name really arrived in the profile; otherwise the refusals below would
  // prove nothing.
  ASSERT_STREQ(profile->GetFileName(), "../../escape.dat");
  bool result = true;
  EXPECT_EQ(Execute(ZLWSaveDevicePC::CommandSaveProfile, &result), ZLWSaveDevicePC::StatusWriteFailed);
  EXPECT_FALSE(result);
  // A refused delete reports its failure by the result alone, while a refused save sets a status
  // as well.
  EXPECT_EQ(Execute(ZLWSaveDevicePC::CommandDeleteProfile, &result), ZLWSaveDevice::StatusNoCheck);
  EXPECT_FALSE(result);
  EXPECT_FALSE(Exists(dir.path() + "/Docs/escape.dat"));
  // One name for each rule: a parent folder, an absolute path, a drive letter, a backslash, an
  // empty name and a control character.
  for (const char* bad : {"../../escape.dat", "/etc/x.dat", "C:x.dat", "a\\b.dat", "", "x\ty.dat"})
    EXPECT_FALSE(ZLWSaveDevicePC::IsPlainFileName(bad)) << bad;
}

TEST_F(SaveDeviceTest, AFailedWriteReportsNineAndLeavesTheOldFile) {
  WriteProfile("Evan.dat", "Evan", 5);
  const Bytes old = dir.Read(ProfileFile("Evan.dat"));
  profile->SetFileName("Evan.dat");
  profile->GetStats()->SetPlayerName("Changed");
  bool result = true;
  s32 status = 0;
  {
    // 100 bytes are far less than the 1028 of a profile file, so the write breaks off partway. The
    // inner scope lifts the limit before the checks read files and the log.
    FileSizeLimit limit(100);
    status = Execute(ZLWSaveDevicePC::CommandSaveProfile, &result);
  }
  EXPECT_EQ(status, ZLWSaveDevicePC::StatusWriteFailed);
  EXPECT_FALSE(result);
  // The complete old file is expected, so a save must not write over the good file before the new
  // one is whole.
  EXPECT_EQ(dir.Read(ProfileFile("Evan.dat")), old);
  EXPECT_TRUE(log.Contains("ERROR: The profile could not be saved in ")) << "a failed write is said";
  EXPECT_TRUE(log.Contains("Evan.dat; check that the folder can be written and the disk has room"))
      << log.text();
}

// The folder's names join a list once each, a name already there in another spelling included (the
// listing's speed on large folders is measured by bench/profilefolder_bench).
TEST_F(SaveDeviceTest, NamesOfTheFolderAreListedOnceEach) {
  for (const char* name : {"Ann.dat", "Bo.dat", "notes.txt"}) WriteProfile(name, "X");
  STRINGREFTAB listed(4);
  // Already in the list in capitals. The folder's Bo.dat counts as the same name and is not added,
  // and the spelling that came first stays.
  listed.AddCopy("BO.DAT");
  SysFile->ListDocumentFolder(&listed, "Profiles");
  std::vector<std::string> names;
  REFTABITER it;
  listed.StartLoop(&it);
  while (uword* record = listed.GetNextRecordNoCheck(&it)) names.emplace_back(STRINGREFTAB::Text(record));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann.dat", "BO.DAT", "notes.txt"}));
}

// The first quick save succeeds and fills slot 1. The second fails at part 2, after part 1 was
// already staged, and the three files in the slot must still be those of the first.
TEST_F(SaveDeviceTest, AFailedQuickSaveReportsNineAndKeepsTheQuickSaveBeforeIt) {
  bool result = false;
  Execute(ZLWSaveDevicePC::CommandQuickSave, &result);
  ASSERT_TRUE(result);
  EXPECT_EQ(SavePart(1, 3), "saved 0 part 3");
  EXPECT_EQ(LevelSaved(), 1);

  database->failAtPart = 2;
  EXPECT_EQ(Execute(ZLWSaveDevicePC::CommandQuickSave, &result), ZLWSaveDevicePC::StatusWriteFailed);
  EXPECT_FALSE(result);
  for (int part = 1; part <= 3; ++part) EXPECT_EQ(SavePart(1, part), "saved 0 part " + std::to_string(part));
  EXPECT_EQ(LevelSaved(), 1) << "the quick save before is still there to load";
}

// Goes through the ways a quick load can end, and keeps two failures apart: no quick save for the
// level gives StatusReadFailed, while a quick save that lost one of its files gives
// StatusPartMissing.
TEST_F(SaveDeviceTest, AQuickLoadNeedsTheLevelsQuickSaveWithAllItsParts) {
  bool result = true;
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandQuickLoad, &result), ZLWSaveDevicePC::StatusReadFailed);
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.Contains("ERROR: This level has no quick save to load; save the game first"));
  Execute(ZLWSaveDevicePC::CommandQuickSave, &result);
  ASSERT_TRUE(result);
  // Filled with values other than zero, so the clearing done by the query can be seen.
  system->SetLoadBarRect(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandQuickLoad, &result), ZLWSaveDevice::StatusNoCheck);
  EXPECT_TRUE(result);
  EXPECT_EQ(system->GetLoadBarRect()[2], 0.0f) << "the loading bar is cleared";
  Execute(ZLWSaveDevicePC::CommandQuickLoad, &result);
  EXPECT_TRUE(result);
  EXPECT_EQ(database->loadedSlots, std::vector<int>{1});
  // The files are still complete, so this failure comes from the database's answer alone.
  database->loadAnswer = false;
  EXPECT_EQ(Execute(ZLWSaveDevicePC::CommandQuickLoad, &result), ZLWSaveDevicePC::StatusReadFailed);
  EXPECT_FALSE(result) << "a slot the engine refuses is no success";
  // Removes the second of the three parts; the other two and the level's own note of the save
  // remain.
  unlink((dir.path() + "/Saves/game1.2").c_str());
  EXPECT_EQ(Query(ZLWSaveDevicePC::CommandQuickLoad, &result), ZLWSaveDevicePC::StatusPartMissing);
  EXPECT_FALSE(result);
}

// Only the execution turns an unknown command down. The query answers true with StatusNoCheck, so
// a good answer there does not mean that the command exists.
TEST_F(SaveDeviceTest, AnUnknownCommandIsLoggedAndFails) {
  bool result = true;
  Execute(7, &result);
  EXPECT_FALSE(result);
  EXPECT_TRUE(log.Contains("ERROR: The save device has no command 7 on this platform; nothing was done"));
  EXPECT_EQ(Query(7, &result), ZLWSaveDevice::StatusNoCheck);
  EXPECT_TRUE(result);
}

TEST_F(SaveDeviceTest, FreeSpaceIsCheckedOnTheProfilesDrive) {
  s32 status = ZLWSaveDevice::StatusNoCheck;
  EXPECT_TRUE(device.CheckFreeSpace(&status));
  EXPECT_EQ(status, ZLWSaveDevice::StatusNoCheck);
}

// The state is looked up anew at each call: it turns to lost when the folder goes and back to
// normal when the folder returns, with no second InitPaths. A device that was not given its paths
// has no folder to lose and reports no trouble.
TEST_F(SaveDeviceTest, AProfilesFolderThatVanishesWhileRunningIsTheLostState) {
  ZLWSaveDevicePC fresh;
  EXPECT_EQ(fresh.GetCheckStatus(), ZLWSaveDevice::StatusNoCheck) << "no folder before InitPaths";
  EXPECT_EQ(device.GetCheckStatus(), ZLWSaveDevice::StatusNoCheck);
  std::filesystem::remove_all(Folder());
  EXPECT_EQ(device.GetCheckStatus(), ZLWSaveDevicePC::StateFolderLost);
  // A file where the folder was cannot hold profiles either.
  dir.Write("Docs/Warden/Profiles", Bytes("x"));
  EXPECT_EQ(device.GetCheckStatus(), ZLWSaveDevicePC::StateFolderLost);
  // Folder ends in a slash, which has to go before the plain file of that name can be removed.
  std::filesystem::remove(Folder().substr(0, Folder().size() - 1));
  std::filesystem::create_directory(Folder());
  EXPECT_EQ(device.GetCheckStatus(), ZLWSaveDevice::StatusNoCheck);
}

}  // namespace
