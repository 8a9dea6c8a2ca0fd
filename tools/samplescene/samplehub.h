// The sample's campaign: the hub of area 2 and the way to it from the front end.
//
//   In the menu scene  the game menu's "Campaign" leads to the campaign menu (a link menu), whose
//                "Choose a zone" opens the zone menu; its one zone starts the hub afresh. The menu
//                also leads to the level shortcut windows (SampleLevelShortcuts).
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
// The tutorial a new profile plays first is the zone "C01A" (its loader, written with the front end,
// loads the sample level in its place); it has no hub, so the area-2 hub holds the two sub-zones.
#pragma once

#include <string>

class LocaleNode;
class SampleWindowScene;

struct SampleHub {
  // The area, its hub zone and the scenes the level controller asks for.
  static constexpr const char* Area = "C02";
  static constexpr const char* AreaTitle = "Area 2: the valley";
  // The area of the tutorial, the zone a new profile starts in.
  static constexpr const char* FirstArea = "C01";
  static constexpr const char* Zone = "C02R";
  static constexpr const char* HubLoader = "Singleplayer\\C02RB\\Loader";
  static constexpr const char* HubScene = "Singleplayer\\C02RB\\Camp";
  // A sub-zone of the area: its code, the scene its loader loads and its texts.
  struct SubZone {
    const char* code;
    const char* scene;
    const char* title;     // on both maps
    const char* titleKey;  // the title's locale key, which the zone map's button shows
    const char* summary;   // the briefing on its objectives page
  };
  static const SubZone SubZones[2];

  // The front end's windows (the campaign menu, the zone menu and the level shortcut windows), added
  // to the menu scene's window system; the start-zone chooser leads to the new-profile menu (an index
  // of the scene). Answers the campaign menu, which the game menu links to.
  static int AddFrontEndMenus(SampleWindowScene& s, int system, int newMenu);
  // Their texts, below the menu scene's "Menu" node.
  static void AddFrontEndLocale(LocaleNode& menu);
  // The areas' titles and seasons, below a "Menu" node: the zone map shows the title, the load
  // menu a profile's area by both.
  static void AddAreaNames(LocaleNode& menu);

  // Writes the hub and the loaders of the hub and its sub-zones below the project folder; false when
  // a file could not be written.
  static bool Write(const std::string& projectFolder);
};
