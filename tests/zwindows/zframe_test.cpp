// Pictures and nine-piece frames: pictures from their resources (and damaged ones refused), frames
// laid out from their pieces, and both saved and loaded.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "tests/common/lwtest.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tests/zwindows/winobjtestsupport.h"

namespace {

TEST_F(PictureTest, APictureMakesItsSpritesFromItsResource) {
  // Each record holds a texture, a quad count and the first quad: texture 21 draws quads 0 and 1,
  // texture 22 draws quad 2.
  const u32 handle = AddResource(
      PictureResourceData({Quad(0, 0, 4), Quad(4, 0, 4), Quad(8, 0, 4)}, {{21, 2, 0}, {22, 1, 2}}));
  ZWINPIC* picture = AddPicture("Picture", handle);
  EXPECT_EQ(picture->GetQuadCount(), 3u);
  // Until its colour changes, the picture uses the resource's quads and has none of its own.
  EXPECT_TRUE(picture->SharesQuads());
  EXPECT_EQ(QuadTextures(picture), (std::vector<u32>{21, 21, 22}));
  // Colours are the picture's own: the resource keeps its quads.
  picture->SetColor(0x123456);
  EXPECT_EQ(picture->GetQuads()[0].colour, 0xFF123456u);
  // A second picture of the same handle is still white, so SetColor did not write into the shared
  // resource.
  EXPECT_EQ(AddPicture("Other", handle)->GetQuads()[0].colour, 0xFFFFFFFFu);
}

struct DamagedPictureCase {
  // Part of the message the log must contain, which tells apart the check that refused the data.
  const char* what;
  u32 at;
  u32 value;
};

class DamagedPictureTest : public PictureTest, public ::testing::WithParamInterface<DamagedPictureCase> {};

TEST_P(DamagedPictureTest, IsRefusedAndThePictureHasNoSprites) {
  // The two quads take 40 bytes each after the count at 0, so the sprite count stands at 4 + 2 *
  // 40 = 84. The one record uses both quads: a count of 3 instead of 2 already reaches past them.
  std::vector<u8> data = PictureResourceData({Quad(0, 0, 4), Quad(4, 0, 4)}, {{21, 2, 0}});
  memcpy(data.data() + GetParam().at, &GetParam().value, 4);
  const u32 handle = AddResource(data);
  LogCapture log;
  ZWINPIC* picture = AddPicture("Picture", handle);
  EXPECT_TRUE(log.Contains("ERROR: Picture resource")) << log.text();
  EXPECT_TRUE(log.Contains(GetParam().what)) << log.text();
  EXPECT_EQ(picture->GetSpriteCount(), 0u);
  EXPECT_EQ(picture->GetQuadCount(), 0u);
}

// Data: quad count at 0, quads at 4, sprite count at 84, texture at 88, record {count, first} at 92.
INSTANTIATE_TEST_SUITE_P(Table, DamagedPictureTest,
                         ::testing::Values(DamagedPictureCase{"quads overrun", 0, 0x00FFFFFF},
                                           DamagedPictureCase{"sprites overrun", 84, 3},
                                           DamagedPictureCase{"sprites overrun", 84, 0x7FFFFFFF},
                                           DamagedPictureCase{"texture past the texture table", 88, 2049},
                                           DamagedPictureCase{"reaches past its quads", 92, 3},
                                           DamagedPictureCase{"reaches past its quads", 96, 0xFFFFFFFF}));

TEST_F(PictureTest, APictureSavesItsResourceAndLoadsItAgain) {
  ZWINPIC* picture = AddPicture("Picture", SquareResource(31));
  // The colour is not part of the resource, so it has to be saved with the picture. Loading only
  // the handle would give white quads.
  picture->SetColor(0x00FF00);
  auto* restored = static_cast<ZWINPIC*>(Add("Restored", "ZWINPIC", windows));
  ASSERT_TRUE(SaveAndLoad(picture, restored));
  EXPECT_EQ(restored->GetPictureHandle(), picture->GetPictureHandle());
  EXPECT_EQ(QuadTextures(restored), (std::vector<u32>{31}));
  EXPECT_EQ(restored->GetQuads()[0].colour, 0xFF00FF00u);
}

// Frames ---------------------------------------------------------------------------------------------------

TEST_F(PictureTest, AFrameOfThreePiecesUsesTheThirdForPiecesThreeToEight) {
  ZWINPIC* a = AddPicture("A", SquareResource(41));
  ZWINPIC* b = AddPicture("B", SquareResource(42));
  ZWINPIC* c = AddPicture("C", SquareResource(43));
  ZFRAME* frame = AddFrame({a, b, c}, 100, 60);
  // Pieces count from 0, so index 2 is the third and last one given. It fills the remaining places
  // up to 8.
  for (int i = 2; i < ZFRAME::PieceCount; ++i) EXPECT_EQ(frame->GetPiece(i), Ref(c)) << i;
  EXPECT_EQ(QuadTextures(frame), (std::vector<u32>{41, 42, 43, 43, 43, 43, 43, 43, 43}));
  EXPECT_EQ(frame->GetPieceSize(), 8);
}

TEST_F(PictureTest, AFrameLaysItsCornersOutsideAndStretchesItsEdges) {
  std::vector<ZGEOM*> pieces;
  // Rising texture numbers make the order by texture the same as the order of the pieces, so the
  // index into the quads is the piece's number.
  for (u32 i = 0; i < 9; ++i) pieces.push_back(AddPicture("Piece", SquareResource(50 + i)));
  ZFRAME* frame = AddFrame(pieces, 100, 60);
  // Quads follow their textures' order, which is the pieces' order here.
  const ZSpriteQuad* q = frame->GetQuads();
  // Rows are x, y, width and height, with x and y at the quad's centre. The corners lie outside
  // the 100 x 60 inside: 100 / 2 + 8 / 2 = 54 across and 60 / 2 + 4 = 34 down. Edges take the
  // inside's length in one direction and keep 8 in the other.
  const float expected[9][4] = {{-54, -34, 8, 8}, {-54, 34, 8, 8},  {54, 34, 8, 8},
                                {54, -34, 8, 8},  {0, -34, 100, 8}, {-54, 0, 8, 60},
                                {0, 34, 100, 8},  {54, 0, 8, 60},   {0, 0, 100, 60}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(q[i].x, expected[i][0]) << i;
    EXPECT_EQ(q[i].y, expected[i][1]) << i;
    EXPECT_EQ(q[i].width, expected[i][2]) << i;
    EXPECT_EQ(q[i].height, expected[i][3]) << i;
  }
  // The edge is 100 / 8 = 12.5 pieces long, so its u runs far past 1. Both ends are moved back by
  // half a pixel of the piece: 12.4375 here, and -0.0625 at the corner's left.
  EXPECT_EQ(q[4].u1, (100.0f - 0.5f) / 8.0f);
  EXPECT_EQ(q[0].u0, -0.5f / 8.0f);
  // An odd width moves every piece by half a pixel.
  frame->SetFrameSize(101, 60);
  // Half of 101 is 50.5, plus 4 for half the corner, less the half pixel: 54. The 8 pixel corner
  // then starts at the whole pixel 50, where it would otherwise start at 50.5.
  EXPECT_EQ(frame->GetQuads()[2].x, 50.5f + 4.0f - 0.5f);
}

TEST_F(PictureTest, AFrameWithoutPiecesOrOfPiecesWithoutWidthDrawsNothing) {
  EXPECT_EQ(AddFrame({}, 100, 60)->GetSpriteCount(), 0u);
  // The second argument makes the picture's square 0 wide, so the frame has a piece but no piece
  // size to lay its borders out with.
  ZWINPIC* flat = AddPicture("Flat", SquareResource(60, 0.0f));
  ZFRAME* frame = AddFrame({flat}, 100, 60);
  EXPECT_EQ(frame->GetSpriteCount(), 0u);
  Draw(frame);
  EXPECT_EQ(view.GetSpriteQueue().GetSpriteCount(), 0u);
}

TEST_F(PictureTest, AFrameSavesItsPiecesAndSizeAndItsQuads) {
  ZWINPIC* a = AddPicture("A", SquareResource(41));
  ZFRAME* frame = AddFrame({a}, 80, 40);
  auto* restored = static_cast<ZFRAME*>(Add("Restored", "ZFRAME", windows));
  ASSERT_TRUE(SaveAndLoad(frame, restored));
  EXPECT_EQ(restored->GetFrameWidth(), 80);
  EXPECT_EQ(restored->GetFrameHeight(), 40);
  // The single piece given fills all nine places, and the last of them survives the loading too.
  EXPECT_EQ(restored->GetPiece(8), Ref(a));
  EXPECT_EQ(QuadTextures(restored), std::vector<u32>(9, 41));
  // All nine quads share one texture and so stay in piece order. Quad 8 is the middle, as wide as
  // the frame.
  EXPECT_EQ(restored->GetQuads()[8].width, 80.0f);
}

}  // namespace
