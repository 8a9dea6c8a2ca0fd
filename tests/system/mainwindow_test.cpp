// The main window and its message pump, the string pool, the data paths and the option store.
#include <SDL.h>

#include "tests/system/systemfixture.h"

// The tests drive one live system object through its platform window: messages sent straight to
// the window are handled before the call returns, while posted ones and SDL events wait until
// PumpMessages runs. The window procedure keeps the system's own state up to date and passes
// messages on to the window objects, which link themselves to the system when they are made. The
// string pool, path and option tests use the same fixture object without the pump. Code that
// cannot reach the fixture goes through the global SysInterface, so that has to name a live
// system.
TEST_F(SystemTest, MainWindowIsMadeHiddenAndCountsAsActiveWithoutDisplay) {
  ASSERT_NE(MainWindow(), nullptr);
  EXPECT_STREQ(system->GetWindowClassName(), "ZSystemClass000");
  EXPECT_STREQ(PlatformGetWindowText(MainWindow()), "Cobalt");
  EXPECT_FALSE(system->IsActive());
  PumpAll();
  EXPECT_TRUE(system->IsActive());
  system->SetWindowTitle(nullptr);
  EXPECT_STREQ(PlatformGetWindowText(MainWindow()), "");
}

// The number at the end of the class name goes up while a name is taken: 000 belongs to the
// fixture's system, so the second one gets 001.
TEST_F(SystemTest, SecondWindowWhileTheFirstClassIsRegisteredTakesTheNextName) {
  TestSystem* second = new TestSystem();
  EXPECT_STREQ(second->GetWindowClassName(), "ZSystemClass001");
  delete second;
  // Code that goes through the global, such as the window object of the nested pump test, needs it
  // to name a live system; after the delete that is the fixture's.
  SysInterface = system;
  // Deleting a system also unregisters its window class, which frees the name for use again.
  EXPECT_FALSE(PlatformIsWindowClassRegistered("ZSystemClass001"));
}

TEST_F(SystemTest, RestoreCommandDoesNotReachTheWindowObjects) {
  // The object is not handed to the system by hand; its constructor links it in, and from then on
  // it is sent the window's messages.
  auto* window = new RecordingWindowObject();
  PlatformSendMessage(MainWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(window->messages.empty());
  PlatformSendMessage(MainWindow(), WM_SYSCOMMAND, 0xF020, 0);  // minimise
  // A count of exactly one shows both halves: the restore command left no entry, the minimise
  // command left one.
  ASSERT_EQ(window->messages.size(), 1u);
  // Activation and focus are seen by the system and passed on.
  PlatformSendMessage(MainWindow(), WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(system->IsActive());
  EXPECT_EQ(window->messages.back().message, unsigned(WM_KILLFOCUS));
}

TEST_F(SystemTest, ClosingTheWindowPostsTheQuitMessage) {
  // The messages from the window's start are taken out first, so that the next pump deals with the
  // close event alone.
  PumpAll();
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  // One pump does the whole chain: it takes the SDL event, destroys the window, and returns false
  // for the quit message that follows from it.
  EXPECT_FALSE(system->PumpMessages(nullptr));
  EXPECT_FALSE(PlatformIsWindow(MainWindow()));
  EXPECT_TRUE(system->PumpMessages(nullptr));  // the quit message was taken once
}

TEST_F(SystemTest, NestedPumpReturnsAtOnce) {
  struct Nesting : RecordingWindowObject {
    PLResult WindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) override {
      // A local struct has no access to the fixture's members, so the inner call goes through the
      // global. It has to return true without taking messages; otherwise 'y' would be handled
      // inside 'x', or the quit message would be lost to the outer pump.
      nested.push_back(SysInterface->PumpMessages(nullptr));
      return RecordingWindowObject::WindowProc(window, message, wParam, lParam);
    }
    std::vector<bool> nested;
  };
  auto* window = new Nesting();
  PlatformPostMessage(MainWindow(), WM_CHAR, 'x', 1);
  PlatformPostMessage(MainWindow(), WM_CHAR, 'y', 1);
  // The quit message is posted last, so both characters stand before it in the queue.
  PlatformPostQuitMessage(0);
  EXPECT_FALSE(system->PumpMessages(nullptr));
  // Both messages were handled by the outer pump, which also took the quit message.
  EXPECT_EQ(window->nested, std::vector<bool>(window->messages.size(), true));
  // Messages from the window's start may be in the queue as well, so the count has a lower bound
  // and the last entry is checked instead.
  ASSERT_GE(window->messages.size(), 2u);
  EXPECT_EQ(window->messages.back().wParam, PWParam('y'));
}

TEST_F(SystemTest, WindowObjectsUnlinkThemselves) {
  auto* first = new RecordingWindowObject();
  auto* second = new RecordingWindowObject();
  auto* third = new RecordingWindowObject();
  // New objects go to the head of the list: third, second, first.
  EXPECT_EQ(system->GetWindowObjects(), third);
  // Taking out the middle object joins its neighbours; taking out the head below moves the head on
  // to the next.
  delete second;
  EXPECT_EQ(third->GetNext(), first);
  delete third;
  EXPECT_EQ(system->GetWindowObjects(), first);
  system->DeleteWindowObjects();
  EXPECT_EQ(system->GetWindowObjects(), nullptr);
}

// String pool -----------------------------------------------------------------------------------

TEST_F(SystemTest, StringPoolAllocatesGuardedEntries) {
  char* a = system->AllocString(5);
  // A length of zero is a valid request and still gives an entry of its own to free.
  char* b = system->AllocString(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  strcpy(a, "abcd");
  // The text starts two bytes into its entry, behind the size. For length 5 the entry has 8 bytes:
  // 2 for the size, 5 for the text with its terminator, and the guard at entry[7], which is a[5].
  EXPECT_EQ(a[-2], 8);  // (5 + 4) rounded down to even: size, text and guard
  EXPECT_EQ(a[5], 'Z');
  system->FreeString(a);
  system->FreeString(b);
}

TEST_F(SystemTest, StringPoolTrapsBrokenGuardsForeignTextsAndAFullPool) {
  // The hook counts failed checks and lets the test run on, so several can be provoked in a row.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  char foreign[16] = {};
  // FreeString looks for the size two bytes before the text, so the pointer is set two bytes into
  // the array.
  system->FreeString(foreign + 2);  // no pool yet
  EXPECT_EQ(hook.checks().back(), "m_stringPool");
  char* text = system->AllocString(3);
  const std::string guarded =
      "inside && size >= 4 && m_stringPool->Contains(entry + size - 1) && entry[size - 1] == StringGuard";
  system->FreeString(foreign + 2);
  EXPECT_EQ(hook.checks().back(), guarded);
  // Length 3 gives an entry of (3 + 4) rounded down to 6 bytes, so the guard is entry[5], or
  // text[3].
  text[3] = 'x';  // written over the guard
  system->FreeString(text);
  EXPECT_EQ(hook.checks().back(), guarded);
  EXPECT_EQ(hook.calls(), 3);
  // The call that fails ends the loop uncounted, and the limit of 100 ends it if the pool never
  // fills. 98,304 / 1,008 is 97.5, so 97 blocks fit.
  int made = 0;
  while (system->AllocString(1000) && made < 100) ++made;
  EXPECT_EQ(made, 97);  // 96 KiB of 1,008-byte blocks
  ASSERT_EQ(hook.calls(), 4);
  EXPECT_EQ(hook.checks().back(), "the string pool has room for the text");
  EXPECT_TRUE(log.Contains("String alloc is full!"));
}

// Paths -----------------------------------------------------------------------------------------

TEST_F(SystemTest, DataPathsFollowTheProjectPath) {
  system->m_projectPath = "C:\\Games\\Larkspur\\Final\\";
  EXPECT_STREQ(system->GetWorldsPath().c_str(), "C:\\Games\\Larkspur\\Final\\Worlds");
  EXPECT_STREQ(system->GetScenesPath().c_str(), "C:\\Games\\Larkspur\\Final\\SCENES");
  EXPECT_STREQ(system->GetSavePath().c_str(), "C:\\Games\\Larkspur\\Final\\Save");
  // The project folder is the first folder behind the drive, not the last one of the path.
  EXPECT_STREQ(system->GetProjectFolderName().c_str(), "Games");
  EXPECT_STREQ(system->GetProjectDrivePath().c_str(), "P:\\Games");
  EXPECT_STREQ(system->GetTextureMapsPath().c_str(), "P:\\Games\\TextureMaps");
  system->m_texturePath = "D:\\Tex\\";
  // The join puts in its separator whatever the path ends with, hence the two backslashes.
  EXPECT_STREQ(system->GetTextureMapsPath().c_str(), "D:\\Tex\\\\TextureMaps");
  EXPECT_STREQ(system->GetLocalePath().c_str(), "C:\\Games\\Larkspur\\Final\\Locale");
  system->SetOption("Locale", "English");
  EXPECT_STREQ(system->GetLocalePath().c_str(), "C:\\Games\\Larkspur\\Final\\Locale\\English");

  EXPECT_STREQ(system->ResolvePath("").c_str(), "");
  // A bare name is looked for in the scenes folder; one with a drive is left as it is.
  EXPECT_STREQ(system->ResolvePath("Level1.gms").c_str(), "C:\\Games\\Larkspur\\Final\\SCENES\\Level1.gms");
  EXPECT_STREQ(system->ResolvePath("D:\\Level1.gms").c_str(), "D:\\Level1.gms");
  EXPECT_STREQ(system->MakeFullPath("Data\\a.txt").c_str(), "C:\\Games\\Larkspur\\Final\\Data\\a.txt");
  EXPECT_STREQ(system->MakeFullPath("D:\\a.txt").c_str(), "D:\\a.txt");
  EXPECT_STREQ(system->MakeFullPath("\\\\server\\a.txt").c_str(), "\\\\server\\a.txt");
  // A text of one character comes back unchanged, unlike the longer relative path above.
  EXPECT_STREQ(system->MakeFullPath("a").c_str(), "a");
  EXPECT_STREQ(system->MakeFullPath("/home/user/a.txt").c_str(), "/home/user/a.txt");

  // Folder name and drive path are both taken from what follows the drive, so without one they are
  // empty.
  system->m_projectPath = "NoDrive\\";
  EXPECT_STREQ(system->GetProjectFolderName().c_str(), "");
  EXPECT_STREQ(system->GetProjectDrivePath().c_str(), "");
}

// Options ---------------------------------------------------------------------------------------

TEST_F(SystemTest, OptionsFromTheFileAndTheCommandLine) {
  TempDir dir;
  // The file mixes line ends and separators. In "Title=a = b" the first "=" ends the name, the
  // second belongs to the value, and the blanks at the end are dropped.
  dir.Write("opts.ini",
            "// a comment\r\n"
            "DrawDll = RenderD3D.dll\r\n"
            "\r\n"
            "DefaultScene   Levels\\My Level.gms\n"
            "x/ second character slash: a comment too\n"
            "Title=a = b  \n"
            "EnableTimers\n"
            "AutoExit 5\n" +
                std::string(520, 'k') + " long\n");
  std::string options = "@\"" + dir.File("opts.ini") + "\" -o \"AutoExit 2.5\" -ExportSIF";
  system->ProcessIniFile(options.c_str());
  zstring value;
  ASSERT_TRUE(system->GetOption("drawdll", &value));  // names match ignoring case
  EXPECT_STREQ(value.c_str(), "RenderD3D.dll");
  ASSERT_TRUE(system->GetOption("DefaultScene", &value));
  EXPECT_STREQ(value.c_str(), "Levels\\My Level.gms");
  ASSERT_TRUE(system->GetOption("Title", &value));
  EXPECT_STREQ(value.c_str(), "a = b");
  ASSERT_TRUE(system->GetOption("EnableTimers", &value));
  EXPECT_STREQ(value.c_str(), "");
  ASSERT_TRUE(system->GetOption("AutoExit", &value));
  EXPECT_STREQ(value.c_str(), "2.5");  // "-o" lines come last and win
  // A null value pointer asks just whether the option is there.
  EXPECT_FALSE(system->GetOption("x/", nullptr));
  EXPECT_TRUE(log.Contains("Unknown Option: -ExportSIF"));
  EXPECT_TRUE(log.Contains("Option line too long"));
  system->RemoveOption("Title");
  EXPECT_FALSE(system->GetOption("Title", nullptr));

  // The store holds text; ReadOptions turns it into the typed fields that the getters below
  // return.
  system->ReadOptions();
  EXPECT_EQ(system->GetAutoExitTime(), 2.5f);
  EXPECT_STREQ(system->GetDefaultScene(), "Levels\\My Level.gms");
}

TEST_F(SystemTest, MissingOptionsFileIsReportedAndTheRunGoesOn) {
  EXPECT_TRUE(system->ProcessIniFile("-i /nonexistent/options.ini"));
  EXPECT_TRUE(log.Contains("Unable to find /nonexistent/options.ini"));
}
