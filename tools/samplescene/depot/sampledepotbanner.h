// The depot's banner: a cloth showing the game's sign hangs from the arm of a pole left of the
// hero's start, pinned along its top edge to the arm, and the yard's wind blows it out and sets it
// swinging. The pole stands clear of the ways the hero and the others walk; it stops nobody.
#pragma once

#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotBanner {
 public:
  static constexpr const char* ClothName = "Banner";
  // The pole's foot, its height and the arm's length (along +x from the pole).
  static constexpr ZVec3 PoleAt = {-130, 0, 120};
  static constexpr float PoleHeight = 330, ArmLength = 150;
  // The yard's wind, from the north-east: the cloth's faces are pushed against it, toward the hero's
  // start, by up to twice its size each 1/60 s.
  static constexpr ZVec3 Wind = {0.015f, 0.0f, 0.035f};

  // Writes the meshes and the cloth's block into prims and adds the pole, its arm and the banner
  // below the parent (the depot's room).
  SampleDepotBanner(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_arm = -1, m_cloth = -1;
  unsigned m_block = 0;
};
