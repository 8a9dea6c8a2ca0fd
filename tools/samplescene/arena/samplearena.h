// The sample arena: a king-of-the-hill level for two to four players sharing the screen. One walled
// room holds two bunkers (boxes whose routine counts who stands inside and hands them to the team
// with most occupants), the match's game controller (which splits the screen among the players who
// joined, keeps the teams' records and, in a three-player match, shows the spare quarter from the
// overview places), the recycle list of dropped weapons, and a hero for each of four players with a
// follow camera and a HUD of his own, each armed with the rifle, in a quarter of the room: player 1
// in the south-west, player 2 in the north-east, player 3 in the north-west, player 4 in the
// south-east. The controller deactivates the heroes of players who did not join. The characters'
// list names every hero for the bunkers. Each team's spawn-point list names the corners of its side
// of the room (Westland the west, Eastland the east), where a hero shot dead comes back (his script
// answers the respawn message); the rifle he drops lies in the recycle list until a hero picks it up
// or its time is over. Six skins stand hidden at the scene's root; each hero takes the mesh of the
// skin his player's match values name as he starts.
#pragma once

#include <string>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/samplescene/common/samplenames.h"

// Its scene, its loader (which the front end writes), the players' heroes (their names and the
// scene values naming them) and the bunkers, which the arena's script names too, are
// SampleArenaNames'.
struct SampleArena : SampleArenaNames {
  static constexpr const char* RoomPath = "Arena";
  // The match's players; a variant of the arena holds one to MaxPlayers heroes.
  static constexpr int Players = MaxPlayers;
  static constexpr int Teams = 2;
  // Per player, from player 1: the hero (HeroNames), where he starts and his camera. Players 3 and 4
  // start in the two other quarters. Each stands half way between the wall behind him and his
  // bunker: a wall pulls his camera in, and nearer to it the camera would sit against his back.
  static constexpr ZVec3 HeroAt[MaxPlayers] = {
      {-300, 0, -150}, {300, 0, 150}, {-300, 0, 150}, {300, 0, -150}};
  static constexpr const char* CameraNames[MaxPlayers] = {"MainCamera", "MainCamera2", "MainCamera3",
                                                          "MainCamera4"};
  // Per team, from the west one (player 1's): its spawn-point list (under the name the heroes look
  // for).
  static constexpr const char* SpawnListNames[Teams] = {"SpawnPointList", "SpawnPointList2"};
  // Per player's corner: its spawn point, facing as the corner's hero starts. Each corner belongs to
  // the team of its side of the room.
  static constexpr const char* SpawnPointNames[MaxPlayers] = {"SpawnSouthWest", "SpawnNorthEast",
                                                              "SpawnNorthWest", "SpawnSouthEast"};
  static constexpr int CornerTeam(int corner) { return HeroAt[corner].x < 0 ? 0 : 1; }

  // The three-player match's spare quarter looks over the room from two corners under the ceiling in turn:
  // each a place and the point it looks at, switched every OverviewSwitchSeconds.
  static constexpr int OverviewPlaces = 2;
  static constexpr ZVec3 OverviewAt[OverviewPlaces] = {{-360, 280, -360}, {360, 280, 360}};
  static constexpr ZVec3 OverviewTarget = {0, 0, 0};
  static constexpr float OverviewSwitchSeconds = 10.0f;

  // The bunkers (BunkerNames), on the room's floor either side of its middle, each on its player's
  // way straight ahead (zone boxes of the half size).
  static constexpr ZVec3 BunkerAt[Bunkers] = {{-300, 100, 0}, {300, 100, 0}};
  static constexpr ZVec3 BunkerHalf = {80, 100, 80};

  // The inventory kind of the west team's primary weapon (the east team's is the rifle's).
  static constexpr s32 WestPrimaryKind = 5;

  // What the missing-controller dialog says of each player whose controller went missing ("%d" his
  // number, as the set-up window names him).
  static constexpr const char* ControllerMissingText =
      "Player %d's controller is not connected.\nPlug it in again and press its start button.";

  // The players' skins, as the set-up window and the match's defaults name them ("Hero1\Ground"):
  // groups at the scene's root, SkinPrefix and 1 to Skins, each holding the mesh named SkinMesh.
  static constexpr int Skins = 6;
  static constexpr const char* SkinPrefix = "Hero";
  static constexpr const char* SkinMesh = "Ground";

  // Seconds a dropped weapon lies before the recycle list takes it away.
  static constexpr float RecycleDelay = 20.0f;

  // Writes the scene and its loader below the project folder (made if missing, with its SCENES
  // folder); false when a file could not be written or the count of heroes is out of range. A
  // single hero's arena has no game controller: its hero plays alone, his camera on the whole
  // screen.
  static bool Write(const std::string& projectFolder, int players = Players);
};
