// The sample level's hazards, one behind the other along the hall's right wall, each a floor plate
// the hero sees and a hidden box over it whose routine hurts who stands in it: a cold draught
// (ZDamageBox2, its victim the hero) that bites after half a second inside and then twice a second;
// a frost floor (ZDamageBox) that bleeds every character of a team standing on it five times a
// second, with the cold; and, against the front wall, a crusher's plate (ZKillBox) that kills the
// hero outright and any other character of a team on it. The cold's bites make the hero groan with
// his cold-pain sound. The level's runs go elsewhere: only a player who walks up the right wall meets
// them.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class PrimBufferWriter;
class SceneWriter;

class SampleLevelHazards {
 public:
  static constexpr const char* DraughtName = "ColdDraught";
  static constexpr const char* FrostFloorName = "FrostFloor";
  static constexpr const char* CrusherName = "CrusherPlate";
  // The boxes' middles in the hall along its right wall, from the back, and their half sizes: each
  // reaches from the floor to above a standing character.
  static constexpr ZVec3 DraughtAt = {300, 100, -80};
  static constexpr ZVec3 FrostFloorAt = {300, 100, 80};
  static constexpr ZVec3 CrusherAt = {300, 100, 270};
  static constexpr ZVec3 Half = {80, 100, 60};
  static constexpr ZVec3 CrusherHalf = {80, 100, 100};
  // The draught's time inside before it bites, its bites a second and each bite's damage.
  static constexpr float DraughtDelay = 0.5f, DraughtRate = 2, DraughtBite = 10;

  // Writes the plates' meshes into prims and adds the plates and the boxes below the hall.
  SampleLevelHazards(SceneWriter& scene, PrimBufferWriter& prims, int hall);
  // Writes the boxes' properties, which name the hero: call once the scene holds every object.
  void Finish(SceneWriter& scene, int hero) const;

 private:
  int m_draught = -1, m_frostFloor = -1, m_crusher = -1;
};
