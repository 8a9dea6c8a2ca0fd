// Four king-of-the-hill bunkers counting their occupants each frame over a level of 100, 1,000 and
// 4,000 game actors of the four multiplayer teams (the characters' list "TrackLinkObjects"), against
// a plain loop over arrays of the same positions, teams and living flags with the same box test and
// owner rule. Both see the same occupants. The bunker walks the list, resolves each reference and
// transforms each centre into the zone's frame, so it costs a constant factor over the arrays; the
// ratio should not grow with the level. The growth of the ratio from 100 to 4,000 characters is
// printed after the ratios.
#include <cmath>
#include <cstdio>
#include <vector>

#include "LWBackground/mp_checkinsidehill.h"
#include "LWBackground/teammember.h"
#include "LWBackground/zlwactor.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zlist.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

namespace {

constexpr int Bunkers = 4;
constexpr float LevelHalf = 3000.0f;
constexpr float BunkerHalf = 400.0f;
const ZVec3 BunkerAt[Bunkers] = {{-1500.0f, 0.0f, -1500.0f},
                                 {1500.0f, 0.0f, -1500.0f},
                                 {-1500.0f, 0.0f, 1500.0f},
                                 {1500.0f, 0.0f, 1500.0f}};

// The arrays the reference loops over.
struct Plain {
  std::vector<ZVec3> positions;
  std::vector<s32> teams;
  std::vector<u8> alive;
  s32 owners[Bunkers] = {-1, -1, -1, -1};
  s32 counts[Bunkers][MP_CheckInsideHill::Teams] = {};
};

class Level {
 public:
  explicit Level(int count) {
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = u32(count) + Bunkers + 4;
    m_store = new GeomBuffer(nodes * GeomBuffer::NodeStride, 4096, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system.SetEngine(m_database);
    m_root =
        static_cast<ZROOM*>(m_store->CreateGeomByClassName("ROOT", "ZROOM", nullptr, nullptr)->GetOwner());
    m_database->SetRootGroup(m_root);
    m_list = static_cast<ZLIST*>(Make("TrackLinkObjects", "ZLIST")->GetOwner());
    for (int b = 0; b < Bunkers; ++b) AddBunker(b);
    for (int i = 0; i < count; ++i) AddCharacter(i);
  }
  ~Level() {
    // The root takes the list, the bunkers and the characters with it.
    m_database->SetRootGroup(nullptr);
    m_root->GetNode()->Delete();
    m_system.SetEngine(nullptr);
  }

  void UpdateBunkers() {
    for (MP_CheckInsideHill* hill : m_hills) hill->OnFrameUpdate();
  }
  void UpdatePlain() {
    for (int b = 0; b < Bunkers; ++b) {
      s32(&counts)[MP_CheckInsideHill::Teams] = m_plain.counts[b];
      for (s32& c : counts) c = 0;
      const ZVec3 half{BunkerHalf, BunkerHalf, BunkerHalf};
      for (size_t i = 0; i < m_plain.positions.size(); ++i) {
        const s32 team = m_plain.teams[i];
        if (!m_plain.alive[i] || team < MP_CheckInsideHill::FirstTeam ||
            team >= MP_CheckInsideHill::FirstTeam + MP_CheckInsideHill::Teams)
          continue;
        if (MP_CheckInsideHill::InsideZone(m_plain.positions[i] - BunkerAt[b], half))
          counts[team - MP_CheckInsideHill::FirstTeam] += 1;
      }
      m_plain.owners[b] = MP_CheckInsideHill::ChooseOwner(counts, m_plain.owners[b]);
    }
  }
  // Whether both ways counted the same occupants.
  bool Agree() {
    UpdateBunkers();
    UpdatePlain();
    int total = 0;
    for (int b = 0; b < Bunkers; ++b) {
      for (int t = 0; t < MP_CheckInsideHill::Teams; ++t) {
        if (m_hills[size_t(b)]->GetOccupants(t) != m_plain.counts[b][t]) return false;
        total += m_plain.counts[b][t];
      }
      if (m_hills[size_t(b)]->GetOwner() != m_plain.owners[b]) return false;
    }
    return total > 0;
  }

 private:
  // A new object below the root group.
  ZBaseGeom* Make(const char* name, const char* className) {
    ZBaseGeom* node = m_store->CreateGeomByClassName(name, className, nullptr, nullptr);
    m_root->AddChild(node);
    return node;
  }
  void AddBunker(int b) {
    ZBaseGeom* node = Make("Bunker", "ZSTDOBJ");
    node->SetPos(BunkerAt[b]);
    node->SetBox({0.0f, 0.0f, 0.0f}, {BunkerHalf, BunkerHalf, BunkerHalf});
    ZGEOM* bunker = node->GetOwner();
    auto* hill = dynamic_cast<MP_CheckInsideHill*>(bunker->CreateEvent("ZGEOM_MP_CheckInsideHill", 0));
    hill->SetUpWithoutProperties();
    hill->OnInit();
    hill->OnStart();
    m_hills.push_back(hill);
  }
  void AddCharacter(int i) {
    const float u = std::fmod(float(i) * 0.618034f, 1.0f), v = std::fmod(float(i) * 0.414214f, 1.0f);
    const ZVec3 at{(u * 2.0f - 1.0f) * LevelHalf, 0.0f, (v * 2.0f - 1.0f) * LevelHalf};
    ZBaseGeom* node = Make("actor", "ZLWActor");
    node->SetPos(at);
    auto* actor = static_cast<ZLWActor*>(node->GetOwner());
    delete actor->GetTeamMember();
    // Every seventh character belongs to a team that does not count, every eleventh is dead.
    const s32 team = i % 7 == 6 ? 1 : MP_CheckInsideHill::FirstTeam + i % MP_CheckInsideHill::Teams;
    actor->SetTeamMember(new TeamMember(actor, team));
    const bool alive = i % 11 != 10;
    if (!alive) actor->SetAlive(0);
    m_list->AddGeom(actor);
    m_plain.positions.push_back(at);
    m_plain.teams.push_back(team);
    m_plain.alive.push_back(alive ? 1 : 0);
  }

  BenchSystem m_system;
  ZEngineDataBase* m_database = nullptr;
  GeomBuffer* m_store = nullptr;
  ZROOM* m_root = nullptr;
  ZLIST* m_list = nullptr;
  std::vector<MP_CheckInsideHill*> m_hills;
  Plain m_plain;
};

template <int Count>
void Bunkers_engine(benchmark::State& state) {
  Level level(Count);
  if (!level.Agree()) state.SkipWithError("the bunkers and the arrays counted different occupants");
  for (auto _ : state) level.UpdateBunkers();
}

template <int Count>
void Bunkers_reference(benchmark::State& state) {
  Level level(Count);
  for (auto _ : state) level.UpdatePlain();
}

}  // namespace

BENCHMARK(Bunkers_engine<100>)->Name("Bunkers100/engine");
BENCHMARK(Bunkers_reference<100>)->Name("Bunkers100/reference");
BENCHMARK(Bunkers_engine<1000>)->Name("Bunkers1000/engine");
BENCHMARK(Bunkers_reference<1000>)->Name("Bunkers1000/reference");
BENCHMARK(Bunkers_engine<4000>)->Name("Bunkers4000/engine");
BENCHMARK(Bunkers_reference<4000>)->Name("Bunkers4000/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    auto ratio = [&reporter](const char* base) {
      const double reference = reporter.Median(std::string(base) + "/reference");
      return reference > 0.0 ? reporter.Median(std::string(base) + "/engine") / reference : 0.0;
    };
    const double small = ratio("Bunkers100"), large = ratio("Bunkers4000");
    if (small > 0.0) printf("%-40s ratio at 4,000 / ratio at 100 = %.2f\n", "Bunkers", large / small);
  });
}
