/*
 * Builds one inactive group with two particle templates, dust and debris. Add pairs each look with
 * its template's name, writes sprite records for it and stores both in the template's property
 * block; texture and blend are the same, so only the looks' values set the two apart.
 */
#include "tools/samplescene/depot/sampledepottyres.h"

#include <utility>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponflashwriter.h"

ParticleWriter::Look SampleDepotTyres::DustLook() {
  // Positive y gravity lifts the dust. The colours' top byte, the alpha, falls from 0x60 to 0, so
  // the last entry is fully transparent.
  return {.gravity = {0.0f, 20.0f, 0.0f},
          .friction = 3.0f,
          .life = 1.5f,
          .lifeVariation = 0.5f,
          .size = 30.0f,
          .sizeGrowth = 40.0f,
          .spin = 30.0f,
          .colours = {0x60A09480, 0x58A09480, 0x509C9080, 0x40988C7C, 0x30948878, 0x20908474, 0x108C8070,
                      0x00888070}};
}

ParticleWriter::Look SampleDepotTyres::DebrisLook() {
  // Growth and spin are not set here and keep the defaults of Look.
  return {.gravity = {0.0f, -600.0f, 0.0f},
          .friction = 0.5f,
          .life = 0.6f,
          .lifeVariation = 0.2f,
          .size = 4.0f,
          .colours = {0xFF403830, 0xFF403830, 0xF0403830, 0xE0403830, 0xC0403830, 0x90403830, 0x50403830,
                      0x00403830}};
}

void SampleDepotTyres::Add(SceneWriter& scene, PrimBufferWriter& prims, int parent) {
  const int group = scene.Add("TyreParticles", GEOMTYPE_ZGROUP, parent);
  scene[group].nodeFlags = ZBaseGeom::Inactive;
  const std::pair<const char*, ParticleWriter::Look> templates[] = {{DustName, DustLook()},
                                                                    {DebrisName, DebrisLook()}};
  for (const auto& [name, look] : templates) {
    const int index = scene.Add(name, GEOMTYPE_ZPARTICLETEMPLATE, group);
    // Alpha blending lets the dark debris show; added to the background, such colours would hardly
    // be seen.
    const u32 sprites =
        ParticleWriter::Sprites(prims, WeaponFlashWriter::SpotTexture, ParticleWriter::Blend::Alpha);
    scene[index].properties = ParticleWriter::TemplateBlock(look, sprites);
  }
}
