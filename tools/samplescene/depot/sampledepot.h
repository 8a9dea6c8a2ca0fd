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

#include "tools/samplescene/depot/sampledepotnames.h"

// Its names, which its parts share, are SampleDepotNames'.
struct SampleDepot : SampleDepotNames {
  // Writes the scene and the scripts it runs below the project folder (made if missing, with its
  // SCENES folder); false when a file could not be written.
  static bool Write(const std::string& projectFolder);
  // The same level as the hub's sub-zone "C02B", written as that sub-zone's scene (SampleDepotEnd):
  // it ends on the completed screen, which leads back to the hub. Its scripts are Write's.
  static bool WriteSubZone(const std::string& projectFolder);
};
