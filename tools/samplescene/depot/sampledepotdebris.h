// The depot's road debris: balled-up scraps of newspaper the wind blows across the road. A list of
// one box over the road's whole length and width, a little above the ground, has pieces appear at
// random places in it (at most Pieces at a time, on average one every few seconds while there is
// room for one), drift south across the lanes towards the hero at Velocity give or take Spread, and
// vanish once they have left the box, or some seconds after they were last in the hero's view. The
// pieces are copies of one scrap kept out of sight under the yard's floor, made below the scene's
// root by the list's routine (no script): the scrap finds its room as it moves, so that its copies
// are drawn in the yard.
#pragma once

#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotDebris {
 public:
  static constexpr const char* ListName = "RoadDebris";
  static constexpr const char* PieceName = "DebrisPiece";
  static constexpr int Pieces = 5;
  // The box the pieces appear in: over the road (SampleDepotVehicles), from its west end to its east.
  static constexpr ZVec3 BoxAt = {0, 12, 650};
  static constexpr ZVec3 BoxHalf = {1500, 8, 230};
  // A piece's velocity (units a second): its mean and the most it lies off it on each axis.
  static constexpr ZVec3 Velocity = {0, 0, -90};
  static constexpr ZVec3 Spread = {30, 0, 30};
  // Where the scrap the pieces copy lies, out of sight under the floor.
  static constexpr ZVec3 TemplateAt = {0, -200, 0};

  // Writes the scrap's mesh into prims and adds the box, the list and the scrap below the parent (the
  // depot's room).
  SampleDepotDebris(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_list = -1, m_box = -1, m_piece = -1;
};
