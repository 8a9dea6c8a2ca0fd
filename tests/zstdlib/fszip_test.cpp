/*
 * Exercises FsZip_t on archives it writes itself, on ones the helpers build in memory and on ones
 * Info-ZIP's zip produces, some then damaged at chosen bytes. A typical test puts a file into the
 * temporary directory, opens it with Init and compares what ReadMember returns with the strings
 * the file was made from; refusals are checked through return values and the captured log. Bytes
 * to inspect or damage are located by the fixed ZIP record sizes: 30 for a local header, 46 for a
 * directory record and 22 for an end record. Tests that run an outside program skip themselves
 * when its first call fails.
 */
#include "engine/zstdlib/fszip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"
#include "tests/zstdlib/zipfixtures.h"

namespace {

class FsZipTest : public ::testing::Test {
 protected:
  // Declared first, so it is constructed before the log capture and the directory and destroyed
  // after them. Archives that are local to a test body are gone before any of the three.
  CoreEnvironment env;
  LogCapture log;
  TempDir dir;

  // An archive of our own: a compressible and an incompressible member, and a hidden one.
  std::string WriteMixedArchive(const char* name) {
    FsZip_t zip;
    EXPECT_TRUE(zip.Init(dir.File(name).c_str(), FsZip_t::ModeCreate));
    zip.AddFileFromMemory("Noise\\random.bin", nullptr, noise.data(), u32(noise.size()));
    zip.AddFileFromMemory("text/orders.txt", nullptr, text.data(), u32(text.size()));
    // Hiding applies to the members added from here until ShowNewMembers, so empty.txt below is a
    // normal member again. The tests count on this order of adding: noise is the first record in
    // the file and text the second.
    zip.HideNewMembers();
    zip.AddFileFromMemory("secret/hidden.txt", nullptr, hidden.data(), u32(hidden.size()));
    zip.ShowNewMembers();
    zip.AddFileFromMemory("empty.txt", nullptr, "", 0);
    EXPECT_FALSE(zip.HasError());
    zip.Flush();
    return dir.File(name);
  }

  // Turns both kinds of failure into marker strings, so one EXPECT_EQ can tell them apart:
  // "<absent>" when the directory has no such member, "<failed>" when it has one but its data
  // cannot be read in full. An empty member passes length 0 and must return 0.
  std::string ReadMember(FsZip_t& zip, const char* name) {
    int size = zip.GetFileSize(name);
    if (size < 0) return "<absent>";
    std::string content(size_t(size), '\0');
    if (zip.ReadFile(name, content.data(), size, 0) != size) return "<failed>";
    return content;
  }

  void WriteFile(const char* name, const std::string& bytes) {
    // Binary mode keeps the bytes as given on platforms that translate line ends. The stream is a
    // temporary, so the file is closed by the end of the statement and can be opened by the next
    // one.
    std::ofstream(dir.File(name), std::ios::binary) << bytes;
  }

  // googletest builds a new fixture for each test, so these strings are made afresh and an archive
  // from WriteMixedArchive can be compared with them throughout the test.
  std::string text = CompressibleText(100000);
  std::string noise = NoiseBytes(70000, 7);
  std::string hidden = "only the engine sees this";
};

// Output of "python3 -m zipfile -l <path>"; empty when it cannot run.
std::string StandardListing(const std::string& path) {
  return ProgramOutput({"python3", "-m", "zipfile", "-l", path.c_str()}).value_or("");
}

// Collects the names in the order ListFiles gives them, which the callers compare as well. Each
// name is copied into a std::string because the table holding the records ends with this function.
std::vector<std::string> Listed(FsZip_t& zip) {
  STRINGREFTAB list(16);
  zip.ListFiles(&list);
  std::vector<std::string> names;
  REFTABITER it;
  list.StartLoop(&it);
  while (uword* record = list.GetNextRecordNoCheck(&it)) names.push_back(STRINGREFTAB::Text(record));
  return names;
}

}  // namespace

// Lookups ignore case and take either slash, while the listing gives names with their case kept
// and backslashes turned into forward slashes. A name without its ending does not match, but a
// wildcard does. The hidden member can be read by name and is listed first, ahead of the normal
// ones in the order they were added.
TEST_F(FsZipTest, WrittenMembersReadBackInBothReadModes) {
  std::string path = WriteMixedArchive("mixed.zip");
  for (int mode : {FsZip_t::ModeRead, FsZip_t::ModePrecached}) {
    FsZip_t zip;
    ASSERT_TRUE(zip.Init(path.c_str(), mode));
    EXPECT_EQ(ReadMember(zip, "text/orders.txt"), text);
    EXPECT_EQ(ReadMember(zip, "noise/RANDOM.BIN"), noise);
    EXPECT_EQ(ReadMember(zip, "secret\\hidden.txt"), hidden);
    EXPECT_EQ(ReadMember(zip, "empty.txt"), "");
    EXPECT_FALSE(zip.Exists("text/orders"));
    EXPECT_TRUE(zip.Exists("*.TXT"));
    EXPECT_EQ(Listed(zip), (std::vector<std::string>{"secret/hidden.txt", "Noise/random.bin",
                                                     "text/orders.txt", "empty.txt"}));
  }

  // The incompressible member went in stored, with equal sizes; the text was deflated.
  std::string bytes = dir.Read("mixed.zip");
  // In a local header the method is at +8 (0 stored, 8 deflated), the packed size at +18 and the
  // full size at +22.
  EXPECT_EQ(LoadLE16(bytes.data() + 8), 0);
  EXPECT_EQ(LoadLE32(bytes.data() + 18), noise.size());
  EXPECT_EQ(LoadLE32(bytes.data() + 22), noise.size());
  // The second local header follows the first one's 30 fixed bytes, its name and its data: 30 + 16
  // + 70000 = 70046. This holds only while the writer adds no extra field and no data descriptor
  // to the stored member.
  size_t second = 30 + strlen("Noise/random.bin") + noise.size();
  EXPECT_EQ(LoadLE16(bytes.data() + second + 8), 8);
  EXPECT_LT(LoadLE32(bytes.data() + second + 18), text.size() / 4);
}

TEST_F(FsZipTest, StandardReaderListsOnlyTheNormalMembers) {
  std::string listing = StandardListing(WriteMixedArchive("listed.zip"));
  if (listing.empty()) GTEST_SKIP() << "python3 is not available";
  EXPECT_NE(listing.find("Noise/random.bin"), std::string::npos);
  EXPECT_NE(listing.find("text/orders.txt"), std::string::npos);
  EXPECT_NE(listing.find("empty.txt"), std::string::npos);
  EXPECT_EQ(listing.find("hidden"), std::string::npos);
}

TEST_F(FsZipTest, ReadsStandardArchivesOfOtherTools) {
  // The extra field is a two-letter tag, a little-endian length of 5 and five bytes, 9 in all. The
  // length is passed to std::string explicitly because the literal holds a zero byte, at which the
  // text would otherwise end.
  WriteFile(
      "standard.zip",
      StandardZip({{"a/B.TXT", text, true, ""},
                   {"raw.bin", "stored bytes", false, std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9)}}));
  FsZip_t zip;
  ASSERT_TRUE(zip.Init(dir.File("standard.zip").c_str(), FsZip_t::ModeRead));
  EXPECT_EQ(ReadMember(zip, "a\\b.txt"), text);
  // The local header's own extra field moves the data.
  EXPECT_EQ(ReadMember(zip, "raw.bin"), "stored bytes");
  PFileTime time;
  ASSERT_TRUE(zip.GetFileTime("raw.bin", &time));
  u16 date, dosTime;
  // The stamp is turned back into the packed DOS date and time words, the form in which a ZIP
  // record stores it.
  ASSERT_TRUE(PlatformFileTimeToDos(time, &date, &dosTime));
  EXPECT_EQ(date, 0x5A21);
  EXPECT_EQ(dosTime, 0x6000);
}

// Info-ZIP's zip writing to a pipe gives its members data descriptors, Zip64 ones with a Zip64
// extra field for a member it reads from a pipe (named "-"); writing such a member to a file, it
// puts a Zip64 end record and its locator in front of the end record.
TEST_F(FsZipTest, ArchivesInfoZipWritesFromAndToPipesReadBackByteForByte) {
  dir.Write("orders.txt", text);
  WriteFile("noise.bin", noise);
  const std::string orders = dir.File("orders.txt"), noisy = dir.File("noise.bin");
  std::optional<std::string> filesToPipe =
      ProgramOutput({"zip", "-q", "-j", "-", orders.c_str(), noisy.c_str()});
  // Only the first run of zip may skip the test. Once it has worked the program is known to be
  // there, so a failure of the later runs is a test failure.
  if (!filesToPipe) GTEST_SKIP() << "Info-ZIP's zip is not available (scripts/install-deps.sh installs it)";
  std::optional<std::string> pipeToPipe = ProgramOutput({"zip", "-q", "-", "-"}, text);
  const std::string toFile = dir.File("pipe-to-file.zip");
  ASSERT_TRUE(pipeToPipe && ProgramOutput({"zip", "-q", toFile.c_str(), "-"}, noise));
  // Checks the input rather than the reader: without a Zip64 end record in the file, the reads
  // below would pass without testing what they are meant to test.
  ASSERT_NE(dir.Read("pipe-to-file.zip").find("PK\x06\x06"), std::string::npos) << "no Zip64 end record";
  WriteFile("files-to-pipe.zip", *filesToPipe);
  WriteFile("pipe-to-pipe.zip", *pipeToPipe);

  FsZip_t files, piped, written;
  ASSERT_TRUE(files.Init(dir.File("files-to-pipe.zip").c_str(), FsZip_t::ModeRead)) << log.text();
  EXPECT_EQ(ReadMember(files, "orders.txt"), text);
  EXPECT_EQ(ReadMember(files, "noise.bin"), noise);
  ASSERT_TRUE(piped.Init(dir.File("pipe-to-pipe.zip").c_str(), FsZip_t::ModeRead)) << log.text();
  EXPECT_EQ(ReadMember(piped, "-"), text);
  ASSERT_TRUE(written.Init(toFile.c_str(), FsZip_t::ModePrecached)) << log.text();
  EXPECT_EQ(ReadMember(written, "-"), noise);
  EXPECT_EQ(Listed(written), std::vector<std::string>{"-"});
}

TEST_F(FsZipTest, Zip64EndRecordsWithClassicValuesAreRead) {
  WriteFile("zip64.zip",
            WithZip64EndRecords(StandardZip({{"one.txt", "first", false, ""}, {"two.txt", text, true, ""}})));
  FsZip_t zip;
  ASSERT_TRUE(zip.Init(dir.File("zip64.zip").c_str(), FsZip_t::ModeStreamed)) << log.text();
  EXPECT_EQ(ReadMember(zip, "one.txt"), "first");
  EXPECT_EQ(ReadMember(zip, "two.txt"), text);
  EXPECT_EQ(Listed(zip), (std::vector<std::string>{"one.txt", "two.txt"}));
}

// A classic field saturated at its maximum stands for a value only Zip64 holds: the archive is
// refused as one that needs Zip64, never read with the wrong value.
TEST_F(FsZipTest, ArchivesThatNeedZip64AreRefusedAsSuch) {
  const std::string plain = StandardZip({{"one.txt", "first", false, ""}});
  const std::string zip64 = WithZip64EndRecords(plain);
  // Without an archive comment the end record is the last 22 bytes. Its directory offset field is
  // at +16, which is 6 bytes before the end of the file.
  const size_t end = zip64.size() - 22, directory = LoadLE32(plain.data() + plain.size() - 6);
  // Takes the archive by value, so each case changes one field in its own copy. In the end record
  // +10 is the member count, +12 the directory size and +16 its offset; in a directory record +24
  // is the full size and +42 the local header offset.
  auto changed = [](std::string bytes, size_t at, u32 value, int width) {
    width == 2 ? StoreLE16(bytes.data() + at, u16(value)) : StoreLE32(bytes.data() + at, value);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string report;
  } cases[] = {
      {"directory offset", changed(zip64, end + 16, 0xFFFFFFFF, 4),
       "the end record's counts, size or offset"},
      {"directory size", changed(zip64, end + 12, 0xFFFFFFFF, 4), "the end record's counts, size or offset"},
      {"member count", changed(zip64, end + 10, 0xFFFF, 2), "the end record's counts, size or offset"},
      {"member size", changed(plain, directory + 24, 0xFFFFFFFF, 4), "a member's size or offset"},
      {"local header offset", changed(plain, directory + 42, 0xFFFFFFFF, 4), "a member's size or offset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("big.zip", c.bytes);
    // Every case writes the same file name, so a message left from an earlier case could satisfy
    // the check below or trip the one for "Broken".
    log.Clear();
    FsZip_t zip;
    EXPECT_FALSE(zip.Init(dir.File("big.zip").c_str(), FsZip_t::ModeRead));
    EXPECT_TRUE(
        log.Contains("ERROR: ZIPFS: Zip archive " + dir.File("big.zip") + " needs Zip64 (" + c.report))
        << log.text();
    EXPECT_FALSE(log.Contains("Broken"));
  }
}

TEST_F(FsZipTest, ReadsHonourTheOffsetAndStayInsideTheMember) {
  std::string path = WriteMixedArchive("ranges.zip");
  FsZip_t zip;
  ASSERT_TRUE(zip.Init(path.c_str(), FsZip_t::ModeRead));
  struct Case {
    const char* name;
    const std::string* content;
    // Length 0 asks for everything from the offset to the end of the member: with 100000 bytes of
    // text, offset 99990 gives 10 bytes.
    int offset, length;
  } cases[] = {{"text/orders.txt", &text, 50000, 100},
               {"text/orders.txt", &text, 99990, 0},
               {"Noise/random.bin", &noise, 123, 4567},
               {"Noise/random.bin", &noise, 69999, 1}};
  for (const Case& c : cases) {
    std::string expected =
        c.content->substr(size_t(c.offset), c.length ? size_t(c.length) : std::string::npos);
    std::string buffer(expected.size(), '\0');
    EXPECT_EQ(zip.ReadFile(c.name, buffer.data(), c.length, c.offset), int(expected.size())) << c.name;
    EXPECT_EQ(buffer, expected) << c.name << " at " << c.offset;
  }
  char buffer[16];
  // A range that runs over the end is refused as a whole, not shortened: 99990 + 16 is 6 bytes
  // more than the text has.
  EXPECT_EQ(zip.ReadFile("text/orders.txt", buffer, 16, 99990), -1);
  EXPECT_EQ(zip.ReadFile("Noise/random.bin", buffer, 1, 70001), -1);
  EXPECT_EQ(zip.ReadFile("missing", buffer, 1, 0), -1);
}

TEST_F(FsZipTest, StreamsDeliverMembersPieceByPiece) {
  std::string path = WriteMixedArchive("streams.zip");
  FsZip_t zip;
  ASSERT_TRUE(zip.Init(path.c_str(), FsZip_t::ModeStreamed));
  // The second argument is the mode. The member exists, so it is the mode 2 that is refused here,
  // while the next line fails for its name.
  EXPECT_EQ(zip.OpenStream("text/orders.txt", 2), nullptr);
  EXPECT_EQ(zip.OpenStream("missing", 3), nullptr);
  for (const auto& [name, content] :
       {std::pair{"text/orders.txt", &text}, std::pair{"Noise/random.bin", &noise}}) {
    IOStream_t* stream = zip.OpenStream(name, 3);
    ASSERT_NE(stream, nullptr);
    std::string read;
    // Neither member size is a multiple of 3001, so the last piece is a short one: after 33 full
    // pieces of the text 967 bytes remain.
    char piece[3001];
    int n;
    // Another read in between must not disturb the stream.
    EXPECT_EQ(ReadMember(zip, "secret/hidden.txt"), hidden);
    while ((n = zip.ReadStream(stream, piece, sizeof piece)) > 0) read.append(piece, size_t(n));
    // Tells a regular end, 0, from a failed read, -1; both would have ended the loop.
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(zip.IsStreamEnd(stream));
    EXPECT_EQ(read, *content);
    EXPECT_EQ(zip.WriteStream(stream, "x", 1), -1);
    zip.CloseStream(stream);
  }
  EXPECT_TRUE(log.Contains("ZIPFS: Stream write not implemented yet"));
}

TEST_F(FsZipTest, InvalidatedMembersAreAbsent) {
  std::string path = WriteMixedArchive("invalid.zip");
  FsZip_t zip;
  ASSERT_TRUE(zip.Init(path.c_str(), FsZip_t::ModeRead));
  EXPECT_TRUE(zip.SameContent("text/orders.txt", "TEXT/ORDERS.TXT"));
  EXPECT_FALSE(zip.SameContent("text/orders.txt", "empty.txt"));
  zip.Invalidate("TEXT\\ORDERS.TXT");
  EXPECT_FALSE(zip.Exists("text/orders.txt"));
  // orders.txt is the only member under text/, so the wildcard search has to pass over invalidated
  // members too. Of the four members written, three are left in the listing below.
  EXPECT_FALSE(zip.Exists("text/*"));
  char buffer[4];
  EXPECT_EQ(zip.ReadFile("text/orders.txt", buffer, 4, 0), -1);
  EXPECT_EQ(Listed(zip).size(), 3u);
  // Invalidations stay with the object when the archive is closed and opened again.
  zip.Close();
  zip.Reopen();
  EXPECT_TRUE(zip.IsInitialised());
  EXPECT_FALSE(zip.Exists("text/orders.txt"));
  EXPECT_TRUE(zip.Exists("empty.txt"));
}

TEST_F(FsZipTest, AddingNeedsAWritableArchive) {
  std::string path = WriteMixedArchive("readonly.zip");
  FsZip_t zip;
  ASSERT_TRUE(zip.Init(path.c_str(), FsZip_t::ModeRead));
  zip.AddFileFromMemory("new.txt", nullptr, "x", 1);
  EXPECT_TRUE(log.Contains("IOZIP: Cannot add file - filesystem not writable"));
  // A refused add returns nothing here, so the error flag and the log are the only signs of it.
  EXPECT_TRUE(zip.HasError());
  EXPECT_FALSE(zip.AddArchive(path.c_str()));
  EXPECT_TRUE(log.Contains("FsZip_t: Cannot write to readonly archive!"));
  zip.Save();
  EXPECT_TRUE(log.Contains("ZIPFS: Save: This method is unsupported by this filesystem"));
  zip.PrintStatus();
  EXPECT_TRUE(log.Contains("fs: '" + path + "' Offset = "));

  FsZip_t missing;
  EXPECT_FALSE(missing.Init(dir.File("none.zip").c_str(), FsZip_t::ModeRead));
  EXPECT_TRUE(log.Contains("ZIPFS: Cannot initialize archive " + dir.File("none.zip")));
  missing.PrintStatus();
  EXPECT_TRUE(log.Contains("fs not initialized"));
}

TEST_F(FsZipTest, CopiesAnotherArchiveWithItsStamps) {
  WriteFile("source.zip", StandardZip({{"one.txt", "first", false, ""}, {"two.txt", text, true, ""}}));
  dir.Write("disk.txt", "from the disk");
  FsZip_t target;
  ASSERT_TRUE(target.Init(dir.File("copy.zip").c_str(), FsZip_t::ModeCreate));
  target.SetLevel(9);
  EXPECT_TRUE(target.AddArchive(dir.File("source.zip").c_str()));
  EXPECT_TRUE(target.AddFile(dir.File("disk.txt").c_str(), "disk\\file.txt"));
  // Has to come before the add of absent.txt, which sets the error flag.
  EXPECT_FALSE(target.HasError());
  EXPECT_FALSE(target.AddFile(dir.File("absent.txt").c_str(), "absent.txt"));
  EXPECT_TRUE(target.HasError());
  EXPECT_TRUE(log.Contains("ZIPFS: Cannot read file '" + dir.File("absent.txt") + "'"));
  // The target is still open when the copy is read below, so Flush itself must leave a complete
  // archive on the disk.
  target.Flush();

  FsZip_t copy;
  ASSERT_TRUE(copy.Init(dir.File("copy.zip").c_str(), FsZip_t::ModeRead));
  EXPECT_EQ(ReadMember(copy, "one.txt"), "first");
  EXPECT_EQ(ReadMember(copy, "two.txt"), text);
  EXPECT_EQ(ReadMember(copy, "disk/file.txt"), "from the disk");
  PFileTime time;
  // Set to zero because the result of the conversion below is not checked; if it stored nothing,
  // the comparisons would fail instead of reading indeterminate values.
  u16 date = 0, dosTime = 0;
  ASSERT_TRUE(copy.GetFileTime("two.txt", &time));
  PlatformFileTimeToDos(time, &date, &dosTime);
  EXPECT_EQ(date, 0x5A21);
  EXPECT_EQ(dosTime, 0x6000);
}

TEST_F(FsZipTest, CopyingAnArchiveWithADamagedMemberFailsAndNamesIt) {
  std::string source = StandardZip({{"deflated.txt", text, true, ""}, {"stored.txt", "stored", false, ""}});
  // The first member's data starts at 30 + 12 = 42, so bytes 142 to 241 are changed, all inside
  // the deflate stream as long as that is over 200 bytes. The headers and the directory stay
  // intact, which lets the archive open and confines the failure to this member.
  for (size_t i = 100; i < 200; ++i) source[30 + strlen("deflated.txt") + i] ^= 0x5A;
  WriteFile("damaged.zip", source);
  FsZip_t target;
  ASSERT_TRUE(target.Init(dir.File("copy.zip").c_str(), FsZip_t::ModeCreate));
  // One unreadable member makes the call return false and sets the error flag, but the copying
  // goes on: stored.txt, which comes after it, must still arrive.
  EXPECT_FALSE(target.AddArchive(dir.File("damaged.zip").c_str()));
  EXPECT_TRUE(target.HasError());
  EXPECT_TRUE(log.Contains("ZIPFS: Cannot copy member 'deflated.txt' of archive " + dir.File("damaged.zip")))
      << log.text();
  target.Flush();
  // The members that could be read are copied still.
  FsZip_t copy;
  ASSERT_TRUE(copy.Init(dir.File("copy.zip").c_str(), FsZip_t::ModeRead));
  EXPECT_EQ(ReadMember(copy, "stored.txt"), "stored");
  EXPECT_EQ(ReadMember(copy, "deflated.txt"), "<absent>");
}

TEST_F(FsZipTest, DamagedArchivesEndWithAnError) {
  // WriteMixedArchive returns the full path while dir.Read takes a name inside the directory, so
  // the directory's path and the separator after it are cut off.
  std::string good = dir.Read(WriteMixedArchive("good.zip").substr(dir.path().size() + 1));
  // An archive of this writer with hidden members closes with two end records of 22 bytes. The
  // first starts 44 bytes before the end, and +16 in it is the directory offset.
  size_t directory = LoadLE32(good.data() + good.size() - 44 + 16);  // normal directory offset
  const std::string notAnArchive = "just some text that is long enough to hold an end record, but does not";
  struct Damage {
    const char* what;
    std::string bytes;
    std::string report;  // where the reader stood and what it met; empty: not checked
  } damages[] = {
      {"not an archive", notAnArchive,
       "at offset " + std::to_string(notAnArchive.size()) + " (no end record)"},
      {"cut inside the directory", good.substr(0, directory + 20) + good.substr(good.size() - 44), ""},
      {"directory offset past the end",
       [&] {
         std::string bad = good;
         // The offset is changed in both end records, so that neither of them still leads to a
         // directory.
         StoreLE32(bad.data() + bad.size() - 44 + 16, 0x7FFFFFF0);
         StoreLE32(bad.data() + bad.size() - 22 + 16, 0x7FFFFFF0);
         return bad;
       }(),
       "at offset " + std::to_string(0x7FFFFFF0) + " (directory start past the end of the file)"},
      {"name longer than the file",
       [&] {
         std::string bad = good;
         // At +28 a directory record holds its name length. Only the directory and the end records
         // follow this point, far less than 65535 bytes, so such a name must run past the end of
         // the file.
         StoreLE16(bad.data() + directory + 28, 0xFFFF);
         return bad;
       }(),
       "at offset " + std::to_string(directory) + " (member name past the end of the file)"},
  };
  for (const Damage& damage : damages) {
    WriteFile("bad.zip", damage.bytes);
    log.Clear();
    FsZip_t zip;
    EXPECT_FALSE(zip.Init(dir.File("bad.zip").c_str(), FsZip_t::ModeRead)) << damage.what;
    // After a failed Init the object can still be asked for members and must answer that it has
    // none.
    EXPECT_FALSE(zip.Exists("text/orders.txt"));
    EXPECT_TRUE(log.Contains("ERROR: ZIPFS: Broken zip archive " + dir.File("bad.zip") + " " + damage.report))
        << damage.what << ": " << log.text();
  }

  // An empty file is an empty archive.
  WriteFile("empty.zip", "");
  FsZip_t empty;
  EXPECT_TRUE(empty.Init(dir.File("empty.zip").c_str(), FsZip_t::ModeRead));
  EXPECT_FALSE(empty.Exists("*"));
}

TEST_F(FsZipTest, DamagedMemberDataFailsTheRead) {
  std::string good = StandardZip({{"deflated.txt", text, true, ""}, {"stored.txt", "stored", false, ""}});
  size_t directory = LoadLE32(good.data() + good.size() - 6);
  struct Damage {
    const char* what;
    std::string bytes;
    bool brokenHeader;   // reported as a broken archive through the fatal-error hook
    const char* report;  // what the report says the reader met
  } damages[] = {
      {"deflate data garbled", good, false, ""},
      {"local header missing", good, true, "no local header"},
      {"data beyond the end of the file", good, true, "member data past the end of the file"},
  };
  // The bytes are changed only now because the positions depend on the finished archive: the
  // deflate data of the first member, the signature of its local header at offset 0, and the
  // packed size at +20 of its directory record. None of this touches stored.txt, which must stay
  // readable in each case.
  for (size_t i = 100; i < 200; ++i) damages[0].bytes[30 + strlen("deflated.txt") + i] ^= 0x5A;
  StoreLE32(damages[1].bytes.data(), 0x12345678);
  StoreLE32(damages[2].bytes.data() + directory + 20, 0x7FFFFFF0);

  for (const Damage& damage : damages) {
    // Made anew for each case, so the calls counted belong to that case alone.
    ScopedFatalHook hook(ScopedFatalHook::Count);
    WriteFile("member.zip", damage.bytes);
    FsZip_t zip;
    ASSERT_TRUE(zip.Init(dir.File("member.zip").c_str(), FsZip_t::ModeRead)) << damage.what;
    EXPECT_EQ(ReadMember(zip, "stored.txt"), "stored") << damage.what;
    EXPECT_EQ(ReadMember(zip, "deflated.txt"), "<failed>") << damage.what;
    IOStream_t* stream = zip.OpenStream("deflated.txt", 3);
    if (damage.brokenHeader) {
      EXPECT_EQ(stream, nullptr) << damage.what;
      // One call comes from ReadFile inside ReadMember and one from OpenStream; both have to find
      // the local header. The file size is answered without a report.
      EXPECT_EQ(hook.calls(), 2) << damage.what;
      // The member's local header is the archive's first record.
      EXPECT_TRUE(log.Contains("ZIPFS: Broken .zip archive " + dir.File("member.zip") + " at offset 0 (" +
                               damage.report + ")"))
          << log.text();
      // No stream was opened, so there is nothing to read or close.
      continue;
    }
    ASSERT_NE(stream, nullptr);
    std::vector<char> buffer(text.size());
    EXPECT_EQ(zip.ReadStream(stream, buffer.data(), int(buffer.size())), -1);
    // A stream that has failed stays failed: even a request for a single byte must not deliver
    // data.
    EXPECT_EQ(zip.ReadStream(stream, buffer.data(), 1), -1);
    zip.CloseStream(stream);
    EXPECT_EQ(hook.calls(), 0);
  }
  // The log is not cleared between the cases, so these two checks cover the whole loop.
  EXPECT_TRUE(log.Contains("ZIPFS: Broken .zip archive"));
  EXPECT_TRUE(log.Contains("ZIPFS: Stream read failed"));
}

namespace {

// An archive Info-ZIP's zip wrote with the given options for one member, and the reason the reader
// must give for refusing it.
struct UndecodableCase {
  const char* what;
  std::vector<const char*> options;
  const char* reason;
};

class UndecodableMemberTest : public FsZipTest, public testing::WithParamInterface<UndecodableCase> {};

}  // namespace

// Such a member is named with the reason and never handed out as the bytes it holds; the plain
// member added beside it reads as before.
TEST_P(UndecodableMemberTest, IsRefusedWithItsNameAndTheReason) {
  dir.Write("orders.txt", text);
  dir.Write("plain.txt", "plain words");
  // Kept in named strings because the command holds only pointers to their characters, which must
  // stay valid until the program has run.
  const std::string archive = dir.File("tool.zip"), orders = dir.File("orders.txt"),
                    plain = dir.File("plain.txt");
  std::vector<const char*> command = {"zip", "-q", "-j"};
  command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
  command.insert(command.end(), {archive.c_str(), orders.c_str()});
  if (!ProgramOutput(command))
    GTEST_SKIP() << "Info-ZIP's zip is not available (scripts/install-deps.sh installs it)";
  // Added by a second run without the special options, so the same archive holds one member that
  // is refused and one that is plain.
  ASSERT_TRUE(ProgramOutput({"zip", "-q", "-j", archive.c_str(), plain.c_str()}));

  for (int mode : {FsZip_t::ModeRead, FsZip_t::ModePrecached}) {
    log.Clear();
    FsZip_t zip;
    ASSERT_TRUE(zip.Init(archive.c_str(), mode)) << log.text();
    EXPECT_TRUE(zip.Exists("orders.txt"));
    // The directory still knows the member and its size, so the result is "<failed>" and not
    // "<absent>".
    EXPECT_EQ(ReadMember(zip, "orders.txt"), "<failed>");
    EXPECT_EQ(zip.OpenStream("orders.txt", FsZip_t::ModeStreamed), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: ZIPFS: Cannot read member 'orders.txt' of archive " + archive + ": " +
                             GetParam().reason))
        << log.text();
    EXPECT_EQ(ReadMember(zip, "plain.txt"), "plain words");
  }
}

// The last argument names each test after its what field, so these must be unique and made of
// letters, digits or underscores only, as googletest demands.
INSTANTIATE_TEST_SUITE_P(
    InfoZip, UndecodableMemberTest,
    testing::Values(UndecodableCase{"StoredWithAPassword", {"-0", "-P", "secret"}, "it is encrypted"},
                    UndecodableCase{"DeflatedWithAPassword", {"-P", "secret"}, "it is encrypted"},
                    UndecodableCase{"Bzip2", {"-Z", "bzip2"}, "its compression method 12 is not supported"}),
    [](const testing::TestParamInfo<UndecodableCase>& info) { return std::string(info.param.what); });

// As unzip -t does, a read of the whole member and a stream at its end check the data against the
// member's CRC-32; a part of the member cannot be checked and is read as it is.
TEST_F(FsZipTest, MembersWhoseDataDoesNotMatchTheirCrcAreRefused) {
  dir.Write("orders.txt", text);
  WriteFile("noise.bin", noise);
  const std::string made = dir.File("made.zip"), orders = dir.File("orders.txt"),
                    noisy = dir.File("noise.bin");
  // The noise is added first and with -0, which puts its local header at offset 0 and its bytes
  // unpacked behind it. A single changed byte then spoils the content without breaking any
  // decoding.
  if (!ProgramOutput({"zip", "-q", "-j", "-0", made.c_str(), noisy.c_str()}))
    GTEST_SKIP() << "Info-ZIP's zip is not available (scripts/install-deps.sh installs it)";
  ASSERT_TRUE(ProgramOutput({"zip", "-q", "-j", made.c_str(), orders.c_str()}));
  std::string bytes = dir.Read("made.zip");
  ASSERT_EQ(LoadLE16(bytes.data() + 8), 0) << "the noise is stored";
  // A byte of the stored noise changed, and the text's CRC-32 in its directory record.
  const size_t noiseData = 30 + LoadLE16(bytes.data() + 26) + LoadLE16(bytes.data() + 28);
  bytes[noiseData + 1000] ^= 0x20;
  // The directory follows the data, so the name's last place is in the text's directory record.
  const size_t textRecord = bytes.rfind("orders.txt") - 46;
  // Confirms that stepping back over the 46 fixed bytes from the name has landed on a directory
  // record before its CRC-32 at +16 is changed.
  ASSERT_EQ(LoadLE32(bytes.data() + textRecord), FsZip_t::CentralSignature);
  // Flipping one bit makes the value wrong whatever it was. The deflate data and the local header
  // stay as they were, so the refusal must come from the directory's CRC-32.
  StoreLE32(bytes.data() + textRecord + 16, LoadLE32(bytes.data() + textRecord + 16) ^ 1);
  WriteFile("damaged.zip", bytes);
  const std::string archive = dir.File("damaged.zip");

  FsZip_t zip;
  ASSERT_TRUE(zip.Init(archive.c_str(), FsZip_t::ModeRead)) << log.text();
  for (const auto& [name, content] : {std::pair{"noise.bin", &noise}, std::pair{"orders.txt", &text}}) {
    SCOPED_TRACE(name);
    log.Clear();
    EXPECT_EQ(ReadMember(zip, name), "<failed>");
    const std::string refusal = "ERROR: ZIPFS: Cannot read member '" + std::string(name) + "' of archive " +
                                archive + ": its data does not match its CRC-32";
    EXPECT_TRUE(log.Contains(refusal)) << log.text();
    std::string part(100, '\0');
    // Bytes 2000 to 2099 lie behind the changed byte 1000 of the noise, so even there the part
    // equals the original content.
    EXPECT_EQ(zip.ReadFile(name, part.data(), 100, 2000), 100);
    EXPECT_EQ(part, content->substr(2000, 100));

    log.Clear();
    IOStream_t* stream = zip.OpenStream(name, FsZip_t::ModeStreamed);
    ASSERT_NE(stream, nullptr);
    std::vector<char> piece(4096);
    size_t delivered = 0;
    int n;
    while ((n = zip.ReadStream(stream, piece.data(), int(piece.size()))) > 0) delivered += size_t(n);
    EXPECT_EQ(n, -1);
    // The mismatch shows only once the last bytes have gone into the checksum. Earlier pieces are
    // already with the caller by then, but the read that completes the member returns -1, so the
    // total stays short of the full size.
    EXPECT_LT(delivered, content->size());
    zip.CloseStream(stream);
    EXPECT_TRUE(log.Contains(refusal)) << log.text();
  }
}
