#include "tools/scenewriter/weaponflashwriter.h"

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zlight.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmat3.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

// A light's section: no old-format words, counted in its group's bounds.
std::vector<u8> FlashLightBlock() {
  return SceneWriter::Block([](DBLKWriter& w) {
    for (s32 value : {0, 0, 1}) w.WriteLong(value);
    w.WriteGroup();
  });
}

void AddTemplate(SceneWriter& scene, PrimBufferWriter& prims, int flash, const char* name,
                 const ParticleWriter::Look& look, ParticleWriter::Blend blend) {
  const int index = scene.Add(name, GEOMTYPE_ZPARTICLETEMPLATE, flash);
  const u32 sprites = ParticleWriter::Sprites(prims, WeaponFlashWriter::SpotTexture, blend);
  scene[index].properties = ParticleWriter::TemplateBlock(look, sprites);
}

}  // namespace

ParticleWriter::Look WeaponFlashWriter::FireLook() {
  ParticleWriter::Look look;
  // Alive for the frame of the shot and the two after it (at 50 frames a second).
  look.life = 0.05f;
  look.size = 36.0f;
  look.sizeGrowth = 300.0f;
  look.spin = 720.0f;
  look.colours = {0xFFFFFFC0, 0xFFFFE070, 0xF0FFB030, 0xC0FF8010,
                  0x90E05000, 0x60B03000, 0x30601000, 0x00000000};
  return look;
}

ParticleWriter::Look WeaponFlashWriter::SmokeLook() {
  ParticleWriter::Look look;
  // The shot blows a puff out fast; the air stops it within a few centimetres and it rises.
  look.gravity = {0.0f, 60.0f, 0.0f};
  look.friction = 15.0f;
  look.life = 0.8f;
  look.lifeVariation = 0.3f;
  look.size = 10.0f;
  look.sizeGrowth = 60.0f;
  look.spin = 40.0f;
  look.colours = {0x70B0B0B0, 0x60A8A8A8, 0x50A0A0A0, 0x40989898,
                  0x30909090, 0x20888888, 0x10808080, 0x00787878};
  return look;
}

int WeaponFlashWriter::Add(SceneWriter& scene, PrimBufferWriter& prims, int armoury) {
  const int flash = scene.Add(WeaponWriter::FlashName, GEOMTYPE_ZGROUP, armoury);
  scene[flash].nodeFlags = ZBaseGeom::Inactive;
  AddTemplate(scene, prims, flash, WeaponWriter::FlashFireName, FireLook(), ParticleWriter::Blend::Additive);
  AddTemplate(scene, prims, flash, WeaponWriter::FlashSmokeName, SmokeLook(), ParticleWriter::Blend::Alpha);
  const int light = scene.Add(WeaponWriter::FlashLightName, GEOMTYPE_ZOMNILIGHT, flash);
  scene[light].primitive = prims.Light(
      LIGHTKIND_POINT, PrimBufferWriter::PointLight(WeaponWriter::FlashColour, WeaponWriter::FlashMultiplier,
                                                    WeaponWriter::FlashNear, WeaponWriter::FlashFar));
  scene[light].properties = FlashLightBlock();
  return flash;
}

void WeaponFlashWriter::AddMuzzleBoxes(SceneWriter& scene, int rifle) {
  // The box's rows in the template's frame: its x axis the template's, its third axis back along
  // the barrel (the template's +y), its y axis completing them.
  const ZMat3 alongTheBarrel{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
  for (const char* name : {FireBoxName, SmokeBoxName}) {
    const int box = scene.Add(name, GEOMTYPE_ZGROUP, rifle);
    scene[box].opensLevel = false;
    scene[box].position = MuzzleAt;
    scene[box].matrix = alongTheBarrel;
  }
}
