// The sample arena: a king-of-the-hill level for two players sharing the screen. One walled room
// holds two bunkers (boxes whose routine counts who stands inside and hands them to the team with
// most occupants), the match's game controller (which splits the screen and keeps the teams'
// records), the recycle list of dropped weapons, and a hero for each player with a follow camera of
// his own: player 1 (the west team) starts in the room's south-west corner, player 2 (the east team)
// in the north-east one, each armed with the rifle. The characters' list names both heroes for the
// bunkers. Each team's spawn-point list names its corner, where a hero shot dead comes back (his
// script answers the respawn message); the rifle he drops lies in the recycle list until a hero
// picks it up or its time is over.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

struct SampleArena {
  // The scene's name: the level the king-of-the-hill set-up window starts for its first map. Its
  // parts are <project folder>/SCENES/LW_MP_Arena.*. "LW_MP" in it makes the level controller run
  // it as a multiplayer map of the level "KH04", the name the statistics screen's "Play again"
  // loads again (through LoaderScene).
  static constexpr const char* Name = "LW_MP_Arena";
  // The loading screen the level controller starts for the first map, which swaps itself for the
  // arena.
  static constexpr const char* LoaderScene = "MultiPlayer\\Demo_01\\Loader";

  static constexpr const char* RoomPath = "Arena";
  // The match's players; a variant of the arena holds one to MaxPlayers heroes.
  static constexpr int Players = 2;
  static constexpr int MaxPlayers = 4;
  // Per player, from player 1: the hero (at the scene's root, under the name the game controller
  // looks for), where he starts and his camera. Players 3 and 4 start in the two other corners.
  static constexpr const char* HeroNames[MaxPlayers] = {"Hero0", "Hero1", "Hero2", "Hero3"};
  static constexpr ZVec3 HeroAt[MaxPlayers] = {
      {-300, 0, -300}, {300, 0, 300}, {-300, 0, 300}, {300, 0, -300}};
  static constexpr const char* CameraNames[MaxPlayers] = {"MainCamera", "MainCamera2", "MainCamera3",
                                                          "MainCamera4"};
  // Per team, from the west one (player 1's): its spawn-point list (under the name the heroes look
  // for) and its one spawn point, facing as the team's hero starts.
  static constexpr const char* SpawnListNames[Players] = {"SpawnPointList", "SpawnPointList2"};
  static constexpr const char* SpawnPointNames[Players] = {"SpawnWest", "SpawnEast"};

  // The bunkers, on the room's floor either side of its middle, each on its player's way straight
  // ahead (zone boxes of the half size).
  static constexpr int Bunkers = 2;
  static constexpr const char* BunkerNames[Bunkers] = {"BunkerWest", "BunkerEast"};
  static constexpr ZVec3 BunkerAt[Bunkers] = {{-300, 100, 0}, {300, 100, 0}};
  static constexpr ZVec3 BunkerHalf = {80, 100, 80};

  // The inventory kind of the west team's primary weapon (the east team's is the rifle's).
  static constexpr s32 WestPrimaryKind = 5;

  // Seconds a dropped weapon lies before the recycle list takes it away.
  static constexpr float RecycleDelay = 20.0f;

  // Writes the scene and its loader below the project folder (made if missing, with its SCENES
  // folder); false when a file could not be written or the count of heroes is out of range. A
  // single hero's arena has no game controller: its hero plays alone, his camera on the whole
  // screen. The match script scores players 1 and 2 only.
  static bool Write(const std::string& projectFolder, int players = Players);
};
