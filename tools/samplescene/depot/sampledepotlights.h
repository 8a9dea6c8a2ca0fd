// The depot's search light: a lamp on a gantry over the way to the pen's gate sweeps back and forth
// along the fence (its housing and its light slide together on looping keys). The list of the
// level's search lights carries the routine that watches them ("ZLWSearchLightGroup"): when a
// character of the hero's side stands in the beam in clear view, the light stops sweeping on him
// and holds him in its beam; once nobody is seen it sweeps on. The light has no operators, so it is
// always manned, and no guards to tell.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotLights {
 public:
  // The light and its housing, as the watching routine pairs them (by the light's fourth and fifth
  // characters).
  static constexpr const char* LightName = "SL_01_Light";
  static constexpr const char* HousingName = "SL_01_Housing";
  // Where the sweep is centred, high over the way to the gate, and how far it slides either way
  // along z, in Period seconds there and back.
  static constexpr ZVec3 At = {450, 450, -125};
  static constexpr float Sweep = 250, Period = 4;

  // Writes the meshes and the light into prims and adds the light, its housing and the list that
  // watches it below the parent (the depot's room).
  SampleDepotLights(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // The light: it reaches the skinned hero only with a light list of its own.
  int Light() const { return m_light; }
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_housing = -1, m_light = -1, m_list = -1;
};
