// Scene loads from files a test writes: a project folder with its scenes folder, the file system, a
// renderer module with one render window, and a database whose scenes load from there.
#pragma once

#include <string>

#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tools/scenewriter/scenewriter.h"

class ZRenderD3DDll;
class ZRenderDraw;
class ZSysFileWintel;
class ZGEOM;

// The database with the steps of the loading sequence open to the tests.
class SceneDataBase : public ZEngineDataBase {
 public:
  explicit SceneDataBase(const char* name = "") : ZEngineDataBase(name) {}
  using ZEngineDataBase::ResolveSceneFileName;
  void SetRestoring(bool on) { m_restoringSaveGame = on; }
  void SetWorldFile(bool on) { m_worldFileScene = on ? 1 : 0; }
  // The scene's buf data (engine memory), owned by the database from now on.
  void SetBufData(u8* data, u32 size) {
    EngineFree(m_bufData);
    m_bufData = data;
    m_bufSize = size;
  }
  // Counts the portal builds.
  void BuildRoomPortals() override {
    ++portalBuilds;
    ZEngineDataBase::BuildRoomPortals();
  }
  // The scene's name as the level logic reads it: the loaded file's unless a test gives another.
  const char* GetSceneName() override {
    return shownSceneName.empty() ? ZEngineDataBase::GetSceneName() : shownSceneName.c_str();
  }
  int portalBuilds = 0;
  std::string shownSceneName;
};

class SceneLoadTest : public EngineTest {
 protected:
  SceneLoadTest();
  ~SceneLoadTest() override;

  // The scenes folder on disk, and the same folder as the engine names it.
  std::string ScenesFolder() const { return dir.path() + "/SCENES"; }
  std::string EngineScenesFolder() const;
  void WriteScene(const SceneWriter& writer, const std::string& base) const {
    writer.Write(ScenesFolder(), base);
  }
  // Pushes the scene and runs one frame, at whose end the scene loads.
  void LoadInOneFrame(const char* name);
  // An object of the running scene by its path below the root group; null when none.
  ZGEOM* Find(const char* path);
  bool LogHasInOrder(const std::vector<std::string>& parts) const;

  TempDir dir;
  ZSysFileWintel* files;
  ZRenderD3DDll* renderer;
  ZRenderDraw* window;
  SceneDataBase* database;
};

// What the probe classes of the fixtures did, in order ("Mill:reset", "Mill:init", "probe:init",
// "Mill:property 7", "probe:property 3" ...).
extern std::vector<std::string> g_sceneCalls;
// The creation numbers the recorder objects and the probe routines were given ("Mill 0",
// "probe 1").
extern std::vector<std::string> g_creationNumbers;

// Type identifiers of the scene classes the fixtures use.
enum : u32 {
  TestTypeGroup = 0x100001,     // ZGROUP
  TestTypeStdObj = 0x200002,    // ZSTDOBJ
  TestTypeHelper = 0x200005,    // ZHELPER
  TestTypeLight = 0x8F0A01,     // a light of the tests (run kind 2)
  TestTypeRecorder = 0x2F0A02,  // a standard object of the tests that records what it is asked
  TestTypeRoom = 0x100021,      // ZROOM
  // A tree group that keeps object collision records: a count, then that many words.
  TestTypeCollisionGroup = 0x1F0A03,
};

// A small town: a well, and a group of two houses (the mill and the barn).
SceneWriter TownScene();

// The routine classes of the fixtures: "SceneProbe" records its initialisation and start and reads
// one integer property; "SceneKeeper" keeps its property section and reads it at initialisation
// ("keeper:kept 5").
