// The depot's way out: a manhole inside the pen, the level's one sewer entrance (the routine
// "OpenSewer" on the group of the level's manholes lists it in the game data). Standing at it the
// hero opens it with the use key: he lifts the lid aside (it slides on "Activate") and climbs in,
// which leads to the sewer menu ("rSEWERMENU") and records where he went down. The lid's name ends
// in the sewer's number.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotSewer {
 public:
  static constexpr const char* LidName = "Manhole_01";
  // Where the manhole lies, in the pen's middle, and how far its lid slides aside as it opens.
  static constexpr ZVec3 At = {750, 0, -125};
  static constexpr float Slide = 90;

  // Writes the meshes into prims and adds the manhole and its opener below the parent (the depot's
  // room).
  SampleDepotSewer(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_opener = -1, m_lid = -1;
  u32 m_activate = 0;
};
