// The game's data object: the per-scene blackboard through which the characters, the level logic,
// the HUD, the script interfaces and the menus find each other and the game's tuning values. The
// engine database makes it at the start of every scene load and deletes it when the scene is
// unloaded, and hands it saved games, through the factory this unit installs; the engine's
// GameData points at it meanwhile, and Get answers that same pointer.
//
// It owns its squad array and vectors. Every other pointer it holds is a non-owning back-pointer
// to an object of the scene, which registers itself and calls Forget when it goes. Characters
// named by the saved lists (squad members and targets, specialist targets) are kept as GeomRefs and
// resolved at use.
//
// The saved form (buffer GAMEDATA, 32-bit little-endian words): the fence gates (count, then the
// GeomRef of each gate's geom), the open sewers (count, then per entry the GeomRef of the opener's
// geom, the value and the open byte), the squads (count, then per squad the key group's GeomRef,
// the member count and GeomRefs, the target count and GeomRefs), the heroes of players 1-4
// (GeomRefs) and the specialist targets (count and GeomRefs). A load checks every count against
// its list's capacity and fails on a larger one; a reference that no longer names what it should is
// dropped with a warning.
#pragma once

#include <string>
#include <vector>

#include "LWBackground/zlwsquadrecord.h"
#include "engine/enginedata/zgamedata.h"
#include "engine/zstdlib/zvec3.h"

class FogController;
class CMachinegunControlGroup;
class CPlayerProfile;
class CPlayerStats;
class EntityTracker;
class FireController;
class LWCoverList;
class MP_GameController;
class ZEventBase;
class ZGameOSD;
class ZLNKWHANDS;
class ZLWLevelController;
struct ZAnimRecord;

// The hit-reaction animations shared by the actors of one pair of animation sets: the two sets'
// names (empty for a missing set; compared without regard to case) and the fourteen animations
// looked up in them (null where a set lacks one). Kept in memory only; a scene builds them anew.
struct ZLWHitAnimSet {
  static constexpr int AnimCount = 14;
  std::string setNames[2];
  const ZAnimRecord* anims[AnimCount] = {};
};

// An open-sewer record: the sewer opener routine, the GeomRef of its entrance geom and whether the
// manhole is open.
struct ZLWOpenSewer {
  ZEventBase* opener = nullptr;
  u32 value = 0;
  u8 open = 0;
};

class ZLWGameData : public ZGameData {
 public:
  static constexpr int Difficulties = 4;
  static constexpr int Kinds = 9;
  static constexpr int MaxHitpointObjects = 32;
  static constexpr int MaxFenceGates = 32;
  static constexpr int MaxOpenSewers = 32;
  static constexpr int iMaxSquads = 32;
  static constexpr int MaxSpecialistTargets = 12;
  static constexpr int Players = 4;
  // The difficulty a negative one stands for while no profile is registered (medium).
  static constexpr s32 DefaultDifficulty = 2;
  // The routine classes (short names) the saved lists are found again by.
  static constexpr const char* FenceGateRoutine = "FenceGate";
  static constexpr const char* OpenSewerRoutine = "OpenSewer";

  // Empty lists; the multipliers from the engine options "HM_<kind><difficulty>", "HM_FriendlyMP"
  // and "HM_HeroMP", else their defaults.
  ZLWGameData();
  ~ZLWGameData() override;

  // Its state in the saved game's buffer GAMEDATA, which the caller has selected.
  void Save(ZSaveGame* writer) override;
  // False, with an "ERROR:" naming the list, when a count exceeds its list's capacity; the lists
  // read so far stay.
  bool Load(ZLoadGame* reader) override;
  void Forget(const void* object) override;

  // The factory's operations. Create makes the one object (one left from a load that did not
  // finish is replaced); GameData stays null when it cannot be allocated.
  static void Create();
  static void Destroy();
  // The object of the running scene; null outside a scene.
  static ZLWGameData* Get();
  // The object's part of a saved game, while it exists.
  static void SaveGame(ZSaveGame* writer);
  static bool LoadGame(ZLoadGame* reader);

  // The hit-point multiplier of a character kind ("EnemyPolice" ... "Hero", exactly as written) at
  // a difficulty 0-3; a negative difficulty is the profile's. "FriendlyMP" and "HeroMP" answer the
  // multiplayer values at any difficulty; a difficulty out of range answers 1.0. An unknown kind
  // logs an error and calls the fatal-error hook (1.0 when it returns).
  float GetHitpointMultiplier(const char* kind, s32 difficulty) const;

  // The level's named objects: a reference published under the name in the scene's values, else
  // the first geom of the name below the scene's root. Null when there is none.
  static ZGEOM* FindNamed(const char* name);

  // The HUD controller of local player 0-3; null for any other index.
  ZGameOSD* GetGameOSD(int player) const;
  // Registers it; an index out of 0-3 changes nothing.
  void SetGameOSD(int player, ZGameOSD* osd);
  // The hero of local player 0-3 (the hero stores itself at its player number minus 1); null
  // otherwise.
  ZPlayer* GetHero(int index) const;
  void SetHero(int index, ZPlayer* hero);

  // The squad of the index; null for -1 and any index not below the count.
  ZLWSquadRecord* GetSquad(int index);
  // The index of a squad of the array; -1 for null or any other address.
  int GetSquadIndex(const ZLWSquadRecord* squad) const;
  int GetSquadCount() const { return squads.count; }
  // The squad whose key group is the group; null when none.
  ZLWSquadRecord* FindSquad(ZGEOM* keyGroup);
  // Appends a squad with the key group; with 32 squads: a warning and null.
  ZLWSquadRecord* AddSquad(ZGEOM* keyGroup);

  // The next actor or player within the radius of the point (at the radius counts), after the one
  // the iterator names: start it at -1; it is left naming the character found. Null at the end.
  ZLNKWHANDS* NextCharacterInRadius(const ZVec3& point, float radius, int* iterator) const;

  // Marks a character as a specialist target once; a full list refuses it with a warning.
  bool AddSpecialistTarget(ZGEOM* character);
  // Lists a weapon lying loose once; false when it is listed already.
  bool AddLooseWeapon(ZGEOM* weapon);
  // False when it was not listed.
  bool RemoveLooseWeapon(ZGEOM* weapon);

  // Tuning values.
  float hitpoints[Difficulties][Kinds] = {};
  float friendlyMP = 3.0f;
  float heroMP = 6.0f;

  std::vector<ZLWHitAnimSet> hitAnimSets;
  // HitpointControl routines; the bomb boxes are the ones among them with hit points left.
  ZGameDataList<ZEventBase, MaxHitpointObjects> hitpointObjects;
  ZGameDataList<ZEventBase, MaxFenceGates> fenceGates;
  ZCountedArray<ZLWOpenSewer, MaxOpenSewers> openSewers;
  ZCountedArray<ZLWSquadRecord, iMaxSquads> squads;
  // The game-wide routines, each set by itself.
  EntityTracker* entityTracker = nullptr;
  ZLWLevelController* levelController = nullptr;
  CPlayerProfile* playerProfile = nullptr;
  // The registered profile's stats, set with the profile: they hold the player's difficulty.
  CPlayerStats* profileStats = nullptr;
  LWCoverList* coverList = nullptr;
  MP_GameController* multiplayerController = nullptr;
  u32 coverListRef = 0;
  CMachinegunControlGroup* machinegunGroup = nullptr;
  ZGameOSD* gameOSD[Players] = {};
  ZPlayer* heroes[Players] = {};
  FogController* fogController = nullptr;
  FireController* fireController = nullptr;
  // GeomRefs of the characters marked as specialist targets.
  ZCountedArray<u32, MaxSpecialistTargets> specialistTargets;
  // Copied from the level controller when a level starts.
  s32 levelKind = 0;

  // Values of the running level that are not saved (the level and the HUD set them again).
  // The "Demo" option's value, copied by the level controller.
  s32 DemoNumber = 0;
  // Set by the level controller in the zones whose characters leave out some bone particle effects.
  u8 ZoneEffectFlag = 0;
  // Seconds left on the running C4 charge; 0 while none runs.
  float bombTimer = 0.0f;
  // GeomRefs of the weapons lying loose in a multiplayer level, each listed once.
  std::vector<u32> looseWeapons;
  // The scene's "MachinegunList" group of the mounted guns; null until the first gun starts.
  ZGEOM* machinegunList = nullptr;
  // The console variable GtaAutoStrafeOnFire: firing also strafes the camera while it is set.
  u8 gtaAutoStrafeOnFire = 0;

 private:
  void ReadMultipliers();
  // The profile's difficulty; DefaultDifficulty without a profile.
  s32 ProfileDifficulty() const;

  void SaveFenceGates(ZSaveGame* writer) const;
  void SaveOpenSewers(ZSaveGame* writer) const;
  void SaveSquads(ZSaveGame* writer) const;
  void SaveHeroes(ZSaveGame* writer) const;
  void SaveSpecialistTargets(ZSaveGame* writer) const;
  bool LoadFenceGates(ZLoadGame* reader);
  bool LoadOpenSewers(ZLoadGame* reader);
  bool LoadSquads(ZLoadGame* reader);
  bool LoadSquad(ZLoadGame* reader, ZLWSquadRecord* squad);
  void LoadHeroes(ZLoadGame* reader);
  bool LoadSpecialistTargets(ZLoadGame* reader);
};
