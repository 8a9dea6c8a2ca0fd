// The front-end windows in the toolkit's scene: the front end's level controller with its PC save
// device on a temporary documents folder, the menus' localized texts, and window layouts as the
// front-end scene lays them out (the file window's message and buttons, the load menu's profile
// panel, the new-profile menu's name line and on-screen keyboard). Frames run through the
// database's frame list, so scene requests stay in the scene list for the tests to read.
//
// The level controller's first frame (the first Run) starts the front end: it opens "rGameMenu" over
// whatever is open. A plain window under that name ignores it; one with a window class opens and
// covers the window the test opened, which finishes its opening only when it comes back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWGui/lwguiwindowclasses.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zeditcontrol.h"
#include "tests/common/lwtest.h"
#include "tests/zwindows/winobjtestsupport.h"

class ZSysFileWintel;

class FrontEndTest : public WinObjTest {
 public:
  // Letters of the on-screen keyboard: five keys, three to a row.
  static constexpr const char* Letters = "A\nB\nC\nD\n~";

 protected:
  static constexpr int Width = 640;
  static constexpr int Height = 480;

  FrontEndTest();
  ~FrontEndTest() override;

  // The menus' localized texts, with the keyboard's letters.
  void WriteTexts(const std::string& letters = Letters);
  // A window below the window system with its overlay and back button.
  ZWINDOW* AddMenuWindow(const char* name);
  // The file window's message, buttons and content group (the content is answered).
  ZGROUP* AddFileObjects(ZWINDOW* window);
  // The load menu's window of the type, with its profile panel; initialised and started.
  ZWINDOW_LoadMenu* MakeLoadMenu(s32 loadType, const char* name = "LoadMenu");
  // The new-profile menu with its name line, OK button, name edit (with the test font) and a
  // keyboard of the number of key buttons; initialised and started.
  ZWINDOW_NewMenu* MakeNewMenu(int keyButtons = 7);
  // A routine of the class on the window, read from the properties, initialised and started.
  ZEventBase* AttachRoutine(ZGEOM* geom, const char* className, const std::vector<u32>& refs,
                            const std::vector<s32>& longs = {}, const char* text = nullptr);
  // A window whose overlay holds the group "Buttons" with a button per command id ("Button<id>").
  ZWINDOW* AddCommandWindow(const char* name, const std::vector<s32>& ids);
  // The option lines ("StartZone 3") become the engine's options.
  void SetOptions(const std::string& lines);
  // A button of the value with one text child.
  ZBUTTON* AddButton(const char* name, ZGEOM* parent, s32 value = 0);
  // A text object below the parent showing the text.
  ZCHAROBJ* AddLabel(const char* name, ZGEOM* parent, const char* text = " ");

  // Frames through the database's frame list for the time in ticks.
  void Run(s32 ticks);
  // Pushes the window and runs a second of frames.
  void Open(ZWINDOW* window);
  // Sends the command to the window and runs a second of frames.
  void Command(ZWINDOW* window, u32 id, s32 ticks = 1024);
  void KeyDown(ZWINDOW* window, u32 key);
  // Frames (a step of 16 ticks) until the file window's operation is over.
  void RunOperation(CFileWindow* files);

  // A profile file in the profiles folder: the player, difficulty, resume zone and charisma level.
  void WriteProfile(const std::string& file, const char* player, s32 difficulty = 1,
                    const char* zone = "C03A", s32 charisma = 4, bool completed = false);
  std::string ProfilesFolder() const { return home.path() + "/Documents/Warden/Profiles/"; }
  // The scene the level controller asks for the zone, as a file in the home's scenes folder (the
  // project folder becomes the home): what the load menu checks before it continues in the zone.
  void WriteZoneScene(const char* zone);
  bool ProfileExists(const std::string& file) const;
  // The text a text object or the first text child of a group shows; "(none)" without one.
  static std::string TextOf(ZGEOM* geom);
  static bool Hidden(ZGEOM* geom);
  // The file window's message text.
  std::string Message(ZWINDOW* window);
  ZGEOM* Find(ZGEOM* root, const char* path);

  TempDir home;
  std::string savedHome, savedConfig;
  // The documents folder is the home's, whatever the environment names.
  ScopedEnvironmentVariable documentsVariable{"XDG_DOCUMENTS_DIR", nullptr};
  ZSysFileWintel* files = nullptr;
  ZConsole console;
  ZLWLevelController* controller = nullptr;
  s32 now = 10240;
};
