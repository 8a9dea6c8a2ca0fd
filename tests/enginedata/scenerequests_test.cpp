// Scene requests and the loading sequence: a requested scene loads at the end of the frame from its
// part files; pops come before pushes; a scene that fails to load is taken down and the error scene
// requested; the scene stack keeps the scene below; the first start and the loader restart.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zmemberchunk.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zrunexitcode.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/zconsole.h"
#include "tests/enginedata/scenefixture.h"

namespace {

class SceneRequestTest : public SceneLoadTest {
 protected:
  std::string TownFile() const { return EngineScenesFolder() + "\\Town.gms"; }
  void RemovePart(const std::string& base, const char* extension) const {
    std::remove((ScenesFolder() + "/" + base + "." + extension).c_str());
  }
  const char* ErrorSceneValue() { return GlobalCom.GetText("strErrorScene"); }
};

TEST_F(SceneRequestTest, ARequestedSceneLoadsInOneFrameAndDirListsRootAndItsChildrenInOrder) {
  WriteScene(TownScene(), "Town");
  LoadInOneFrame("Town");
  EXPECT_STREQ(database->GetSceneName(), TownFile().c_str());
  ASSERT_NE(database->GetRootGroup(), nullptr);
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
  log.Clear();
  EXPECT_TRUE(database->ExecuteConsoleCommand(0, "dir", nullptr));
  // Groups come before the other children of a group.
  EXPECT_TRUE(LogHasInOrder({"ZROOM::ROOT", "{", "ZGROUP::Houses", "{", "ZSTDOBJ::Mill", "ZHELPER::Barn", "}",
                             "ZSTDOBJ::Well", "}"}))
      << log.text();
  // Every object has been through the initialisation pass, and the frame time starts afresh.
  EXPECT_TRUE(Find("Houses\\Barn")->GetNode()->Has(ZBaseGeom::Initialised));
  EXPECT_EQ(system->GetGameTicks(), 0);
  // A scene that brings no camera gets the default one, shown in the render window.
  ZGEOM* camera = database->GeomFromRef(s32(window->GetRootGeom(0)));
  ASSERT_NE(camera, nullptr);
  EXPECT_STREQ(camera->GetName(), "DefaultCam");
  EXPECT_EQ(camera->GetParent(), database->GetRootGroup());
  EXPECT_EQ(camera->GetNode()->GetPos().y, 50.0f);
  EXPECT_TRUE(static_cast<ZCAMERA*>(camera)->GetCameraFlags() & CAMFLAG_GATESDISABLED);
  EXPECT_EQ(static_cast<ZCAMERA*>(camera)->GetWindowListPriority(), 2);
  // The load made the input actions anew, the draw base is back, the progress reached its end.
  EXPECT_NE(system->GetInputActions(), nullptr);
  EXPECT_TRUE(window->GetDrawBase()->IsActive());
  EXPECT_TRUE(window->GetDrawBase()->HasFrameBuffers());
  EXPECT_GT(database->GetLoadProgress(), 0.9f) << database->GetLoadProgress();
  EXPECT_EQ(FatalErrorHook, nullptr);
}

TEST_F(SceneRequestTest, AMissingRequiredPartRequestsTheErrorSceneWithTheFailedSceneNamed) {
  const struct {
    const char* part;
    const char* line;
  } cases[] = {
      {"sup", "always: ERROR: Unable to find sup file "},
      {"sup", "was loaded at the failed check the scene has its sup file"},
      {"buf", "ERROR: ZEngineDataBase::AllocSequence: Scene packed data undefined: File does not exist?"},
      {"prm", "ERROR: ZEngineDataBase::AllocSequence: Scene packed data undefined: File does not exist?"},
      {"tex", "ERROR: ZEngineDataBase::AllocSequence: Scene packed data undefined: File does not exist?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    WriteScene(TownScene(), "Town");
    RemovePart("Town", c.part);
    log.Clear();
    GlobalCom.Clear();
    LoadInOneFrame("Town");
    EXPECT_TRUE(log.Contains(c.line)) << log.text();
    // A part the packed data needs is named.
    if (std::string(c.part) != "sup")
      EXPECT_TRUE(log.Contains("ERROR: The scene part " + EngineScenesFolder() + "\\Town." + c.part +
                               " cannot be read"))
          << log.text();
    ASSERT_NE(ErrorSceneValue(), nullptr);
    EXPECT_EQ(std::string(ErrorSceneValue()), TownFile());
    // The scratched-disc scene was requested (and, without its files, could not load either).
    EXPECT_TRUE(log.Contains("Execute Push Scene AllLevels\\ScratchedDisc"));
    EXPECT_TRUE(log.Contains("ERROR: The error scene AllLevels\\ScratchedDisc could not be loaded"));
    // Nothing of the failed scene is left, and the hook is the one from before the load.
    EXPECT_EQ(database->GetRootGroup(), nullptr);
    EXPECT_EQ(database->GetGeomStore(), nullptr);
    EXPECT_EQ(database->GetBufData(), nullptr);
    EXPECT_EQ(database->GetSceneStackDepth(), 0);
    EXPECT_EQ(FatalErrorHook, nullptr);
  }
}

TEST_F(SceneRequestTest, TheErrorSceneReplacesTheWholeStackWhenAPushedSceneFails) {
  WriteScene(TownScene(), "Town");
  SceneWriter disc;
  disc.Add("Disc", TestTypeStdObj);
  mkdir((ScenesFolder() + "/AllLevels").c_str(), 0755);
  disc.Write(ScenesFolder() + "/AllLevels", "ScratchedDisc");
  SceneWriter broken = TownScene();
  WriteScene(broken, "Broken");
  RemovePart("Broken", "buf");
  LoadInOneFrame("Town");
  LoadInOneFrame("Broken");
  // Town was popped and the scratched-disc scene is the only scene.
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
  EXPECT_TRUE(SuffixCompareNoCase(database->GetSceneName(), "AllLevels\\ScratchedDisc.gms") == 0);
  EXPECT_NE(Find("Disc"), nullptr);
  EXPECT_EQ(Find("Well"), nullptr);
  EXPECT_TRUE(SuffixCompareNoCase(ErrorSceneValue(), "Broken.gms") == 0);
  EXPECT_EQ(FatalErrorHook, nullptr);
}

// A failed scene whose error scene cannot be loaded either leads back to the loader scene; without
// that one too, the program ends with a line and an exit code that say so.
TEST_F(SceneRequestTest, WithoutTheErrorSceneTheLoaderSceneIsLoadedInItsPlace) {
  SceneWriter loader;
  loader.Add("LoadScreen", TestTypeStdObj);
  WriteScene(loader, ZEngineDataBase::LoaderSceneName);
  WriteScene(TownScene(), "Town");
  RemovePart("Town", "buf");
  LoadInOneFrame("Town");
  EXPECT_TRUE(
      log.Contains("ERROR: The error scene AllLevels\\ScratchedDisc could not be loaded; back to the "
                   "loader scene StartLoader"))
      << log.text();
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
  EXPECT_TRUE(SuffixCompareNoCase(database->GetSceneName(), "StartLoader.gms") == 0)
      << database->GetSceneName();
  EXPECT_NE(Find("LoadScreen"), nullptr);
  EXPECT_TRUE(SuffixCompareNoCase(ErrorSceneValue(), "Town.gms") == 0);
  EXPECT_FALSE(system->IsQuitRequested());
  EXPECT_EQ(RunExitCode(), 0);
  EXPECT_EQ(FatalErrorHook, nullptr);
}

TEST_F(SceneRequestTest, WithoutTheErrorSceneAndTheLoaderSceneTheProgramEndsSayingSo) {
  WriteScene(TownScene(), "Town");
  RemovePart("Town", "buf");
  LoadInOneFrame("Town");
  EXPECT_TRUE(LogHasInOrder({"Execute Push Scene AllLevels\\ScratchedDisc", "Execute Push Scene StartLoader",
                             "ERROR: The loader scene StartLoader could not be loaded either"}))
      << log.text();
  EXPECT_EQ(log.text().find("Execute Push Scene", log.text().find("Execute Push Scene StartLoader") + 1),
            std::string::npos)
      << "each fallback is tried once\n"
      << log.text();
  EXPECT_TRUE(system->IsQuitRequested());
  EXPECT_EQ(RunExitCode(), ZEngineDataBase::NoSceneExitCode);
  EXPECT_EQ(database->GetSceneStackDepth(), 0);
  EXPECT_EQ(database->GetRootGroup(), nullptr);
  EXPECT_EQ(FatalErrorHook, nullptr);
}

TEST_F(SceneRequestTest, AFailedCheckThatEndsALoadIsNamedInTheLoadsReport) {
  SceneWriter town = TownScene();
  int cellar = town.Add("Cellar", TestTypeRoom);
  // After the group's and the tree group's parts, a room's own begin with its first message
  // number, never a float.
  town[cellar].properties = SceneWriter::Block([](DBLKWriter& w) {
    w.WriteGroup();
    w.WriteGroup();
    w.WriteFloat(1.0f);
  });
  WriteScene(town, "Town");
  LoadInOneFrame("Town");
  EXPECT_TRUE(
      log.Contains("ERROR: Fatal error while scene Town was loaded at the failed check "
                   "block->GetType() != DBLK_FLOAT ("))
      << log.text();
  EXPECT_TRUE(log.Contains("zroom.cpp:"));
  EXPECT_TRUE(log.Contains("Execute Push Scene AllLevels\\ScratchedDisc"));
  EXPECT_EQ(FatalErrorHook, nullptr);
}

TEST_F(SceneRequestTest, APushCancelledBeforeTheFrameLoadsNothing) {
  WriteScene(TownScene(), "Town");
  database->PushSceneRequest("Town");
  database->PopSceneRequest();
  database->Frame(1);
  EXPECT_EQ(database->GetRootGroup(), nullptr);
  EXPECT_FALSE(log.Contains("Execute Push Scene"));
  EXPECT_FALSE(system->IsQuitRequested());
}

TEST_F(SceneRequestTest, ReloadPopsTheSceneFirstThenLoadsItAgain) {
  WriteScene(TownScene(), "Town");
  LoadInOneFrame("Town");
  log.Clear();
  database->ExecuteConsoleCommand(0, "Reload", nullptr);
  database->Frame(1);
  EXPECT_TRUE(LogHasInOrder({"Execute Pop Scene", "Execute Push Scene " + TownFile()})) << log.text();
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
  EXPECT_NE(Find("Houses\\Mill"), nullptr);
  EXPECT_FALSE(system->IsQuitRequested());
}

TEST_F(SceneRequestTest, PoppingTheLastSceneEndsTheProgram) {
  WriteScene(TownScene(), "Town");
  LoadInOneFrame("Town");
  database->PopSceneRequest();
  database->Frame(1);
  EXPECT_TRUE(system->IsQuitRequested());
  EXPECT_EQ(database->GetRootGroup(), nullptr);
  EXPECT_EQ(database->GetSceneStackDepth(), 0);
}

TEST_F(SceneRequestTest, SceneNamesResolveAgainstTheScenesFolder) {
  std::string scenes = EngineScenesFolder();
  const struct {
    const char* requested;
    const char* lastScene;
    std::string file;
  } cases[] = {
      {"Town", "", scenes + "\\Town.gms"},
      {"Town", "Levels\\Harbour.ZIP", scenes + "\\Town.zip"},
      {"Levels\\Town.gms", "", scenes + "\\Levels\\Town.gms"},
      {"C:\\Levels\\Town.gms", "", "C:\\Levels\\Town.gms"},
      {"D:Town.zip", "", "D:Town.zip"},
      // Dots in folder names name no extension; a path from the root stays where it is.
      {"Levels.old\\Town", "", scenes + "\\Levels.old\\Town.gms"},
      {"\\Data\\v1.2\\Town", "", "\\Data\\v1.2\\Town.gms"},
      {"\\Data\\v1.2\\Town.zip", "", "\\Data\\v1.2\\Town.zip"},
  };
  for (const auto& c : cases) {
    system->SetLastSceneFile(c.lastScene);
    database->ResolveSceneFileName(c.requested);
    EXPECT_EQ(std::string(database->GetSceneName()), c.file) << c.requested;
    EXPECT_EQ(std::string(system->GetLastSceneFile().c_str()), c.file);
  }
  // A name that already lies in the scenes folder keeps it once; an empty name changes nothing.
  database->ResolveSceneFileName((scenes + "\\Town.gms").c_str());
  EXPECT_EQ(std::string(database->GetSceneName()), scenes + "\\Town.gms");
  database->ResolveSceneFileName("");
  EXPECT_EQ(std::string(database->GetSceneName()), scenes + "\\Town.gms");
}

// A scene is there when the file a load of its name would read is: in any case of its letters, with
// either separator; asking changes nothing of the running scene's name.
TEST_F(SceneRequestTest, HasSceneAnswersWhetherALoadWouldFindTheScenesFile) {
  mkdir((ScenesFolder() + "/Levels").c_str(), 0755);
  WriteScene(TownScene(), "Levels/Town");
  LoadInOneFrame("Levels\\Town");
  const std::string loaded = database->GetSceneName();
  for (const char* name : {"Levels\\Town", "levels/TOWN", "Levels\\Town.gms"})
    EXPECT_TRUE(database->HasScene(name)) << name;
  for (const char* name : {"Town", "Levels\\Mill", "Levels", "", "Levels\\Town.zip"})
    EXPECT_FALSE(database->HasScene(name)) << name;
  EXPECT_EQ(database->GetSceneName(), loaded);
}

TEST_F(SceneRequestTest, RequestsTurnSlashesAndRefuseNamesLongerThanARecordHolds) {
  SceneRecord* record = database->PushSceneRequest("Levels/Harbour/Town");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->name, "Levels\\Harbour\\Town");
  EXPECT_EQ(database->PushSceneRequest(""), nullptr);
  EXPECT_EQ(database->PushSceneRequest(std::string(SceneRecord::NameSize, 'a').c_str()), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: Scene name too long"));
  EXPECT_NE(database->PushSceneRequest(std::string(SceneRecord::NameSize - 1, 'a').c_str()), nullptr);
  database->ClearSceneRequests();
  database->PopSceneRequest();
  database->PopSceneRequest();
}

TEST_F(SceneRequestTest, TheFirstStartLoadsTheFirstPartOfANameAndRegistersTheCommands) {
  struct Recording : ZConsole {
    void RegisterCommand(CConsoleCommand* command) override { names.push_back(command->GetName()); }
    void UnregisterCommand(CConsoleCommand*) override { ++removed; }
    std::vector<std::string> names;
    int removed = 0;
  } console;
  system->SetConsole(&console);
  WriteScene(TownScene(), "Town");
  auto* first = new SceneDataBase((EngineScenesFolder() + "\\Town.gms;Menu").c_str());
  system->SetEngine(first);
  database = first;
  first->StartFirstScene();
  EXPECT_STREQ(first->GetSceneName(), TownFile().c_str());
  EXPECT_FALSE(log.Contains("No scene to start")) << log.text();
  EXPECT_NE(Find("Well"), nullptr);
  // The renderer made a render window for the main window, the first of the render windows.
  ZRenderDraw* made = FirstRenderWindow();
  EXPECT_NE(made, window);
  EXPECT_EQ(NextRenderWindow(made), window);
  // The render window's variables come with the window (its Direct3D view's with the view), the
  // ragdoll pool's with the scene's push,
  // the update profiler's variable "calls" with the load, the root group's and the default camera's
  // debug variables with their routines; the database's commands after them.
  for (const char* name : {"ip_debug",
                           "ip_timers",
                           "ip_timemultiplier",
                           "r_show_cursor",
                           "ip_displaymemory",
                           "r_show_frame_rate",
                           "r_font_size",
                           "r_gamma",
                           "r_fog",
                           "r_show_draw_modes",
                           "r_fog_near_far_override",
                           "r_fog_near",
                           "r_fog_far",
                           "r_show_shadow_receivers",
                           "nailgun",
                           "flymo",
                           "forcemult",
                           "calls",
                           "DisplayName",
                           "cam_coli_check_dynamic",
                           "cam_coli_check_static",
                           "cam_coli_enable",
                           "cam_coli_len"})
    std::erase(console.names, name);
  ASSERT_EQ(console.names.size(), 21u);
  EXPECT_EQ(console.names.front(), "Cams");
  EXPECT_EQ(console.names.back(), "dumpusedresources");
  first->UnregisterConsoleCommands();
  EXPECT_EQ(console.removed, 21);
  console.names.clear();
  system->SetConsole(nullptr);
  delete made;
}

// Started without a scene name the program shows nothing: it says what is missing.
TEST_F(SceneRequestTest, AFirstStartWithoutASceneNameSaysSo) {
  auto* first = new SceneDataBase("");
  system->SetEngine(first);
  database = first;
  first->StartFirstScene();
  EXPECT_TRUE(log.Contains("WARNING: No scene to start with")) << log.text();
  EXPECT_EQ(first->GetRootGroup(), nullptr);
  ZRenderDraw* made = FirstRenderWindow();
  ASSERT_NE(made, window);
  delete made;
}

TEST_F(SceneRequestTest, TheConsoleCommandsOfTheOptionsRunOnceAfterTheFirstLoadUpToTheLastLineBreak) {
  struct Recording : ZConsole {
    void ExecuteText(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
  } console;
  system->SetConsole(&console);
  WriteScene(TownScene(), "Town");
  ZEngineDataBase::SetOptionCommandsPending(true);
  system->SetConsoleCommands("InfAmmo\nDir 2");
  LoadInOneFrame("Town");
  EXPECT_EQ(console.lines, std::vector<std::string>{"InfAmmo"});
  system->SetConsoleCommands("InfAmmo\nDir 2\n");
  database->ExecuteConsoleCommand(0, "Reload", nullptr);
  database->Frame(1);
  EXPECT_EQ(console.lines.size(), 1u);
  ZEngineDataBase::SetOptionCommandsPending(true);
  database->ExecuteConsoleCommand(0, "Reload", nullptr);
  database->Frame(1);
  EXPECT_EQ(console.lines, (std::vector<std::string>{"InfAmmo", "InfAmmo", "Dir 2"}));
  system->SetConsole(nullptr);
}

TEST_F(SceneRequestTest, APushedSceneKeepsTheSceneBelowUntilItIsPopped) {
  WriteScene(TownScene(), "Town");
  SceneWriter menu;
  menu.Add("Button", TestTypeStdObj);
  WriteScene(menu, "Menu");
  LoadInOneFrame("Town");
  ZGEOM* well = Find("Well");
  u32 wellRef = database->RefFromGeom(well);
  u16 wake = database->RegisterMessageName("Wake", 0, ZSRC);
  system->SetGameTicks(5000);
  system->SetEngineTime(5000);
  ZInputActions* actions = system->GetInputActions();
  window->AddRootGeom(well, 3);
  std::vector<ZGEOM*> roots = window->GetRootGeoms();

  LoadInOneFrame("Menu");
  EXPECT_EQ(database->GetSceneStackDepth(), 2);
  EXPECT_NE(Find("Button"), nullptr);
  EXPECT_EQ(Find("Well"), nullptr);
  EXPECT_EQ(database->GetMessageName(wake), nullptr);
  EXPECT_EQ(system->GetGameTicks(), 0);
  // The window shows the pushed scene's own default camera only.
  ASSERT_EQ(window->GetRootGeoms().size(), 1u);
  EXPECT_STREQ(window->GetRootGeoms()[0]->GetName(), "DefaultCam");

  database->PopSceneRequest();
  database->Frame(1);
  EXPECT_EQ(database->GetSceneStackDepth(), 1);
  EXPECT_EQ(database->GeomFromRef(s32(wellRef)), well);
  EXPECT_EQ(database->RegisterMessageName("wake", 0, ZSRC), wake);
  EXPECT_EQ(system->GetGameTicks(), 5000);
  EXPECT_EQ(system->GetInputActions(), actions);
  EXPECT_EQ(window->GetRootGeoms(), roots);
  EXPECT_FALSE(system->IsQuitRequested());
}

TEST_F(SceneRequestTest, ALoadedSceneFillsTheMemberListsOfItsRoomsAndBuildsItsPortalsOnce) {
  SceneWriter house;
  int hall = house.Add("Hall", TestTypeRoom);
  for (const char* name : {"Table", "Chair", "Bench"}) house.Add(name, TestTypeStdObj, hall);
  house.Add("Well", TestTypeStdObj);
  WriteScene(house, "House");
  LoadInOneFrame("House");
  auto* room = static_cast<ZROOM*>(Find("Hall"));
  ASSERT_NE(room, nullptr);
  // The objects the scene laid out together make one run.
  int runs = 0;
  ForEachMemberRun(room->GetMemberList(ZROOM::StaticList), [&](ZBaseGeom* first, ZBaseGeom* last, u32) {
    ++runs;
    EXPECT_EQ(first, Find("Hall\\Table")->GetNode());
    EXPECT_EQ(last, Find("Hall\\Bench")->GetNode());
    return true;
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(database->GetRootGroup()->GetMemberList(ZROOM::StaticList), nullptr);
  EXPECT_EQ(database->portalBuilds, 1);
}

TEST_F(SceneRequestTest, ARestartThroughTheLoaderMarksTheStartAndRequestsTheLoaderScene) {
  system->SetStartupValue(2, 7);
  system->SetLoadSlot(3);
  database->RestartFromLoader(1);
  EXPECT_EQ(ZEngineDataBase::GetStartupParam(), 2);
  EXPECT_EQ(system->GetStartupValue(2), 0);
  EXPECT_EQ(system->GetLoadSlot(), 0);
  EXPECT_TRUE(log.Contains("Execute Push Scene StartLoader"));
}

// The program's options give the start-up value as text ("-o \"StartupParam 6\""): the scene reads
// its number, and a number written later replaces it.
TEST_F(SceneRequestTest, TheStartupValueGivenAsAnOptionIsReadAsItsNumber) {
  ASSERT_TRUE(system->SetOption("StartupParam", "6"));
  EXPECT_EQ(ZEngineDataBase::GetStartupParam(), 6);
  ZEngineDataBase::SetStartupParam(5);
  EXPECT_EQ(ZEngineDataBase::GetStartupParam(), 5);
  EXPECT_FALSE(log.Contains("ERROR")) << log.text();
  ZEngineDataBase::SetStartupParam(0);
}

// A loading screen holds the engine and the sound while the next scene loads; the new scene runs,
// and so does its sound.
TEST_F(SceneRequestTest, ANewSceneReleasesTheSoundTheSceneBeforeHeld) {
  ZDllSoundWintel sound;
  system->InstallSound(&sound);
  system->CreateConfiguration();
  WriteScene(TownScene(), "Town");
  database->SetPaused(true);
  sound.Pause(true);
  LoadInOneFrame("Town");
  EXPECT_FALSE(database->IsPaused());
  EXPECT_FALSE(sound.IsPaused());
  database->Shutdown();
  system->InstallSound(nullptr);
}

TEST_F(SceneRequestTest, TheModulesHearOfTheSceneAndTakeItsParts) {
  // The scene stack's pushes and pops and the wave files the scene names reach the sound module.
  struct SceneSound : ZDllSoundWintel {
    void PushScene(const char* name) override {
      ++level;
      ZDllSoundWintel::PushScene(name);
    }
    void PopScene() override {
      --level;
      ZDllSoundWintel::PopScene();
    }
    bool LoadWaveHeaders(s32 size, const char* path) override {
      waveHeaders = path;
      return ZDllSoundWintel::LoadWaveHeaders(size, path);
    }
    bool LoadWaveBank(s32 size, const char* path) override {
      waveBankSize = size;
      return ZDllSoundWintel::LoadWaveBank(size, path);
    }
    int level = 0;
    std::string waveHeaders;
    s32 waveBankSize = 0;
  } sound;
  system->InstallSound(&sound);
  system->CreateConfiguration();
  SceneWriter town = TownScene();
  town.SetPart("snd", {1, 2, 3});
  town.SetPart("sgp", {4, 5});
  town.SetPart("whd", {6});
  WriteScene(town, "Town");
  LoadInOneFrame("Town");
  EXPECT_EQ(sound.level, 1);
  EXPECT_EQ(SuffixCompareNoCase(sound.GetSceneName().c_str(), "Town.gms"), 0);
  EXPECT_EQ(sound.GetBankSize(), 3);
  ASSERT_NE(sound.GetSoundGraph(), nullptr);
  EXPECT_TRUE(sound.IsSoundGraphStarted());
  EXPECT_EQ(SuffixCompareNoCase(sound.waveHeaders.c_str(), "Town.whd"), 0);
  // The scene has no wave bank: its size comes as -1.
  EXPECT_EQ(sound.waveBankSize, -1);
  // The user configuration was applied again for the new scene: its volumes reached the sound.
  EXPECT_FLOAT_EQ(sound.GetGroupVolume(0), ZDllSound::GroupGainTable[CConfiguration::DefaultVolume] * 0.56f);
  EXPECT_EQ(renderer->GetSceneLevel(), 1);
  database->Shutdown();
  EXPECT_EQ(sound.level, 0);
  EXPECT_EQ(sound.GetBankData(), nullptr);
  system->InstallSound(nullptr);
}

}  // namespace
