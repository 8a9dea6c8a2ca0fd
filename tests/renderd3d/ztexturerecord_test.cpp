// Texture records and block textures: mip chains, the exact bytes of a record in both word orders,
// damaged records failing cleanly, decoding of known DXT1/DXT3 blocks into a surface, and
// desaturation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zdxtdecode.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "tests/common/lwtest.h"

namespace {

// Besides returning the bytes, it checks that writing ends exactly where GetRecordSize said it
// would.
std::vector<u8> Record(const ZTextureBase& texture, bool bigEndian) {
  std::vector<u8> bytes(texture.GetRecordSize());
  EXPECT_EQ(texture.WriteRecord(bytes.data(), bigEndian), bytes.data() + bytes.size());
  return bytes;
}

// A 1x1 "RGBA" texture named "ab" holding the texel 11 22 33 44.
std::unique_ptr<ZTextureRGBA> OnePixel() {
  // In little-endian memory this word is the bytes 11 22 33 44. The fields set below have
  // different values, so two that were exchanged would show in the record.
  u32 pixel = 0x44332211;
  auto texture = std::make_unique<ZTextureRGBA>(&pixel, 1, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  texture->SetName("ab");
  texture->SetIndex(5);
  texture->SetFlags(0x10);
  texture->SetHeaderWord5(0x0102);
  texture->SetHeaderWord6(7);
  return texture;
}

TEST(TextureRecord, MipChainOf256x128HasNineLevels) {
  // The longer side decides: 256 halves eight times before it reaches 1, which with the top level
  // makes nine.
  EXPECT_EQ(MipLevelCount(256, 128, true), 9);
  EXPECT_EQ(MipLevelCount(256, 128, false), 1);
  EXPECT_EQ(MipLevelCount(1, 1, true), 1);

  ZTextureRGBA texture;
  texture.SetSize(256, 128, true);
  s32 w = 256, h = 128;
  for (int i = 0; i < texture.GetLevelCount(); ++i) {
    // Every level is filled with its own number, so the last check can tell level 8 from the
    // others.
    std::vector<u8> texels(size_t(w) * size_t(h) * 4, u8(i));
    texture.SetLevel(texels.data(), u32(texels.size()), w, h, i);
    // The shorter side reaches 1 at level 7 and must stay there while the longer one goes from 2
    // to 1.
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  std::vector<u8> bytes = Record(texture, false);
  ZTextureRGBA read;
  ASSERT_EQ(read.ReadRecord(bytes.data(), bytes.size(), false), bytes.size());
  ASSERT_EQ(read.GetLevelCount(), 9);
  EXPECT_EQ(read.GetLevel(1).width, 128);
  EXPECT_EQ(read.GetLevel(1).height, 64);
  EXPECT_EQ(read.GetLevel(7).width, 2);
  EXPECT_EQ(read.GetLevel(7).height, 1);
  EXPECT_EQ(read.GetLevel(8).width, 1);
  EXPECT_EQ(read.GetLevel(8).height, 1);
  EXPECT_EQ(read.GetLevel(8).data[0], 8);
}

TEST(TextureRecord, OnePixelRecordBytesInBothWordOrders) {
  // Seven header words come first: tag, id, width and height in one word with the width in the
  // upper half, level count, flags and the two header words. The name with its zero, the size word
  // 4 and the texel bytes follow, 39 bytes in all.
  const std::vector<u8> little = {0x41, 0x42, 0x47, 0x52, 5, 0, 0, 0, 1, 0,    1,    0,    1,
                                  0,    0,    0,    0x10, 0, 0, 0, 2, 1, 0,    0,    7,    0,
                                  0,    0,    'a',  'b',  0, 4, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
  // Each word is reversed as a whole, while the name and the texel bytes keep their order.
  const std::vector<u8> big = {0x52, 0x47, 0x42, 0x41, 0, 0, 0,    5, 0, 1,    0,    1,    0,
                               0,    0,    1,    0,    0, 0, 0x10, 0, 0, 1,    2,    0,    0,
                               0,    7,    'a',  'b',  0, 0, 0,    0, 4, 0x11, 0x22, 0x33, 0x44};
  auto texture = OnePixel();
  EXPECT_EQ(Record(*texture, false), little);
  EXPECT_EQ(Record(*texture, true), big);

  for (bool bigEndian : {false, true}) {
    const std::vector<u8>& bytes = bigEndian ? big : little;
    ZTextureRGBA read;
    ASSERT_EQ(read.ReadRecord(bytes.data(), bytes.size(), bigEndian), bytes.size());
    EXPECT_STREQ(read.GetName(), "ab");
    EXPECT_EQ(read.GetIndex(), 5u);
    EXPECT_EQ(read.GetFlags(), 0x10u);
    EXPECT_EQ(read.GetHeaderWord5(), 0x0102u);
    EXPECT_EQ(read.GetHeaderWord6(), 7u);
    // Writing the record again after reading it has to give the same bytes, which covers fields
    // that the getters above do not reach.
    EXPECT_EQ(Record(read, bigEndian), bytes);
  }
}

TEST(TextureRecord, EmptyNamePutsTheFirstSizeWordAt29) {
  auto texture = OnePixel();
  // A null name is written as an empty one: a single zero at byte 28.
  texture->SetName(nullptr);
  std::vector<u8> bytes = Record(*texture, false);
  ASSERT_EQ(bytes.size(), 29u + 4 + 4);
  EXPECT_EQ(bytes[28], 0);
  EXPECT_EQ(bytes[29], 4);
}

TEST(TextureRecord, OtherTagFailsACheck) {
  std::vector<u8> bytes = Record(*OnePixel(), false);
  // A reader for another format treats the wrong tag as a programming error and fails a check,
  // while the damage cases below merely return 0.
  ZTextureDXT1 dxt;
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(dxt.ReadRecord(bytes.data(), bytes.size(), false), "header[0] == m_tag");
}

struct Damage {
  const char* what;
  size_t offset;  // byte changed, or where the record is cut when value < 0
  int value;
};

class DamagedRecord : public testing::TestWithParam<Damage> {};

TEST_P(DamagedRecord, FailsAndLeavesTheTextureAlone) {
  std::vector<u8> bytes = Record(*OnePixel(), false);
  const Damage& d = GetParam();
  // A negative value cuts the record at the offset. Otherwise one byte is replaced.
  if (d.value < 0)
    bytes.resize(d.offset);
  else
    bytes[d.offset] = u8(d.value);
  ZTextureRGBA read;
  EXPECT_EQ(read.ReadRecord(bytes.data(), bytes.size(), false), 0u);
  // A failed read may not leave half a texture behind, so the level count and the size are both
  // still 0.
  EXPECT_EQ(read.GetLevelCount(), 0);
  EXPECT_EQ(read.GetWidth(), 0);
}

// Byte 9 is the high byte of the height, so 0x80 makes it negative. A 1x1 texture allows one level
// and not 2. The size word at 31 must be 4: 5 runs past the block and 3 is too little for one
// texel. Cuts at 30, 33 and 38 fall before the name's zero, inside the size word and inside the
// texel.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedRecord,
                         testing::Values(Damage{"header", 20, -1}, Damage{"zero width", 10, 0},
                                         Damage{"negative height", 9, 0x80},
                                         Damage{"levels beyond the chain", 12, 2},
                                         Damage{"name without end", 30, -1}, Damage{"size word cut", 33, -1},
                                         Damage{"level past the block", 31, 5},
                                         Damage{"level too small", 31, 3}, Damage{"data cut", 38, -1}),
                         [](const auto& info) {
                           // Test names may not contain spaces, so they become underscores.
                           std::string name = info.param.what;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// Known blocks: colours 0xF800 (red) and 0x001F (blue), indices 0, 1, 2, 3 repeated.
constexpr u8 Dxt1Four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
// The same colours in the other order, the smaller first, which selects three colours and
// transparent black.
constexpr u8 Dxt1Three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};

TEST(DXTDecode, FourColourBlock) {
  u32 texels[16];
  DXT1DecodeBlock(Dxt1Four, texels);
  EXPECT_EQ(texels[0], 0xFFF80000u);
  EXPECT_EQ(texels[1], 0xFF0000F8u);
  EXPECT_EQ(texels[2], 0xFFA50052u);  // (2 x 248 + 0) / 3 = 165, (0 + 248) / 3 = 82
  EXPECT_EQ(texels[3], 0xFF5200A5u);
  EXPECT_EQ(texels[4], texels[0]);
}

TEST(DXTDecode, ThreeColourBlockHasTransparentBlack) {
  u32 texels[16];
  DXT1DecodeBlock(Dxt1Three, texels);
  EXPECT_EQ(texels[0], 0xFF0000F8u);
  EXPECT_EQ(texels[1], 0xFFF80000u);
  // In this mode index 2 is the plain mean, (248 + 0) / 2 = 124 = 0x7C.
  EXPECT_EQ(texels[2], 0xFF7C007Cu);
  EXPECT_EQ(texels[3], 0u);

  const u8 equal[8] = {0x00, 0xF8, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
  DXT1DecodeBlock(equal, texels);
  EXPECT_EQ(texels[15], 0u);  // equal colours take the three-colour table
}

TEST(DXTDecode, DXT3TakesExplicitAlphas) {
  // The four-bit alphas are read from the low half of each byte first: F, 0, 0, 8. The decoder
  // moves each to the top of its byte, so F becomes 0xF0.
  u8 block[16] = {0x0F, 0x80};
  memcpy(block + 8, Dxt1Three, 8);
  u32 texels[16];
  DXT3DecodeBlock(block, texels);
  EXPECT_EQ(texels[0], 0xF00000F8u);
  EXPECT_EQ(texels[1], 0x00F80000u);
  EXPECT_EQ(texels[2], 0x007C007Cu);
  // The colour half still follows the three-colour table here, but its alpha is replaced by the
  // explicit one, so index 3 is black at 0x80.
  EXPECT_EQ(texels[3], 0x80000000u);
}

TEST(DXTDecode, TextureCopiesADecodedLevelToASurface) {
  std::vector<u8> record(28 + 1 + 4 + 8);
  // A record built by hand: 28 header bytes, an empty name, the size word and one block. The 2x2
  // image still takes a whole block of 8 bytes.
  const u32 header[7] = {TEXTAG_DXT1, 1, 2u << 16 | 2, 1, 0, 0, 0};
  memcpy(record.data(), header, sizeof header);
  const u32 size = 8;
  memcpy(&record[29], &size, 4);
  memcpy(&record[33], Dxt1Four, 8);
  ZTextureDXT1 texture;
  ASSERT_EQ(texture.ReadRecord(record.data(), record.size(), false), record.size());

  u32 pixels[4] = {};
  ZTextureSurface surface;
  surface.width = 2;
  surface.height = 2;
  surface.pitch = 8;
  // Red goes to the low byte, the reverse of the decoder's own layout, so the copy has to convert
  // through the masks.
  surface.redMask = 0xFF;
  surface.greenMask = 0xFF00;
  surface.blueMask = 0xFF0000;
  surface.alphaMask = 0xFF000000;
  surface.memory = pixels;
  texture.CopyLevelToSurface(surface, 0);
  EXPECT_EQ(pixels[0], 0xFF0000F8u);
  EXPECT_EQ(pixels[1], 0xFFF80000u);
  EXPECT_EQ(pixels[2], 0xFF0000F8u);  // row 1 starts at block texel 4
}

// A one-block DXT1 texture with the given colours and indices.
std::unique_ptr<ZTextureDXT1> OneBlock(u16 c0, u16 c1, u32 indices) {
  auto texture = std::make_unique<ZTextureDXT1>();
  texture->SetSize(4, 4, false);
  u8 block[8];
  memcpy(block, &c0, 2);
  memcpy(block + 2, &c1, 2);
  memcpy(block + 4, &indices, 4);
  texture->SetLevel(block, 8, 4, 4, 0);
  return texture;
}

struct BlockWords {
  u16 c0, c1;
  u32 indices;
};

// Splits the first block of level 0 into its two colours and its indices.
BlockWords WordsOf(const ZTextureBase& texture) {
  BlockWords w;
  const u8* data = texture.GetLevel(0).data.data();
  memcpy(&w.c0, data, 2);
  memcpy(&w.c1, data + 2, 2);
  memcpy(&w.indices, data + 4, 4);
  return w;
}

TEST(TextureDesaturate, BlockKeepsItsModeAndIndices) {
  auto texture = OneBlock(0xF800, 0x07E0, 0xE4E4E4E4);  // red > green as numbers, darker as grey
  texture->Desaturate(0.0f);
  BlockWords w = WordsOf(*texture);
  // Green 252 x 0.7154 gives 180, stored as 22, 45, 22 in 5, 6 and 5 bits. Red 248 x 0.2125 gives
  // 52. The larger value has to come first or the block would switch to three colours.
  EXPECT_EQ(w.c0, 0xB5B6);  // grey 180, exchanged to stay the larger
  EXPECT_EQ(w.c1, 0x31A6);  // grey 52
  EXPECT_EQ(w.indices, 0xE4E4E4E4u);
}

TEST(TextureDesaturate, BlockWhoseColoursMeetTakesIndexZero) {
  // Blue 8 x 0.0721 is below 1 and rounds down to 0, the same as the other colour.
  auto texture = OneBlock(0x0001, 0x0000, 0xE4E4E4E4);  // both turn black
  texture->Desaturate(0.0f);
  BlockWords w = WordsOf(*texture);
  EXPECT_EQ(w.c0, 0);
  EXPECT_EQ(w.c1, 0);
  EXPECT_EQ(w.indices, 0u);  // index 3 would now be transparent
}

TEST(TextureDesaturate, TexelsTurnGreyAndKeepAlpha) {
  u32 pixel = 0x801EC80A;  // 10, 200, 30, alpha 128
  ZTextureRGBA same(&pixel, 1, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  // An amount of 1 keeps the colour and 0 makes it fully grey. The tolerance of 1 allows for
  // rounding in the float arithmetic.
  same.Desaturate(1.0f);
  const std::vector<u8>& kept = same.GetLevel(0).data;
  EXPECT_NEAR(kept[1], 200, 1);
  EXPECT_EQ(kept[3], 128);

  ZTextureRGBA grey(&pixel, 1, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false);
  grey.Desaturate(0.0f);
  const std::vector<u8>& g = grey.GetLevel(0).data;
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[1], g[2]);
  EXPECT_EQ(g[0], 147);  // 0.2125 x 10 + 0.7154 x 200 + 0.0721 x 30
  EXPECT_EQ(g[3], 128);
}

TEST(TextureDesaturate, BaseFailsACheck) {
  ScopedFatalHook hook;
  ZTextureDXT3 texture;
  // The qualified name calls the base method directly, past any override in the derived class.
  EXPECT_CHECK_FAILS(texture.ZTextureBase::Desaturate(0.5f),
                     "!\"a texture of this format cannot be desaturated\"");
}

}  // namespace
