/*
 * Compresses texts, reads the block's header by hand and decompresses it again, with blocks held
 * by the buffer and blocks held by the caller. A block starts with nine header bytes: the original
 * length, the stored length including the header, both little-endian, and a flag that is 1 when
 * the data is stored raw. Attach hands an existing block to a reader, which is how short or
 * damaged blocks are tried.
 */
#include "engine/zstdlib/zcompressedbuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/zstdlib/zlittleendian.h"
#include "tests/common/lwtest.h"
#include "tests/zstdlib/zipfixtures.h"

namespace {

class CompressedBufferTest : public ::testing::Test {
 protected:
  CoreEnvironment env;
  LogCapture log;
};

std::string Decompressed(ZCompressedBuffer& buffer, u32 capacity) {
  std::string out(capacity, '\0');
  EXPECT_TRUE(buffer.Decompress(out.data(), capacity));
  return out;
}

}  // namespace

TEST_F(CompressedBufferTest, DeflatesWhatShrinksAndStoresTheRest) {
  struct Case {
    std::string data;
    bool raw;
  } cases[] = {{CompressibleText(50000), false}, {NoiseBytes(40000, 3), true}, {"", true}, {"x", true}};
  for (const Case& c : cases) {
    ZCompressedBuffer buffer;
    ASSERT_TRUE(buffer.Compress(c.data.data(), u32(c.data.size())));
    const u8* block = buffer.GetBuffer();
    EXPECT_EQ(LoadLE32(block), c.data.size());
    EXPECT_EQ(LoadLE32(block + 4), buffer.GetStoredLength());
    EXPECT_EQ(block[8], c.raw ? 1 : 0);
    if (c.raw) {
      // Raw storage costs just the header: 40000 noise bytes give 40009, and the empty text still
      // gives a block of 9.
      EXPECT_EQ(buffer.GetStoredLength(), c.data.size() + 9);
    } else {
      EXPECT_LT(buffer.GetStoredLength(), c.data.size() / 4);
    }
    EXPECT_EQ(Decompressed(buffer, u32(c.data.size())), c.data);
  }
}

TEST_F(CompressedBufferTest, CallerBlocksAndAttachedBlocks) {
  std::string text = CompressibleText(20000);
  std::vector<u8> block(text.size() + 9);
  ZCompressedBuffer writer;
  writer.SetLevel(1);
  ASSERT_TRUE(writer.Compress(text.data(), u32(text.size()), block.data(), u32(block.size())));
  EXPECT_EQ(writer.GetBuffer(), block.data());
  u32 stored = writer.GetStoredLength();
  writer.Free();  // a caller's block is not freed

  ZCompressedBuffer reader;
  reader.Attach(block.data(), stored, u32(text.size()), block[8] != 0, 1);
  EXPECT_EQ(Decompressed(reader, u32(text.size())), text);
  // A destination too small for the whole stream is filled, but not everything was used.
  std::string part(100, '\0');
  EXPECT_FALSE(reader.Decompress(part.data(), 100));
  EXPECT_EQ(part, text.substr(0, 100));

  // Data that must be stored raw needs room for all of it.
  std::string noise = NoiseBytes(1000, 9);
  std::vector<u8> small(500);
  ScopedFatalHook hook(ScopedFatalHook::Count);
  // The 500-byte block leaves 491 after the header, less than the 1000 bytes of noise, so the
  // check fails and the hook records its text.
  EXPECT_FALSE(writer.Compress(noise.data(), u32(noise.size()), small.data(), u32(small.size())));
  EXPECT_EQ(hook.checks(),
            std::vector<std::string>{"capacity >= HeaderSize && capacity - HeaderSize >= length"});
}

TEST_F(CompressedBufferTest, ShortRawBlockIsNotReadPastItsEnd) {
  // The header claims 1000 bytes but just four follow it, so the 'z' fill must survive from the
  // fifth output byte on.
  std::vector<u8> block(9 + 4);
  StoreLE32(block.data(), 1000);
  ZCompressedBuffer reader;
  reader.Attach(block.data(), u32(block.size()), 1000, true, 6);
  std::string out(1000, 'z');
  EXPECT_TRUE(reader.Decompress(out.data(), 1000));
  EXPECT_EQ(out.substr(4, 4), "zzzz");
  // Five bytes cannot hold the header, so decompression is refused.
  reader.Attach(block.data(), 5, 1000, false, 6);
  EXPECT_FALSE(reader.Decompress(out.data(), 1000));
}
