#include "tools/samplescene/frontend/samplecampaignmenu.h"

#include <utility>

#include "LWGui/zwindowlinkmenu.h"
#include "LWGui/zwindowzonemenu.h"
#include "tools/samplescene/common/sampleareanames.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/samplescene/frontend/samplelevelshortcuts.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// The zone menu's command of area 2.
constexpr s32 AreaTwoCommand = s32(ZWINDOW_ZoneMenu::FirstZoneCommand);

using Indices = SampleWindowScene::Indices;

}  // namespace

int SampleCampaignMenu::Add(SampleWindowScene& s, int system, int newMenu) {
  // The zone menu: one button an area (the sample has area 2 alone); a zone starts afresh at the
  // area's hub.
  const int zoneMenu = s.Window("ZoneMenu", system, "ZWINDOW_ZoneMenu", [](DBLKWriter&) {});
  const int zoneButtons = s.Group("Buttons", s.scene().Find("Overlay", zoneMenu));
  s.Text("Title", s.scene().Find("Overlay", zoneMenu), "Menu/Sample/ChooseZone", {240, 140, 0});
  const int areaTwo = s.Button("AreaTwo", zoneButtons, AreaTwoCommand, "Menu/Sample/AreaTwo", {250, 200, 0});
  s.SetFocus("ZoneMenu", areaTwo);
  // The campaign menu: "Choose a zone" leads to the zone menu, "Play a sub-zone" to the level menu
  // and "New game in an area" to the start-zone chooser.
  const Indices buttons = SampleWindowScene::NewIndices(),
                links = SampleWindowScene::NewIndices(
                    {zoneMenu, SampleLevelShortcuts::AddLevelMenu(s, system),
                     SampleLevelShortcuts::AddStartZoneMenu(s, system, newMenu)});
  const int campaign = s.Window("CampaignMenu", system, "ZWINDOW_LinkMenu",
                                s.LinkMenuBlock(buttons, links, "", 1, s32(ZWINDOW_LinkMenu::ModePlain)));
  const int overlay = s.scene().Find("Overlay", campaign);
  s.Text("Title", overlay, "Menu/Sample/Campaign", {280, 140, 0});
  // Each button's command is its link's index.
  const std::pair<const char*, const char*> entries[] = {{"ChooseZone", "Menu/Sample/ChooseZone"},
                                                         {"PlaySubZone", "Menu/Sample/PlaySubZone"},
                                                         {"NewGameInArea", "Menu/Sample/NewGameInArea"}};
  for (const auto& [name, label] : entries) {
    const float row = float(buttons->size());
    buttons->push_back(s.Button(name, overlay, s32(buttons->size()), label, {250, 200 + 30 * row, 0}));
  }
  s.Column(*buttons);
  s.SetFocus("CampaignMenu", buttons->front());
  return campaign;
}

void SampleCampaignMenu::AddLocale(LocaleNode& menu) {
  SampleLevelShortcuts::AddLocale(menu);
  SampleAreaNames::Add(menu);
  menu.Node("Sample")
      .Leaf("Campaign", "Campaign")
      .Leaf("ChooseZone", "Choose a zone")
      .Leaf("AreaTwo", SampleHubNames::AreaTitle);
}
