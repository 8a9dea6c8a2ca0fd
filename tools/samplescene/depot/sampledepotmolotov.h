// The depot's fire-bomb thrower: a guard west of the hero's start, beyond the burning barrel, facing
// south over the way west from the start, with a molotov in hand and no other weapon. Its script looks twice
// a second; once it sees the hero (within SightRange) it logs ThrowsText and throws a molotov at him, and
// again at every look while it sees him. A molotov flies as a round of its ammunition: at its impact on the
// yard's floor it bursts into burning blobs, the fire slots of the level's fire controller
// (SampleDepotFire's), so the hero who stands where they burn catches fire and loses health each second while
// he burns. The bottle's own hit does no damage: the fire alone hurts.
//
// The round is a group with the projectile routine and the molotov's, holding the routine's light
// ("Omni01", warm orange, lighting the ground about the flames) and bottle ("Molotov"); the ammunition
// makes a pool of its copies as the level starts, for which the scene reserves room.
#pragma once

#include <string>

#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/actorwriter.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotMolotov {
 public:
  static constexpr const char* GuardName = "MolotovGuard";
  static constexpr const char* GuardScript = "SCRIPTS\\SampleDepotMolotovGuard.ppo";
  static constexpr const char* ThrowsText = "A guard throws a molotov";
  static constexpr const char* RoundName = "MolotovRound";
  static constexpr const char* WeaponName = "MolotovWeapon";
  static constexpr const char* AmmoName = "MolotovAmmo";
  // The guard's post, out of sight of the hero's start (beyond its view's side) and of the ways the
  // other runs walk; it faces south, as a character stands by default.
  static constexpr ZVec3 GuardAt = {-800, 0, 100};
  static constexpr float SightRange = 500.0f;
  static constexpr float LookInterval = 0.5f;
  // The bottles the guard has to throw.
  static constexpr s32 Bottles = 10;
  // The flames' light.
  static constexpr u32 FlameColour = 0xFFFF9030;
  static constexpr float FlameMultiplier = 2.0f, FlameNear = 50.0f, FlameFar = 400.0f;

  // Writes the bottle's mesh and the flames' light into prims and adds the guard (a character of
  // the kit) below the parent (the depot's room) and the round and the two templates in the armoury.
  SampleDepotMolotov(SceneWriter& scene, PrimBufferWriter& prims, int parent, ActorWriter::Kit& kit);
  // Writes what names other objects: call it once the scene holds every object, after
  // ActorWriter::Finish (it gives the guard its own weapon).
  void Finish(SceneWriter& scene, const ActorWriter::Kit& kit) const;
  // The compiled guard's script, below the project folder; false when it could not be written.
  static bool WriteScripts(const std::string& projectFolder);

 private:
  int m_guard = -1, m_round = -1, m_ammo = -1, m_weapon = -1;
  u32 m_throw = 0;
};
