#include "tools/samplescene/frontend/samplelevelshortcuts.h"

#include <string>
#include <vector>

#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

namespace {

ZVec3 ButtonAt(int row) {
  const ZVec3 first = SampleLevelShortcuts::FirstButtonAt;
  return {first.x, first.y + float(row) * SampleLevelShortcuts::ButtonGap, 0};
}

// A sub-zone's number: the area digit times ten and the sub-zone letter's index ("C02B": 22).
s32 ZoneNumber(const char* code) { return (code[2] - '0') * 10 + (code[3] - 'A' + 1); }

}  // namespace

int SampleLevelShortcuts::AddLevelMenu(SampleWindowScene& s, int system) {
  // The menu's one reference is read and not used.
  const int window = s.Window(LevelMenuName, system, "ZWINDOW_LevelMenuSinglePlayer",
                              [](DBLKWriter& w) { w.WriteGeomRef(0); });
  const int overlay = s.scene().Find("Overlay", window);
  s.Text("Title", overlay, "Menu/Sample/PlaySubZone", TitleAt);
  // The menu locks its buttons by their commands, which it finds in the group "Buttons".
  const int group = s.Group("Buttons", overlay);
  std::vector<int> buttons;
  for (const SampleHubNames::SubZone& zone : SampleHubNames::SubZones) {
    buttons.push_back(
        s.Button(zone.code, group, ZoneNumber(zone.code), zone.titleKey, ButtonAt(int(buttons.size()))));
  }
  s.Column(buttons);
  s.SetFocus(LevelMenuName, buttons.front());
  return window;
}

int SampleLevelShortcuts::AddStartZoneMenu(SampleWindowScene& s, int system, int newMenu) {
  const int window = s.Window(StartZoneName, system, "ZWINDOW_SetStartZone",
                              [&s, newMenu](DBLKWriter& w) { w.WriteGeomRef(s.Ref(newMenu)); });
  const int overlay = s.scene().Find("Overlay", window);
  s.Text("Title", overlay, "Menu/Sample/NewGameInArea", TitleAt);
  const int group = s.Group("Buttons", overlay);
  s.SetFocus(StartZoneName, s.Button("AreaTwo", group, AreaTwo, "Menu/Sample/AreaTwo", ButtonAt(0)));
  return window;
}

void SampleLevelShortcuts::AddLocale(LocaleNode& menu) {
  menu.Node("Sample").Leaf("PlaySubZone", "Play a sub-zone").Leaf("NewGameInArea", "New game in an area");
  // The sub-zones' titles, under the keys the hub's maps show them by.
  LocaleNode& titles = menu.Node("GoToAnotherZone").Node("SubZoneTitle");
  for (const SampleHubNames::SubZone& zone : SampleHubNames::SubZones) titles.Leaf(zone.code, zone.title);
}
