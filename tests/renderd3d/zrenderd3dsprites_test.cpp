// The render window's 2D pass: a sprite queue drawn as textured quads, on the recording backend
// (what reaches the device) and in a headless OpenGL frame (what the screen shows).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/drawing/_wintel/renderd3d/zrenderd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztextureentry.h"
#include "engine/drawing/_wintel/renderd3d/ztexturemanagerd3d.h"
#include "engine/drawing/zspritequeue.h"
#include "platform/d3d8/device.h"
#include "tests/renderd3d/d3drendertest.h"
#include "tools/scenewriter/fontwriter.h"

using d3d8::CallId;

namespace {

constexpr u32 FontTexture = 7;
constexpr u32 Colour = 0xFF00FF00;
constexpr int Width = 640, Height = 480;
using Font = SmallBitmapFont;

// The quad of a glyph of the small font as a text lays it out with its pen at x (y up, top at 0).
ZSpriteQuad GlyphQuad(u32 code, float x) {
  FontGlyph glyph{};
  for (const FontGlyph& g : Font::Glyphs(FontTexture)) {
    if (g.code == code) glyph = g;
  }
  return {x + float(glyph.width) * 0.5f,
          -float(glyph.height) * 0.5f,
          0.0f,
          float(glyph.left) / 128.0f,
          float(glyph.right) / 128.0f,
          float(glyph.bottom) / 128.0f,
          float(glyph.top) / 128.0f,
          float(glyph.width),
          float(glyph.height),
          Colour};
}

// "AB" with its top left corner at the pixel, queued for the identity camera as a window object
// places it: half a pixel up and left, where the device's pixel centres lie. The matrix and
// position take pixels (y up from the top left) into clip space.
void QueueTextAt(ZSpriteQueue* queue, float x, float y, u32 drawMode) {
  x -= 0.5f;
  y -= 0.5f;
  const ZSpriteQuad quads[2] = {GlyphQuad('A', 0.0f), GlyphQuad('B', float(Font::Advance))};
  ZMat3 mat = {};
  mat.r[2] = {2.0f / float(Width), 0.0f, 0.0f};
  mat.r[1] = {0.0f, 2.0f / float(Height), 0.0f};
  mat.r[0] = {0.0f, 0.0f, 1.0f};
  const ZVec3 pos = {2.0f * x / float(Width) - 1.0f, 1.0f - 2.0f * y / float(Height), 0.5f};
  queue->Add(8, FontTexture, drawMode, quads, 2, mat, pos, nullptr);
}

class SpritePassTest : public D3DRenderTest {};

TEST_F(SpritePassTest, TwoGlyphsAreTwoQuadsWithTheFontTextureTheColourAndBlending) {
  Open(Width, Height);
  LoadSmallFontTexture(d3d.get(), FontTexture);
  ZSpriteQueue queue;
  QueueTextAt(&queue, 100.0f, 50.0f, 0x60011);
  ASSERT_TRUE(d3d->BeginFrame());
  Log().Clear();
  d3d->DrawSpriteQueue(queue, nullptr);
  d3d->EndFrame();
  const auto draws = Log().Of(CallId::DrawIndexedPrimitive);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].Arg(2), 8u) << "four vertices a quad";
  EXPECT_EQ(draws[0].Arg(4), 4u) << "two triangles a quad";
  EXPECT_EQ(RenderStateOf(d3d8::RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(RenderStateOf(d3d8::RenderState::ZFunc), u32(d3d8::CmpFunc::Always));
  EXPECT_EQ(RenderStateOf(d3d8::RenderState::ZWriteEnable), 0u);
  const ZTextureEntry* entry = d3d->GetTextureManager()->GetEntry(FontTexture, 0);
  ASSERT_TRUE(entry && entry->texture);
  ASSERT_NE(Log().Last(CallId::SetTexture), nullptr);
  EXPECT_EQ(Log().Last(CallId::SetTexture)->object, entry->texture);
  // The vertices carry the colour, as the dynamic buffer holds them.
  u8* data = nullptr;
  ASSERT_TRUE(d3d8::Succeeded(d3d->UserVertices().GetVertexBuffer()->Lock(
      draws[0].Arg(1) * ZRenderD3D::UserVertexSize, 8 * ZRenderD3D::UserVertexSize, &data, 0)));
  std::vector<ZUserVertex> vertices(8);
  memcpy(vertices.data(), data, 8 * sizeof(ZUserVertex));
  d3d->UserVertices().GetVertexBuffer()->Unlock();
  for (const ZUserVertex& vertex : vertices) EXPECT_EQ(vertex.colour, Colour);
  EXPECT_FLOAT_EQ(vertices[0].x, 2.0f * 99.5f / Width - 1.0f);
}

TEST_F(SpritePassTest, LayersDrawInAscendingOrderAndADrawModeWithoutBit0DoesNotBlend) {
  Open(Width, Height);
  ZSpriteQueue queue;
  const ZSpriteQuad quad = GlyphQuad('A', 0.0f);
  ZMat3 identity;
  identity.SetIdentity();
  queue.Add(16, 0, 0x60010, &quad, 1, identity, {0, 0, 0.5f}, nullptr);
  queue.Add(3, 0, 0x60011, &quad, 1, identity, {0, 0, 0.5f}, nullptr);
  queue.Add(40, 0, 0x60010, &quad, 1, identity, {0, 0, 0.5f}, nullptr);
  std::vector<u32> order;
  queue.ForEach([&](const ZSpriteDraw& draw, const ZSpriteQuad*) { order.push_back(draw.drawMode); });
  EXPECT_EQ(order, (std::vector<u32>{0x60011, 0x60010, 0x60010}));
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->DrawSpriteQueue(queue, nullptr);
  d3d->EndFrame();
  EXPECT_EQ(RenderStateOf(d3d8::RenderState::AlphaBlendEnable), 0u) << "the last sprite does not blend";
  queue.Clear();
  EXPECT_EQ(queue.GetSpriteCount(), 0u);
  EXPECT_EQ(queue.GetQuadCount(), 0u);
}

// The headless OpenGL frame --------------------------------------------------------------------------------

// The draw modes of a text: blended, and opaque (whose letters still stand on what is behind them,
// not on their texture's clear cells).
struct TextDrawMode {
  const char* name;
  u32 flags;
};

class SpritePassGlTest : public D3DRenderTest, public ::testing::WithParamInterface<TextDrawMode> {
 protected:
  SpritePassGlTest() { d3d8::SetObjectFactory(nullptr); }
  std::vector<u32> Screen() { return ReadFrontBuffer(d3d.get(), Width, Height); }
};

TEST_P(SpritePassGlTest, TextAt100x50LightsJustTheLettersOfItsTwoGlyphs) {
  constexpr u32 Background = 0x404040;
  Open(Width, Height);
  LoadSmallFontTexture(d3d.get(), FontTexture);
  ZSpriteQueue queue;
  QueueTextAt(&queue, 100.0f, 50.0f, GetParam().flags);
  ASSERT_TRUE(d3d->BeginFrame());
  d3d->Clear(3, 0xFF000000 | Background);
  d3d->DrawSpriteQueue(queue, nullptr);
  d3d->EndFrame();
  d3d->Present();
  // A covers pixels 100-105 and B 108-113 of rows 50-57; each shows its letter's texels one to one,
  // lit in the text's colour where the texture is white and the background where it is clear.
  std::vector<std::pair<int, int>> letters = SmallFontLetterPixels('A', 100, 50);
  for (const auto& pixel : SmallFontLetterPixels('B', 108, 50)) letters.push_back(pixel);
  std::vector<bool> inLetter(size_t(Width) * Height, false);
  for (const auto& [x, y] : letters) inLetter[size_t(y) * Width + size_t(x)] = true;
  const std::vector<u32> screen = Screen();
  int lit = 0;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const u32 pixel = screen[size_t(y) * Width + size_t(x)] & 0xFFFFFF;
      EXPECT_EQ(pixel, inLetter[size_t(y) * Width + size_t(x)] ? (Colour & 0xFFFFFF) : Background)
          << x << ", " << y;
      lit += pixel != Background;
    }
  }
  EXPECT_EQ(lit, int(letters.size()));
}

INSTANTIATE_TEST_SUITE_P(DrawModes, SpritePassGlTest,
                         ::testing::Values(TextDrawMode{"Blended", 0x60011}, TextDrawMode{"Opaque", 0x60010}),
                         [](const ::testing::TestParamInfo<TextDrawMode>& info) { return info.param.name; });

}  // namespace
