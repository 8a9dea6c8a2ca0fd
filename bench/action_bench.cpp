// The action controller's frame (ring updates and the share of ring 0 evaluated) against a
// reference that measures every keeper's distance from every evaluator each frame and evaluates the
// same share of the keepers it finds within 500 units. Keepers (one action per geom) lie spread
// over a square 40,000 units a side, ten of them within 400 units of each evaluator; 1 and 4
// evaluators, 100 and 500 keepers.
#include <memory>
#include <random>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/action.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"

namespace {

// The side is large so that spread keepers rarely land near an evaluator. A circle of 500 units
// covers about 0.05 % of the square, so of 490 spread keepers about 0.24 are expected inside it.
constexpr float Side = 40000.0f;
constexpr int NearEachEvaluator = 10;

// Both sides of a comparison build this same scene, so only the frame method they call differs.
class Scene {
 public:
  Scene(int keepers, int evaluators) {
    // One node for each keeper and evaluator, one for the controller's list and one to spare: 100
    // keepers and 1 evaluator give 103 for 102 geoms.
    const u32 nodes = u32(keepers + evaluators + 2);
    m_system = std::make_unique<BenchSystem>();
    m_system->ResetInputState();
    m_database = new ZEngineDataBase("bench");
    m_store = new GeomBuffer(nodes * GeomBuffer::NodeStride, 4096, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    // The fixed seed gives equal counts equal positions, so engine and reference measure the same
    // layout.
    std::mt19937 random(7);
    // An offset of up to 280 on both axes is at most about 396 units away, well inside the
    // reference's 500.
    std::uniform_real_distribution<float> across(0.0f, Side), near(-280.0f, 280.0f);

    ZGEOM* list = NewGeom("ActionController", "ZLIST", {0, 0, 0});
    m_controller = static_cast<ZLIST_ActionController*>(m_database->CreateEvent("ZLIST_ActionController", 0, nullptr));
    m_controller->Attach(list);
    m_controller->OnInit();
    for (int i = 0; i < evaluators; ++i) {
      m_characters.push_back(NewGeom("character", "ZGEOM", {across(random), 0, across(random)}));
      m_controller->AddEvaluator(ZGEOM::RefOf(m_characters.back()));
    }
    for (int i = 0; i < keepers; ++i) {
      ZVec3 at = {across(random), 0, across(random)};
      // The first keepers go to the evaluators in blocks of ten. With 4 evaluators, keepers 0 to
      // 39 are placed near one, and keeper 23 goes to character 2.
      if (i < NearEachEvaluator * evaluators) {
        const ZVec3 centre = m_characters[size_t(i / NearEachEvaluator)]->LocalToWorldPoint({0, 0, 0});
        at = {centre.x + near(random), 0, centre.z + near(random)};
      }
      auto* action = static_cast<CAction*>(m_database->CreateEvent("ZGEOM_Action", 0, nullptr));
      action->Attach(NewGeom("keeper", "ZGEOM", at));
      // The scene never passes a keeper to the controller itself, so these calls must follow the
      // controller's own OnInit.
      action->OnInit();
      action->OnStart();
      m_actions.push_back(action);
    }
    m_cursors.assign(size_t(evaluators), 0);
    // The rings settle before anything is measured.
    for (int frame = 0; frame < 200; ++frame) m_controller->OnFrameUpdate();
  }

  ~Scene() {
    // Events go before the geoms they are attached to, and the engine is unset last because the
    // deletions still work on its database.
    for (CAction* action : m_actions) m_database->DeleteEvent(nullptr, action);
    m_database->DeleteEvent(nullptr, m_controller);
    for (ZGEOM* geom : m_geoms) geom->GetNode()->Delete();
    m_system->SetEngine(nullptr);
  }

  void EngineFrame() { m_controller->OnFrameUpdate(); }

  // Every keeper measured from every evaluator; a fifth of those near, round robin.
  void ReferenceFrame() {
    for (size_t i = 0; i < m_characters.size(); ++i) {
      const ZVec3 centre = m_characters[i]->LocalToWorldPoint({0, 0, 0});
      m_near.clear();
      for (CAction* action : m_actions) {
        // Positions are worked out again for each pair, as the reference keeps nothing between
        // frames: 500 keepers and 4 evaluators cost 2000 distances.
        if (Vec3Distance(action->GetAttachedGeom()->LocalToWorldPoint({0, 0, 0}), centre) <= 500.0f)
          m_near.push_back(action);
      }
      const int count = int(m_near.size());
      // An empty list would make the remainders below divide by zero.
      if (count == 0) continue;
      // A fifth rounded up, so a short list still gets one evaluation: 10 near give 2, 11 give 3,
      // 1 gives 1.
      const int share = (count + 4) / 5;
      // The remainder wraps the share around the list. With 10 near and the cursor at 8, entries 8
      // and 9 are evaluated and the cursor returns to 0.
      for (int k = 0; k < share; ++k) m_near[size_t((m_cursors[i] + k) % count)]->Evaluate(m_characters[i]);
      m_cursors[i] = (m_cursors[i] + share) % count;
    }
  }

 private:
  ZGEOM* NewGeom(const char* name, const char* className, const ZVec3& at) {
    ZGEOM* geom = m_store->CreateGeomByClassName(name, className, nullptr, nullptr)->GetOwner();
    geom->GetNode()->ModifyFlags(ZBaseGeom::Initialised, 0);
    geom->SetPos(at);
    // The destructor deletes what is listed here, so geoms of the scene should be made through
    // this method.
    m_geoms.push_back(geom);
    return geom;
  }

  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
  ZLIST_ActionController* m_controller;
  std::vector<ZGEOM*> m_geoms;
  std::vector<ZGEOM*> m_characters;
  std::vector<CAction*> m_actions;
  // Scratch list, refilled for each evaluator; clearing it keeps its storage, so later frames
  // rarely allocate.
  std::vector<CAction*> m_near;
  // Per evaluator, the index in its near list where the next frame's share begins.
  std::vector<int> m_cursors;
};

template <int Keepers, int Evaluators>
void Frame_engine(benchmark::State& state) {
  // Built before the timed loop, so setup and the settling frames are not measured.
  Scene scene(Keepers, Evaluators);
  for (auto _ : state) scene.EngineFrame();
}

template <int Keepers, int Evaluators>
void Frame_reference(benchmark::State& state) {
  Scene scene(Keepers, Evaluators);
  for (auto _ : state) scene.ReferenceFrame();
}

}  // namespace

// The two sides of a pair share the name before the slash and the same template arguments; keep
// both in step when adding a size.
BENCHMARK(Frame_engine<100, 1>)->Name("Keepers100Evaluators1/engine");
BENCHMARK(Frame_reference<100, 1>)->Name("Keepers100Evaluators1/reference");
BENCHMARK(Frame_engine<100, 4>)->Name("Keepers100Evaluators4/engine");
BENCHMARK(Frame_reference<100, 4>)->Name("Keepers100Evaluators4/reference");
BENCHMARK(Frame_engine<500, 1>)->Name("Keepers500Evaluators1/engine");
BENCHMARK(Frame_reference<500, 1>)->Name("Keepers500Evaluators1/reference");
BENCHMARK(Frame_engine<500, 4>)->Name("Keepers500Evaluators4/engine");
BENCHMARK(Frame_reference<500, 4>)->Name("Keepers500Evaluators4/reference");

int main(int argc, char** argv) {
  // Both system objects are made before any scene and outlive them all, since the benchmarks run
  // inside RunWithRatios.
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
