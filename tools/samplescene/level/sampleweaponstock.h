// The sample level's weapon stock: a rack against the hall's left wall from which the hero swaps his
// rifle for a shotgun. The rack ("WeaponStock") holds the displays the stock's routine shows and hides
// by name: the shotgun's stack with its loose piece while the shotgun is stocked and not owned, the
// shotgun alone once the hero owns it, and the rifle alone once he has put it back. The stock's
// routine runs on a window of the level's window system; it starts with the level's list of
// available items, which offers the shotgun, a primary weapon of its own template, ammunition and
// binding in the armoury.
//
// Walking up to the rack offers the pick-up; the use key swaps the rifle in hand for the shotgun.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/weaponwriter.h"

class LocaleNode;
class PrimBufferWriter;
class SceneWriter;

class SampleWeaponStock {
 public:
  static constexpr const char* RackName = "WeaponStock";
  static constexpr const char* SelectorName = "WeaponStockSelector";
  // The list the stock starts with publishes itself under this name.
  static constexpr const char* AvailableListName = "rZListAvailibleItems";
  // The shotgun's template is named by its class, as the game knows the weapon (its wheel slot and
  // its rounds on the hand's panel); the short name is what its notice shows once taken.
  static constexpr const char* ShotgunName = "RifleFranchiSpas12";
  static constexpr const char* ShotgunShortName = "Shotgun";
  static constexpr const char* ShotgunAmmoName = "ShotgunShells";
  static constexpr const char* ShotgunAmmoShortName = "Shotgun shells";
  static constexpr s32 ShotgunKind = 5;
  // Rounds the stock hands out with the shotgun and the most the hero may carry.
  static constexpr s32 ShotgunRounds = 2 * WeaponWriter::Magazine;
  static constexpr s32 ShotgunMost = 4 * WeaponWriter::Magazine;
  // The prompt the stock offers beside the rack.
  static constexpr const char* PickUpText = "Pick up";
  // The rack in the hall, against its left wall behind the hero's start; its displays stand one
  // after the other along the wall (+z), the rifle's first.
  static constexpr ZVec3 RackAt = {-340, 0, -220};
  static constexpr float DisplaySpacing = 70;

  // Adds the rack below the room, the shotgun's templates and binding to the armoury, the starting
  // list at the scene's root and the selector below the window system.
  SampleWeaponStock(SceneWriter& scene, PrimBufferWriter& prims, const WeaponWriter::Armoury& armoury,
                    int room, int windowSystem);
  // Writes the properties, which name objects by GeomRef: call once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  // The shotgun's short name and the pick-up prompt, in the level's locale.
  static void AddLocale(LocaleNode& root);

 private:
  WeaponWriter::Armoury m_armoury;
  int m_ammo = -1, m_shotgun = -1, m_binding = -1, m_listed = -1, m_selector = -1;
};
