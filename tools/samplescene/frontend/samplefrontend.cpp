#include "tools/samplescene/frontend/samplefrontend.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LWGui/cfilewindow.h"
#include "LWGui/zwindowlinkmenu.h"
#include "LWGui/zwindowloadmenu.h"
#include "LWGui/zwindownewmenu.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/zwindows/zwinevent.h"
#include "tools/samplescene/common/samplefilewindows.h"
#include "tools/samplescene/common/samplelevelmenus.h"
#include "tools/samplescene/common/samplelevelsound.h"
#include "tools/samplescene/common/sampleoptionwindows.h"
#include "tools/samplescene/common/samplescenehud.h"
#include "tools/samplescene/common/samplescreenfader.h"
#include "tools/samplescene/common/samplewindowscene.h"
#include "tools/samplescene/frontend/samplearenasetup.h"
#include "tools/samplescene/frontend/samplecampaignmenu.h"
#include "tools/samplescene/frontend/samplecredits.h"
#include "tools/samplescene/frontend/sampledemo.h"
#include "tools/scenewriter/fontwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/scenewriter.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Letters =
    "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\nM\nN\nO\nP\nQ\nR\nS\nT\nU\nV\nW\nX\nY\nZ";
constexpr int LetterCount = 26;
// The game menu's commands: the links (the new-profile menu, the load menu, the options) and leaving
// the program.
constexpr s32 CommandFirstLink = 0;
constexpr s32 CommandSecondLink = 1;
constexpr s32 CommandThirdLink = 2;
constexpr s32 CommandFourthLink = 3;
constexpr s32 CommandFifthLink = 4;
constexpr s32 CommandQuit = 900;
// The load menu's screens: the one that saves a new profile, the one that loads the profiles.
constexpr s32 AutoSaveNewProfile = 0;
constexpr s32 LoadProfiles = 1;

// The menus' texts: the windows' own keys and the labels of this front end.
std::vector<u8> MenuLocale() {
  LocaleNode tree;
  LocaleNode& menu = tree.Node("Menu");
  menu.Node("HelpText")
      .Leaf("Letters", Letters)
      .Leaf("PlayerName2", SampleFrontEnd::DefaultPlayerName)
      .Leaf("VeryEasy", "Difficulty: Very easy")
      .Leaf("Easy", "Difficulty: Easy")
      .Leaf("Medium", "Difficulty: Medium")
      .Leaf("Hard", "Difficulty: Hard")
      .Leaf("SaveGameNumber", "Profile %d of %d")
      .Leaf("Profiles", "Profiles");  // the profiles folder's name
  LocaleNode& buttons = menu.Node("Buttons");
  for (const char* key : {"Ok", "No", "Yes"}) buttons.Leaf(key, key);
  buttons.Leaf("RetryLoading", SampleFrontEnd::RetryLoadingText)
      .Leaf("RemoveCorruptedFile", SampleFrontEnd::RemoveDamagedFileText);
  buttons.Leaf("Space", "Space").Leaf("Delete", "Delete");
  LocaleNode& pc = menu.Node("FileMessages").Node("PC");
  pc.Leaf("Saving", "Saving the profile...")
      .Leaf("SaveComplete", "Profile saved.")
      .Leaf("SearchingForProfiles", "Looking for profiles...")
      .Leaf("Loading", "Loading...")
      .Leaf("LoadComplete", "Loaded.")
      .Leaf("SaveError", "The profile could not be saved.")
      .Leaf("InfSpace", "There is no room for the profile.")
      .Leaf("CouldNotCreate", "The profile could not be created.")
      .Leaf("CouldNotCreate2", "Check that the documents folder can be written.")
      .Leaf("UnknownError", "Something went wrong.")
      .Leaf("ProfileExist", "A profile named %s exists already. Replace it?")
      .Leaf("NoProfiles", "There are no profiles.")
      .Leaf("LoadError", "The game could not be loaded.")
      .Leaf("CorruptedData2", "The file %s is damaged.")
      .Leaf("UnknownZone", "The profile's zone %s is not in the game.")
      .Leaf("DeleteConfirmation", "Remove the profile?")
      .Leaf("Deleting", "Removing the profile...")
      .Leaf("DeleteComplete", "Profile removed.");
  SampleOptionWindows::AddLocale(menu);
  SampleCredits::AddLocale(menu);
  SampleDemo::AddLocale(menu);
  SampleCampaignMenu::AddLocale(menu);
  SampleArenaSetup::AddLocale(menu);
  LocaleNode& sample = menu.Node("Sample");
  sample.Leaf("Title", "LarkspurWarden")
      .Leaf("NewProfile", "New profile")
      .Leaf("LoadProfile", "Load profile")
      .Leaf("Quit", "Quit")
      .Leaf("Name", "Name:")
      .Leaf("Loading", "Loading");
  return tree.Bytes();
}

// A scene whose loading screen swaps itself for the scene named.
bool WriteLoader(const fs::path& folder, const std::string& base, const char* next) {
  SampleWindowScene loader;
  const int system = loader.AddWindowSystem("LoaderZWindows");
  const int screen = loader.Add("LoadScreen", WINTYPE_ZWINGROUP, system, {}, [next](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteString(next);
    w.WriteGroup();
  });
  loader.scene()[screen].routines = {{"ZWINGROUP_LoadScreen", 0.0f}};
  const int objects = loader.Group("LoadObjects", screen);
  loader.Picture(SampleFrontEnd::LoaderPicture, objects, {304, 150, 0});
  loader.Text("LoadInfo1", objects, "Menu/Sample/Loading", {280, 200, 0});
  return loader.Write(folder, base, MenuLocale());
}

}  // namespace

bool SampleFrontEnd::WriteSceneLoader(const std::string& scenesFolder, const char* loaderScene,
                                      const char* next) {
  std::string loader = loaderScene;
  for (char& c : loader)
    if (c == '\\') c = '/';
  const fs::path loaderPath = fs::path(scenesFolder) / loader;
  return WriteLoader(loaderPath.parent_path(), loaderPath.filename().string(), next);
}

bool SampleFrontEnd::Write(const std::string& projectFolder) {
  const fs::path scenes = fs::path(projectFolder) / "SCENES";
  if (!WriteLoader(scenes, LoaderScene, MenuScene)) return false;
  const std::pair<const char*, const char*> levelLoaders[] = {{FirstLevelLoader, SampleTutorialNames::Scene},
                                                              {ResumeLevelLoader, SampleTutorialNames::Scene},
                                                              {SampleDemo::LevelLoader, LevelScene}};
  for (const auto& [loader, level] : levelLoaders)
    if (!WriteSceneLoader(scenes.string(), loader, level)) return false;
  if (!WriteSceneLoader(scenes.string(), SampleArenaNames::LoaderScene, SampleArenaNames::Name)) return false;
  // The hub's loader and its sub-zones', which the level controller asks for as it leaves for them.
  if (!WriteSceneLoader(scenes.string(), SampleHubNames::HubLoader, SampleHubNames::HubScene)) return false;
  for (const SampleHubNames::SubZone& zone : SampleHubNames::SubZones) {
    const std::string loader = std::string("Singleplayer\\") + zone.code + "\\Loader";
    if (!WriteSceneLoader(scenes.string(), loader.c_str(), zone.scene)) return false;
  }

  SampleWindowScene s;
  s.RoutineHolder("Level", "ZGEOM_ZLWLevelController");
  // The single-player action map, which the key binding window reads the default keys from.
  s.RoutineHolder("MenuActionMap", "ZGEOM_ZActionControlMap");
  const int system = s.AddWindowSystem(MenuSystemName);
  s.Pointer(system);
  // The options windows come after the menus that lead to them.
  std::unique_ptr<SampleOptionWindows> options;
  // Every object below is in place before the blocks naming them are filled (WindowScene::Write).
  int newMenu = -1, loadMenu = -1, campaign = -1, arenaSetup = -1, gameButtons[6] = {};
  int master = -1, nameText = -1, difficulty = -1, nameLine = -1, ok = -1, cursorBar = -1, cursor = -1,
      keyboard = -1, edit = -1;

  // The game menu: the first window the level controller opens in the front end. It leads to the
  // new-profile menu, the load menu or the options, or ends the program, and cannot be left with back.
  const int game = s.Window(GameMenu, system, "ZWINDOW_LinkMenu", [&](DBLKWriter& w) {
    for (int button : gameButtons) w.WriteGeomRef(s.Ref(button));
    const int links[6] = {newMenu, loadMenu, options->Menu(), campaign, arenaSetup, -1};
    for (int link : links) w.WriteGeomRef(link < 0 ? 0 : s.Ref(link));
    w.WriteGeomRef(0);
    w.WriteString("");
    w.WriteString("rGameMenu");
    for (s32 value : {0, 0, 0}) w.WriteLong(value);  // no back, no help group, a plain menu
  });
  {
    const int overlay = s.scene().Find("Overlay", game);
    s.Text("Title", overlay, "Menu/Sample/Title", TitleAt);
    gameButtons[0] =
        s.Button("NewProfile", overlay, CommandFirstLink, "Menu/Sample/NewProfile", NewProfileAt);
    gameButtons[1] =
        s.Button("LoadProfile", overlay, CommandSecondLink, "Menu/Sample/LoadProfile", LoadProfileAt);
    gameButtons[2] = s.Button("Quit", overlay, CommandQuit, "Menu/Sample/Quit", QuitAt);
    // The arrows lead by the buttons' places: "Multiplayer" stands on a line of its own under "Load
    // profile".
    gameButtons[3] =
        s.Button("Multiplayer", overlay, CommandFifthLink, SampleArenaSetup::ButtonKey, MultiplayerAt);
    gameButtons[4] = s.Button("Campaign", overlay, CommandFourthLink, "Menu/Sample/Campaign", CampaignAt);
    gameButtons[5] = s.Button("Options", overlay, CommandThirdLink, "Menu/Sample/Options", OptionsAt);
    s.SetFocus(GameMenu, gameButtons[0]);
  }

  // The new-profile menu: the name (offered, edited or typed on the keyboard), the difficulty and OK.
  newMenu = s.Window(NewMenu, system, "ZWINDOW_NewMenu", [&](DBLKWriter& w) {
    for (int index : {master, nameText, -1, difficulty, nameLine, ok, cursorBar, -1, cursor, keyboard, edit})
      w.WriteGeomRef(index < 0 ? 0 : s.Ref(index));
  });
  {
    const int overlay = s.scene().Find("Overlay", newMenu);
    master = s.Text("Master", overlay, "Menu/Sample/Name", {120, 80, 0});
    nameText = s.Text("NameText", overlay, "% ", {180, 80, 0});
    difficulty = s.Group("Difficulty", overlay, {120, 110, 0});
    s.Text("Text", difficulty, "% ");
    nameLine = s.Marker("NameLine", overlay, {180, 92, 0});
    ok = s.Button("Ok", overlay, s32(ZWINDOW_NewMenu::CommandOk), "Menu/Buttons/Ok", SampleFrontEnd::OkAt);
    cursorBar = s.Marker("CursorBar", overlay, {180, 80, 0});
    cursor = s.Marker("Cursor", overlay, {180, 80, 0});
    // The keyboard's frame is the layout's: the menu places Space and Delete at a height of that
    // frame, and only the keys stand where the letters begin.
    keyboard = s.Group("Keyboard", overlay);
    const int buffer = s.Group("Buffer", keyboard);
    // One button a letter, and Space and Delete.
    for (int i = 0; i < LetterCount + 2; ++i)
      s.Button(("Key" + std::to_string(i)).c_str(), buffer, 0, "% ", SampleFrontEnd::FirstKeyAt);
    edit = s.EditControl("NameEdit", overlay, {180, 80, 0}, ok);
    s.SetFocus(NewMenu, ok);
  }

  // The auto-save screen of a new profile: it saves the profile, then the level starts.
  SampleFileWindows::AddContent(s, s.Window(AutoSaveMenu, system, "ZWINDOW_LoadMenu",
                                            [](DBLKWriter& w) { w.WriteLong(AutoSaveNewProfile); }));
  // The load menu: it loads every profile of the profiles folder and shows them one by one; a
  // damaged file is said, with the choice to try again or to remove it.
  loadMenu = s.Window(LoadMenu, system, "ZWINDOW_LoadMenu", [](DBLKWriter& w) { w.WriteLong(LoadProfiles); });
  SampleFileWindows::AddContent(s, loadMenu);
  // The load error window the menu opens when the game came back to it because a saved game could
  // not be loaded; its "Ok" leads on to the game menu.
  SampleFileWindows::AddContent(s, s.Window("LoadError", system, "ZWINDOW_LoadError", [](DBLKWriter&) {}));
  options = std::make_unique<SampleOptionWindows>(s, system);
  campaign = SampleCampaignMenu::Add(s, system, newMenu);
  arenaSetup = SampleArenaSetup::Add(s, system);
  const SampleCredits credits(s, system);
  const SampleDemo demo(s, system);
  // The screen darkens before a level is asked for; after a level the menu opens on black.
  SampleScreenFader::Add(s, system, SampleScreenFader::Start::BlackAfterLevel);
  // The menus' own sounds as they show, hide and take a choice.
  SampleLevelSound::DescribeMenu(s.scene());
  return s.Write(scenes, MenuScene, MenuLocale()) && SampleScreenFader::WriteScript(projectFolder);
}
