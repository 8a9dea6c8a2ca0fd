#include "tools/samplescene/samplehub.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "LWGui/zwindowlinkmenu.h"
#include "LWGui/zwindowzonemenu.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/sampledepot.h"
#include "tools/samplescene/sampledepotend.h"
#include "tools/samplescene/samplefrontend.h"
#include "tools/samplescene/samplehubmap.h"
#include "tools/samplescene/samplelevel.h"
#include "tools/samplescene/samplelevelshortcuts.h"
#include "tools/samplescene/samplelevelsound.h"
#include "tools/samplescene/samplescenemeshes.h"
#include "tools/samplescene/samplescreenfader.h"
#include "tools/samplescene/samplesubzoneend.h"
#include "tools/samplescene/sampletvstudio.h"
#include "tools/samplescene/samplewindowscene.h"
#include "tools/scenewriter/localewriter.h"

const SampleHub::SubZone SampleHub::SubZones[2] = {
    {SampleSubZoneEnd::Code, SampleSubZoneEnd::Scene, "The store", "Menu/GoToAnotherZone/SubZoneTitle/C02A",
     "The enemy holds the store by the road. Get in through the hall, beat the guards and raise our "
     "flag; the fuel depot behind it feeds their trucks."},
    {SampleDepotEnd::Code, SampleDepotEnd::Scene, "The depot", "Menu/GoToAnotherZone/SubZoneTitle/C02B",
     "Their convoys stop at the depot at dusk. Raise our flag on the pole north of where you come "
     "up: that takes the current off the pen's gate. Open the gate and leave through the sewer in "
     "the pen."},
};

namespace {

// The zone menu's command of area 2.
constexpr s32 AreaTwoCommand = s32(ZWINDOW_ZoneMenu::FirstZoneCommand);
// The camp's sky, the colour behind its menu, drawn before the maps and the windows.
constexpr SampleFrontEnd::Rgb CampSky = {40, 52, 70};
constexpr s32 CampPriority = -10;
constexpr u32 SkyColour = 0xFF000000u | u32(CampSky.r) << 16 | u32(CampSky.g) << 8 | u32(CampSky.b);

using Indices = SampleWindowScene::Indices;

// The camp menu: "Map" opens the zone map (the first link, as a hub's sub-zone map command does)
// and "Back to the menu" leaves the hub. It opens itself as the hub starts and cannot be left.
void AddCampMenu(SampleWindowScene& s, int system, int zoneMap) {
  const Indices buttons = SampleWindowScene::NewIndices(), links = SampleWindowScene::NewIndices({zoneMap});
  const int menu = s.Window("CampMenu", system, "ZWINDOW_LinkMenu",
                            s.LinkMenuBlock(buttons, links, "", 0, s32(ZWINDOW_LinkMenu::ModeFirstWindow)));
  const int overlay = s.scene().Find("Overlay", menu);
  s.Text("Title", overlay, "Menu/Sample/CampTitle", {264, 120, 0});
  buttons->push_back(s.Button("Map", overlay, s32(ZWINDOW_LinkMenu::CommandSubZoneMapFirst),
                              "Menu/Sample/Map", {250, 200, 0}));
  buttons->push_back(s.Button("BackToMenu", overlay, s32(ZWINDOW_LinkMenu::CommandMainMenu),
                              "Menu/Sample/BackToMenu", {250, 230, 0}));
  s.Column(*buttons);
  s.SetFocus("CampMenu", buttons->front());
}

std::vector<u8> HubLocale() {
  LocaleNode root;
  SampleHubMap::AddLocale(root);
  LocaleNode& menu = root.Node("Menu");
  menu.Node("Sample")
      .Leaf("CampTitle", "The camp")
      .Leaf("Map", "Map")
      .Leaf("BackToMenu", SampleLevelEndWindow::BackTextEn);
  // The profiles folder's name, which the level's controller asks for as it keeps the profile.
  menu.Node("HelpText").Leaf("Profiles", "Profiles");
  return root.Bytes();
}

}  // namespace

int SampleHub::AddFrontEndMenus(SampleWindowScene& s, int system, int newMenu) {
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

void SampleHub::AddFrontEndLocale(LocaleNode& menu) {
  SampleLevelShortcuts::AddLocale(menu);
  AddAreaNames(menu);
  menu.Node("Sample")
      .Leaf("Campaign", "Campaign")
      .Leaf("ChooseZone", "Choose a zone")
      .Leaf("AreaTwo", AreaTitle);
}

void SampleHub::AddAreaNames(LocaleNode& menu) {
  LocaleNode& zones = menu.Node("GoToAnotherZone");
  zones.Node("ZoneTitle").Leaf(FirstArea, "Area 1: the training ground").Leaf(Area, AreaTitle);
  zones.Node("ZoneSeason").Leaf(FirstArea, "Spring").Leaf(Area, "Late summer");
}

bool SampleHub::Write(const std::string& projectFolder) {
  const std::string scenes = (std::filesystem::path(projectFolder) / "SCENES").string();
  if (!SampleFrontEnd::WriteSceneLoader(scenes, HubLoader, HubScene)) return false;
  for (const SubZone& zone : SubZones) {
    const std::string loader = std::string("Singleplayer\\") + zone.code + "\\Loader";
    if (!SampleFrontEnd::WriteSceneLoader(scenes, loader.c_str(), zone.scene)) return false;
  }
  if (!SampleLevel::WriteSubZone(projectFolder) || !SampleDepot::WriteSubZone(projectFolder)) return false;
  // The area's last sub-zone won leaves for the news that closes it.
  if (!SampleTvStudio::Write(projectFolder, SampleTvStudio::AreaTwoNews)) return false;
  SampleWindowScene s;
  // The level controller knows the hub by its scene's name and keeps the profile.
  s.RoutineHolder("Level", "ZGEOM_ZLWLevelController");
  const int system = s.AddWindowSystem("HubZWindows", SampleWindowScene::Screen::OverLevel);
  s.Pointer(system);
  // The camp's view: a window system of no windows drawn first, which clears the picture under the
  // maps' cameras and the windows. A camera clears as it first draws in a frame, and a text would be
  // drawn with the sprites, after the maps: the view draws the sky, a wall of its colour before it.
  const int view = s.WindowSystem("CampView", SampleWindowScene::Screen::Whole, CampPriority, CampSky);
  SampleMesh sky;
  sky.Quad({100, -1000, 1000}, {0, 0, -2000}, {0, 2000, 0}, SkyColour);
  const int wall = s.scene().Add("Sky", GEOMTYPE_ZSTDOBJ, view);
  s.scene()[wall].primitive = sky.Write(s.prims(), 0);
  const SampleHubMap map(s, system);
  AddCampMenu(s, system, map.ZoneMap());
  // The hub opens on black, which clears as it starts; the screen darkens again before a sub-zone is
  // asked for.
  SampleScreenFader::Add(s, system, SampleScreenFader::Start::Black);
  // The window toolkit's sounds and the sub-zones' spoken briefings.
  SampleLevelSound::DescribeMenu(s.scene(), SampleHubMap::BriefingWaves());
  s.Finish();
  map.SetDefines(s);
  std::string hub = HubScene;
  for (char& c : hub)
    if (c == '\\') c = '/';
  const std::filesystem::path path = std::filesystem::path(scenes) / hub;
  return s.Write(path.parent_path(), path.filename().string(), HubLocale()) &&
         SampleScreenFader::WriteScript(projectFolder);
}
