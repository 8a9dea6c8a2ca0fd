// The sample depot's names, which the depot's parts share: its scene, its yard, its lamps and its
// dusk (SampleDepot).
#pragma once

#include "engine/zstdlib/zvec3.h"

struct SampleDepotNames {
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
};
