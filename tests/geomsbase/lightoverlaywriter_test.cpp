// Light overlays as the scene writer writes them (tools/scenewriter/lightoverlaywriter.h), read by
// the engine's overlay: its fade values and flares, each flare with a size drawn through the single
// sprite record, whose instance source the sprite drawer reads as a set of one sprite of the flare's
// size and colour.
#include "tools/scenewriter/lightoverlaywriter.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/zspritedrawerd3d.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/geomsbase/zlightoverlay.h"
#include "tests/geomsbase/primtestsupport.h"
#include "tools/scenewriter/particlewriter.h"

namespace {

class FlareInstanceContext : public ZViewDrawContext {
 public:
  ZViewPrimInst* AddPrimInst(u32 primitive, const void* source, const ZMat3&, const ZVec3&, u8,
                             bool) override {
    added.push_back({primitive, static_cast<const ZSpriteSet*>(source)});
    return nullptr;
  }
  struct Added {
    u32 primitive;
    const ZSpriteSet* sprites;
  };
  std::vector<Added> added;
};

TEST(LightOverlayWriterTest, TheFlareTextureIsOpaqueInTheMiddleAndClearAtTheCorners) {
  const std::vector<u32> pixels = LightOverlayWriter::FlarePixels();
  constexpr s32 Side = LightOverlayWriter::FlareSide;
  ASSERT_EQ(pixels.size(), size_t(Side * Side));
  EXPECT_GT(pixels[size_t(Side / 2 * Side + Side / 2)] >> 24, 230u);
  EXPECT_EQ(pixels[0] >> 24, 0u);
}

class LightOverlayWriterDrawTest : public PrimTest {};

TEST_F(LightOverlayWriterDrawTest, TheOverlayReadsItsFlaresAndDrawsEachAsOneSprite) {
  PrimBufferWriter writer;
  const u32 sprites = ParticleWriter::SingleSprites(writer, 7, ParticleWriter::Blend::Additive);
  writer.Install(renderer, 0x10000);
  EXPECT_EQ(ZPrimRecord::Get<u32>(RendererPrimBuffer().Span(sprites, ZPrimRecord::MarkerBytes),
                                  ZPrimRecord::MarkerWord12At),
            u32(ZSpriteDrawerD3D::KIND_TURNED));

  LightOverlayWriter::Overlay written;
  written.checkLines = 0;
  written.radius = 40;
  written.hotSpot = 0.3f;
  written.fallOff = 0.9f;
  written.flares = {{{0.0f, 0.2f}, {0.5f, 0.1f}, {0.7f, 0.0f}, {1.0f, 0.05f}, {}, {}}};
  auto* overlay = static_cast<ZLightOverlay*>(Add("flare", "ZLightOverlay"));
  const std::vector<u8> bytes = LightOverlayWriter::Properties(written, sprites);
  DBLK read(const_cast<u8*>(bytes.data()));
  overlay->ReadProperties(&read);
  EXPECT_EQ(read.GetType(), DBLK_END);
  EXPECT_EQ(overlay->GetNrCheckLines(), 0);
  EXPECT_FLOAT_EQ(overlay->GetRadius(), 40.0f);
  EXPECT_FLOAT_EQ(overlay->GetHotSpot(), 0.3f);
  EXPECT_FLOAT_EQ(overlay->GetFallOff(), 0.9f);
  EXPECT_EQ(overlay->GetFeedBack(), 0u);
  EXPECT_FLOAT_EQ(overlay->GetFlare(1).depth, 0.5f);
  EXPECT_EQ(overlay->GetFlare(2).primitive, 0u) << "a flare without size has no picture";

  // On the view axis in front of the camera: three flares, each one sprite of full alpha, sized as
  // written.
  overlay->PreInit();
  ZMat3 identity;
  identity.SetIdentity();
  overlay->GetNode()->SetMatPosQuiet(identity, {0, 0, 1000});
  auto* camera = static_cast<ZCAMERA*>(Add("eye", "ZCAMERA"));
  FlareInstanceContext context;
  overlay->CustomDraw(&context, camera);
  ASSERT_EQ(context.added.size(), 3u);
  for (const FlareInstanceContext::Added& added : context.added) {
    EXPECT_EQ(added.primitive, sprites);
    ASSERT_EQ(added.sprites->count, 1u);
    EXPECT_EQ(static_cast<const ZSpriteParticle1*>(added.sprites->records)->colour, 0xFFFFFFFFu);
  }
  const auto size = [&](int i) {
    return static_cast<const ZSpriteParticle1*>(context.added[size_t(i)].sprites->records)->size;
  };
  EXPECT_GT(size(0), 0.0f);
  EXPECT_FLOAT_EQ(size(1) / size(0), 0.5f);
  EXPECT_FLOAT_EQ(size(2) / size(0), 0.25f);
}

}  // namespace
