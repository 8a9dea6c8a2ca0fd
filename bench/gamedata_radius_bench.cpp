// The game data's radius query (NextCharacterInRadius, walked from -1 to the end) over 16, 64 and
// 256 actors against a plain loop over the same actors' positions in an array. Half the actors
// stand inside the radius. The ratio shows what the walk over the registry costs (the character
// lookup and its world position) beside the distance tests themselves.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LWBackground/zlwgamedata.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zactor.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

extern "C" ZGEOMCLASSINFO ZActor_ClassInfo;

namespace {

constexpr float Radius = 1000.0f;

// Actors on a ring pattern: even ones inside the radius, odd ones outside, registered in a game
// data object of their own.
class Crowd {
 public:
  explicit Crowd(int count) : m_nodes(size_t(count)) {
    m_database = new ZEngineDataBase("bench");
    m_system.SetEngine(m_database);
    ZLWGameData::Create();
    m_data = ZLWGameData::Get();
    for (int i = 0; i < count; i++) {
      const float distance = (i % 2 ? 1.5f : 0.5f) * Radius;
      const float angle = float(i) * 0.37f;
      const ZVec3 position{distance * std::cos(angle), float(i % 7) * 10.0f, distance * std::sin(angle)};
      m_nodes[size_t(i)].SetPos(position);
      // An actor enters the game data's actor list as it is made.
      auto* actor = new ZActor(&ZActor_ClassInfo, "actor", &m_nodes[size_t(i)]);
      m_actors.push_back(actor);
      m_positions.push_back(position);
    }
  }
  ~Crowd() {
    for (ZActor* actor : m_actors) delete actor;
    ZLWGameData::Destroy();
    m_system.SetEngine(nullptr);
  }
  int Query() const {
    int found = 0;
    int iterator = -1;
    while (m_data->NextCharacterInRadius(m_centre, Radius, &iterator)) found++;
    return found;
  }
  int Loop() const {
    int found = 0;
    const float radiusSq = Radius * Radius;
    for (const ZVec3& position : m_positions)
      if (Vec3DistanceSq(position, m_centre) <= radiusSq) found++;
    return found;
  }

 private:
  BenchSystem m_system;
  ZEngineDataBase* m_database = nullptr;
  ZLWGameData* m_data = nullptr;
  std::vector<ZBaseGeom> m_nodes;
  std::vector<ZActor*> m_actors;
  std::vector<ZVec3> m_positions;
  ZVec3 m_centre{0, 0, 0};
};

template <int Count>
void Radius_engine(benchmark::State& state) {
  Crowd crowd(Count);
  if (crowd.Query() != Count / 2) state.SkipWithError("the query found the wrong actors");
  for (auto _ : state) benchmark::DoNotOptimize(crowd.Query());
}

template <int Count>
void Radius_reference(benchmark::State& state) {
  Crowd crowd(Count);
  for (auto _ : state) benchmark::DoNotOptimize(crowd.Loop());
}

}  // namespace

BENCHMARK(Radius_engine<16>)->Name("NextCharacterInRadius16/engine");
BENCHMARK(Radius_reference<16>)->Name("NextCharacterInRadius16/reference");
BENCHMARK(Radius_engine<64>)->Name("NextCharacterInRadius64/engine");
BENCHMARK(Radius_reference<64>)->Name("NextCharacterInRadius64/reference");
BENCHMARK(Radius_engine<256>)->Name("NextCharacterInRadius256/engine");
BENCHMARK(Radius_reference<256>)->Name("NextCharacterInRadius256/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    // Linear when the ratio stays: both sides test every actor.
    auto ratio = [&reporter](const char* base) {
      const double reference = reporter.Median(std::string(base) + "/reference");
      return reference > 0.0 ? reporter.Median(std::string(base) + "/engine") / reference : 0.0;
    };
    const double small = ratio("NextCharacterInRadius16");
    if (small > 0.0)
      printf("%-40s ratio at 256 / ratio at 16 = %.2f\n", "NextCharacterInRadius",
             ratio("NextCharacterInRadius256") / small);
  });
}
