// The engine frame's per-frame routine pass (the frame-update list: merge, handle resolution and
// one event call per routine) against direct calls of the same routines' OnFrameUpdate in the same
// order (one virtual call each: the least a routine's frame can cost), at 1,000 and 10,000 geoms with
// one frame routine each. The ratio at both counts, and each side's growth from the one count to the
// other, show whether the pass stays linear in the number of geoms.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/eventlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"

namespace {

// A routine with the least work a frame routine can have. While the order is recorded, it also
// notes where the frame list called it.
class CountingRoutine : public ZRoutineBase {
 public:
  void ReadProperties(DBREAD*) override {}
  void OnInit() override {}
  void OnFrameUpdate() override {
    ++frames;
    if (order) order->push_back(this);
  }
  u64 frames = 0;
  std::vector<ZEventBase*>* order = nullptr;
};

}  // namespace

ZROUT_CLASSINFO(CountingRoutine, "CountingRoutine", "ZGEOM", 10, 0x10);

namespace {

// A scene of geoms, each with one frame routine, in a database installed in the system interface.
class Scene {
 public:
  explicit Scene(u32 geoms) : m_nodes(geoms + 1) {
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_database = new ZEngineDataBase("bench");
    m_store = new GeomBuffer(m_nodes * GeomBuffer::NodeStride, 4096, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    for (u32 i = 0; i < geoms; ++i) {
      ZBaseGeom* node = m_store->CreateGeomByClassName("geom", "ZGEOM", nullptr, nullptr);
      node->ModifyFlags(ZBaseGeom::Initialised, 0);
      auto* routine = static_cast<CountingRoutine*>(m_database->CreateEvent("CountingRoutine", 0, nullptr));
      routine->Attach(node->GetOwner());
      routine->UpdateTimer(EVENT_FRAME);
      m_routines.push_back(routine);
    }
    // The first pass merges the new routines in; it also gives the order the list calls them in.
    for (CountingRoutine* routine : m_routines) routine->order = &order;
    m_database->GetFrameList()->FrameUpdate();
    for (CountingRoutine* routine : m_routines) routine->order = nullptr;
  }

  ~Scene() {
    m_system->ClearBusyFlag();
    while (ZEventBase* object = m_database->GetFirstUpdateObject()) m_database->DeleteEvent(nullptr, object);
    for (u32 i = 1; i <= m_nodes; ++i) {
      ZBaseGeom* node = m_store->NodeFromIndex(i);
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
    }
    m_system->SetEngine(nullptr);
  }

  EventList* FrameList() { return m_database->GetFrameList(); }

  std::vector<ZEventBase*> order;

 private:
  u32 m_nodes;
  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  std::vector<CountingRoutine*> m_routines;
};

template <u32 Geoms>
void Frame_engine(benchmark::State& state) {
  Scene scene(Geoms);
  EventList* list = scene.FrameList();
  for (auto _ : state) list->FrameUpdate();
}

template <u32 Geoms>
void Frame_reference(benchmark::State& state) {
  Scene scene(Geoms);
  for (auto _ : state) {
    for (ZEventBase* routine : scene.order) routine->OnFrameUpdate();
  }
}

}  // namespace

BENCHMARK(Frame_engine<1000>)->Name("Frame1000/engine");
BENCHMARK(Frame_reference<1000>)->Name("Frame1000/reference");
BENCHMARK(Frame_engine<10000>)->Name("Frame10000/engine");
BENCHMARK(Frame_reference<10000>)->Name("Frame10000/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  // Linear passes grow ten times from 1,000 to 10,000 geoms; the reference shows what the caches add.
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const char* sides[] = {"engine", "reference"};
    for (const char* side : sides) {
      const double small = reporter.Median(std::string("Frame1000/") + side);
      const double large = reporter.Median(std::string("Frame10000/") + side);
      if (small > 0.0) printf("%-40s growth 1,000 to 10,000 geoms = %.1f\n", side, large / small);
    }
  });
}
