// The sample's campaign: the hub of area 2 and the way to it from the front end.
//
//   In the menu scene  the game menu's "Campaign" leads to the campaign menu (SampleCampaignMenu).
//   Singleplayer\C02RB\Loader  the loading screen the level controller asks for as it leaves for
//                the hub "C02R"; it swaps itself for the hub scene.
//   Singleplayer\C02RB\Camp  the hub: the camp menu (a link menu that opens itself) before the
//                camp's sky, whose "Map" opens the zone map of the area. The zone map leads to the
//                sub-zone maps, each with its objectives page (the sub-zone's briefing), and
//                "Start" loads the sub-zone (SampleHubMap).
//   Singleplayer\C02A\Loader, Singleplayer\C02B\Loader  the sub-zones' loading screens: the first
//                loads the sample level, the second the depot (each written a second time as its
//                sub-zone's scene).
//   Cutscenes\MovieCuts\LW_MC02\Loader  the news that closes the area, which the completed screen
//                leaves for once both sub-zones are won; the sample has no area after it, so the
//                news leads on to the credits film and that back to the game menu (SampleTvStudio).
//
// The front end writes the hub's and the sub-zones' loaders with its own.
// The tutorial a new profile plays first is the zone "C01A" (its loader, written with the front end,
// loads the sample level in its place); it has no hub, so the area-2 hub holds the two sub-zones.
#pragma once

#include <string>

#include "tools/samplescene/common/samplenames.h"

// The area, its scenes and its sub-zones are SampleHubNames'.
struct SampleHub : SampleHubNames {
  // Writes the hub below the project folder; false when a file could not be written. The front end
  // writes the loaders of the hub and of its sub-zones (SampleFrontEnd), the sample level and the
  // depot their sub-zones' scenes (SampleLevel::WriteSubZone, SampleDepot::WriteSubZone) and the
  // news films the one the area's last sub-zone won leaves for (SampleTvStudio::AreaTwoNews).
  static bool Write(const std::string& projectFolder);
};
