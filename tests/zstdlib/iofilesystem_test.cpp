/*
 * Drives three sources of file data against small known contents: a file held in memory, a stdio
 * driver, and a pack image searched by name. Files on disk go to a temporary directory, while pack
 * images are made in memory by writing out a chunk tree. Return values and the captured log show
 * the results. Where a refusal is a failed check, a counting hook lets the test run on and compare
 * the recorded check texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/iofsaccess.h"
#include "engine/zstdlib/zbigfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"

namespace {

class FileSystemLayerTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
  TempDir dir;
};

// A big pack image: one file chunk per file, its name then a child tagged with the length.
std::vector<u8> BigPack(const std::vector<std::pair<std::string, std::string>>& files) {
  CHUNK root(0);
  for (const auto& [name, content] : files) {
    CHUNK* file = root.AddChild(1);
    file->AddString(name.c_str());
    file->AddChild(u32(content.size()))->AddData(content.data(), u32(content.size()));
  }
  // The buffer needs its full size before Write runs, because Write gets only a cursor and no
  // length to stop at.
  std::vector<u8> image(root.CalcSize(false));
  u8* cursor = image.data();
  root.Write(&cursor);
  return image;
}

}  // namespace

TEST_F(FileSystemLayerTest, PrecachedFileSeeksWithinItsSizeAndRefusesWrites) {
  dir.Write("data.bin", "0123456789abcdefghijklmnopqrstuvwxyz");
  IOFSMemoryAccess_t memory;
  void* handle = memory.Open(dir.File("data.bin").c_str(), "rb");
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(memory.IsValid(handle));
  // Seeks are held inside the 36 bytes: -10 from the start stops at 0, 10 past the end stops at
  // 36, and -10 from the end gives 26.
  EXPECT_EQ(memory.Seek(handle, -10, 0), 0);
  EXPECT_EQ(memory.Seek(handle, 10, 2), 36);
  EXPECT_EQ(memory.Seek(handle, -10, 2), 26);
  char buffer[100];
  EXPECT_EQ(memory.Read(buffer, 100, handle), 10u);
  EXPECT_EQ(std::string(buffer, 10), "qrstuvwxyz");
  EXPECT_TRUE(memory.IsEnd(handle));
  EXPECT_EQ(memory.Seek(handle, -4, 1), 32);
  EXPECT_EQ(memory.Tell(handle), 32);
  EXPECT_EQ(memory.Write("x", 1, handle), 0u);
  EXPECT_TRUE(log.Contains("IOFSMemoryAccess_t: Cannot write to precached memory!"));

  // In Count mode a failed check is recorded and the call returns, so the -1 and null results
  // below can be tested.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  int foreign = 0;
  EXPECT_EQ(memory.Tell(&foreign), -1);
  EXPECT_EQ(memory.Close(&foreign), -1);
  EXPECT_EQ(hook.calls(), 2);
  EXPECT_EQ(memory.Close(handle), 0);
  EXPECT_FALSE(memory.IsValid(handle));
  EXPECT_EQ(memory.Open(dir.File("missing.bin").c_str(), "rb"), nullptr);
  const std::string foreignHandle = "handle == &m_file && m_file.data";
  EXPECT_EQ(hook.checks(), (std::vector<std::string>{foreignHandle, foreignHandle, "file"}));
}

TEST_F(FileSystemLayerTest, StdioDriverReadsAndWritesThroughOneHandle) {
  IOFSAccess_t* stdio = IOFSStdioAccess_t::Instance();
  void* handle = stdio->Open(dir.File("Out.bin").c_str(), "wb+");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(stdio->Write("hello world", 11, handle), 11u);
  // C stdio requires a positioning call between writing and reading on one update stream; offset 6
  // is the w of "world".
  EXPECT_EQ(stdio->Seek(handle, 6, 0), 6);
  char buffer[16] = {};
  EXPECT_EQ(stdio->Read(buffer, sizeof buffer, handle), 5u);
  EXPECT_STREQ(buffer, "world");
  EXPECT_TRUE(stdio->IsEnd(handle));
  EXPECT_EQ(stdio->Close(handle), 0);
  // Names on disk are matched without regard to case, with either separator.
  void* again = stdio->Open((dir.path() + "\\OUT.BIN").c_str(), "rb");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(stdio->Seek(again, 0, 2), 11);
  stdio->Close(again);
  EXPECT_EQ(stdio->Open(dir.File("none").c_str(), "rb"), nullptr);
}

TEST_F(FileSystemLayerTest, BigFileFindsMembersWithoutRegardToCaseOrSeparator) {
  std::vector<u8> image = BigPack({{"A\\B.TEX", "texture bytes"}, {"levels\\one.gms", "scene"}});
  ZBigFile pack(image.data(), "GeomFiles");
  EXPECT_TRUE(pack.Exists("a/b.tex"));
  EXPECT_TRUE(pack.Exists("LEVELS/ONE.GMS"));
  EXPECT_FALSE(pack.Exists("a/b.te"));
  EXPECT_EQ(pack.GetFileSize("a\\b.tex"), 13);
  EXPECT_EQ(pack.GetFileSize("nothing"), -1);

  char buffer[32] = {};
  // The count comes before the offset: 8 skips "texture " and 8 + 5 = 13 stops exactly at the end
  // of the content.
  EXPECT_EQ(pack.ReadFile("a/b.tex", buffer, 5, 8), 5);
  EXPECT_EQ(std::string(buffer, 5), "bytes");
  // A count of 0 reads the whole content, not nothing.
  EXPECT_EQ(pack.ReadFile("a/b.tex", buffer, 0, 0), 13);
  EXPECT_EQ(std::string(buffer, 13), "texture bytes");
  // Ranges beyond the content are refused.
  EXPECT_EQ(pack.ReadFile("a/b.tex", buffer, 6, 8), -1);
  EXPECT_EQ(pack.ReadFile("a/b.tex", buffer, 1, 14), -1);
  EXPECT_EQ(pack.ReadFile("missing", buffer, 1, 0), -1);

  pack.PrintStatus();
  EXPECT_TRUE(log.Contains("ZBigFile::PrintStatus()"));
  EXPECT_TRUE(log.Contains("Name levels\\one.gms"));
  EXPECT_EQ(pack.OpenStream("a/b.tex", 3), nullptr);
  EXPECT_FALSE(pack.Init("x", 2));

  // Installed after OpenStream and Init, whose refusals are plain return values; the three calls
  // below each fail the same check instead.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  PFileTime time;
  EXPECT_FALSE(pack.GetFileTime("a/b.tex", &time));
  pack.ListFiles(nullptr);
  pack.MergeDirectory(nullptr);
  EXPECT_EQ(hook.checks(), std::vector<std::string>(3, "a big file is only read"));
}

TEST_F(FileSystemLayerTest, BigFileWithDamagedImageHoldsNothing) {
  std::vector<u8> image = BigPack({{"a.txt", "content"}});
  StoreLE32(image.data() + 12, 7);  // more file chunks than the root holds
  // Construction still completes on the bad count; the damage shows as a logged error and as names
  // that are not found.
  ZBigFile pack(image.data(), "Broken");
  EXPECT_FALSE(pack.Exists("a.txt"));
  EXPECT_TRUE(log.Contains("ERROR: Big file Broken is damaged"));

  // A file chunk without a content child counts as absent.
  CHUNK root(0);
  // Built by hand because BigPack gives every file a content child.
  root.AddChild(1)->AddString("empty.txt");
  std::vector<u8> bare(root.CalcSize(false));
  u8* cursor = bare.data();
  root.Write(&cursor);
  ZBigFile empty(bare.data(), "Bare");
  EXPECT_FALSE(empty.Exists("empty.txt"));
}
