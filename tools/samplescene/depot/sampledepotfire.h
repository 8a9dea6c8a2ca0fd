// The depot's burning barrel: a barrel with flames on top and a warm light over it, and around it a
// permanent fire (a hidden box whose FireDamageBox routine hands its volume to the level's fire
// controller, which the barrel adds too): a character who walks into it catches fire and burns for
// a few seconds, losing health each second. The controller draws no flames on burning characters:
// the sample content has no particle system for them.
#pragma once

#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

struct SampleDepotFire {
  static constexpr const char* BarrelName = "BurningBarrel";
  static constexpr const char* FireName = "BarrelFire";
  // Where the barrel stands, left of the hero's start, and the half size of its fire.
  static constexpr ZVec3 BarrelAt = {-200, 0, -50};
  static constexpr ZVec3 FireHalf = {40, 80, 40};

  // Writes the meshes and the light into prims and adds the barrel, its fire and light below the
  // parent (the depot's room) and the level's fire controller at the root. Answers the light's index:
  // it reaches the skinned hero only with a light list of its own.
  static int Add(SceneWriter& scene, PrimBufferWriter& prims, int parent);
};
