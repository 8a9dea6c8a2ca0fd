// One explosion (the Explode routine's character and object passes, each victim told through a
// "DamageInfo" message) over 10, 100 and 256 characters and 100 hit-point objects, all in reach,
// against a plain loop over arrays of the same positions computing the same fall-off. The game
// data's actor registry holds 256 characters, which bounds the largest case. The ratio shows what
// the character index, the GeomRef lookups and the message deliveries cost beside the arithmetic;
// its growth from the smallest case to the largest shows whether that cost stays per victim.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "LWBackground/explode.h"
#include "LWBackground/zlwgamedata.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/extpolymath.h"

namespace {

constexpr float Radius = 2000.0f, Inner = 200.0f, MaxDamage = 100.0f;
constexpr int Objects = 100;
const ZVec3 BombHalf{10.0f, 10.0f, 10.0f}, ObjectHalf{20.0f, 20.0f, 20.0f};

// A scene of its own: the bomb at the origin, the characters and objects on rings inside the radius.
class Blast {
 public:
  explicit Blast(int characters) {
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = u32(characters + Objects + 8);
    m_store = new GeomBuffer(nodes * GeomBuffer::NodeStride, 1 << 20, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system.SetEngine(m_database);
    ZLWGameData::Create();
    ZBaseGeom* bomb = m_store->CreateGeomByClassName("Bomb", "ZSTDOBJ", nullptr, nullptr);
    bomb->SetBox({0.0f, 0.0f, 0.0f}, BombHalf);
    for (int i = 0; i < characters; i++) {
      const ZVec3 at = Ring(i, 0.2f + 0.6f * float(i % 5) / 4.0f);
      m_store->CreateGeomByClassName("actor", "ZActor", nullptr, nullptr)->SetPos(at);
      m_characters.push_back(at);
    }
    for (int i = 0; i < Objects; i++) {
      const ZVec3 at = Ring(i * 7 + 3, 0.1f + 0.8f * float(i % 3) / 2.0f);
      ZBaseGeom* node = m_store->CreateGeomByClassName("object", "ZSTDOBJ", nullptr, nullptr);
      node->SetPos(at);
      node->SetBox({0.0f, 0.0f, 0.0f}, ObjectHalf);
      GameData->damageables.push_back(ZGEOM::RefOf(node->GetOwner()));
      m_objects.push_back(at);
    }
    m_explode = dynamic_cast<Explode*>(bomb->GetOwner()->CreateEvent("Explode", 0));
    if (m_explode) ReadProperties(bomb->GetOwner());
  }
  ~Blast() {
    ZLWGameData::Destroy();
    // The system interface lets its database go, and the database its store.
    m_system.SetEngine(nullptr);
  }
  bool Ready() const {
    return m_explode && int(ZLWGameData::Get()->actors.count) == int(m_characters.size());
  }
  void Engine() { m_explode->Detonate(Explode::ModeOwnGeom, 0, nullptr, nullptr); }
  // The same fall-off over the position arrays.
  float Reference() const {
    float total = 0.0f;
    for (const ZVec3& at : m_characters) {
      const ZVec3 target{at.x, at.y + Explode::TargetPointLift, at.z};
      const float d = std::max(0.0f, PointBoxDistance(target, BombHalf));
      if (d <= Radius) total += Falloff(d);
    }
    for (const ZVec3& at : m_objects) {
      const float d = std::max(0.0f, PointBoxDistance(ZVec3{} - at, ObjectHalf));
      if (d < Radius) total += std::min(Falloff(d), MaxDamage);
    }
    return total;
  }

 private:
  static ZVec3 Ring(int i, float share) {
    const float angle = float(i) * 0.61f;
    return {Radius * share * std::cos(angle), 0.0f, Radius * share * std::sin(angle)};
  }
  static float Falloff(float d) { return (1.0f - (d - Inner) / (Radius - Inner)) * MaxDamage; }
  void ReadProperties(ZGEOM* bomb) {
    u8 buffer[256];
    DBLKWriter w(buffer, sizeof buffer);
    w.WriteFloat(Radius);
    w.WriteFloat(Inner);
    w.WriteFloat(MaxDamage);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteMsg(0);
    w.WriteLong(0);
    w.WriteLong(0);
    w.WriteLong(1);
    w.WriteGroup();
    DBLK block(w.GetBlock());
    DBREAD reader(block);
    m_explode->SetUpWithoutProperties();
    m_explode->ReadRoutineProperties(bomb, &reader);
  }

  BenchSystem m_system;
  ZEngineDataBase* m_database = nullptr;
  GeomBuffer* m_store = nullptr;
  Explode* m_explode = nullptr;
  std::vector<ZVec3> m_characters;
  std::vector<ZVec3> m_objects;
};

template <int Characters>
void Explosion_engine(benchmark::State& state) {
  Blast blast(Characters);
  if (!blast.Ready()) state.SkipWithError("the scene did not build");
  for (auto _ : state) blast.Engine();
}

template <int Characters>
void Explosion_reference(benchmark::State& state) {
  Blast blast(Characters);
  for (auto _ : state) benchmark::DoNotOptimize(blast.Reference());
}

double Ratio(const RatioReporter& reporter, const char* name) {
  const double reference = reporter.Median(std::string(name) + "/reference");
  return reference > 0 ? reporter.Median(std::string(name) + "/engine") / reference : 0.0;
}

}  // namespace

BENCHMARK(Explosion_engine<10>)->Name("Explosion10/engine");
BENCHMARK(Explosion_reference<10>)->Name("Explosion10/reference");
BENCHMARK(Explosion_engine<100>)->Name("Explosion100/engine");
BENCHMARK(Explosion_reference<100>)->Name("Explosion100/reference");
BENCHMARK(Explosion_engine<256>)->Name("Explosion256/engine");
BENCHMARK(Explosion_reference<256>)->Name("Explosion256/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const double small = Ratio(reporter, "Explosion10"), large = Ratio(reporter, "Explosion256");
    if (small > 0) printf("%-40s ratio at 256 / ratio at 10 = %.2f\n", "Explosion", large / small);
  });
}
