// The depot's store in the east of the yard, whose locked door the hero blows in with a charge of C4
// he carries from the start (SampleC4). In front of the door lies a bomb box, where the hero's use
// key lays the charge; its list of damage boxes names the ground before the door, the only place the
// blast may hurt a character. Laid, the charge counts ten seconds down on the HUD, then blows: it
// shakes the camera, hurts whoever stands in the damage box within the blast's reach, and breaks the
// bomb box, which sends the door "Activate": the door is flung into the store, flat on its floor.
#pragma once

#include <memory>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/samplescene/common/samplec4.h"

class PrimBufferWriter;
class SceneWriter;

class SampleDepotStore {
 public:
  static constexpr const char* StoreName = "Store";
  static constexpr const char* DoorName = "StoreDoor";
  static constexpr const char* BombBoxName = "StoreDoorBombBox";
  // The store's middle and half size; its door stands in the west wall, at DoorAt, and is flung
  // Flung units into the store as it is blown in.
  static constexpr ZVec3 StoreAt = {1500, 0, -500};
  static constexpr ZVec3 StoreHalf = {200, 110, 150};
  static constexpr ZVec3 DoorAt = {StoreAt.x - StoreHalf.x, 0, StoreAt.z};
  static constexpr float Flung = 120;
  // The bomb box before the door (its middle on the ground and half size): the hero lays the charge
  // standing in it.
  static constexpr ZVec3 BombBoxAt = {DoorAt.x - 70, 0, DoorAt.z};
  static constexpr ZVec3 BombBoxHalf = {70, 100, 80};
  // The ground the blast may hurt characters on (its middle and half size), before the door.
  static constexpr ZVec3 DamageAt = {DoorAt.x - 250, 0, DoorAt.z};
  static constexpr ZVec3 DamageHalf = {250, 150, 250};
  // The blast: nothing is hurt beyond Radius; within InnerRadius a character takes MaxDamage, more
  // the nearer. The bomb box breaks on any blast within its reach.
  static constexpr float Radius = 400, InnerRadius = 100, MaxDamage = 120, BombBoxHitPoints = 50;
  static constexpr float ShakeAmplitude = 2.0f;

  // Writes the meshes into prims and adds the store, its door, the bomb box and the C4's template
  // below the parent (the depot's room), and the C4's binding in the list of inventory bindings.
  SampleDepotStore(SceneWriter& scene, PrimBufferWriter& prims, int parent, int bindings);
  // The templates the hero carries an item of from the start: the C4's.
  std::vector<u32> Carried(const SceneWriter& scene) const;
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;

 private:
  int m_door = -1, m_bombBox = -1, m_damage = -1;
  std::unique_ptr<SampleC4> m_c4;
  u32 m_activate = 0;
};
