// The rifle's muzzle flash: a group of the armoury, inactive, whose children the weapon code looks
// up by name (WeaponWriter's Flash*Name): the fire and the smoke, particle templates that each shot
// emits at the boxes of the rifle's template named below, and the warm light that each rifle copies
// and switches on at the box "PosBox_Light" for the frame of a shot.
//
// The particles are drawn in a level that has a particle controller (ParticleWriter) and holds the
// particles' spot texture under SpotTexture; elsewhere the shots emit nothing.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/particlewriter.h"

class PrimBufferWriter;
class SceneWriter;

struct WeaponFlashWriter {
  // The boxes of the rifle's template where a shot's fire and smoke start.
  static constexpr const char* FireBoxName = "PosBox_MuzzleFlash";
  static constexpr const char* SmokeBoxName = "PosBox_MuzzleSmoke";
  // The muzzle in the template's frame. A hand holds the rifle with that frame's x axis down the
  // arm and its y axis back along the barrel, so the muzzle lies ahead of the hands along -y.
  static constexpr ZVec3 MuzzleAt = {0.0f, -60.0f, 0.0f};
  // The texture id the particles are drawn with: a level that draws them holds ParticleWriter's
  // spot under it.
  static constexpr u16 SpotTexture = 30;

  // The fire: five bright spots along the barrel that flare for the frames of the shot.
  static ParticleWriter::Look FireLook();
  // The smoke: grey puffs that drift and fade within a second.
  static ParticleWriter::Look SmokeLook();

  // Adds the flash group below the armoury group, inactive, its templates' sprites and its light
  // written into prims; answers its index.
  static int Add(SceneWriter& scene, PrimBufferWriter& prims, int armoury);
  // Adds the fire's and the smoke's boxes at the muzzle below the rifle's template, turned so that
  // their third axis runs back along the barrel (the fire's spots follow it from the muzzle).
  static void AddMuzzleBoxes(SceneWriter& scene, int rifle);
};
