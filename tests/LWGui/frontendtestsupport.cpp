/*
 * Builds a small front end and drives it frame by frame, with its profiles, options and scenes in
 * a temporary home folder. The constructor redirects the environment and sets up the global data,
 * texts and level controller; the destructor takes this down again. The window builders lay out
 * geoms under the names the routines look for, then AttachRoutine feeds each routine its
 * properties. Tests act through Open, Command and KeyDown, and Run moves the clock so that the
 * routines can respond. Results are read back by path with Find, as text, or from the profile
 * files on disk.
 */
#include "tests/LWGui/frontendtestsupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LWBackground/zlwlevelcontroller.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/LWGui/routinetestsupport.h"
#include "tools/scenewriter/localewriter.h"

namespace {

// An unset variable and an empty one both give "", and Restore turns that back into an unset one.
std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

void Restore(const char* name, const std::string& value) {
  value.empty() ? unsetenv(name) : setenv(name, value.c_str(), 1);
}

}  // namespace

void FrontEndTest::WriteTexts(const std::string& letters) {
  LocaleNode tree;
  LocaleNode& menu = tree.Node("Menu");
  LocaleNode& help = menu.Node("HelpText");
  help.Leaf("Letters", letters)
      .Leaf("PlayerName2", "Pl\nayer")
      .Leaf("VeryEasy", "Difficulty: Very easy")
      .Leaf("Easy", "Difficulty: Easy")
      .Leaf("Medium", "Difficulty: Medium")
      .Leaf("Hard", "Difficulty: Hard")
      .Leaf("SaveGameNumber", "Profile %d of %d");
  LocaleNode& buttons = menu.Node("Buttons");
  // These texts equal their own keys, so a test can tell from the shown text which message was
  // chosen.
  for (const char* key : {"Space", "Delete", "Ok", "No", "Yes", "RetryLoading", "RemoveCorruptedFile"})
    buttons.Leaf(key, key);
  LocaleNode& pc = menu.Node("FileMessages").Node("PC");
  for (const char* key :
       {"Saving", "SaveComplete", "SearchingForProfiles", "Loading", "LoadComplete", "Deleting",
        "DeleteComplete", "NoProfiles", "LoadError", "OverWrite", "SaveConfirmationQuick",
        "SaveConfirmationQuick2", "LoadConfirmationQuick", "UnknownError", "SaveError"})
    pc.Leaf(key, key);
  // These messages carry a %s, so the expected text also includes the inserted name, as in
  // "ProfileExist" followed by a profile's name.
  pc.Leaf("DeleteConfirmation", "DeleteConfirmation %s").Leaf("CorruptedData2", "CorruptedData2 %s");
  pc.Leaf("ProfileExist", "ProfileExist %s").Leaf("UnknownZone", "UnknownZone %s");
  LocaleNode& zones = menu.Node("GoToAnotherZone");
  // C03 is the one zone with a title and a season.
  zones.Node("ZoneTitle").Leaf("C03", "Hills");
  zones.Node("ZoneSeason").Leaf("C03", "Autumn");
  const std::vector<u8> bytes = tree.Bytes();
  database->GetLocaleTree()->SetBlock(bytes.data(), u32(bytes.size()));
}

FrontEndTest::FrontEndTest() {
  // The documents folder (and so the profiles folder) lies in the temporary home.
  savedHome = Environment("HOME");
  savedConfig = Environment("XDG_CONFIG_HOME");
  // Changed before the file system object is created and before the level controller starts, so
  // neither of them sees the real home folder.
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
  files = new ZSysFileWintel();
  ZEngineDataBase::ResolveClassInfos();
  system->SetConsole(&console);
  system->SetApplicationName("Warden");
  screen->SetSize(Width, Height);
  // The store is global to the process, so entries of an earlier test would otherwise carry over
  // into this one.
  GlobalCom.Clear();
  ZLWGameData::Create();
  WriteTexts();
  database->SetSceneName("xxLW-Startup");
  ZGEOM* level = Add("Level", "ZGEOM");
  controller = dynamic_cast<ZLWLevelController*>(level->CreateEvent("ZGEOM_ZLWLevelController", 0));
  controller->SetUpWithoutProperties();
  // The init event is sent by hand once the controller is set up, so it is ready before a test
  // runs its first frame.
  controller->CallTimed(EVENT_INIT, 0, 0);
}

// Takes things down against the order of their use: the geoms go while game data, console and file
// system still exist, and the environment comes back last.
FrontEndTest::~FrontEndTest() {
  system->ClearBusyFlag();
  DeleteGeoms();
  ZLWGameData::Destroy();
  GlobalCom.Clear();
  system->SetConsole(nullptr);
  delete files;
  Restore("HOME", savedHome);
  Restore("XDG_CONFIG_HOME", savedConfig);
}

// Gives each window the "Overlay" group that the other builders and Message find by name, so
// windows for them have to come from here.
ZWINDOW* FrontEndTest::AddMenuWindow(const char* name) {
  ZWINDOW* window = AddWindow(name, windows, nullptr, windows);
  ZGEOM* overlay = Add("Overlay", "ZWINGROUP", window);
  Add("PCBackButton", "ZCONTROL", overlay);
  return window;
}

// Adds the buttons, message and content shared by windows that work with files. The window must
// already have its "Overlay", as the result of FindChild is used unchecked. The content group is
// returned so the caller can add its own parts.
ZGROUP* FrontEndTest::AddFileObjects(ZWINDOW* window) {
  auto* overlay = static_cast<ZGROUP*>(window->FindChild("Overlay"));
  ZGEOM* buttons = Add("FileButtons", "ZWINGROUP", overlay);
  for (const char* name : {"Button1", "Button2", "Button3"}) AddButton(name, buttons);
  ZGEOM* message = Add("FileMessage", "ZWINGROUP", overlay);
  AddLabel("Message", message);
  Add("TopLine", "ZWINOBJ", message);
  Add("ButtonLine", "ZWINOBJ", message);
  auto* content = static_cast<ZGROUP*>(Add("WindowContent", "ZWINGROUP", overlay));
  Add("SaveDeviceInfo", "ZWINOBJ", content);
  Add("LoadBar", "ZWINOBJ", content);
  return content;
}

ZWINDOW_LoadMenu* FrontEndTest::MakeLoadMenu(s32 loadType, const char* name) {
  ZWINDOW* window = AddMenuWindow(name);
  ZGROUP* content = AddFileObjects(window);
  AddLabel("SaveGameNumber", content);
  ZGEOM* profile = Add("Profile", "ZWINGROUP", content);
  // The labels start out as "Help", so a test can tell a text the routine has written from one it
  // never touched.
  for (const char* text : {"InfoZone", "InfoDifficulty", "InfoCharisma", "HelpZone", "HelpCharisma",
                           "HelpGameComplete", "HelpDifficulty"})
    AddLabel(text, profile, "Help");
  ZGEOM* buttons = Add("Buttons", "ZWINGROUP", content);
  for (const char* arrow : {"ArrowLeft", "ArrowRight"}) Add("Normal", "ZWINOBJ", AddButton(arrow, buttons));
  AddButton("ActivateButton", buttons, 1);
  AddButton("Profile", buttons);
  // This routine takes no references, only the load type as a number.
  return static_cast<ZWINDOW_LoadMenu*>(AttachRoutine(window, "ZWINDOW_LoadMenu", {}, {loadType}));
}

ZWINDOW_NewMenu* FrontEndTest::MakeNewMenu(int keyButtons) {
  ZWINDOW* window = AddMenuWindow("NewMenu");
  auto* overlay = static_cast<ZGROUP*>(window->FindChild("Overlay"));
  ZGEOM* master = AddLabel("Master", overlay, "Name:");
  ZGEOM* nameText = AddLabel("NameText", overlay, "");
  nameText->SetPos({100.0f, 50.0f, 0.0f});
  ZGEOM* difficulty = Add("Difficulty", "ZWINGROUP", overlay);
  AddLabel("Text", difficulty);
  ZGEOM* nameLine = Add("NameLine", "ZWINOBJ", overlay);
  ZGEOM* ok = AddButton("Ok", overlay, s32(ZWINDOW_NewMenu::CommandOk));
  ZGEOM* cursorBar = Add("CursorBar", "ZWINOBJ", overlay);
  ZGEOM* cursor = Add("Cursor", "ZWINOBJ", overlay);
  ZGEOM* keyboard = Add("Keyboard", "ZWINGROUP", overlay);
  ZGEOM* buffer = Add("Buffer", "ZWINGROUP", keyboard);
  // Creates "Key0" up to the count less one, all at the same place; with 0 the buffer stays empty.
  for (int i = 0; i < keyButtons; ++i)
    AddButton(("Key" + std::to_string(i)).c_str(), buffer)->SetPos({10, 300, 0});
  ZEditControl* edit = AddEdit("NameEdit", overlay, ZWINDOW_NewMenu::DefaultMaxNameWidth);
  // The references are positional: eleven slots, where the zeros in the third and eighth leave
  // those without a geom. Moving one entry would hand the routine the wrong objects.
  return static_cast<ZWINDOW_NewMenu*>(
      AttachRoutine(window, "ZWINDOW_NewMenu",
                    {Ref(master), Ref(nameText), 0, Ref(difficulty), Ref(nameLine), Ref(ok), Ref(cursorBar),
                     0, Ref(cursor), Ref(keyboard), Ref(edit)}));
}

// Writes all references, then the numbers, then the optional string. It therefore suits only
// routines that read their properties in that order; others need their own writer. An unknown
// class fails the test and returns null.
ZEventBase* FrontEndTest::AttachRoutine(ZGEOM* geom, const char* className, const std::vector<u32>& refs,
                                        const std::vector<s32>& longs, const char* text) {
  ZEventBase* routine = geom->CreateEvent(className, 0);
  EXPECT_NE(routine, nullptr) << className;
  if (!routine) return nullptr;
  ReadAndStartRoutine(routine, [&](DBLKWriter& writer) {
    for (u32 ref : refs) writer.WriteGeomRef(ref);
    for (s32 value : longs) writer.WriteLong(value);
    if (text) writer.WriteString(text);
  });
  return routine;
}

ZWINDOW* FrontEndTest::AddCommandWindow(const char* name, const std::vector<s32>& ids) {
  ZWINDOW* window = AddMenuWindow(name);
  ZGEOM* buttons = Add("Buttons", "ZWINGROUP", window->FindChild("Overlay"));
  // The id serves as both name and value: id 5 makes "Button5", which carries 5.
  for (s32 id : ids) AddButton(("Button" + std::to_string(id)).c_str(), buttons, id);
  return window;
}

void FrontEndTest::SetOptions(const std::string& lines) {
  home.Write("game.ini", lines + "\n");
  system->ProcessIniFile(("@" + home.File("game.ini")).c_str());
}

ZBUTTON* FrontEndTest::AddButton(const char* name, ZGEOM* parent, s32 value) {
  auto* button = static_cast<ZBUTTON*>(Add(name, "ZBUTTON", parent));
  AddLabel("Text", button);
  // Runs with the text child already in place, and the value is set afterwards so that nothing
  // done here can replace it.
  button->Initialise();
  button->SetValue(value);
  return button;
}

ZCHAROBJ* FrontEndTest::AddLabel(const char* name, ZGEOM* parent, const char* text) {
  auto* label = AddText(name, "", "ZCHAROBJ", parent);
  label->SetText(text);
  return label;
}

// Moves in whole frames of 16 ticks, so the time is rounded up: Run(1) advances 16 ticks in one
// frame, Run(1024) makes 64 frames and Run(0) none. The clock is set before the frame list runs,
// and the busy flag is cleared for each frame so that one frame's flag does not last into the
// next.
void FrontEndTest::Run(s32 ticks) {
  for (const s32 end = now + ticks; now < end;) {
    now += 16;
    system->SetEngineTime(now);
    system->ClearBusyFlag();
    database->RunFrameList();
  }
}

void FrontEndTest::Open(ZWINDOW* window) {
  windows->PushWindow(window);
  Run(1024);
}

// Clears the busy flag first, so one left by the last frame is not still set when the command
// arrives.
void FrontEndTest::Command(ZWINDOW* window, u32 id, s32 ticks) {
  system->ClearBusyFlag();
  windows->SendEvent(WINEVENT_COMMAND, id, 0, window);
  Run(ticks);
}

// Runs no frames, unlike Command; a test that waits for an effect over time has to call Run
// itself.
void FrontEndTest::KeyDown(ZWINDOW* window, u32 key) {
  system->ClearBusyFlag();
  windows->SendEvent(WINEVENT_KEYDOWN, key, 0, window);
}

void FrontEndTest::RunOperation(CFileWindow* fileWindow) {
  // Stops after 2000 frames, or 32000 ticks, so a stuck operation cannot hang the test. It gives
  // no failure then, so the caller still has to check the outcome.
  for (int frames = 0; fileWindow->GetCurrentOperation() != CFileWindow::Idle && frames < 2000; ++frames)
    Run(16);
}

// Saves a profile through the controller's own save device, so the file has the format the front
// end reads back.
void FrontEndTest::WriteProfile(const std::string& file, const char* player, s32 difficulty, const char* zone,
                                s32 charisma, bool completed) {
  CPlayerProfile source;
  source.GetStats()->SetPlayerName(player);
  source.GetStats()->SetDifficulty(difficulty);
  source.GetStats()->SetResumeZone(zone);
  source.GetStats()->SetCharismaLevel(charisma);
  if (completed) {
    for (const char* flag : {"C08E_Flag1", "C08E_Flag2", "C08E_Flag3", "C08E_Flag4", "C08E_Completed"})
      source.SetMissionVar(flag, 1);
  }
  // The controller's profile is the registered one; the source must not stay registered.
  ZLWGameData::Get()->playerProfile = controller->GetProfile();
  ZLWGameData::Get()->profileStats = controller->GetProfile()->GetStats();
  source.SetFileName(file.c_str());
  ZLWSaveDevicePC* device = controller->GetSaveDevice();
  // The device is lent the local profile just for the save. It must get its own back before this
  // function returns, or it would point to a destroyed object.
  CPlayerProfile* kept = device->GetProfile();
  device->SetProfile(&source);
  s32 status = 0;
  // EXPECT and not ASSERT, so that the profile is put back below even when saving fails.
  EXPECT_TRUE(device->ExecuteCommand(ZLWSaveDevicePC::CommandSaveProfile, &status)) << file;
  device->SetProfile(kept);
}

bool FrontEndTest::ProfileExists(const std::string& file) const {
  struct stat info {};
  // No separator is added, so the folder has to end with one. Any failure of stat counts as a
  // missing file.
  return stat((ProfilesFolder() + file).c_str(), &info) == 0;
}

// Returns the text of the geom itself or, for a group, of its first direct child that is a text.
// "(none)" means there was no text object, also for a null geom, while "" means there was one
// without text.
std::string FrontEndTest::TextOf(ZGEOM* geom) {
  if (auto* text = dynamic_cast<ZCHAROBJ*>(geom)) return text->GetText() ? text->GetText() : "";
  auto* group = dynamic_cast<ZGROUP*>(geom);
  for (ZBaseGeom* child = group ? group->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (auto* text = dynamic_cast<ZCHAROBJ*>(child->GetOwner()))
      return text->GetText() ? text->GetText() : "";
  }
  return "(none)";
}

// Looks at the geom's own flag alone, so a visible child of a hidden group gives false. Null gives
// false as well.
bool FrontEndTest::Hidden(ZGEOM* geom) { return geom && geom->GetNode()->Has(ZBaseGeom::Hidden); }

void FrontEndTest::WriteZoneScene(const char* zone) {
  std::string project = home.path() + "/";
  // The project path is passed with backslashes: "/tmp/x/" becomes "\tmp\x\".
  for (char& c : project)
    if (c == '/') c = '\\';
  system->SetProjectPath(project.c_str());
  char scene[ZLWLevelController::MaxScenePath + 1];
  ZLWLevelController::BuildScenePath(zone, scene);
  std::string path = home.path() + "/SCENES/" + scene + ".gms";
  // The built scene path may contain backslashes, which here would be part of a file name; as
  // slashes they separate real folders.
  for (char& c : path)
    if (c == '\\') c = '/';
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The content is only a placeholder; the file just has to exist at that path.
  std::ofstream(path) << "scene";
}

// Works for windows prepared by AddFileObjects; others have no such path and give "(none)".
std::string FrontEndTest::Message(ZWINDOW* window) {
  return TextOf(Find(window, "Overlay/FileMessage/Message"));
}

// Descends one child per part: "Overlay/FileMessage/Message" takes three steps. It ends with null
// when a part is missing or when an object on the way is not a group. An empty path returns the
// root.
ZGEOM* FrontEndTest::Find(ZGEOM* root, const char* path) {
  ZGEOM* at = root;
  std::string rest = path;
  while (at && !rest.empty()) {
    const size_t slash = rest.find('/');
    // On the last part there is no slash and the length is npos, so substr takes the whole rest.
    const std::string part = rest.substr(0, slash);
    auto* group = dynamic_cast<ZGROUP*>(at);
    at = group ? group->FindChild(part.c_str()) : nullptr;
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
  }
  return at;
}
