// TV static on a 640 x 480 render window: its tiles, what one frame draws through the 2D sprite
// pass (recorded by a view), bad data and its saved record.
#include "LWBackground/ztvnoise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/drawing/zspritequeue.h"
#include "engine/drawing/zviewbase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwinobj.h"
#include "tests/common/savedrecord.h"
#include "tests/lwbackground/broadcasttestsupport.h"
#include "tests/lwbackground/osdtestsupport.h"

// A picture whose first sprite carries the noise texture.
class NoisePicture : public ZWINOBJ {
 public:
  // A value the tests can recognise: it has to arrive unchanged in the sprite entry and in the
  // queued draw.
  static constexpr u32 Texture = 42;
  using ZWINOBJ::ZWINOBJ;
  // An index other than 0 answers 0, so noise that asked for the wrong sprite would fail the
  // texture checks.
  u32 GetSprite(u32 index) override { return index == 0 ? Texture : 0; }
};
ZGEOM_CLASSINFO(NoisePicture, "ZWINOBJ", 0x207F61, 0);

namespace {

// The integers of the property block, in the order in which AddNoise writes them.
struct NoiseData {
  s32 textureSize, cells, amplitude, period;
};

class TVNoiseTest : public BroadcastTest {
 protected:
  // The picture is added first so that its reference can go into the block. PostInit follows
  // ReadProperties, because the tile size and grid depend on the values read.
  ZTVNoise* AddNoise(const NoiseData& data, float alpha = 0.5f) {
    ZGEOM* picture = Add("NoisePic", "NoisePicture");
    auto* noise = static_cast<ZTVNoise*>(Add("Noise", "ZTVNoise"));
    PropertyBlock block;
    block.WriteGeomRef(Ref(picture));
    block.WriteLong(data.textureSize);
    block.WriteLong(data.cells);
    block.WriteLong(data.amplitude);
    block.WriteLong(data.period);
    block.WriteFloat(alpha);
    block.WriteGroup();
    DBLK read = block.Read();
    noise->ReadProperties(&read);
    noise->PostInit();
    return noise;
  }
  OSDRecordingView view{screen, nullptr, 0, 0};
};

TEST_F(TVNoiseTest, TilesTheScreenAndDrawsThemInOneCallOfBlendModeSeven) {
  // The tile is 256 / 8 = 32 pixels, which gives 640 / 32 = 20 columns. The amplitude of 4 is
  // added to the height before the rows are counted, and 20 * 15 makes 300 tiles.
  ZTVNoise* noise = AddNoise({256, 8, 4, 2});
  EXPECT_EQ(noise->GetTile(), 32);
  EXPECT_EQ(noise->GetColumns(), 20);
  EXPECT_EQ(noise->GetRows(), 15) << "484 / 32, and 480 is a multiple of 32";
  ASSERT_EQ(noise->GetTiles().size(), 300u);
  EXPECT_TRUE(log.Contains("NOTIFY: ZTVNoise uses 300 sprites!"));
  const ZSpriteQuad& first = noise->GetTiles()[0];
  // Positions are measured from the middle of the screen, so the first tile starts at -640 / 2 and
  // -480 / 2.
  EXPECT_FLOAT_EQ(first.x, -320.0f);
  EXPECT_FLOAT_EQ(first.y, -240.0f);
  EXPECT_FLOAT_EQ(first.width, 32.0f);
  // The alpha of 0.5 becomes the top byte: 0.5 * 255 = 127.5, cut to 0x7F, in front of white.
  EXPECT_EQ(first.colour, 0x7FFFFFFFu);
  // Tiles are stored row by row. With 20 columns, index 21 is column 1 of row 1, one tile of 32
  // further on both axes.
  EXPECT_FLOAT_EQ(noise->GetTiles()[21].x, -288.0f);
  EXPECT_FLOAT_EQ(noise->GetTiles()[21].y, -208.0f);

  const ZSpriteEntry* sprite = GetSpriteSystem()->GetSprite(noise->GetSpriteHandle());
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture, NoisePicture::Texture);
  EXPECT_EQ(sprite->drawMode, 7u);

  // A fixed seed makes the cells picked for the tiles the same on each run.
  system->SeedRandom(7, ZSRC);
  noise->Draw(&view, nullptr, ZMat3{}, ZVec3{});
  ASSERT_EQ(view.draws.size(), 1u);
  EXPECT_EQ(view.draws[0].texture, noise->GetSpriteHandle());
  EXPECT_EQ(view.draws[0].quadCount, 300u);
  // Every tile shows one whole cell of the texture.
  for (const ZSpriteQuad& tile : view.draws[0].quads) {
    EXPECT_NEAR(tile.u1 - tile.u0, 0.125f, 1e-6f);
    EXPECT_NEAR(tile.v1 - tile.v0, 0.125f, 1e-6f);
    // Scaling by the 8 cells gives the cell's column, which must be whole; a tile across two cells
    // would leave a fraction.
    const float cell = tile.u0 * 8.0f;
    EXPECT_NEAR(cell, std::round(cell), 1e-4f);
  }
}

TEST_F(TVNoiseTest, TheTwoDPassQueuesOneSpriteOfAllTilesWithTheNoiseTextureBlended) {
  ZTVNoise* noise = AddNoise({256, 8, 4, 2});
  // A plain view puts the sprite into its own queue, where the 300 quads must stay together as one
  // sprite.
  ZViewBase pass(screen, nullptr, 0, 0);
  noise->Draw(&pass, nullptr, ZMat3{}, ZVec3{});
  const ZSpriteQueue& queue = pass.GetSpriteQueue();
  EXPECT_EQ(queue.GetSpriteCount(), 1u);
  EXPECT_EQ(queue.GetQuadCount(), 300u);
  queue.ForEach([](const ZSpriteDraw& draw, const ZSpriteQuad*) {
    EXPECT_EQ(draw.texture, NoisePicture::Texture);
    EXPECT_EQ(draw.drawMode, 7u);
    EXPECT_EQ(draw.drawMode & ZSpriteSystem::DrawModeBlend, ZSpriteSystem::DrawModeBlend);
    EXPECT_EQ(draw.quadCount, 300u);
  });
}

TEST_F(TVNoiseTest, TheGridJumpsDownAndUpOnThePeriodsFrames) {
  ZTVNoise* noise = AddNoise({256, 8, 4, 2});
  // Frame 2: a multiple of the period, 2 / 2 is not: down. Frame 4: 4 / 2 is: up again.
  const float expected[] = {-240.0f, -244.0f, -244.0f, -240.0f};
  // The first Draw is frame 1. Frames 1 and 3 are no multiples of the period 2, so the grid keeps
  // the place it had.
  for (float y : expected) {
    noise->Draw(&view, nullptr, ZMat3{}, ZVec3{});
    EXPECT_FLOAT_EQ(noise->GetTiles()[0].y, y) << "frame " << noise->GetFrameCounter();
  }
}

class TVNoiseBadDataTest : public TVNoiseTest, public ::testing::WithParamInterface<NoiseData> {};

// In the table, 4 / 8 gives a tile of 0 pixels, and 8 / 8 gives one of 1 pixel, which would need
// 640 * 480 = 307,200 tiles.
TEST_P(TVNoiseBadDataTest, DrawsNothingWithOneWarning) {
  ZTVNoise* noise = AddNoise(GetParam());
  EXPECT_TRUE(noise->GetTiles().empty());
  size_t warnings = 0;
  // The search resumes one character past the last hit, so a repeated warning is counted and the
  // loop ends.
  for (size_t at = 0; (at = log.text().find("WARNING: ZTVNoise", at)) != std::string::npos; ++at) ++warnings;
  EXPECT_EQ(warnings, 1u) << log.text();
  // A step must also cope with the empty grid.
  noise->StepNoise();
}

// No cells, a texture smaller than its cell count, and more than 4,096 tiles of a pixel each.
INSTANTIATE_TEST_SUITE_P(Table, TVNoiseBadDataTest,
                         ::testing::Values(NoiseData{256, 0, 4, 2}, NoiseData{4, 8, 4, 2},
                                           NoiseData{8, 8, 0, 0}, NoiseData{256, -8, 4, 2}));

TEST_F(TVNoiseTest, APeriodOfZeroNeverJumps) {
  // Zero cannot serve as a divisor, so this period has to be told apart before a frame is tested
  // for being a multiple of it.
  ZTVNoise* noise = AddNoise({256, 8, 4, 0});
  for (int i = 0; i < 4; ++i) noise->Draw(&view, nullptr, ZMat3{}, ZVec3{});
  EXPECT_FLOAT_EQ(noise->GetTiles()[0].y, -240.0f);
}

TEST_F(TVNoiseTest, SavesLoadsAndSavesTheSame) {
  ZTVNoise* noise = AddNoise({128, 4, 6, 3}, 0.25f);
  // The second noise reads no properties, so its values can come from the record alone.
  auto* other = static_cast<ZTVNoise*>(Add("Other", "ZTVNoise"));
  const std::vector<u8> saved = SavedRecord(*noise);
  EXPECT_TRUE(ReadBack(saved, [&](ZLoadGame* reader) { return other->Load(reader); }));
  EXPECT_EQ(SavedRecord(*other), saved);
  // The tile size is worked out again from the loaded values: 128 / 4 = 32.
  other->PostLoad();
  EXPECT_EQ(other->GetTile(), 32);
  EXPECT_EQ(other->GetSpriteHandle() != 0, true);
}

}  // namespace
