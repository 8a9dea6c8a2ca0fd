// The store's fuel depot, the sub-zone's second objective: two fuel tanks against the store room's
// back wall, left of the exit, and a brick of C4 lying by the room's left wall for the hero to pick
// up with the use key (he does not carry one from the start). Before the tanks lies a bomb box
// (SampleC4) where the use key lays the charge; laid, it counts ten seconds down on the HUD and
// blows, and the box it breaks tells the depot. The depot's routine (CTargetObtained) sets the
// mission variable "C02A_FuelDepot" through the level controller, which the hub's maps read to mark
// the objective done, shows its notice and sends its list the burn message: the tanks go and their
// burnt-out shells show in their place. Entered again with the variable set, the depot shows itself
// burnt out from the first frame.
#pragma once

#include <memory>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class LocaleNode;
class ObjectCollisionWriter;
class PrimBufferWriter;
class SampleC4;
class SceneWriter;
namespace SampleRooms {
struct SolidObject;
}

class SampleStoreFuelDepot {
 public:
  static constexpr const char* Name = "FuelDepot";
  static constexpr const char* MissionVar = "C02A_FuelDepot";
  // The notice shown as the depot goes up (a key of the level's locale and its text).
  static constexpr const char* NoticeKey = "FuelDepotBlown";
  static constexpr const char* NoticeText = "The fuel depot is blown up";
  static constexpr const char* TanksName = "FuelTanks";
  static constexpr const char* WreckName = "FuelTanksBurnt";
  static constexpr const char* BombBoxName = "FuelDepotBombBox";
  static constexpr const char* PickupName = "C4Brick";
  // Where the tanks stand (the middle of their foot, in the world): against the store room's back
  // wall, left of its middle, clear of the exit at its right and of guard B's patrol.
  static constexpr ZVec3 TanksAt = {-250, 0, 1945};
  // The bomb box before the tanks (its middle on the ground and half size), the ground the blast may
  // hurt characters on, and where the brick of C4 lies.
  static constexpr ZVec3 BombBoxAt = {-250, 0, 1850}, BombBoxHalf = {90, 100, 50};
  static constexpr ZVec3 DamageAt = BombBoxAt, DamageHalf = {160, 150, 160};
  static constexpr ZVec3 PickupAt = {-300, 0, 1680};
  // The blast as the tutorial's, and the bomb box's hit points, which any blast within its reach takes.
  static constexpr float BlastRadius = 400, BlastInnerRadius = 100, BlastDamage = 120, BlastShake = 2.0f;
  static constexpr float BombBoxHitPoints = 50;

  // Writes the meshes into prims (the tanks' collision into collision) and adds the depot, its tanks
  // and their burnt shells, the bomb box, the brick and the C4's template (its binding in the list of
  // inventory bindings); the tanks join the solid objects of the store room (which lies at storeAt).
  SampleStoreFuelDepot(SceneWriter& scene, PrimBufferWriter& prims, ObjectCollisionWriter& collision,
                       std::vector<SampleRooms::SolidObject>& solids, int store, const ZVec3& storeAt,
                       int bindings);
  ~SampleStoreFuelDepot();
  // Writes what names other objects: call once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  // The notice's text and the C4's name, below the level locale's root.
  static void AddLocale(LocaleNode& root);

 private:
  std::unique_ptr<SampleC4> m_c4;
  int m_depot = -1, m_targets = -1, m_tanks = -1, m_wreck = -1, m_bombBox = -1, m_damage = -1;
  u32 m_trigger = 0, m_burn = 0;
};
