/*
 * Gives the scene tests a small engine to load scenes in, and scene classes that report what the
 * engine does to them. The classes append lines to two global lists as the load calls their
 * overrides, so a test can compare the order of those calls after running a frame. The class-info
 * macros tie each class to a type identifier or routine name that a written scene can use. The
 * fixture's constructor builds the project folder, file system, renderer, window and database, and
 * its destructor takes the engine down before the objects it draws with.
 */
#include "tests/enginedata/scenefixture.h"

#include <sys/stat.h>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/zrunexitcode.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zlittleendian.h"

std::vector<std::string> g_sceneCalls;
std::vector<std::string> g_creationNumbers;

namespace {

class SceneLight : public ZSTDOBJ {
 public:
  SceneLight(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
};

// Records the initialisation pass and the property it reads.
class SceneRecorder : public ZSTDOBJ {
 public:
  SceneRecorder(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  void PreInit() override { Record("reset"); }
  void PostInit() override { Record("init"); }
  void ReadProperties(DBLK* block) override {
    s32 value = 0;
    block->GetInts(&value, 1);
    block->NextGroup();
    Record("property " + std::to_string(value));
  }
  // The message is logged before the base class handles it, so its line precedes those of calls
  // the handling triggers. An unregistered number has a null name and is logged as "?".
  void* OnMessage(u32 message, uword data) override {
    const char* name = SysInterface->GetEngine()->GetMessageName(u16(message));
    Record(std::string("message ") + (name ? name : "?") + " " + std::to_string(data));
    return ZSTDOBJ::OnMessage(message, data);
  }
  void SetCreationNumber(u32 number) override {
    g_creationNumbers.push_back(std::string(GetShownName()) + " " + std::to_string(number));
  }
  void Record(const std::string& what) { g_sceneCalls.push_back(std::string(GetShownName()) + ":" + what); }
};

class SceneCollisionGroup : public ZTreeGroup {
 public:
  SceneCollisionGroup(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZTreeGroup(info, name, node) {}
  bool TakesCollisionRecords() override { return true; }
  const u8* ReadCollisionRecords(const u8* at, const u8* end) override {
    // The length test comes first because the count itself takes four bytes. Dividing the
    // remaining bytes, rather than multiplying the count, keeps a huge count from wrapping: with
    // 12 bytes, (12 - 4) / 4 allows 2 records and the method returns at + 12, while a count of 3
    // gives null.
    if (end - at < 4 || LoadLE32(at) > u32(end - at - 4) / 4) return nullptr;
    u32 count = LoadLE32(at);
    g_sceneCalls.push_back(std::string(GetShownName()) + ":records " + std::to_string(count));
    return at + 4 + count * 4;
  }
};

class SceneProbe : public ZRoutineBase {
 public:
  void OnInit() override { g_sceneCalls.push_back("probe:init"); }
  void OnStart() override { g_sceneCalls.push_back("probe:start"); }
  void ReadProperties(DBREAD* reader) override {
    g_sceneCalls.push_back("probe:property " + std::to_string(reader->GetInt()));
  }
  void SetCreationNumber(u32 number) override {
    g_creationNumbers.push_back("probe " + std::to_string(number));
  }
};

class SceneKeeper : public ZRoutineBase {
 public:
  void OnInit() override {
    u32 size = 0;
    u8* kept = GetDataBlock(&size);
    if (!kept) return g_sceneCalls.push_back("keeper:nothing kept");
    DBREAD reader(kept, kept + size);
    g_sceneCalls.push_back("keeper:kept " + std::to_string(reader.GetInt()));
  }
  void ReadProperties(DBREAD* reader) override {
    g_sceneCalls.push_back("keeper:property " + std::to_string(reader->GetInt()));
  }
};

}  // namespace

ZGEOM_CLASSINFO(SceneLight, "ZSTDOBJ", TestTypeLight, 0);
ZGEOM_CLASSINFO(SceneRecorder, "ZSTDOBJ", TestTypeRecorder, 0);
ZGEOM_CLASSINFO(SceneCollisionGroup, "ZTreeGroup", TestTypeCollisionGroup, 0);
ZROUT_CLASSINFO(SceneProbe, "SceneProbe", "ZGEOM", 10, EVENT_INIT | EVENT_START);
ZROUT_CLASSINFO(SceneKeeper, "SceneKeeper", "ZGEOM", 10, EVENT_INIT | EVENT_KEEPDATA);

SceneLoadTest::SceneLoadTest() {
  // The lists are globals that outlive a test, so each fixture starts by emptying them.
  g_sceneCalls.clear();
  g_creationNumbers.clear();
  mkdir(ScenesFolder().c_str(), 0755);
  std::string project = dir.path() + "/";
  // The engine names paths with backslashes, while ScenesFolder keeps the slashes for disk access:
  // "/tmp/x/" becomes "\tmp\x\".
  for (char& c : project) {
    if (c == '/') c = '\\';
  }
  system->SetProjectPath(project.c_str());
  files = new ZSysFileWintel();
  renderer = new ZRenderD3DDll();
  system->InstallRenderer(renderer);
  window = new ZRenderDraw();
  database = new SceneDataBase();
  system->SetEngine(database);
  // This flag is static and may still be set by an earlier test; a load would then run the option
  // commands.
  ZEngineDataBase::SetOptionCommandsPending(false);
}

SceneLoadTest::~SceneLoadTest() {
  // A load that found no scene to fall back on set the program's exit code.
  SetRunExitCode(0);
  // Shutdown needs the window and renderer alive, so they go afterwards. Some tests have already
  // called it, so it must bear a second call.
  database->Shutdown();
  system->SetEngine(nullptr);
  delete window;
  system->InstallRenderer(nullptr);
  delete renderer;
  delete files;
}

std::string SceneLoadTest::EngineScenesFolder() const { return std::string(system->GetScenesPath().c_str()); }

void SceneLoadTest::LoadInOneFrame(const char* name) {
  database->PushSceneRequest(name);
  database->Frame(1);
}

ZGEOM* SceneLoadTest::Find(const char* path) {
  ZROOM* root = database->GetRootGroup();
  return root ? root->FindChild(path) : nullptr;
}

bool SceneLoadTest::LogHasInOrder(const std::vector<std::string>& parts) const {
  size_t at = 0;
  for (const std::string& part : parts) {
    // Searching from the end of the previous match makes repeated parts need separate occurrences:
    // two "{" entries need two braces in the log. An empty list gives true.
    at = log.text().find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

SceneWriter TownScene() {
  SceneWriter town;
  town.Add("Well", TestTypeStdObj);
  // Add returns the index that later calls pass as parent; without one, the object goes directly
  // below the root.
  int houses = town.Add("Houses", TestTypeGroup);
  town.Add("Mill", TestTypeStdObj, houses);
  town.Add("Barn", TestTypeHelper, houses);
  return town;
}
