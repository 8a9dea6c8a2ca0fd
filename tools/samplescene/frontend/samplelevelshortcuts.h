// The level shortcut windows of the sample's front end, both reached from the campaign menu:
//   LevelMenu      "Play a sub-zone": the single-player level menu, one button a sub-zone of the
//                  hub's area (its zone number: 21 the store, 22 the depot), which loads that
//                  sub-zone straight away, without the hub.
//   StartZoneMenu  "New game in an area": the start-zone chooser of a new game, whose one area (2)
//                  has the new-profile menu start the new profile at the area's hub in place of the
//                  tutorial.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

class LocaleNode;
class SampleWindowScene;

struct SampleLevelShortcuts {
  static constexpr const char* LevelMenuName = "LevelMenu";
  static constexpr const char* StartZoneName = "StartZoneMenu";
  // The start-zone chooser's area.
  static constexpr s32 AreaTwo = 2;
  static constexpr ZVec3 TitleAt = {240, 140, 0};
  static constexpr ZVec3 FirstButtonAt = {250, 200, 0};
  static constexpr float ButtonGap = 30;

  // The level menu; answers its window.
  static int AddLevelMenu(SampleWindowScene& s, int system);
  // The start-zone chooser, whose choice goes to the new-profile menu (an index of the scene);
  // answers its window.
  static int AddStartZoneMenu(SampleWindowScene& s, int system, int newMenu);
  // Their texts, below the menu scene's "Menu" node.
  static void AddLocale(LocaleNode& menu);
};
