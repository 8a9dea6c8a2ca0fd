// The sample level: the sample scene's hall and yard grown by a store room behind the yard, three
// textured rooms with collision joined by doorways, the walkable space over their floors, a door
// between the yard and the store that the hero opens with the use key (its object action) and whose
// walkable links open with it, a first-aid kit in the store, and the exit box the level's script
// watches. The hero starts in the hall with its HUD, as in the sample scene. Markers name the guards'
// patrol points. A weapon stock stands against the hall's wall (SampleWeaponStock).
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenerooms.h"

struct SampleLevel : SampleLevelNames {
  // The scene's name; its parts are <project folder>/SCENES/SampleLevel.*.
  static constexpr const char* Name = "SampleLevel";

  // The rooms, one behind the other along +z, and where each lies.
  static constexpr const char* HallPath = "Hall";
  static constexpr const char* YardPath = "Yard";
  static constexpr const char* StorePath = "Store";
  static constexpr ZVec3 HallAt = {0, 0, 0};
  static constexpr ZVec3 YardAt = {0, 0, 800};
  static constexpr ZVec3 StoreAt = {0, 0, 1600};

  // The door in the doorway between the yard and the store (an object of the yard), the message its
  // action sends it and that opens it, and the box whose walkable links it opens.
  static constexpr const char* DoorName = "StoreDoor";
  static constexpr const char* DoorPath = "Yard\\StoreDoor";
  static constexpr const char* DoorOpenMessage = "OpenStoreDoor";
  static constexpr const char* DoorLinksName = "StoreDoorLinks";
  // Where the door stands closed (in the yard) and how far up it slides to open.
  static constexpr ZVec3 DoorAt = {0, 0, 400};
  static constexpr float DoorLift = SampleRooms::DoorHeight;
  // The door's links: the box about the doorway in world space (the walkable cells' layer lies just
  // below the floor).
  static constexpr ZVec3 DoorLinksAt = {0, -25, 1200};
  static constexpr ZVec3 DoorLinksHalf = {100, 25, 60};

  // The input action of the use key, which the level's action interface reads.
  static constexpr const char* UseAction = "TapUse";
  static constexpr const char* UseActionMap = "T1Control";

  // The first-aid kit on the store's floor.
  static constexpr const char* PickupName = "FirstAidKit";
  static constexpr const char* PickupPath = "Store\\FirstAidKit";
  // Of the three kit sizes, which all heal fully, the large one is the one the display has an icon
  // for while it is in the hand.
  static constexpr const char* PickupTemplate = "FirstAid_Large";
  // The kit's short name in the level's locale, which its pick-up notice shows.
  static constexpr const char* PickupShortName = "First-aid kit";
  static constexpr ZVec3 PickupAt = {-150, 0, 100};

  // The exit box in the store, which the level's script watches (a box primitive of the half size).
  static constexpr const char* ExitBoxName = "ExitBox";
  static constexpr const char* ExitBoxPath = "Store\\ExitBox";
  static constexpr ZVec3 ExitBoxAt = {200, 100, 250};
  static constexpr ZVec3 ExitBoxHalf = {100, 100, 100};

  // The characters stand in one group (CharactersName) at the origin that follows the walkable space in the
  // tree (an actor takes the level's pathfinder as it starts): the squad member beside the hero in the hall,
  // guard A in the yard and guard B in the store, each between its two patrol points (empty groups
  // on the walkable floor beside it). Places are in the world.
  static constexpr ZVec3 SquaddieAt = {250, 0, -320};
  static constexpr ZVec3 GuardAAt = YardAt;
  static constexpr ZVec3 GuardBAt = StoreAt;
  // Rounds of the rifle's ammunition on the hall's floor, beside the hero.
  static constexpr const char* AmmoName = "RifleAmmoBox";
  static constexpr ZVec3 AmmoAt = {150, 0, -120};
  static constexpr const char* GuardA1 = "GuardA_1";
  static constexpr const char* GuardA2 = "GuardA_2";
  static constexpr const char* GuardB1 = "GuardB_1";
  static constexpr const char* GuardB2 = "GuardB_2";
  struct Marker {
    const char* name;
    ZVec3 room;  // where its room lies
    ZVec3 at;    // in its room
  };
  static constexpr Marker Markers[] = {
      {GuardA1, YardAt, {-250, 0, -100}},
      {GuardA2, YardAt, {250, 0, 150}},
      {GuardB1, StoreAt, {-250, 0, 250}},
      {GuardB2, StoreAt, {250, 0, -150}},
  };

  // The walkable space: its pathfinder's DATA entry (a grid of 50-unit cells over the three floors,
  // the door's doorway crossed only by a pathway whose links the door opens) and its property block.
  static std::vector<u8> PathfinderData();
  static std::vector<u8> PathfinderProperties();

  // Writes the scene below the project folder (made if missing, with its SCENES folder) and the
  // files it shares with the sample scene (the stream file of its sounds); answers false when a file
  // could not be written. moreGuards adds that many guards beside guards A and B, spread over the
  // three floors, each patrolling between two points of its own (a crowd to measure the game at
  // scale; the level's script knows guards A and B only).
  static bool Write(const std::string& projectFolder, int moreGuards = 0);
  // The same level as the store, the sub-zone of the hub (SampleSubZoneEnd): written as that
  // sub-zone's scene, its met objective sets the sub-zone's flag and opens the completed screen; the
  // sub-zone's second objective, the fuel depot (SampleStoreFuelDepot), stands in its store room.
  static bool WriteSubZone(const std::string& projectFolder);
  // The same level as the tutorial (SampleTutorial), written as the tutorial zone's scene: its acts
  // and hints in place of the level's script and objective.
  static bool WriteTutorial(const std::string& projectFolder);
  enum class Kind { Level, SubZone, Tutorial };

  // The crowd's guards: the name of the nth (from 0), and where it stands and patrols.
  static std::string CrowdGuardName(int n);
  struct CrowdPlace {
    ZVec3 at, pointA, pointB;  // in the world
  };
  static CrowdPlace CrowdGuardPlace(int n);

 private:
  static bool WriteScene(const std::string& projectFolder, int moreGuards, Kind kind);
};
