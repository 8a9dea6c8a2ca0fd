/*
 * Checks how d3d8 vertex formats and texture formats turn into byte sizes and offsets. A flexible
 * vertex format code or an element declaration goes in, and the same VertexLayout comes out, with
 * an offset and stream for each component. The format helpers are checked for pitch, surface size
 * and mip chains. No device is needed.
 */
#include "platform/d3d8/vertexlayout.h"

#include <gtest/gtest.h>

#include "platform/d3d8/formatinfo.h"

using namespace d3d8;

// A size of 0 means the code is refused. For 0x152 the sum is position 12, normal 12, diffuse 4
// and one texture pair 8, giving 36.
TEST(VertexLayout, FormatCodeSizes) {
  struct Case {
    uint32_t fvf;
    uint32_t size;
  } cases[] = {
      {0x152, 36},
      {0x142, 24},
      {Fvf::XyzB4 | Fvf::LastBetaUByte4 | Fvf::Normal | Fvf::Diffuse | Fvf::Tex1, 52},
      {Fvf::Xyz | Fvf::Tex2 | Fvf::TexCoordSize3(0) | Fvf::TexCoordSize1(1), 28},
      {Fvf::Xyz | Fvf::Specular, 16},
      {Fvf::XyzRhw | Fvf::Diffuse, 0},  // pre-transformed: not drawn here
      {Fvf::Xyz | Fvf::PSize, 0},
      {Fvf::Normal, 0},  // no position
      {0x152 | 0x4000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FvfVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

TEST(VertexLayout, ComponentOffsetsOfTheRendererFormat) {
  VertexLayout l;
  ASSERT_TRUE(LayoutFromFvf(0x152, &l));
  EXPECT_EQ(l.normal.offset, 12u);
  EXPECT_EQ(l.diffuse.offset, 24u);
  EXPECT_EQ(l.diffuse.type, DeclType::Color);
  EXPECT_EQ(l.texCoords[0].offset, 28u);
  EXPECT_EQ(l.texCoordCount, 1u);
  EXPECT_FALSE(l.specular.present);
}

TEST(VertexLayout, DeclarationsMapRegistersAndStreams) {
  const VertexElement weather[] = {
      {0, 0, DeclType::Float3}, {0, 1, DeclType::Float4}, {0, 2, DeclType::Float3}, {0, 3, DeclType::Color},
      {0, 4, DeclType::Color},  {0, 5, DeclType::Color},  {0, 6, DeclType::Color},  {0, 7, DeclType::Color},
      {0, 8, DeclType::Color},  {0, 9, DeclType::Color}};
  VertexLayout l;
  ASSERT_TRUE(LayoutFromDeclaration(weather, &l));
  // Elements pack in order: 12 + 16 + 12 bytes, then seven colours of 4, giving 68.
  EXPECT_EQ(l.streamSize[0], 68u);
  EXPECT_EQ(l.diffuse.offset, 48u);  // register 5
  EXPECT_EQ(l.texCoords[0].offset, 56u);

  const VertexElement twoStreams[] = {{0, 0, DeclType::Float3}, {1, 7, DeclType::Float2}};
  ASSERT_TRUE(LayoutFromDeclaration(twoStreams, &l));
  // One bit per stream, so streams 0 and 1 give 3; offsets restart at 0 in each stream.
  EXPECT_EQ(l.streamMask, 3u);
  EXPECT_EQ(l.texCoords[0].stream, 1u);
  EXPECT_EQ(l.texCoords[0].offset, 0u);

  const VertexElement twice[] = {{0, 0, DeclType::Float3}, {0, 0, DeclType::Float3}};
  EXPECT_FALSE(LayoutFromDeclaration(twice, &l));
  EXPECT_FALSE(LayoutFromDeclaration({}, &l));
}

TEST(FormatInfo, PitchAndSizeOfPixelsAndBlocks) {
  EXPECT_EQ(FormatPitch(Format::A8R8G8B8, 5), 20u);
  EXPECT_EQ(FormatPitch(Format::R5G6B5, 5), 10u);
  EXPECT_EQ(FormatPitch(Format::Dxt1, 5), 16u);  // two blocks
  // Two blocks of 16 bytes in one row, since a height of 2 still takes a whole block.
  EXPECT_EQ(FormatSurfaceSize(Format::Dxt3, 8, 2), 32u);
  EXPECT_EQ(FormatSurfaceSize(Format::Dxt1, 1, 1), 8u);
  EXPECT_EQ(FullMipChainLength(256, 64), 9u);
  EXPECT_EQ(FullMipChainLength(1, 1), 1u);
  // 64 shifted right by 8 would be 0, so the size is held at 1.
  EXPECT_EQ(MipDimension(64, 8), 1u);
}
