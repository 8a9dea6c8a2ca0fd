/*
 * Runs the engine's file layer against real files in a temporary folder: whole files and folders,
 * zip packs laid over the disk, saves, listings of exports and documents, loaded modules and files
 * written through a temporary one. The fixture makes that folder the project path, so a path below
 * it can be answered by a mounted pack as well as by the disk. Tests write through the engine and
 * look through plain system calls, or the other way round, so that an error made alike in both
 * directions shows. Messages are part of what is checked, through the captured log. Two save tests
 * use a file system whose writes can be made to fail after a given number.
 */
#include "engine/system/zsysfile.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysreplacefile.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/fszip.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "platform/win/pregistry.h"
#include "platform/win/pwin.h"
#include "tests/common/fulldisk.h"
#include "tests/common/lwtest.h"

// Exported by the test program like the engine's class records and tool functions.
extern "C" {
// C linkage keeps the two names unmangled and default visibility keeps them in the program's
// dynamic symbol table, where the export listing test looks for them by name.
__attribute__((visibility("default"))) int FileTest_ClassInfo = 1;
__attribute__((visibility("default"))) int FileTest_ExpFunc() { return FileTest_ClassInfo; }
}

namespace {

// A system whose project path and documents folder a test can set, so that nothing outside the
// temporary folder is used.
class FilesSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  void SetProjectPath(const std::string& path) { m_projectPath = path.c_str(); }
  zstring GetUserDocumentsFolder() override { return documents.c_str(); }
  std::string documents;
};

class SysFileTest : public ::testing::Test {
 protected:
  // Runs when all members are built. GlobalCom is shared by the tests of the program and is
  // cleared first, so that a test does not start with what an earlier one left there.
  SysFileTest() {
    GlobalCom.Clear();
    // The slash at the end belongs to the path: what follows it in a file name is the name asked
    // of the packs.
    system.SetProjectPath(dir.path() + "/");
    system.SetApplicationName("Warden");
  }

  bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  // Uses lstat, so a link counts even when its target is missing, and goes past the engine, which
  // might answer from a pack.
  static bool OnDisk(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
  }

  // Reads as the engine does, packs included unless diskOnly is set. The two texts in angle
  // brackets keep a missing file and a short read apart from an empty file in a failed comparison.
  std::string Read(const std::string& path, bool diskOnly = false) {
    int size = files.GetSize(path.c_str(), diskOnly);
    if (size < 0) return "<absent>";
    std::string content(size_t(size), '\0');
    if (files.ReadFile(path.c_str(), content.data(), size, 0, diskOnly) != size) return "<failed>";
    return content;
  }

  // A pack with one member per (name, content, DOS date) entry.
  void WritePack(const std::string& name,
                 const std::vector<std::tuple<const char*, std::string, u16>>& members) {
    FsZip_t* zip = files.CreateArchive(dir.File(name).c_str());
    // An ASSERT in a helper leaves the helper alone; the test goes on and fails later when it
    // mounts the pack.
    ASSERT_NE(zip, nullptr);
    for (const auto& [member, content, date] : members) {
      // In DOS format 0x6000 is 12 << 11, twelve o'clock. The time is the same for all members, so
      // the date alone decides which copy is newer.
      PFileTime time = PlatformDosToFileTime(date, 0x6000);
      zip->AddFileFromMemory(member, &time, content.data(), u32(content.size()));
    }
    files.CloseArchive(zip);
  }

  std::vector<std::string> Texts(STRINGREFTAB& list) {
    std::vector<std::string> texts;
    REFTABITER it;
    list.StartLoop(&it);
    while (uword* record = list.GetNextRecordNoCheck(&it)) texts.push_back(STRINGREFTAB::Text(record));
    return texts;
  }

  // Members are destroyed from last to first: the file system goes before the system, the folder,
  // the log and the environment it works with.
  CoreEnvironment env;
  LogCapture log;
  TempDir dir;
  FilesSystem system;
  ZSysFileWintel files;
};

// A DOS date holds years since 1980 from bit 9, the month from bit 5 and the day below: 0x5A21 is
// 45, 1, 1. Adding 0x20 moves it on by one month.
constexpr u16 Older = 0x5A21;  // 2025-01-01
constexpr u16 Newer = 0x5A41;  // 2025-02-01

}  // namespace

TEST_F(SysFileTest, WholeFilesOnDisk) {
  EXPECT_EQ(SysFile, &files);
  std::string path = dir.File("Data/Levels/One.TXT");
  // The backslashes must act as separators here, or the next write would find no folder to go to.
  files.MakeDirs((dir.path() + "\\Data\\Levels").c_str());
  ASSERT_TRUE(files.WriteFile(path.c_str(), "0123456789", 10, 4));
  EXPECT_EQ(dir.Read("Data/Levels/One.TXT"), "0123456789");
  // Either separator, any case.
  std::string other = dir.path() + "\\data\\levels\\one.txt";
  EXPECT_TRUE(files.Exists(other.c_str()));
  // A star alone asks whether the folder is there. It is not a general pattern: *.txt finds
  // nothing although One.TXT lies in that folder.
  EXPECT_TRUE(files.Exists((dir.path() + "/DATA/*").c_str()));
  EXPECT_FALSE(files.Exists((dir.path() + "/DATA/*.txt").c_str()));
  EXPECT_EQ(files.GetSize(other.c_str()), 10);
  char buffer[8] = {};
  // Three bytes from offset 6. The buffer was zeroed, so the text ends after them.
  EXPECT_EQ(files.ReadFile(other.c_str(), buffer, 3, 6), 3);
  EXPECT_STREQ(buffer, "678");
  EXPECT_TRUE(files.AppendFile(other.c_str(), "ab", 2));
  EXPECT_EQ(Read(other), "0123456789ab");
  EXPECT_EQ(files.GetSize(dir.File("none").c_str()), -1);
  EXPECT_EQ(files.ReadFile(dir.File("none").c_str(), buffer, 1), -1);
  EXPECT_FALSE(files.Exists(dir.File("none").c_str()));

  u64 stamp = files.GetStamp(other.c_str());
  // The 64-bit stamp is handed over as its low and high halves.
  EXPECT_FALSE(files.IsZeroStamp(u32(stamp), u32(stamp >> 32)));
  // A file's stamp and the system's stamp must be on one scale for this comparison to hold.
  EXPECT_LE(stamp, files.GetSystemStamp());
  PSystemTime local;
  ASSERT_TRUE(files.StampToLocalTime(stamp, &local));
  EXPECT_GE(local.year, 2024);
  EXPECT_EQ(files.GetStamp(dir.File("none").c_str()), 0u);
  EXPECT_GT(files.GetDiskFree(dir.path().c_str()), 0u);
  // A null file answers 0 bytes and an error line instead of failing the caller.
  EXPECT_EQ(files.ReadFromAt(nullptr, buffer, 1, 0), 0);
  EXPECT_TRUE(log.Contains("ERROR: Call to unimplemented function ZSysFileWintel::ReadFrom"));
}

TEST_F(SysFileTest, FailuresAreReportedAndNothingIsOverwritten) {
  dir.Write("a.txt", "first");
  dir.Write("b.txt", "second");
  // The target differs from b.txt in case alone and still counts as taken, so nothing is moved.
  EXPECT_FALSE(files.Rename(dir.File("a.txt").c_str(), dir.File("B.TXT").c_str()));
  EXPECT_TRUE(log.Contains("ZSysFileWintel::Rename failed"));
  EXPECT_FALSE(files.Copy(dir.File("a.txt").c_str(), dir.File("b.txt").c_str()));
  EXPECT_TRUE(log.Contains("ZSysFileWintel::Copy failed"));
  EXPECT_EQ(dir.Read("b.txt"), "second");
  EXPECT_TRUE(files.Copy(dir.File("a.txt").c_str(), dir.File("c.txt").c_str()));
  EXPECT_TRUE(files.Rename(dir.File("c.txt").c_str(), dir.File("d.txt").c_str()));
  EXPECT_EQ(dir.Read("d.txt"), "first");
  // Deleting finds d.txt under the other case; the second call fails because the first really
  // removed it.
  EXPECT_TRUE(files.Delete(dir.File("D.txt").c_str()));
  EXPECT_FALSE(files.Delete(dir.File("d.txt").c_str()));

  // Create does not make missing folders; a caller has to make them first, as the other tests do
  // with MakeDirs.
  EXPECT_EQ(files.Create(dir.File("no/such/folder.txt").c_str()), nullptr);
  EXPECT_TRUE(log.Contains("ZSysFileWintel::Create: Couldn't create file\"" + dir.File("no/such/folder.txt") +
                           "\", Error "));
  EXPECT_FALSE(files.CreateEmpty(dir.File("no/such/folder.txt").c_str()));
  EXPECT_EQ(files.OpenForAppend(dir.File("no/such/folder.txt").c_str()), nullptr);
  EXPECT_FALSE(files.AppendFile(dir.File("no/such/folder.txt").c_str(), "x", 1));
  // A write the device refuses is a failed write.
  EXPECT_FALSE(files.WriteFile("/dev/full", "0123456789", 10));
  // /dev/full opens like any file and refuses each write as a full disk would, so the failure
  // comes from the write and not from the open.
  EXPECT_TRUE(log.Contains("ZSysFileWintel::WriteTo failed : size(10) "));
}

TEST_F(SysFileTest, MakeDirsMakesEveryFolderOnTheWay) {
  // Mixes both separators and ends with one, which must not add a nameless folder.
  files.MakeDirs((dir.path() + "/a\\b\\c\\").c_str());
  EXPECT_TRUE(IsFolder(dir.File("a")));
  EXPECT_TRUE(IsFolder(dir.File("a/b")));
  EXPECT_TRUE(IsFolder(dir.File("a/b/c")));
  EXPECT_TRUE(log.Contains("Creating directory " + dir.File("a/b/c")));
  log.Clear();
  // The folder exists as a/b. With the log cleared before, the missing message shows that it was
  // found whatever the case and not made again.
  files.MakeDir((dir.path() + "/A/B").c_str());
  EXPECT_FALSE(log.Contains("Creating directory"));
}

TEST_F(SysFileTest, MountingReplacesTheExtensionAndHappensOnce) {
  files.MakeDirs(dir.File("data").c_str());
  WritePack("data/levels.zip", {{"levels/one.gms", "scene one", Older}});
  // The caller names a .gms file, but the archive beside it, levels.zip, is what gets mounted.
  std::string gms = dir.path() + "\\data\\levels.gms";
  uword* record = files.MountPack(gms.c_str(), false);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(files.IsPackMounted((dir.path() + "/data/levels.ZIP").c_str()));
  // Null here means already mounted, not failed: the count stays at 1, and no second record is
  // made.
  EXPECT_EQ(files.MountPack(gms.c_str(), true), nullptr);
  EXPECT_EQ(files.GetPacks()->GetCount(), 1);
  // Paths below the project folder are asked of the packs by their rest.
  EXPECT_EQ(Read(dir.path() + "/levels\\one.gms"), "scene one");
  EXPECT_TRUE(files.IsInPack((dir.path() + "/LEVELS/ONE.GMS").c_str()));
  // The archive name is what is left once the project folder is taken off.
  EXPECT_STREQ(files.ArchiveName((dir.path() + "/levels/one.gms").c_str()), "levels/one.gms");
  EXPECT_EQ(files.MountPack(dir.File("data/missing.gms").c_str(), false), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: unable to load big file \"" + dir.File("data/missing.gms") + "\""));
  // Without an extension there is nothing to replace, so the mount is refused.
  EXPECT_EQ(files.MountPack(dir.File("nodot").c_str(), false), nullptr);

  REFTAB sizes(4, 0);
  files.GetPackSizes(&sizes);
  // Asked of the disk alone, which makes it the size of the archive file itself.
  EXPECT_EQ(int(sizes.GetAt(0)), files.GetSize(dir.File("data/levels.zip").c_str(), true));
  files.PrintPacks();
  // The pack is kept under the name made at mounting, with .ZIP in capitals, though the file on
  // disk is levels.zip.
  EXPECT_TRUE(log.Contains("Zip file \"" + dir.path() + "/data/levels.ZIP\""));
  // The extensions form a list separated by commas, and one match is enough: the pack has a .gms
  // member and no .tex.
  EXPECT_TRUE(files.PackContains((dir.path() + "\\data\\levels.ZIP").c_str(), "tex,gms"));
  EXPECT_FALSE(files.PackContains((dir.path() + "/data/levels.ZIP").c_str(), "tex"));

  // Closing hides the members but keeps the pack's entry, so ReopenPack brings them back without
  // another mount. Unmounting drops the entry, and a second unmount finds none.
  files.ClosePack((dir.path() + "/data/levels.zip").c_str());
  EXPECT_EQ(Read(dir.path() + "/levels/one.gms"), "<absent>");
  files.ReopenPack((dir.path() + "/data/levels.zip").c_str());
  EXPECT_EQ(Read(dir.path() + "/levels/one.gms"), "scene one");
  EXPECT_TRUE(files.UnmountPack((dir.path() + "\\data\\levels.ZIP").c_str()));
  EXPECT_FALSE(files.UnmountPack((dir.path() + "/data/levels.ZIP").c_str()));
  // With the last pack gone the answer is null, not an empty table, so callers have to check it.
  EXPECT_EQ(files.GetPacks(), nullptr);
}

TEST_F(SysFileTest, NewerCopyWinsAcrossPacks) {
  WritePack("old.zip", {{"shared.txt", "old copy", Newer},
                        {"same.txt", "first pack", Older},
                        {"Pack.info", "old info", Newer},
                        {"only/old.txt", "kept", Older}});
  WritePack("new.zip", {{"SHARED.TXT", "new copy", Older},
                        {"same.txt", "second pack", Older},
                        {"pack.INFO", "new info", Older}});
  ASSERT_NE(files.MountPack(dir.File("old.zip").c_str(), false), nullptr);
  // Cleared between the mounts, so that the warnings checked below come from mounting the second
  // pack.
  log.Clear();
  ASSERT_NE(files.MountPack(dir.File("new.zip").c_str(), false), nullptr);

  // The older-mounted pack holds the newer stamp, so its copy stays; equal stamps keep the
  // earlier pack's copy; "pack." members always come from the newest pack.
  EXPECT_EQ(Read(dir.path() + "/shared.txt"), "old copy");
  EXPECT_EQ(Read(dir.path() + "/same.txt"), "first pack");
  EXPECT_EQ(Read(dir.path() + "/pack.info"), "new info");
  EXPECT_EQ(Read(dir.path() + "/only/old.txt"), "kept");
  EXPECT_TRUE(log.Contains("WARNING: Invalidating file"));
  EXPECT_TRUE(log.Contains("(file exists in newer version in zip archive"));
  // Neither equal stamps nor the "pack." members are reported as invalidated.
  EXPECT_EQ(log.text().find("same.txt"), std::string::npos);
  EXPECT_EQ(log.text().find("pack.INFO"), std::string::npos);

  // The same packs in the other order. The newer stamp still wins for shared.txt, but same.txt now
  // comes from new.zip, since with equal stamps the pack mounted first keeps its copy.
  files.UnmountAll();
  log.Clear();
  ASSERT_NE(files.MountPack(dir.File("new.zip").c_str(), false), nullptr);
  ASSERT_NE(files.MountPack(dir.File("old.zip").c_str(), false), nullptr);
  EXPECT_EQ(Read(dir.path() + "/shared.txt"), "old copy");
  EXPECT_EQ(Read(dir.path() + "/same.txt"), "second pack");
  EXPECT_TRUE(log.Contains("WARNING: Invalidating file"));

  // Takes the name out of both packs: the older copy does not step in for the newer one.
  files.InvalidateInPacks((dir.path() + "/shared.txt").c_str());
  EXPECT_FALSE(files.Exists((dir.path() + "/shared.txt").c_str()));
}

TEST_F(SysFileTest, LoadFilterKeepsFileTypesOnTheDisk) {
  WritePack("pack.zip",
            {{"art/wall.tex", "texture in pack", Older}, {"art/wall.txt", "text in pack", Older}});
  files.MakeDirs(dir.File("art").c_str());
  dir.Write("art/wall.tex", "texture on disk");
  dir.Write("art/wall.txt", "text on disk");
  ASSERT_NE(files.MountPack(dir.File("pack.zip").c_str(), false), nullptr);
  // Entries are separated by semicolons and may be written as .tex or as *.raw. A listed type is
  // read from the disk even though a mounted pack holds it.
  files.SetLoadFilter(".tex;.TEX;*.raw");
  EXPECT_EQ(Read(dir.path() + "/art/wall.tex"), "texture on disk");
  // This type is not in the filter, so the pack goes before the file on disk.
  EXPECT_EQ(Read(dir.path() + "/art/wall.txt"), "text in pack");
  // A null archive name means that the packs are not asked: here for want of an extension, and
  // next because .raw is in the filter.
  EXPECT_EQ(files.ArchiveName("noextension"), nullptr);
  EXPECT_EQ(files.ArchiveName("a/b.raw"), nullptr);
  files.RemoveLoadFilter(".tex");
  EXPECT_EQ(Read(dir.path() + "/art/wall.tex"), "texture in pack");
  // diskOnly passes over the packs for one call, whatever the filter says.
  EXPECT_EQ(Read(dir.path() + "/art/wall.tex", true), "texture on disk");
}

TEST_F(SysFileTest, ExportedPackFilesFormABigFile) {
  WritePack("pack.zip", {{"art/Wall.tex", "texture in pack", Older},
                         {"art/skip.wav", "sound", Older},
                         {"../outside.tex", "pack copy", Older}});
  files.MakeDirs(dir.File("art").c_str());
  dir.Write("art/wall.tex", "texture on disk");
  ASSERT_NE(files.MountPack(dir.File("pack.zip").c_str(), false), nullptr);
  files.SetLoadFilter(".tex");
  {
    // Counting lets ExportPackFiles return after its failed check, so the recorded condition can
    // be compared.
    ScopedFatalHook hook(ScopedFatalHook::Count);
    CHUNK none(0);
    files.ExportPackFiles(&none, nullptr);
    EXPECT_EQ(hook.checks(), std::vector<std::string>{"extensions && chunk"});
  }
  CHUNK root(0);
  files.ExportPackFiles(&root, "tex");
  // Two of the three members are .tex files; the sound is left out.
  EXPECT_EQ(root.CountChildren(), 2);
  // A member whose name leads out of the project folder never reads the disk.
  EXPECT_TRUE(log.Contains(
      "WARNING: Loading ../outside.tex from .zip while loadfilter for files of this type was on."));

  // CalcSize gives the size of the buffer and has to come before Write, which is handed the
  // address of the cursor.
  std::vector<u8> image(root.CalcSize(false));
  u8* cursor = image.data();
  root.Write(&cursor);
  // The source pack and the filter go first; otherwise the reads below could be answered by them
  // and not by the big file.
  files.UnmountAll();
  files.RemoveLoadFilter(".tex");
  ASSERT_TRUE(files.AddBigFile(image.data(), "GeomFiles"));
  EXPECT_TRUE(files.IsPackMounted("GeomFiles"));
  EXPECT_EQ(Read(dir.path() + "/ART/WALL.TEX"), "texture on disk");
  EXPECT_EQ(Read("..\\outside.tex"), "pack copy");
  EXPECT_FALSE(files.Exists((dir.path() + "/art/skip.wav").c_str()));
  // Without a list of extensions nothing can match, so the answer is false even for a mounted
  // pack.
  EXPECT_FALSE(files.PackContains("GeomFiles", nullptr));
}

TEST_F(SysFileTest, ArchivesAreCreatedInNewFolders) {
  FsZip_t* zip = files.CreateArchive((dir.path() + "\\out\\deep\\made.zip").c_str());
  ASSERT_NE(zip, nullptr);
  files.AddToArchive(zip, "hello.txt", "hello", 5);
  files.CloseArchive(zip);
  EXPECT_TRUE(IsFolder(dir.File("out/deep")));
  ASSERT_TRUE(files.AddPack(dir.File("out/deep/made.zip").c_str(), true));
  // A name without the project folder in front is asked of the packs as it stands.
  EXPECT_EQ(Read("hello.txt"), "hello");
}

TEST_F(SysFileTest, SavePartsRoundTripAndFailedWritesKeepTheOldFile) {
  zstring name;
  files.SetSavePath("S");
  files.SetSaveName("N");
  // Path, backslash, name, slot, dot and part in that order: slot 2 and part 3 give S\N2.3.
  files.BuildSaveFileName(&name, 2, 3);
  EXPECT_STREQ(name.c_str(), "S\\N2.3");
  zstring stored;
  // SetSavePath also stores the path as an option, which is where LoadSavePath takes it from.
  ASSERT_TRUE(system.GetOption("SavePath", &stored));
  EXPECT_STREQ(stored.c_str(), "S");

  files.SetSavePath("");
  files.LoadSavePath();  // the stored value comes back
  EXPECT_STREQ(files.GetSavePath().c_str(), "");
  files.SetSaveName("Game");
  files.BuildSaveFileName(&name, 1, 1);  // an empty save path takes the project's default
  EXPECT_EQ(std::string(name.c_str()), dir.path() + "/Save\\Game1.1");

  std::string part1 = "first part of the save", part2 = "second";
  ASSERT_TRUE(files.WriteSavePart(part1.data(), u32(part1.size()), 1, 1));
  ASSERT_TRUE(files.WriteSavePart(part2.data(), u32(part2.size()), 1, 2));
  EXPECT_EQ(files.GetSavePartSize(1, 1), -1) << "written parts wait beside the slot until committed";
  // Up to here the parts lay beside the slot under names ending in .new; the commit gives them
  // their real names.
  ASSERT_TRUE(files.CommitSave(1));
  EXPECT_EQ(files.GetSavePartSize(1, 1), int(part1.size()));
  std::string back(part1.size(), '\0');
  EXPECT_TRUE(files.ReadSavePart(back.data(), 1, 1));
  EXPECT_EQ(back, part1);
  EXPECT_EQ(dir.Read("Save/Game1.2"), part2);

  // A part that cannot be written leaves the committed one; one discarded never takes its place.
  mkdir(dir.File("Save/Game1.2.new").c_str(), 0755);
  // A folder made under the temporary name blocks the write, so the part fails before the
  // committed file is touched.
  EXPECT_FALSE(files.WriteSavePart("new", 3, 1, 2));
  rmdir(dir.File("Save/Game1.2.new").c_str());
  ASSERT_TRUE(files.WriteSavePart("new", 3, 1, 2));
  files.DiscardStagedSave(1);
  // After the discard nothing is staged, and committing nothing counts as success and changes
  // nothing.
  EXPECT_TRUE(files.CommitSave(1));
  EXPECT_EQ(dir.Read("Save/Game1.2"), part2);

  files.DeleteSave(1);
  EXPECT_EQ(files.GetSavePartSize(1, 1), -1);
  EXPECT_FALSE(files.ReadSavePart(back.data(), 1, 1));

  system.SetOption("SavePath", std::string(300, 'p').c_str());
  files.LoadSavePath();
  // The stored path has 300 characters and is cut to 127 when it is loaded.
  EXPECT_EQ(files.GetSavePath().length(), 127);
}

// A slot takes a save only whole: a part that cannot be written (the disk full at any part), or a
// place a part cannot take, leaves every part of the save before it as it was, and nothing staged.
TEST_F(SysFileTest, ASaveTakesItsSlotOnlyWhenEveryPartWasWritten) {
  FillingDiskFiles disk;
  disk.SetSavePath(dir.File("Save").c_str());
  disk.SetSaveName("Game");
  // Writes three parts and then commits. It stops at the first part that fails, without
  // committing, and leaves the discard to its caller.
  auto save = [&](const std::string& text) {
    for (int part = 1; part <= 3; ++part) {
      const std::string bytes = text + " part " + std::to_string(part);
      if (!disk.WriteSavePart(bytes.data(), u32(bytes.size()), 1, part)) return false;
    }
    return disk.CommitSave(1);
  };
  ASSERT_TRUE(save("old"));
  // Lets 0, 1 and 2 writes succeed in turn, so that the save breaks off at a different point each
  // time.
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    disk.writesLeft = failing;
    EXPECT_FALSE(save("new"));
    disk.DiscardStagedSave(1);
    // Enough writes again for the checks and the next round, which start from the same old save.
    disk.writesLeft = 1 << 30;
    for (int part = 1; part <= 3; ++part)
      EXPECT_EQ(dir.Read("Save/Game1." + std::to_string(part)), "old part " + std::to_string(part));
    for (int part = 1; part <= 3; ++part)
      EXPECT_FALSE(OnDisk(dir.File("Save/Game1." + std::to_string(part) + ".new")));
  }
  // A folder where part 3 belongs: checked before any part moves.
  ASSERT_EQ(unlink(dir.File("Save/Game1.3").c_str()), 0);
  // The folder stands under the real name of part 3, not its temporary one, so this tests the
  // commit's own check.
  ASSERT_EQ(mkdir(dir.File("Save/Game1.3").c_str(), 0755), 0);
  EXPECT_FALSE(save("new"));
  EXPECT_EQ(dir.Read("Save/Game1.1"), "old part 1");
  // Nobody called DiscardStagedSave this time: a failed save must have cleared its staged part by
  // itself.
  EXPECT_FALSE(OnDisk(dir.File("Save/Game1.1.new")));
}

// A part that is a link keeps leading where it led: the new part is written beside the link's target
// and takes its place, so a failed write never cuts the target.
TEST_F(SysFileTest, ASavePartThatIsALinkIsReplacedAtItsTargetNeverCut) {
  FillingDiskFiles disk;
  disk.SetSavePath(dir.File("Save").c_str());
  disk.SetSaveName("Game");
  mkdir(dir.File("Save").c_str(), 0755);
  mkdir(dir.File("elsewhere").c_str(), 0755);
  dir.Write("elsewhere/target", "the old save's part");
  ASSERT_EQ(symlink(dir.File("elsewhere/target").c_str(), dir.File("Save/Game1.1").c_str()), 0);
  // No write succeeds from here on. Had the target been opened for writing directly, it would
  // already be cut to nothing.
  disk.writesLeft = 0;
  EXPECT_FALSE(disk.WriteSavePart("new part", 8, 1, 1));
  EXPECT_EQ(dir.Read("elsewhere/target"), "the old save's part");
  disk.writesLeft = 1 << 30;
  ASSERT_TRUE(disk.WriteSavePart("new part", 8, 1, 1));
  EXPECT_EQ(dir.Read("elsewhere/target"), "the old save's part") << "nothing changes before the commit";
  ASSERT_TRUE(disk.CommitSave(1));
  struct stat info;
  // lstat looks at the link itself; stat would follow it and report a plain file in either case.
  ASSERT_EQ(lstat(dir.File("Save/Game1.1").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(dir.Read("elsewhere/target"), "new part");
  // A link that leads to no file is said and not written through.
  ASSERT_EQ(symlink(dir.File("elsewhere/none/x").c_str(), dir.File("Save/Game1.2").c_str()), 0);
  // The folder "none" does not exist, so there is no place beside the target for a temporary file.
  EXPECT_FALSE(disk.WriteSavePart("x", 1, 1, 2));
  EXPECT_TRUE(log.Contains("is a link that leads to no file; remove it to save in slot 1")) << log.text();
}

TEST_F(SysFileTest, SaveSlotsHoldOneDataFileEach) {
  std::string data = "slot data";
  // These calls answer 0 for success and -1 for failure, unlike the true and false of the save
  // parts.
  EXPECT_EQ(files.WriteSaveData(0, 0, "Slot One", data.data(), u32(data.size())), 0);
  EXPECT_EQ(dir.Read("Savegame/Slot One/savedata.bin"), data);
  int size = 0;
  EXPECT_EQ(files.GetSaveDataSize(0, 0, "Slot One", &size), 0);
  EXPECT_EQ(size, int(data.size()));
  EXPECT_EQ(files.QuerySaveData(0, 0, "Slot One", 0, 0, 0), 0);
  EXPECT_EQ(files.WriteSaveData(0, 0, "Second", "x", 1), 0);
  STRINGREFTAB slots(8);
  EXPECT_EQ(files.ListSaveSlots(0, 0, &slots), 0);
  std::vector<std::string> names = Texts(slots);
  // The order in which a folder lists its entries is not fixed, so the names are sorted before
  // they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Second", "Slot One"}));

  EXPECT_EQ(files.DeleteSaveData(0, 0, "Second"), 0);
  EXPECT_FALSE(IsFolder(dir.File("Savegame/Second")));
  // A slot that is not there is no error: the call succeeds and the size says -1. A name that is
  // refused makes the call itself answer -1, as below.
  EXPECT_EQ(files.GetSaveDataSize(0, 0, "Second", &size), 0);
  EXPECT_EQ(size, -1);

  // A failed write reports failure and keeps the old data.
  mkdir(dir.File("Savegame/Slot One/savedata.bin.tmp").c_str(), 0755);
  // A folder holds the temporary name savedata.bin.tmp, so the write fails before it reaches the
  // old data.
  EXPECT_EQ(files.WriteSaveData(0, 0, "Slot One", "new", 3), -1);
  EXPECT_EQ(dir.Read("Savegame/Slot One/savedata.bin"), data);

  // Names that would lead out of the slot's folder, split into two folders, look like a drive or
  // stand for the save folder itself are refused by all three calls.
  for (const char* bad : {"../escape", "a/b", "a\\b", "C:x", "..", ".", ""}) {
    log.Clear();
    EXPECT_EQ(files.WriteSaveData(0, 0, bad, "x", 1), -1) << bad;
    EXPECT_EQ(files.GetSaveDataSize(0, 0, bad, &size), -1) << bad;
    EXPECT_EQ(files.DeleteSaveData(0, 0, bad), -1) << bad;
    EXPECT_TRUE(log.Contains("ERROR: Save slot name")) << bad;
  }
  EXPECT_FALSE(files.Exists(dir.File("escape").c_str()));
  // Deleting the slot "." or "" would have meant the whole save folder, so it must still be there.
  EXPECT_TRUE(IsFolder(dir.File("Savegame")));
}

TEST_F(SysFileTest, DocumentFolderIsListed) {
  system.documents = dir.path() + "/Docs/";
  STRINGREFTAB list(8);
  files.ListDocumentFolder(&list, "Profiles");
  // Listing a missing folder makes it. The application name set in the fixture, Warden, stands
  // between the documents folder and the one asked for.
  EXPECT_TRUE(IsFolder(dir.File("Docs/Warden/Profiles")));
  EXPECT_EQ(list.GetCount(), 0);
  dir.Write("Docs/Warden/Profiles/player.pro", "p");
  files.ListDocumentFolder(&list, "Profiles");
  EXPECT_EQ(Texts(list), std::vector<std::string>{"player.pro"});
}

// The system's documents folder may hold a backslash in its name: the folder listed, and made when
// missing, is the one so named, never one the backslash would split it into.
TEST_F(SysFileTest, DocumentFolderWhoseNameHoldsABackslashIsTheOneListed) {
  ScopedEnvironmentVariable documents("XDG_DOCUMENTS_DIR", dir.File("back\\slash").c_str());
  // Taken from the platform's own function, which reads the variable just set, so the backslash
  // arrives the way a user's folder name would.
  system.documents = PlatformGetUserDocumentsFolder();
  STRINGREFTAB list(8);
  files.ListDocumentFolder(&list, "Profiles");
  EXPECT_TRUE(IsFolder(dir.File("back\\slash/Warden/Profiles")));
  // A folder named "back" would mean that the name was split at its backslash.
  EXPECT_FALSE(files.Exists(dir.File("back").c_str()));
  dir.Write("back\\slash/Warden/Profiles/player.pro", "p");
  files.ListDocumentFolder(&list, "Profiles");
  EXPECT_EQ(Texts(list), std::vector<std::string>{"player.pro"});
}

TEST_F(SysFileTest, ExportListingFindsClassRecordsOfTheProgram) {
  STRINGREFTAB classes(64), functions(16);
  // The test makes no file of this name; the exports listed are those of the running program,
  // where the two FileTest names are.
  files.ListModuleExports("COBALT.DLC", &classes, &functions);
  EXPECT_TRUE(classes.Contains("FileTest_ClassInfo"));
  EXPECT_TRUE(functions.Contains("FileTest_ExpFunc"));
  // A class record is listed among the classes and not a second time among the functions.
  EXPECT_FALSE(functions.Contains("FileTest_ClassInfo"));

  STRINGREFTAB none(8);
  // A caller may want one kind of export and pass null for the other; a module that is not found
  // adds nothing.
  files.ListExports("no-such-module.so", &none, nullptr);
  dir.Write("fake.so", "not a program at all, only some text");
  files.ListExports(dir.File("fake.so").c_str(), &none, &none);
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_TRUE(log.Contains("WARNING: No export table could be read"));

  // The dynamic symbol table's address maps to its own file position.
  FILE* exe = fopen(PlatformExecutablePath().c_str(), "rb");
  ASSERT_NE(exe, nullptr);
  // The program file is read here on its own, so the expected offsets come from its section
  // headers and not from the function being tested.
  Elf64_Ehdr header;
  ASSERT_EQ(fread(&header, sizeof header, 1, exe), 1u);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  fseek(exe, long(header.e_shoff), SEEK_SET);
  ASSERT_EQ(fread(sections.data(), sizeof(Elf64_Shdr), sections.size(), exe), sections.size());
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type == SHT_DYNSYM) {
      // Inside a section, address and file position move together: eight bytes past its address is
      // eight bytes past its offset.
      EXPECT_EQ(files.RvaToFileOffset(exe, header.e_shoff, section.sh_addr + 8), s64(section.sh_offset + 8));
    }
  }
  // An address near the top of the 64-bit range lies in no section, and the answer is -1.
  EXPECT_EQ(files.RvaToFileOffset(exe, header.e_shoff, ~u64(0) - 16), -1);
  fclose(exe);
}

TEST_F(SysFileTest, ModulesAreCountedByName) {
  void* first = files.LoadModule("libz.so.1");
  ASSERT_NE(first, nullptr);
  // Folder and case are left out of the comparison, so this is the same module with a second use
  // counted.
  EXPECT_EQ(files.LoadModule("\\some\\folder\\LIBZ.SO.1"), first);
  // True means that the module was really let go: after two loads the first call just lowers the
  // count, the second frees, and the third finds nothing to free.
  EXPECT_FALSE(files.FreeModule(first));
  EXPECT_TRUE(files.FreeModule(first));
  EXPECT_FALSE(files.FreeModule(first));
  EXPECT_EQ(files.LoadModule("no-such-library.so"), nullptr);
  EXPECT_NE(files.LoadModule("libz.so.1"), nullptr);  // freed by the file system's end
}

namespace {

// The two ways of writing a file through a temporary one and a rename (the engine's files and the
// options and controls files): a link, a FIFO or a folder of the name is never replaced.
class WriteThroughTemporaryTest : public SysFileTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter picks the writer, so that both have to keep the same rules in the tests below.
  bool Write(const std::string& path, const std::string& text) {
    return GetParam() ? files.WriteFileReplacing(path.c_str(), text.data(), u32(text.size()))
                      : ReplaceFileContents(path.c_str(), text.data(), text.size());
  }
  // Asks for the kind of the entry itself without following a link; S_IFMT masks away the
  // permission bits.
  static bool Is(const std::string& path, mode_t kind) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
  }
};

TEST_P(WriteThroughTemporaryTest, ARegularFileIsReplacedWhole) {
  dir.Write("plain.txt", "old contents");
  // The new text is shorter than the old one, so a write in place that left the tail would show.
  EXPECT_TRUE(Write(dir.File("plain.txt"), "new"));
  EXPECT_EQ(dir.Read("plain.txt"), "new");
}

TEST_P(WriteThroughTemporaryTest, ALinkStaysAndItsTargetIsWritten) {
  dir.Write("target.txt", "old contents");
  ASSERT_EQ(symlink(dir.File("target.txt").c_str(), dir.File("link.txt").c_str()), 0);
  EXPECT_TRUE(Write(dir.File("link.txt"), "new"));
  // Renaming a temporary file over the link's own name would have put a plain file here and left
  // the target as it was.
  EXPECT_TRUE(Is(dir.File("link.txt"), S_IFLNK));
  EXPECT_EQ(dir.Read("target.txt"), "new");
}

TEST_P(WriteThroughTemporaryTest, AFifoWithoutAReaderFailsAndStays) {
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing normally waits until a reader comes, so it matters that the call
  // returns at all, and with a failure.
  EXPECT_FALSE(Write(dir.File("fifo"), "new"));
  EXPECT_TRUE(Is(dir.File("fifo"), S_IFIFO));
}

TEST_P(WriteThroughTemporaryTest, AFolderFailsAndStays) {
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
  EXPECT_FALSE(Write(dir.File("folder"), "new"));
  EXPECT_TRUE(Is(dir.File("folder"), S_IFDIR));
}

// Runs each of these tests once for either writer; the names make a failure say which one it was,
// EngineFiles for true and OptionsFiles for false.
INSTANTIATE_TEST_SUITE_P(System, WriteThroughTemporaryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "EngineFiles" : "OptionsFiles");
                         });

}  // namespace
