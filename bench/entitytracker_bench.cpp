// The character tracker's range query (FindNear with radius 170, walked from -1 to the end) over
// 100, 1,000 and 10,000 characters spread over a level, against a linear scan of the same records
// with the same rules (team mask, active node, distance below radius + 500); both find the same
// characters. The tracker finds the start of its x strip by a binary search and scans only the
// strip, so it should lead from 1,000 characters on.
//
// One frame's update (the round-robin refresh of count / 25 + 1 records; no view hero, so no sleep
// test) at each size is compared with the update of a 100-character level (the reference of both sizes): the
// refreshed share grows with the level by design.
#include <cmath>
#include <new>
#include <vector>

#include "LWBackground/entitytracker.h"
#include "LWBackground/teammember.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

namespace {

constexpr float LevelHalf = 20000.0f;
constexpr float Radius = 170.0f;
constexpr int Queries = 64;

// Characters on a scattered pattern over the level, members of one tracked list.
class Level {
 public:
  explicit Level(int count) {
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = u32(count) + 2;
    m_store = new GeomBuffer(nodes * GeomBuffer::NodeStride, 4096, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system.SetEngine(m_database);
    m_list = static_cast<ZLIST*>(
        m_store->CreateGeomByClassName("TrackLinkObjects", "ZLIST", nullptr, nullptr)->GetOwner());
    for (int i = 0; i < count; i++) {
      const float u = std::fmod(float(i) * 0.618034f, 1.0f), v = std::fmod(float(i) * 0.414214f, 1.0f);
      ZBaseGeom* node = m_store->CreateGeomByClassName("actor", "ZActor", nullptr, nullptr);
      node->SetPos({(u * 2.0f - 1.0f) * LevelHalf, 0.0f, (v * 2.0f - 1.0f) * LevelHalf});
      auto* actor = static_cast<ZLNKOBJ*>(node->GetOwner());
      actor->SetTeamMember(new TeamMember(actor, i % 2));
      m_list->AddGeom(actor);
      m_actors.push_back(actor);
    }
    m_tracker = new (m_storage) ZLIST_EntityTracker();
    m_tracker->Attach(m_list);
    m_tracker->OnInit();
    for (int q = 0; q < Queries; q++) {
      const float u = std::fmod(float(q) * 0.7548777f, 1.0f), v = std::fmod(float(q) * 0.5698403f, 1.0f);
      m_points.push_back({(u * 2.0f - 1.0f) * LevelHalf, 0.0f, (v * 2.0f - 1.0f) * LevelHalf});
    }
  }
  ~Level() {
    // Routines are deleted through their geom in a scene; this one lives in the level's storage.
    m_tracker->Detach();
    m_tracker->~ZLIST_EntityTracker();
    for (ZLNKOBJ* actor : m_actors) {
      delete actor->GetTeamMember();
      actor->SetTeamMember(nullptr);
      actor->GetNode()->Delete();
    }
    m_list->GetNode()->Delete();
    m_system.SetEngine(nullptr);
  }
  int Query() {
    int found = 0;
    for (const ZVec3& point : m_points) {
      int iterator = -1;
      while (m_tracker->FindNear(point, Radius, &iterator, TeamMember::TeamBit(1))) found++;
    }
    return found;
  }
  // The same rules over every record in turn.
  int Scan() const {
    int found = 0;
    const float reach = Radius + EntityTracker::Margin;
    for (const ZVec3& point : m_points) {
      for (int i = 0; i < m_tracker->GetCount(); i++) {
        const EntityTracker::Record& record = m_tracker->GetRecord(i);
        auto* character = dynamic_cast<ZLNKOBJ*>(ZGEOM::GeomOf(record.character));
        if (!character || !character->GetTeamMember()) continue;
        if (!(TeamMember::TeamBit(character->GetTeamMember()->GetTeamId()) & TeamMember::TeamBit(1)))
          continue;
        if (character->GetNode() && (character->GetNode()->GetFlags() & ZBaseGeom::Inactive)) continue;
        if (Vec3DistanceSq(record.position, point) < reach * reach) found++;
      }
    }
    return found;
  }
  void Update() { m_tracker->OnFrameUpdate(); }
  int Count() const { return m_tracker->GetCount(); }

 private:
  BenchSystem m_system;
  ZEngineDataBase* m_database = nullptr;
  GeomBuffer* m_store = nullptr;
  ZLIST* m_list = nullptr;
  std::vector<ZLNKOBJ*> m_actors;
  std::vector<ZVec3> m_points;
  alignas(ZLIST_EntityTracker) unsigned char m_storage[sizeof(ZLIST_EntityTracker)];
  ZLIST_EntityTracker* m_tracker = nullptr;
};

template <int Count>
void FindNear_engine(benchmark::State& state) {
  Level level(Count);
  if (level.Count() != Count || level.Query() == 0)
    state.SkipWithError("the tracker holds the wrong characters");
  if (level.Query() != level.Scan()) state.SkipWithError("the query and the scan found different characters");
  for (auto _ : state) benchmark::DoNotOptimize(level.Query());
}

template <int Count>
void FindNear_reference(benchmark::State& state) {
  Level level(Count);
  for (auto _ : state) benchmark::DoNotOptimize(level.Scan());
}

template <int Count>
void Update_engine(benchmark::State& state) {
  Level level(Count);
  for (auto _ : state) level.Update();
}

}  // namespace

BENCHMARK(FindNear_engine<100>)->Name("FindNear100/engine");
BENCHMARK(FindNear_reference<100>)->Name("FindNear100/reference");
BENCHMARK(FindNear_engine<1000>)->Name("FindNear1000/engine");
BENCHMARK(FindNear_reference<1000>)->Name("FindNear1000/reference");
BENCHMARK(FindNear_engine<10000>)->Name("FindNear10000/engine");
BENCHMARK(FindNear_reference<10000>)->Name("FindNear10000/reference");
BENCHMARK(Update_engine<1000>)->Name("Update1000/engine");
BENCHMARK(Update_engine<100>)->Name("Update1000/reference");
BENCHMARK(Update_engine<10000>)->Name("Update10000/engine");
BENCHMARK(Update_engine<100>)->Name("Update10000/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
