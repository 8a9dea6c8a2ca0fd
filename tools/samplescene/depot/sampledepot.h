// The sample depot: the second sample level, an outdoor depot at dusk in fog. One walled yard of
// packed ground holds a road along x with two lanes, on which a car and an armoured car drive from
// the west end to the gate across the road and stop there (SampleDepotVehicles); a yellow pad south
// of the road, ahead of the hero, opens the gate when he steps on it, and the vehicles drive on
// through it (SampleDepotGate: a trigger volume and a logic operator, no script). A barrel burns left
// of the hero's start, and whoever walks into its fire burns (SampleDepotFire). Lamps on posts
// stand beside the road, and the hero with his rifle and HUD south of the road, facing it, as in the
// sample level. North of the road a helicopter, a mortar crew and a flak gun attack (SampleDepotHeli,
// SampleDepotMortar, SampleDepotFlak). The camera's sky is a dusk violet and its fog begins near, so the far
// end of the yard fades into it.
#pragma once

#include <string>

#include "engine/zstdlib/zvec3.h"

struct SampleDepot {
  // The scene's name; its parts are <project folder>/SCENES/SampleDepot.*.
  static constexpr const char* Name = "SampleDepot";
  // The yard, the one room, and its size: a square of HalfYard about its origin, walls Wall high.
  static constexpr const char* YardPath = "DepotYard";
  static constexpr float HalfYard = 2000, Wall = 250;
  // The room reaches this high above the yard: what flies over it stays in the room.
  static constexpr float AirSpace = 1500;
  // Where the lamps stand beside the road and how high their light hangs.
  static constexpr ZVec3 LampsAt[] = {{-900, 0, 380}, {0, 0, 380}, {900, 0, 380}};
  static constexpr float LampHeight = 320;
  // The dusk sky (red, green, blue), which is also the fog's colour; the fog begins at FogBegin of
  // the camera's far distance (6000) and hides everything from FogFull on: from 600 and 3000 units away.
  static constexpr int Sky[3] = {54, 44, 72};
  static constexpr float FogBegin = 0.1f, FogFull = 0.5f;

  // Writes the scene and the scripts it runs below the project folder (made if missing, with its
  // SCENES folder); false when a file could not be written.
  static bool Write(const std::string& projectFolder);
  // The same level as the hub's sub-zone "C02B", written as that sub-zone's scene (SampleDepotEnd):
  // it ends on the completed screen, which leads back to the hub. Its scripts are Write's.
  static bool WriteSubZone(const std::string& projectFolder);
};
