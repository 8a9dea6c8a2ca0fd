/*
 * Builds the pieces a scene needs to show sprite particles: a controller object, marker records
 * that tell the renderer how to draw the sprites, template property blocks and a round spot
 * texture. A sprite record is written into the primitive buffer first, and the number it answers
 * is then passed to TemplateBlock, which stores it in the template. The spot's pixels are computed
 * in code and added to a texture pack under an id the caller chooses.
 */
#include "tools/scenewriter/particlewriter.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/_wintel/renderd3d/zspritedrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/zprimrecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/zstdlib/dblkwriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

// The renderer's material bits a sprite record's flag word selects its blending by.
constexpr u32 MaterialAdditive = 0x2;
constexpr u32 MaterialAlphaBlend = 0x1;

// Starts from a zeroed marker, so fields not set here stay 0. The kind tells the two public
// variants apart; the blend choice becomes one material bit, joined by the bit that turns depth
// writing off.
u32 SpriteRecord(PrimBufferWriter& prims, u16 texture, ParticleWriter::Blend blend, u32 kind) {
  const u32 record = prims.Zeros(ZPrimRecord::MarkerBytes);
  prims.Set<u16>(record, ZPrimRecord::TypeAt, PRIMTYPE_MARKER);
  prims.Set<u16>(record, ZPrimRecord::MaterialIdAt, texture);
  prims.Set<u32>(record, ZPrimRecord::MarkerWord12At, kind);
  const u32 blending = blend == ParticleWriter::Blend::Additive ? MaterialAdditive : MaterialAlphaBlend;
  prims.Set<u32>(record, ZPrimRecord::MarkerWord28At, blending | ZPrimRecord::MaterialNoDepthWrite);
  return record;
}

}  // namespace

// The controller has no settings of its own, so its property block is just the closing group.
int ParticleWriter::AddController(SceneWriter& scene, int parent) {
  const int controller = scene.Add(ControllerName, GEOMTYPE_ZPARTICLECONTROLLER, parent);
  scene[controller].nodeFlags = ZBaseGeom::Dynamic | ZBaseGeom::RoomAssign;
  scene[controller].properties = SceneWriter::Block([](DBLKWriter& w) { w.WriteGroup(); });
  return controller;
}

u32 ParticleWriter::Sprites(PrimBufferWriter& prims, u16 texture, Blend blend) {
  return SpriteRecord(prims, texture, blend, ZSpriteDrawerD3D::KIND_AGED);
}

u32 ParticleWriter::SingleSprites(PrimBufferWriter& prims, u16 texture, Blend blend) {
  return SpriteRecord(prims, texture, blend, ZSpriteDrawerD3D::KIND_TURNED);
}

// The values are written one after another without names, so their order is the format: moving,
// adding or dropping one shifts the meaning of those behind it.
std::vector<u8> ParticleWriter::TemplateBlock(const Look& look, u32 sprites) {
  return SceneWriter::Block([&look, sprites](DBLKWriter& w) {
    for (float value : {look.gravity.x, look.gravity.y, look.gravity.z, look.friction, look.life,
                        look.lifeVariation, look.size, look.sizeGrowth, look.spin})
      w.WriteFloat(value);
    w.WriteFloat(0.0f);          // no second-order spin
    w.WriteFloat(0.0f);          // no growth acceleration
    w.WriteFloat(0.0f);          // no third-order spin
    w.WriteBool(true);           // each particle turned at random
    w.WriteText(DBLK_FILE, "");  // the colour keys are the block's own
    w.WriteGeomRef(0);           // no template takes the particles on
    w.WriteString("");
    w.WriteFloat(1.0f);  // the chance of passing a particle on, as without a next template
    // A key is written as red, green, blue, alpha, in floats from 0 to 255: 0x80FF4000 becomes
    // 255, 64, 0, 128. The eight keys make 32 floats.
    for (u32 colour : look.colours)
      for (int shift : {16, 8, 0, 24}) w.WriteFloat(float((colour >> shift) & 0xFF));
    w.WriteLong(s32(sprites));
    w.WriteGroup();
  });
}

std::vector<u32> ParticleWriter::SpotPixels() {
  std::vector<u32> pixels(size_t(SpotSide * SpotSide));
  const float middle = (SpotSide - 1) / 2.0f;
  for (int y = 0; y < SpotSide; ++y)
    for (int x = 0; x < SpotSide; ++x) {
      // The middle lies between pixels, at 15.5. Pixel (15, 15) is 0.044 of the radius away and
      // gets alpha 233; a corner is at 1.37, which the clamp turns into 0.
      const float distance = std::hypot(float(x) - middle, float(y) - middle) / (SpotSide / 2.0f);
      const float strength = std::clamp(1.0f - distance, 0.0f, 1.0f);
      const u32 alpha = u32(std::lround(255.0f * strength * strength));
      // The colour stays white even where alpha is 0, so filtering between pixels does not darken
      // the rim.
      pixels[size_t(y * SpotSide + x)] = alpha << 24 | 0xFFFFFF;
    }
  return pixels;
}

void ParticleWriter::AddSpotTexture(TexturePackWriter& pack, u16 id) {
  const std::vector<u32> pixels = SpotPixels();
  // The masks name red, green, blue and alpha in the order SpotPixels packs them.
  ZTextureRGBA texture(pixels.data(), SpotSide, SpotSide, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(id);
  texture.SetName("ParticleSpot");
  pack.Add(texture);
}
