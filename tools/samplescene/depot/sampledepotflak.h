// The depot's flak: a gun in the north-east corner of the yard fires into the sky over the north of
// the yard, where the helicopter flies, from the helicopter's first attack on. Its bursts come
// every MinInterval to MinInterval + RandomInterval seconds at a random point of the box BoxAt +-
// BoxHalf above the helicopter's loop, each a dark puff that hangs there for BurstSeconds. No
// trigger hands it a character to aim at, so it never fires at anyone on the ground.
//
// The puffs are the copies of a pool (a group that hands out its children in turn): a copy handed
// out is switched on where the shell bursts and told so, which starts its count-down; at the end of
// it the copy switches itself off until its turn comes again.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotFlak {
 public:
  static constexpr const char* BoxName = "FlakSky";
  static constexpr const char* BurstName = "FlakBurst";
  static constexpr ZVec3 GunAt = {1600, 0, 1700};
  static constexpr ZVec3 BoxAt = {300, 800, 1350};
  static constexpr ZVec3 BoxHalf = {1300, 150, 400};
  static constexpr float MinInterval = 1.0f, RandomInterval = 1.5f, BurstSeconds = 1.2f;
  // Bursts that hang at once at most: enough for BurstSeconds at the shortest interval.
  static constexpr int Bursts = 3;

  // Writes the meshes into prims and adds the gun, the sky's box and the pool of bursts below the
  // parent (the depot's room).
  SampleDepotFlak(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  // The object whose routine fires: the helicopter's script switches it off as the level starts
  // (before its first shot) and on again with its first attack.
  int Sky() const { return m_box; }

 private:
  int m_box = -1, m_pool = -1;
  std::vector<int> m_bursts;
  u32 m_burst = 0;
};
