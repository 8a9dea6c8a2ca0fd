// The depot's tank: a tracked hull standing on a short lane of its own north of the road, west of
// the gate, with a turret that carries a cannon and a machine gun. Its script looks for the hero
// every LookInterval: within Reach (and beyond the cannon's own least range, which the tank keeps)
// it gives the turret the hero as its target. The turret turns at the tank's own rate and nothing
// tells the script when it is on him, so the script holds fire for as many looks as the turret
// needs to come round half a turn from rest (the most it can have to turn; the barrel lowers onto
// him within that too), then fires while he stays in reach, the first shell included, at him; out
// of reach it ceases fire and holds it again when he comes back. Opening fire is logged
// (OpensFireText, shown with the option ScriptDebugPrint).
//
// The shells are rounds of a template of their own: each flies like a rifle's round and explodes
// where it hits, hurting whoever stands within the blast's radius, and shakes the game camera the
// nearer the hero stands to it.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotTank {
 public:
  static constexpr const char* TankName = "Tank";
  // The tank's cannon, named as an item (its short name is in the depot's locale).
  static constexpr const char* CannonName = "TankCannon";
  static constexpr const char* TankScript = "SCRIPTS\\SampleDepotTank.ppo";
  // Its lane runs east from where it stands.
  static constexpr ZVec3 TankAt = {-600, 0, 1300};
  static constexpr float LaneLength = 600;
  // The script's looks and the reach within which it fires at the hero.
  static constexpr float LookInterval = 1.0f, Reach = 1250;
  static constexpr const char* OpensFireText = "Tank opens fire";
  // The cannon's rate and the blast of a shell: nothing is hurt beyond Radius; within InnerRadius
  // a character takes MaxDamage, less the farther out. The camera shakes with Amplitude close by.
  static constexpr float ShellsPerMinute = 20, Radius = 350, InnerRadius = 100, MaxDamage = 40;
  static constexpr float ShakeAmplitude = 1.0f;

  // Writes the meshes into prims and adds the tank, its lane and its weapons' templates below the
  // parent (the depot's room).
  SampleDepotTank(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Writes what names other objects: call it once the scene holds every object. soundSet: its engine
  // and tracks' sounds (SampleLevelSound::VehicleSet).
  void Finish(SceneWriter& scene, u32 soundSet) const;
  // The compiled tank's script, below the project folder; false when it could not be written.
  static bool WriteScripts(const std::string& projectFolder);

 private:
  int m_tank = -1, m_lane = -1;
  int m_round = -1, m_shells = -1, m_cannon = -1;
};
