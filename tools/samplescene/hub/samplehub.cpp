#include "tools/samplescene/hub/samplehub.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "LWGui/zwindowlinkmenu.h"
#include "engine/geomsbase/zgroup.h"
#include "tools/samplescene/common/samplelevelsound.h"
#include "tools/samplescene/common/samplenames.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescenemeshes.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/samplescene/hub/samplehubicons.h"
#include "tools/samplescene/hub/samplehubmap.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

// The camp's sky, the colour behind its menu, drawn before the maps and the windows.
constexpr SampleFrontEndNames::Rgb CampSky = {40, 52, 70};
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
      .Leaf("BackToMenu", SampleLevelEndWindowNames::BackTextEn);
  // The profiles folder's name, which the level's controller asks for as it keeps the profile.
  menu.Node("HelpText").Leaf("Profiles", "Profiles");
  return root.Bytes();
}

}  // namespace

bool SampleHub::Write(const std::string& projectFolder) {
  const std::string scenes = (std::filesystem::path(projectFolder) / "SCENES").string();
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
  // The player's display, which draws the maps' icons.
  const SampleSceneHud display(s.scene(), s.prims(), SampleHubIcons::Textures());
  // The window toolkit's sounds and the sub-zones' spoken briefings.
  SampleLevelSound::DescribeMenu(s.scene(), SampleHubMap::BriefingWaves());
  s.Finish();
  map.SetDefines(s);
  display.Finish(s.scene());
  std::string hub = HubScene;
  for (char& c : hub)
    if (c == '\\') c = '/';
  const std::filesystem::path path = std::filesystem::path(scenes) / hub;
  const auto textures = [](TexturePackWriter& pack) {
    SampleSceneHud::AddTextures(pack);
    SampleHubIcons::AddTextures(pack);
  };
  return s.Write(path.parent_path(), path.filename().string(), HubLocale(), textures) &&
         SampleScreenFader::WriteScript(projectFolder);
}
