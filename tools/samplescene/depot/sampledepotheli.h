// The depot's helicopter: it flies a loop over the north of the yard, beyond the road, at Height
// above the ground, round and round, setting off SetOffDelay after the level's start (the opening
// cut sequence shows it hovering). Its script looks for the hero every LookInterval: while he
// stands in the helicopter's zone (the north of the yard, from the road's far side on) it gives the
// craft the hero as its target and attack mode, and the craft pitches its nose down and fires its
// nose cannon and its two wing guns at him, and the flak opens fire on the craft; once he has left
// the zone (or died) it stops firing and flies on. It logs both changes ("Engine_If"'s debug print,
// shown with the option ScriptDebugPrint).
//
// The guns are of a template of their own, whose light rounds hurt little each, as the wing guns
// fire fast.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotHeli {
 public:
  static constexpr const char* HeliName = "Heli";
  // The helicopter's gun, named as an item (its short name is in the depot's locale).
  static constexpr const char* GunName = "HeliGun";
  static constexpr const char* HeliScript = "SCRIPTS\\SampleDepotHeli.ppo";
  static constexpr const char* AttackText = "The helicopter attacks the hero";
  static constexpr const char* PatrolText = "The helicopter patrols";
  // The loop: an ellipse about LoopCentre with the half-axes LoopHalf (along x and z), flown at
  // Height above the ground at Cruise units a second.
  static constexpr ZVec3 LoopCentre = {300, 0, 1350};
  static constexpr float LoopHalfX = 1300, LoopHalfZ = 400, Height = 600, Cruise = 300;
  // The zone the craft attacks the hero in: from ZoneNear (beyond the road's far lane) to the north
  // wall, across the yard, up to ZoneTop.
  static constexpr float ZoneNear = 800, ZoneTop = 600;
  static constexpr float LookInterval = 0.5f, SetOffDelay = 10;
  // The guns' rounds: a round's damage near and far, and a gun's rate.
  static constexpr float RoundDamage = 3, ShotsPerMinute = 300;

  // Writes the meshes into prims and adds the craft, its loop, its zone and its guns' templates
  // below the parent (the depot's room).
  SampleDepotHeli(SceneWriter& scene, PrimBufferWriter& prims, int parent);
  // Writes what names other objects: call it once the scene holds every object. flak: the flak's
  // object (SampleDepotFlak::Sky), which the craft's attack switches on; soundSet: its engine's
  // sounds (SampleLevelSound::VehicleSet).
  void Finish(SceneWriter& scene, int flak, u32 soundSet) const;
  // The compiled craft's script, below the project folder; false when it could not be written.
  static bool WriteScripts(const std::string& projectFolder);

 private:
  int m_heli = -1, m_loop = -1, m_zone = -1;
  int m_round = -1, m_ammo = -1, m_gun = -1;
};
