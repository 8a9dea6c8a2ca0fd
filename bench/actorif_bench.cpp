// The actor interface's dispatch: a million script calls through CallMethod at an own index (23),
// the engine actor interface's first (104), the link interface's first (157) and the geom
// interface's last (220), each against calling the same entry point straight from a plain array.
#include <memory>
#include <string>

#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwgamedata.h"
#include "LWInterfaces/zlwactorif.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/ScriptInterfaces/zgeomif.h"
#include "engine/ScriptInterfaces/zlinkif.h"
#include "engine/Skein_Shared/scriptvalue.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

namespace {

constexpr int Calls = 1000000;

// A scene with the game data and one game character, and its interface.
class Scene {
 public:
  Scene() {
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_database = new ZEngineDataBase("bench");
    m_store = new GeomBuffer(64 * GeomBuffer::NodeStride, 8u << 20, GeomBuffer::MemberListBytes, 64 * 1024);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    ZLWGameData::Create();
    m_root = New("Root", "ZROOM", nullptr);
    m_database->SetRootGroup(static_cast<ZROOM*>(m_root));
    m_actor = New("Guard", "ZLWActor", m_root);
    object = new ZLWActorIf(m_actor);
  }
  ~Scene() {
    object->Release();
    m_database->SetRootGroup(nullptr);
    m_actor->GetNode()->Delete();
    m_root->GetNode()->Delete();
    ZLWGameData::Destroy();
    m_system->SetEngine(nullptr);
  }

  ZLWActorIf* object;

 private:
  ZGEOM* New(const char* name, const char* className, ZGEOM* parent) {
    ZGEOM* geom =
        m_store->CreateGeomByClassName(name, className, parent ? parent->GetNode() : nullptr, nullptr)
            ->GetOwner();
    geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    return geom;
  }

  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  ZGEOM* m_root;
  ZGEOM* m_actor;
};

// One call record with an integer argument 0 and one result slot, as the interpreter hands it over.
struct Call {
  explicit Call(u16 index) : index(index) {
    stack.Push()->SetInt(0);
    stack.PushCopies(ScriptValue_t(), 1);
    arguments = std::make_unique<ScriptValueRange_t>(&stack, 0, 1);
    results = std::make_unique<ScriptValueRange_t>(&stack, 1, 1);
    record.arguments = arguments.get();
    record.results = results.get();
  }
  u16 index;
  ScriptValueArray_t stack{4};
  std::unique_ptr<ScriptValueRange_t> arguments, results;
  MethodCall_t record;
};

// The entry point each script index ends in, taken from its level's table.
OpaqueMethodEntry_t EntryOf(u16 index) {
  if (index < 104) return ZLWActorIf::Methods().Entry(index);
  if (index < 157) return ZActorIf::Methods().Entry(index - 104u);
  if (index < 169) return ZLinkIf::Methods().Entry(index - 157u);
  return ZGeomIf::Methods().Entry(index - 169u);
}

void Engine(benchmark::State& state, u16 index) {
  Scene scene;
  Call call(index);
  for (auto _ : state) {
    for (int i = 0; i < Calls; i++) {
      call.record.methodIndex = call.index;
      scene.object->CallMethod(&call.record);
    }
    benchmark::DoNotOptimize(call.record.methodIndex);
  }
}

void Reference(benchmark::State& state, u16 index) {
  Scene scene;
  Call call(index);
  OpaqueMethodEntry_t entries[1] = {EntryOf(call.index)};
  if (!entries[0]) return state.SkipWithError("no entry point");
  volatile int slot = 0;
  for (auto _ : state) {
    for (int i = 0; i < Calls; i++) {
      call.record.methodIndex = call.index;
      entries[slot](scene.object, &call.record);
    }
    benchmark::DoNotOptimize(call.record.methodIndex);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  for (u16 index : {23, 104, 157, 220}) {
    const std::string name = "CallMethod" + std::to_string(index);
    benchmark::RegisterBenchmark((name + "/engine").c_str(), Engine, index)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/reference").c_str(), Reference, index)
        ->Unit(benchmark::kMillisecond);
  }
  return RunWithRatios(argc, argv, [](const RatioReporter&) {});
}
