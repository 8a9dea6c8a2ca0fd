// The save-game stream: part files with their directory, chunked buffers assembled in place, the
// typed encodings, and readers that refuse damaged parts and never read outside a buffer.
#include "engine/enginedata/zsavegame.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavepointer.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcompressedbuffer.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zmat3.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// Room for every writer here that gets a full save block. The interleaving test alone puts 45,458
// bytes of data into it, and a block that runs full fails the save.
constexpr u32 BlockSize = 200000;

std::vector<u8> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Bytes that deflate cannot shrink.
std::vector<u8> Noise(u32 size, u32 seed) {
  std::vector<u8> bytes(size);
  for (u8& b : bytes) {
    // A linear congruential step. The u32 wraps modulo 2^32, and a fixed seed gives the same bytes
    // on every run, so a failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after short periods and
    // would give deflate a pattern to shrink.
    b = u8(seed >> 16);
  }
  return bytes;
}

// One directory entry in the order it is stored, three little-endian words or 12 bytes. The key is
// the buffer's type, with 0 for the directory itself, and the offset counts from the start of the
// uncompressed image.
struct Entry {
  u32 key, size, offset;
};

// Parts take their slot's place as soon as they are written: these tests look at one part at a time.
class PartAtOnceFiles : public ZSysFileWintel {
 public:
  // The && keeps a part whose write failed from being committed. Success means that the part was
  // both written and moved into place, so a test can read the file right after Save returns.
  bool WriteSavePart(const void* data, u32 size, int slot, int part) override {
    return ZSysFileWintel::WriteSavePart(data, size, slot, part) && CommitSave(slot);
  }
};

// Gives each test its own save directory, plus helpers that take a part file apart or build one by
// hand. The file layout is thus checked independently of ZSaveGame and ZLoadGame.
class SaveStreamTest : public SceneTest {
 protected:
  SaveStreamTest() {
    files.SetSavePath(dir.path().c_str());
    files.SetSaveName("Game");
  }

  // Follows the naming that the save path and save name set in the constructor lead to: slot 1,
  // part 3 is "Game1.3".
  std::string PartName(int slot, int part) {
    return "Game" + std::to_string(slot) + "." + std::to_string(part);
  }
  std::vector<u8> ReadPart(int slot, int part) { return Bytes(dir.Read(PartName(slot, part))); }
  // Puts raw bytes in a part's place without going through the writer, which lets a test plant a
  // damaged, older or meaningless file.
  void WritePart(int slot, int part, const std::vector<u8>& bytes) {
    dir.Write(PartName(slot, part), std::string(bytes.begin(), bytes.end()));
  }

  // The uncompressed part a file holds.
  static std::vector<u8> Inflate(const std::vector<u8>& file) {
    // The file starts with three little-endian words: the length of the stored block, the length
    // of the uncompressed image, and a 6. The block follows at byte 12 and the check comes after
    // it.
    u32 length = LoadLE32(&file[0]), total = LoadLE32(&file[4]);
    EXPECT_EQ(file.size(), length + 12u + ZSaveGame::PartCheckSize);
    EXPECT_EQ(LoadLE32(&file[8]), 6u);
    std::vector<u8> image(total);
    ZCompressedBuffer block;
    // Byte 20 of the file is byte 8 of the block, the last of its 9 head bytes: 1 means the data
    // is stored as it is, 0 that it is deflated. Attach takes a writable pointer, hence the cast.
    block.Attach(const_cast<u8*>(&file[12]), length, total, file[20] == 1, 6);
    u32 produced = 0;
    EXPECT_TRUE(block.Decompress(image.data(), total, &produced));
    // The output length is compared as well, since a block that ends early would leave the rest of
    // the image at its initial zeros.
    EXPECT_EQ(produced, total);
    return image;
  }

  // A part file around an uncompressed image as a version before the check made it, or, checked,
  // as the writer makes it now: the check {"PSUM", CRC-32 of every byte before the CRC} after it.
  static std::vector<u8> PartFile(const std::vector<u8>& image, bool checked = false) {
    ZCompressedBuffer block;
    block.Compress(image.data(), u32(image.size()));
    std::vector<u8> file(12 + block.GetStoredLength());
    StoreLE32(&file[0], block.GetStoredLength());
    StoreLE32(&file[4], u32(image.size()));
    StoreLE32(&file[8], 6);
    memcpy(&file[12], block.GetBuffer(), block.GetStoredLength());
    if (checked) {
      const u8 mark[] = {'P', 'S', 'U', 'M'};
      // The mark goes in before the CRC is computed, so the CRC covers the header, the block and
      // the mark.
      file.insert(file.end(), mark, mark + 4);
      // crc32 with a null buffer returns zlib's starting value, which the outer call then runs
      // over the file as it stands, before the four bytes of the CRC are added.
      const u32 crc = u32(crc32(crc32(0, nullptr, 0), file.data(), uInt(file.size())));
      file.resize(file.size() + 4);
      StoreLE32(&file[file.size() - 4], crc);
    }
    return file;
  }

  // Reads the entry count from the first word and then that many entries. It does no bounds checks
  // of its own, so it is meant for images the writer made.
  static std::vector<Entry> Directory(const std::vector<u8>& image) {
    std::vector<Entry> entries(LoadLE32(&image[0]));
    for (size_t i = 0; i < entries.size(); ++i) {
      // Entry i starts behind the count and i entries of 12 bytes: entry 0 at byte 4, entry 1 at
      // byte 16.
      const u8* at = &image[4 + 12 * i];
      entries[i] = {LoadLE32(at), LoadLE32(at + 4), LoadLE32(at + 8)};
    }
    return entries;
  }

  // Declared before files and therefore destroyed after it, so the directory is still there while
  // files goes away.
  TempDir dir;
  PartAtOnceFiles files;
  // The memory a writer assembles its chunks in when the test hands it over. A writer built
  // without arguments gets no such block, and several tests run both ways to show that the result
  // is the same.
  std::vector<u8> block = std::vector<u8>(BlockSize);
};

// The smallest part there is. Even with no buffer selected the directory is written, and it lists
// itself.
TEST_F(SaveStreamTest, APartOfOnlyItsDirectory) {
  for (bool inBlock : {true, false}) {
    ZSaveGame writer = inBlock ? ZSaveGame(block.data(), BlockSize) : ZSaveGame();
    // Save returns true on failure, hence the ASSERT_FALSE around every save that should work.
    ASSERT_FALSE(writer.Save(1, 1));
    std::vector<u8> image = Inflate(ReadPart(1, 1));
    // One entry with key 0, size 16 and offset 0: the directory is the 4-byte count plus one entry
    // of 12 bytes.
    EXPECT_EQ(image, std::vector<u8>({1, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}));
  }
  ZLoadGame reader;
  ASSERT_TRUE(reader.Load(1, 1));
  EXPECT_FALSE(reader.HasBuffer(SAVEBUFFER_VERSIONANDSCENENAME));
  EXPECT_TRUE(log.Contains("All Buffers Loaded"));
}

// Buffers filled in pieces, several at once, so that their chunks interleave in the save block;
// one buffer of exactly one chunk, one a byte longer, one selected and left empty.
TEST_F(SaveStreamTest, BuffersComeBackWhateverTheirChunksAndOrder) {
  const struct {
    int type;
    std::vector<u8> bytes;
  } contents[] = {
      {SAVEBUFFER_EVENTSDATA, Noise(23456, 1)},
      {SAVEBUFFER_NEWGEOMS, Noise(5000, 2)},
      {SAVEBUFFER_GEOMSDATA, Noise(12001, 4)},
      {SAVEBUFFER_RESOURCEINFO, Noise(5001, 3)},
      {SAVEBUFFER_SCRIPTS, {}},
  };
  for (bool inBlock : {true, false}) {
    for (bool compressible : {true, false}) {
      SCOPED_TRACE(testing::Message() << "in block " << inBlock << ", compressible " << compressible);
      ZSaveGame writer = inBlock ? ZSaveGame(block.data(), BlockSize) : ZSaveGame();
      writer.SetPartRange(5, 21);
      // Pieces of 997 bytes do not divide a 5,000-byte chunk evenly. Five of them end at 4,985 and
      // the sixth runs to 5,982, so one WriteBytes call has to split its data between two chunks.
      for (u32 offset = 0; offset < 23456; offset += 997) {
        for (const auto& c : contents) {
          writer.SelectBuffer(c.type);
          const std::vector<u8>& bytes = compressible ? Bytes(std::string(c.bytes.size(), 'x')) : c.bytes;
          // Shorter buffers drop out once the offset passes their end. The empty one fails this
          // test from the start, so it is selected in every round but never written, and
          // bytes[offset] is not evaluated for it.
          if (offset < bytes.size())
            writer.WriteBytes(&bytes[offset], std::min<u32>(997, u32(bytes.size()) - offset));
        }
      }
      std::vector<std::vector<u8>> written;
      // The contents are fetched before Save, so what the reader returns is compared with what the
      // writer held and not with the part it came from.
      for (const auto& c : contents) written.push_back(writer.GetBuffer(c.type));
      ASSERT_FALSE(writer.Save(2, 3));

      std::vector<u8> file = ReadPart(2, 3);
      std::vector<u8> image = Inflate(file);
      // Incompressible parts are stored: the block is 9 bytes of head and the data.
      EXPECT_EQ(file[20], compressible ? 0 : 1);
      if (!compressible) {
        EXPECT_EQ(LoadLE32(&file[0]), image.size() + 9);
      }
      std::vector<Entry> entries = Directory(image);
      ASSERT_EQ(entries.size(), 6u);
      // The directory comes first, then the buffers by ascending type, whatever order they were
      // selected in. The empty SCRIPTS buffer, type 18, has an entry too.
      const u32 keys[] = {0, 7, 13, 15, 18, 19};
      u32 offset = 0;
      for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].key, keys[i]);
        // The buffers lie back to back without gaps. The directory takes 4 + 6 * 12 = 76 bytes, so
        // the first buffer starts at 76, and with 45,458 bytes of data the image ends at 45,534.
        EXPECT_EQ(entries[i].offset, offset);
        offset += entries[i].size;
      }
      EXPECT_EQ(entries[0].size, 4u + 12 * 6);
      EXPECT_EQ(offset, image.size());

      ZLoadGame reader;
      ASSERT_TRUE(reader.Load(2, 3));
      for (size_t i = 0; i < std::size(contents); ++i) {
        // Buffers are read in the order of the contents table, which differs from their order in
        // the part, so each must be found through its directory entry.
        reader.SelectBuffer(contents[i].type);
        std::vector<u8> back(written[i].size());
        reader.ReadBytes(back.data(), u32(back.size()));
        EXPECT_EQ(back, written[i]) << "type " << contents[i].type;
      }
      EXPECT_FALSE(reader.HasFailed());
    }
  }
  EXPECT_TRUE(log.Contains("savebuffer           EVENTSDATA size   23456"));
}

TEST_F(SaveStreamTest, AFullSaveBlockFailsTheSaveAndKeepsThePreviousFile) {
  // Stands for the save already on disk. Its three bytes need not form a valid part, because the
  // test only checks that they are still there after the failed save.
  WritePart(1, 3, {1, 2, 3});
  // Room for two chunks: a buffer of 5,000 bytes and the directory fit, 5,001 bytes do not.
  std::vector<u8> small(2 * ZSaveGame::ChunkPieceSize + 8);
  // 5,000 bytes fill one chunk and leave the second for the directory. 5,001 bytes need both
  // chunks for data, so the save fails when the directory asks for a third.
  for (u32 size : {5000u, 5001u}) {
    ZSaveGame writer(small.data(), u32(small.size()));
    writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    std::vector<u8> bytes = Noise(size, size);
    writer.WriteBytes(bytes.data(), size);
    // The save that works goes to part 2 and the one that fails to part 3, where the planted file
    // lies.
    bool failed = writer.Save(1, size == 5000 ? 2 : 3);
    EXPECT_EQ(failed, size == 5001);
  }
  // Two entries make a directory of 4 + 2 * 12 = 28 bytes, and the 5,000 data bytes follow.
  EXPECT_EQ(Inflate(ReadPart(1, 2)).size(), 16u + 12 + 5000);
  EXPECT_EQ(ReadPart(1, 3), std::vector<u8>({1, 2, 3}));
  EXPECT_TRUE(log.Contains("ERROR: Savegame buffer directory: the save block is full"));
}

TEST_F(SaveStreamTest, SeveralWritersShareABufferAndReadersResumeWhereTheyLeft) {
  ZSaveGame writer(block.data(), BlockSize);
  writer.SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  // Write returns the writer, so values can be chained; they land in the selected buffer in call
  // order.
  writer.Write(s32(1))->Write(s32(2));
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  writer.Write(s32(10));
  writer.SelectBuffer(SAVEBUFFER_ATTACHTABLE);  // continues behind 1, 2
  writer.Write(s32(3));
  ASSERT_FALSE(writer.Save(1, 3));

  ZLoadGame reader;
  ASSERT_TRUE(reader.Load(1, 3));
  s32 a = 0, b = 0, c = 0, d = 0;
  // Each buffer keeps its own read position. Reading 1, going over to GEOMSDATA for the 10 and
  // coming back must continue with 2, and not start again at 1.
  reader.SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  reader.Read(&a);
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  reader.Read(&d);
  reader.SelectBuffer(SAVEBUFFER_ATTACHTABLE);
  reader.Read(&b);
  reader.Read(&c);
  EXPECT_EQ(std::vector<s32>({a, b, c, d}), std::vector<s32>({1, 2, 3, 10}));
}

TEST_F(SaveStreamTest, PositionsMoveBackToOverwriteAndForwardOverZeros) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_INFOBLOCK);
  writer.WriteBytes("abcdefghij", 10);
  // Moving back does not cut the buffer. The two bytes replace c and d, the position ends at 4,
  // and the bytes from e to j stay.
  writer.SetPosition(2);
  writer.WriteBytes("XY", 2);
  EXPECT_EQ(writer.GetPosition(), 4u);
  EXPECT_EQ(writer.GetBuffer(SAVEBUFFER_INFOBLOCK), Bytes("abXYefghij"));
  // Position 10,003 lies in the third chunk, while the data ends at byte 10 of the first. The gap
  // from 10 to 10,002 must read as zeros and the buffer grows to 10,004 bytes with the last write.
  writer.SetPosition(5000 * 2 + 3);  // across chunks
  writer.WriteBytes("!", 1);
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_INFOBLOCK);
  ASSERT_EQ(bytes.size(), 10004u);
  EXPECT_EQ(bytes[9], 'j');
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[10002], 0);
  EXPECT_EQ(bytes[10003], '!');
}

// Typed values go straight into the current chunk while it has room, and through the byte path
// where one reaches across a chunk's end: the bytes are the same either way, in both buffers of an
// interleaved writer, after the position moved back, and the reader gets every value back, across
// buffers and past a buffer's end.
TEST_F(SaveStreamTest, TypedValuesAcrossChunksAndBuffersMatchTheirBytes) {
  std::vector<u8> expected[2];
  // Builds the reference by copying each value's memory, which equals the stream's little-endian
  // form on the platform the engine runs on.
  auto append = [&](int which, const void* value, size_t size) {
    const u8* bytes = static_cast<const u8*>(value);
    expected[which].insert(expected[which].end(), bytes, bytes + size);
  };
  ZSaveGame writer(block.data(), BlockSize);
  const int types[2] = {SAVEBUFFER_GEOMSDATA, SAVEBUFFER_EVENTSDATA};
  for (int i = 0; i < 3000; ++i) {  // about 23 bytes a round: several chunks each
    // Every seventh round goes to the second buffer, 429 of the 3,000. At 19 bytes a round this
    // gives 48,849 bytes in the first buffer and 8,151 in the second, so both run over more than
    // one chunk.
    const int which = i % 7 == 0 ? 1 : 0;
    writer.SelectBuffer(types[which]);
    const s32 word = i * 3;
    const float real = float(i) / 8;
    const u8 byte = u8(i);
    const s16 half = s16(-i);
    const u64 wide = u64(i) << 40 | 5;
    // The mixed sizes make values straddle chunk ends. In the first buffer the 264th record starts
    // at 263 * 19 = 4,997, so its first word takes bytes 4,997 to 5,000 and crosses into the
    // second chunk.
    writer.Write(word)->Write(real)->Write(byte)->Write(half)->Write(wide);
    append(which, &word, 4);
    append(which, &real, 4);
    append(which, &byte, 1);
    append(which, &half, 2);
    append(which, &wide, 8);
  }
  EXPECT_EQ(writer.GetBuffer(types[0]), expected[0]);
  EXPECT_EQ(writer.GetBuffer(types[1]), expected[1]);
  writer.SelectBuffer(types[0]);
  // The end is remembered because overwriting moves the position into the middle, and the last
  // write below has to append again.
  const u32 end = writer.GetPosition();
  writer.SetPosition(4998);  // two bytes before the first chunk's end: a word goes across
  // The word covers bytes 4,998 to 5,001 and the single byte lands on 5,002, which leaves the
  // position at 5,003. The expected bytes get the same patch.
  writer.Write(s32(-1))->Write(u8(9));
  memset(&expected[0][4998], 0xFF, 4);
  expected[0][5002] = 9;
  EXPECT_EQ(writer.GetPosition(), 5003u);
  EXPECT_EQ(writer.GetBuffer(types[0]), expected[0]);
  writer.SetPosition(end);
  writer.Write(u8(1));
  expected[0].push_back(1);
  EXPECT_EQ(writer.GetBuffer(types[0]), expected[0]);

  ZLoadGame reader;
  reader.SetBuffer(types[0], expected[0]);
  reader.SetBuffer(types[1], expected[1]);
  for (int i = 0; i < 3000; ++i) {
    const int which = i % 7 == 0 ? 1 : 0;
    reader.SelectBuffer(types[which]);
    s32 word = 0;
    float real = 0;
    u8 byte = 0;
    s16 half = 0;
    u64 wide = 0;
    reader.Read(&word);
    reader.Read(&real);
    reader.Read(&byte);
    reader.Read(&half);
    reader.Read(&wide);
    // The rounds below 200 put 171 records into the first buffer, 3,249 bytes, well short of the
    // patch at 4,998. Later rounds are still read to move the position, but their values are not
    // compared.
    if (which == 1 || i < 200) {  // the first buffer was overwritten around 5000
      ASSERT_EQ(word, i * 3) << i;
      ASSERT_EQ(real, float(i) / 8);
      ASSERT_EQ(byte, u8(i));
      ASSERT_EQ(half, s16(-i));
      ASSERT_EQ(wide, u64(i) << 40 | 5);
    }
  }
  reader.SelectBuffer(types[0]);
  // Only the single byte appended after the overwrite is left, so 3,000 rounds of reads took
  // exactly the bytes that were written.
  EXPECT_EQ(reader.GetPosition(), u32(expected[0].size()) - 1);
  u8 last = 0;
  reader.Read(&last);
  EXPECT_EQ(last, 1);
  EXPECT_FALSE(reader.HasFailed());
  // Starts at -1 so that the 0 below must have come from the read, which overwrites its target
  // even when no bytes are left.
  s32 past = -1;
  reader.Read(&past);
  EXPECT_EQ(past, 0);
  EXPECT_TRUE(reader.HasFailed());
  reader.SetPosition(2);  // the position moves, the failure stays
  s16 again = 0;
  reader.Read(&again);
  EXPECT_EQ(again, s16(0x0000));  // bytes 2-3 of the first word, 0
  EXPECT_EQ(reader.GetPosition(), 4u);
}

// Bytes written whole that end on a chunk's last byte, then a value: the value follows the bytes.
// (Texts are written so: their length as a value, then their bytes.)
TEST_F(SaveStreamTest, AValueAfterBytesEndingAChunkComesAfterThem) {
  ZSaveGame writer(block.data(), BlockSize);
  writer.SelectBuffer(SAVEBUFFER_MESSAGES);
  writer.Write(s32(7));
  // With the 4 bytes of the first value this fills the chunk to its last byte. The next value
  // finds no room in it and must open a new chunk, not write over the end of the old one.
  const std::vector<u8> bytes(ZSaveGame::ChunkDataSize - 4, 0xAB);
  writer.WriteBytes(bytes.data(), u32(bytes.size()));
  writer.Write(s32(9));
  std::vector<u8> expected = {7, 0, 0, 0};
  expected.insert(expected.end(), bytes.begin(), bytes.end());
  expected.insert(expected.end(), {9, 0, 0, 0});
  EXPECT_EQ(writer.GetBuffer(SAVEBUFFER_MESSAGES), expected);
}

// A record read gives what one typed read per field gives, at the end of a buffer too: the fields
// that fit, zeros after them, the reader failed and left at the end.
TEST_F(SaveStreamTest, RecordReadsMatchFieldReadsUpToAndPastTheEnd) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  // Each record takes 4 + 4 + 1 = 9 bytes, so the hundred whole ones end at 900.
  for (int i = 0; i < 100; ++i) writer.Write(s32(-i))->Write(float(i) / 4)->Write(u8(i));
  // Only 6 bytes follow the whole records, which puts the end of the buffer at 906.
  writer.Write(s32(77))->Write(u16(0x1234));  // a last record cut short
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, writer.GetBuffer(SAVEBUFFER_GEOMSDATA));
  reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  for (int i = 0; i < 100; ++i) {
    s32 word = 1;
    float real = 1;
    u8 byte = 1;
    reader.ReadRecord(&word, &real, &byte);
    ASSERT_EQ(word, -i);
    ASSERT_EQ(real, float(i) / 4);
    ASSERT_EQ(byte, u8(i));
  }
  EXPECT_EQ(reader.GetPosition(), 900u);
  EXPECT_FALSE(reader.HasFailed());
  s32 word = 0;
  u16 half = 0;
  // The fields expected to come back as zero start at other values, so a read that left them alone
  // would show.
  float real = -1;
  u64 wide = 5;
  // The record asks for 4 + 2 + 4 + 8 = 18 bytes and 6 are left. The word and the half fit, the
  // other two become zero, and the position stops at 906 without running past the end.
  reader.ReadRecord(&word, &half, &real, &wide);
  EXPECT_EQ(word, 77);
  EXPECT_EQ(half, 0x1234);
  EXPECT_EQ(real, 0.0f);
  EXPECT_EQ(wide, 0u);
  EXPECT_TRUE(reader.HasFailed());
  EXPECT_EQ(reader.GetPosition(), 906u);
}

// Writes every typed value and reads it back; a few encodings are checked byte by byte.
TEST_F(SaveStreamTest, EveryTypedEncodingRoundTrips) {
  u8* bufData = static_cast<u8*>(EngineAlloc(100));
  u8* animData = static_cast<u8*>(EngineAlloc(50));
  // Pointers can be saved only relative to blocks the engine knows. This makes the two allocations
  // known, and SetPrimitiveBuffer below does the same for the array.
  database->SetSceneBlocks(bufData, animData);
  u8 primitives[64];
  ZSavePointer::SetPrimitiveBuffer(primitives, sizeof primitives);
  ZBaseGeom* node = Make("target");

  // Each record is a reference followed by two extra words, so record[0] is the reference and
  // record[1] and record[2] are free for data.
  REFTAB records(4, 2);
  for (uword i = 0; i < 3; ++i) {
    uword* record = records.Add(i * 10);
    record[1] = i + 1;
    record[2] = 0xFFFFFFFF;
  }
  SMALLREFTAB refs;
  for (uword ref : {uword(5), uword(0), uword(7)}) refs.Add(ref);
  SORTLINKREFTAB sorted(4, 0);
  // The records go in out of order. Sorted by value they are 12 at -1.0, then 11 and 13 at 2.5,
  // and the reader must give back that order, ties included.
  sorted.AddSorted(11, 2.5f, 0);
  sorted.AddSorted(12, -1.0f, 0);
  sorted.AddSorted(13, 2.5f, 2);  // after the record of the same value
  SORTLINKREFTAB2 pairs(4, 0);
  pairs.AddSorted(21, 1.0f, 9.0f);
  pairs.AddSorted(22, 0.5f, 3.0f);
  ZMat3 mat;
  Mat3FromAxisAngleDeg(mat, 30.0f, 0.0f, 1.0f, 0.0f);

  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GAMEDATA);
  writer.Write(s32(-5))->Write(s16(-2))->Write(u32(0xDEADBEEF))->Write(u16(65535))->Write(1.25f);
  writer.Write(s64(-1234567890123))->Write(u64(0xFEDCBA9876543210ull))->Write(u8(200));
  // Positions are noted before each group whose bytes are checked. The numbers ahead take 4 + 2 +
  // 4 + 2 + 4 + 8 + 8 + 1 = 33 bytes, so the strings begin at 33.
  u32 strings = writer.GetPosition();
  writer.Write("ab")->Write(static_cast<const char*>(nullptr))->Write("");
  u32 bools = writer.GetPosition();
  // Eight flags share one byte, the first in the lowest bit. The first and the last are set here:
  // 1 + 128 = 0x81.
  writer.WriteBools(true, false, false, false, false, false, false, true);
  writer.Write(node->GetOwner())->Write(ZVec3{1.0f, 2.0f, 3.0f})->Write(mat);
  u32 pointers = writer.GetPosition();
  writer.WritePointer(nullptr)->WritePointer(bufData + 99)->WritePointer(animData + 3);
  writer.WritePointer(primitives + 8);
  writer.Write(&records)->Write(&refs)->Write(&sorted)->Write(&pairs);
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_GAMEDATA);

  // A string is its length with the terminator counted, then its bytes: "ab" is 3, 'a', 'b', 0. A
  // null string is a length of 0 with nothing behind it.
  const u8 stringBytes[] = {3, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(&bytes[strings], stringBytes, sizeof stringBytes));
  EXPECT_EQ(bytes[bools], 0x81);
  // A pointer is saved as two words, a tag for the block and the offset in it: 1 for null, 2 and 3
  // for the two scene blocks, 4 for the primitive buffer.
  const u32 pointerWords[] = {1, 0, 2, 99, 3, 3, 4, 8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(LoadLE32(&bytes[pointers + 4 * i]), pointerWords[i]);

  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GAMEDATA, bytes);
  reader.SelectBuffer(SAVEBUFFER_GAMEDATA);
  s32 i32;
  s16 i16;
  u32 w32;
  u16 w16;
  float f;
  s64 i64;
  u64 w64;
  u8 b;
  // The stream carries no type marks, so the reads must repeat the writes in the same order and
  // widths. One wrong width would shift everything behind it.
  reader.Read(&i32), reader.Read(&i16), reader.Read(&w32), reader.Read(&w16), reader.Read(&f);
  reader.Read(&i64), reader.Read(&w64), reader.Read(&b);
  EXPECT_EQ(i32, -5);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(w32, 0xDEADBEEF);
  EXPECT_EQ(w16, 65535);
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(i64, -1234567890123);
  EXPECT_EQ(w64, 0xFEDCBA9876543210ull);
  EXPECT_EQ(b, 200);
  char* text = nullptr;
  reader.Read(&text);
  EXPECT_STREQ(text, "ab");
  // Reading into a char* allocates the text, and the caller has to release it with EngineFree.
  EngineFree(text);
  reader.Read(&text);
  EXPECT_EQ(text, nullptr);  // a null string is null through the allocating read
  char room[8] = "zzz";
  reader.Read(room, sizeof room);
  EXPECT_STREQ(room, "");
  bool flags[8];
  reader.ReadBools(&flags[0], &flags[1], &flags[2], &flags[3], &flags[4], &flags[5], &flags[6], &flags[7]);
  EXPECT_EQ(std::vector<bool>(flags, flags + 8),
            std::vector<bool>({true, false, false, false, false, false, false, true}));
  s32 ref = 0;
  ZVec3 v;
  ZMat3 m;
  reader.Read(&ref), reader.Read(&v), reader.Read(&m);
  EXPECT_EQ(u32(ref), database->RefFromNode(node));
  EXPECT_EQ(v, (ZVec3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(0, memcmp(&m, &mat, sizeof m));
  // Tag and offset turn back into an address inside the block registered now. The same blocks are
  // still set here, so the very same pointers come back.
  EXPECT_EQ(reader.ReadPointer(), nullptr);
  EXPECT_EQ(reader.ReadPointer(), bufData + 99);
  EXPECT_EQ(reader.ReadPointer(), animData + 3);
  EXPECT_EQ(reader.ReadPointer(), primitives + 8);

  // The tables to read into are built with the same number of extra words as those written.
  REFTAB recordsBack(4, 2);
  SMALLREFTAB refsBack;
  SORTLINKREFTAB sortedBack(4, 0);
  SORTLINKREFTAB2 pairsBack(4, 0);
  refsBack.Add(99);  // emptied before reading
  reader.Read(&recordsBack), reader.Read(&refsBack), reader.Read(&sortedBack), reader.Read(&pairsBack);
  ASSERT_EQ(recordsBack.GetCount(), 3);
  EXPECT_EQ(recordsBack.GetRecordAt(2)[0], 20u);
  EXPECT_EQ(recordsBack.GetRecordAt(2)[1], 3u);
  EXPECT_EQ(recordsBack.GetRecordAt(2)[2], 0xFFFFFFFFu);
  ASSERT_EQ(refsBack.GetCount(), 3);
  EXPECT_EQ(refsBack.GetAt(1), 0u);  // a reference of 0 is written like any other
  // Records of the same value come back in the order they were saved in.
  ASSERT_EQ(sortedBack.GetCount(), 3);
  EXPECT_EQ(sortedBack.GetAt(0), 12u);
  EXPECT_EQ(sortedBack.GetAt(1), 11u);
  EXPECT_EQ(sortedBack.GetAt(2), 13u);
  EXPECT_EQ(sortedBack.GetSortValue(sortedBack.GetRecordAt(1)), 2.5f);
  ASSERT_EQ(pairsBack.GetCount(), 2);
  EXPECT_EQ(pairsBack.GetAt(0), 22u);
  EXPECT_EQ(pairsBack.GetSortKeys(pairsBack.GetRecordAt(1)).second, 9.0f);
  // Each read used exactly as many bytes as its write produced, and nothing is left over.
  EXPECT_EQ(reader.GetPosition(), bytes.size());
  EXPECT_FALSE(reader.HasFailed());
  // The primitive buffer is an array on this test's stack and is registered through a static call,
  // so it has to be taken back before the array goes away.
  ZSavePointer::SetPrimitiveBuffer(nullptr, 0);
}

TEST_F(SaveStreamTest, PointersOutsideTheKnownBlocksFailWhenRead) {
  u8* bufData = static_cast<u8*>(EngineAlloc(16));
  database->SetSceneBlocks(bufData, nullptr);
  // Memory in none of the known blocks. Writing a pointer to it is accepted but stores tag 0, and
  // the trouble only surfaces when it is read.
  u8 elsewhere[4];
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_RENDER);
  writer.WritePointer(elsewhere)->WritePointer(bufData + 4)->WritePointer(bufData + 4);
  std::vector<u8> bytes = writer.GetBuffer(SAVEBUFFER_RENDER);
  EXPECT_EQ(LoadLE32(&bytes[0]), 0u);
  // A saved pointer takes 8 bytes, so the third starts at 16 and its offset word at 20. The block
  // holds 16 bytes with offsets 0 to 15, which makes 16 the first one outside.
  StoreLE32(&bytes[20], 16);  // the third one now points behind the block

  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_RENDER, bytes);
  reader.SelectBuffer(SAVEBUFFER_RENDER);
  {
    // The hook counts fatal errors so that the test can go on. It lives only for this one read.
    ScopedFatalHook hook(ScopedFatalHook::Count);
    EXPECT_EQ(reader.ReadPointer(), nullptr);
    EXPECT_EQ(hook.calls(), 1);
  }
  // The failed read still used up both words of its pointer, so the next one is found in its
  // place.
  EXPECT_EQ(reader.ReadPointer(), bufData + 4);
  EXPECT_EQ(reader.ReadPointer(), nullptr);
  EXPECT_TRUE(log.Contains("lies outside its block"));
}

TEST_F(SaveStreamTest, ReadsPastABufferEndYieldZerosAndFailTheReader) {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_COMVALS);
  writer.Write(s32(1000))->Write(u16(7));  // a string length its bytes do not back
  writer.SelectBuffer(SAVEBUFFER_MESSAGES);
  writer.Write(s32(1 << 30));  // a table count far beyond its bytes
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_COMVALS, writer.GetBuffer(SAVEBUFFER_COMVALS));
  reader.SetBuffer(SAVEBUFFER_MESSAGES, writer.GetBuffer(SAVEBUFFER_MESSAGES));

  reader.SelectBuffer(SAVEBUFFER_COMVALS);
  // Starts at a non-null value that is never dereferenced, so the null below must have been set by
  // the read.
  char* text = reinterpret_cast<char*>(1);
  reader.Read(&text);
  EXPECT_EQ(text, nullptr);
  EXPECT_TRUE(reader.HasFailed());
  s64 value = -1;
  reader.Read(&value);
  EXPECT_EQ(value, 0);
  reader.SelectBuffer(SAVEBUFFER_MESSAGES);
  SMALLREFTAB refs;
  // The table stays empty. The count of 2^30 is not trusted before the bytes behind it are looked
  // at, so no room is made for it.
  reader.Read(&refs);
  EXPECT_EQ(refs.GetCount(), 0);
  // The variable's own address serves as a value that is surely not null before the call.
  const void* at = &at;
  reader.GetDataPointer(&at, 1);
  EXPECT_EQ(at, nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Reading past the end of savegame buffer COMVALS"));
}

TEST_F(SaveStreamTest, DamagedPartsFailTheirLoadAndLeaveNothing) {
  // The smallest part with data: a count of 2, the directory's own entry (key 0, size 28, offset
  // 0), an entry for type 22 (size 4, offset 28), then the four data bytes, 32 in all.
  std::vector<u8> image = {2,  0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0,
                           22, 0, 0, 0, 4, 0, 0, 0, 28, 0, 0, 0, 1, 2, 3, 4};
  std::vector<u8> good = PartFile(image);
  auto patched = [](std::vector<u8> bytes, size_t at, u32 word) {
    StoreLE32(&bytes[at], word);
    return bytes;
  };
  // Builds a new part around the damaged image, so header and block agree and only the checks on
  // the directory can refuse it. Patching the finished file instead damages the header or the
  // block.
  auto imagePatched = [&](size_t at, u32 word) { return PartFile(patched(image, at, word)); };
  // The directory cases work on entry 1, with its size at byte 20 and its offset at 24. Offset 29
  // plus 4 bytes ends at 33, one past the image. Size 0xFFFFFFF0 plus offset 28 wraps to 12 in 32
  // bits, so a check that simply adds the two would let it through.
  const struct {
    const char* what;
    std::vector<u8> file;
  } cases[] = {
      {"truncated", std::vector<u8>(good.begin(), good.end() - 1)},
      {"header only", std::vector<u8>(good.begin(), good.begin() + 12)},
      {"longer than its block",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"total differs from the block's", patched(good, 4, 31)},
      {"unknown storage flag",
       [&] {
         auto b = good;
         b[20] = 2;
         return b;
       }()},
      {"no directory entries", imagePatched(0, 0)},
      {"more entries than bytes", imagePatched(0, 1000000)},
      {"a buffer beyond the part", imagePatched(24, 29)},
      {"a huge buffer", imagePatched(20, 0xFFFFFFF0)},
      {"directory not first", imagePatched(4, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZLoadGame reader;
    EXPECT_FALSE(reader.LoadPartFile(c.file.data(), u32(c.file.size())));
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_FALSE(reader.HasBuffer(SAVEBUFFER_GAMEDATA));
  }
  EXPECT_TRUE(log.Contains("ERROR: Savegame part is damaged: its length does not match the file"));

  WritePart(3, 3, std::vector<u8>(good.begin(), good.end() - 5));
  ZLoadGame reader;
  EXPECT_FALSE(reader.Load(3, 3));
  EXPECT_FALSE(reader.Load(4, 3));  // no such file
  // The same reader failed twice just before. A good part must still load into it, so a failed
  // load leaves nothing behind that spoils the next.
  ASSERT_TRUE(reader.LoadPartFile(good.data(), u32(good.size())));
  reader.SelectBuffer(SAVEBUFFER_GAMEDATA);
  s32 word = 0;
  reader.Read(&word);
  EXPECT_EQ(word, 0x04030201);
  // Selecting a buffer that the part lacks is a fatal error, which the hook counts so that the
  // test survives it.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  reader.SelectBuffer(SAVEBUFFER_SCRIPTS);
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("ERROR: The savegame has no buffer SCRIPTS (type 18)"));
}

// A checked part refuses any change of its bytes, wherever it lies (header, block, directory, data,
// the check itself); the part without its check is a part of an older version, read unchecked.
TEST_F(SaveStreamTest, AChangeAnywhereInACheckedPartFailsItsCheck) {
  std::vector<u8> image = {2,  0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0,
                           22, 0, 0, 0, 4, 0, 0, 0, 28, 0, 0, 0, 1, 2, 3, 4};
  const std::vector<u8> checked = PartFile(image, true);
  {
    ZLoadGame reader;
    ASSERT_TRUE(reader.LoadPartFile(checked.data(), u32(checked.size())));
    EXPECT_TRUE(reader.WasChecked());
  }
  // Goes over the eight bytes of the check as well. A damaged mark must not make the file pass as
  // a part without a check.
  for (size_t at = 0; at < checked.size(); ++at) {
    SCOPED_TRACE(at);
    std::vector<u8> flipped = checked;
    // Flips a single bit of one byte, the smallest kind of damage, and a CRC-32 detects every
    // change of one bit.
    flipped[at] ^= 0x10;
    ZLoadGame reader;
    EXPECT_FALSE(reader.LoadPartFile(flipped.data(), u32(flipped.size())));
    EXPECT_FALSE(reader.HasBuffer(SAVEBUFFER_GAMEDATA));
  }
  EXPECT_TRUE(log.Contains("ERROR: Savegame part is damaged: its checksum does not match its contents"));
  const std::vector<u8> older = PartFile(image);
  ZLoadGame reader;
  ASSERT_TRUE(reader.LoadPartFile(older.data(), u32(older.size())));
  EXPECT_FALSE(reader.WasChecked());
  // LoadPartFile gets only bytes, so the warning that names part and slot can be tested only
  // through a file and Load.
  WritePart(6, 1, older);
  ASSERT_TRUE(reader.Load(6, 1));
  EXPECT_TRUE(log.Contains("WARNING: Savegame part 1 of slot 6 has no checksum (an older version saved it)"));
}

TEST_F(SaveStreamTest, TheSaveReportListsClassesByTheirBytes) {
  ZROUTCLASSINFO routine("ZGEOM_SaveProbe", 64, "SaveProbe", "ZGEOM", 0, 0, nullptr);
  auto* geomClass = static_cast<ZCLASSINFO*>(ZEngineDataBase::FindClassInfo("ZGEOM", CLASSINFO_GEOM));
  ZSaveGame writer;
  // The calls add up per class: 10 + 25 = 35 bytes in 2 instances of the geom class, against 30
  // bytes in 1 instance of the routine.
  writer.AddClassSaveSize(geomClass, 10);
  writer.AddClassSaveSize(&routine, 30);
  writer.AddClassSaveSize(geomClass, 25);
  log.Clear();
  writer.Save(5, 1);
  const std::string& text = log.text();
  size_t geomLine = text.find("Savesize:      35 bytes used in     2 instances of geom  ZGEOM");
  size_t routineLine = text.find("Savesize:      30 bytes used in     1 instances of event ZGEOM_SaveProbe");
  // Both searches must have succeeded before positions are compared: npos is the largest size_t
  // and would satisfy some of the comparisons below by accident.
  ASSERT_NE(geomLine, std::string::npos);
  ASSERT_NE(routineLine, std::string::npos);
  // The class with more bytes comes first, although the routine's 30 is the largest single amount.
  EXPECT_LT(geomLine, routineLine);
  EXPECT_LT(text.find("----------- SAVE INFO ---"), geomLine);
  EXPECT_GT(text.find("----------- SAVE INFO END---"), routineLine);
}

}  // namespace
