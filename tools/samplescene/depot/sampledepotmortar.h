// The depot's mortar: a mortar north of the road with its crew of five, who shell the road east of
// the gate. Their script looks for the hero every LookInterval: while he stands in the zone (the
// road and its verges from the gate to the east wall) the crew report ready and the mortar fires
// round after round, each as soon as the crew's loading (their animations) of the last has ended;
// once he has left the zone (or died) the first of them reports not ready, which holds the next
// round. The script logs both changes ("Engine_If"'s debug print, shown with the option
// ScriptDebugPrint).
//
// A round lands FlightSeconds after it leaves, ImpactAside from the hero where he then stands: it
// explodes there (within Radius it hurts, MaxDamage at InnerRadius) and shakes the view.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/actorwriter.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotMortar {
 public:
  static constexpr const char* MortarName = "Mortar";
  static constexpr const char* MortarScript = "SCRIPTS\\SampleDepotMortar.ppo";
  static constexpr const char* FireText = "The mortar crew shells the hero";
  static constexpr const char* HoldText = "The mortar crew holds fire";
  static constexpr ZVec3 MortarAt = {1300, 0, 1150};
  // The zone: from the gate (x ZoneWest) to the east wall, over the road from ZoneSouth to ZoneNorth.
  static constexpr float ZoneWest = 950, ZoneSouth = 400, ZoneNorth = 800;
  static constexpr float LookInterval = 0.5f;
  // A round's flight and where it lands beside the hero (from his middle), and its blast.
  static constexpr float FlightSeconds = 1.5f;
  static constexpr ZVec3 ImpactAside = {150, -60, 0};
  static constexpr float Radius = 350, InnerRadius = 100, MaxDamage = 30, ShakeAmplitude = 1.0f;
  static constexpr int Crew = 5;

  // Writes the meshes into prims and adds the mortar, its crew (characters of the kit), its zone and
  // the point its rounds land at below the parent (the depot's room); hero: the hero's index.
  SampleDepotMortar(SceneWriter& scene, PrimBufferWriter& prims, int parent, ActorWriter::Kit& kit, int hero);
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  // The compiled crew's script, below the project folder; false when it could not be written.
  static bool WriteScripts(const std::string& projectFolder);

 private:
  int m_mortar = -1, m_shell = -1, m_zone = -1, m_impact = -1, m_hero = -1;
  int m_crew[Crew] = {};
};
