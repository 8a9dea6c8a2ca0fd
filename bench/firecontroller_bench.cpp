// The fire controller's frame with 192 fire slots and 64 burning characters among 100, 180 and 256
// characters (the game data's character index holds 256 at most), against a plain loop over arrays
// of the same slots, positions and burning entries with the same box, distance and spread tests.
// Each frame looks at one slot: the characters within reach of it are walked (the index is a list,
// so both sides scan every character), tested against the slot and its warning box and against the
// burning for spreading fire; then every burning entry is aged and its centre seen again. The clock
// runs at 64 frames a second, so every 64th frame is a whole second with its damage and warnings.
// The ratio shows what the index, the GeomRef lookups and the messages cost beside the arithmetic;
// its growth from 100 to 256 characters shows whether that cost stays per character.
#include <cmath>
#include <cstdio>
#include <vector>

#include "LWBackground/firecontroller.h"
#include "LWBackground/zlwgamedata.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

namespace {

constexpr int Slots = FireController::MaxSlots;
constexpr int Burning = FireController::MaxBurning;
constexpr ZTime FrameTicks = 16;
constexpr float FrameSeconds = 1.0f / 64.0f;
// Slots stand on a grid 400 apart; each burns in a box of half-size 60 x 100 x 60 at 115 up.
constexpr float Spacing = 400.0f;
constexpr int Columns = 16;
const ZVec3 SlotHalf{60.0f, 100.0f, 60.0f};
constexpr float Lift = 115.0f;

ZVec3 SlotCentre(int i) { return {Spacing * float(i % Columns), Lift, Spacing * float(i / Columns)}; }

// The clock of the benchmark: every step is one frame after the last.
class FireBenchSystem : public BenchSystem {
 public:
  void Step() {
    m_previousEngineTime = m_engineTime;
    m_engineTime += FrameTicks;
    m_timeDelta = FrameSeconds;
  }
};

// The reference's copy of the state: the same slots, positions and burning entries as arrays.
struct Plain {
  struct Entry {
    int character;
    ZVec3 lastCentre;
    float remaining;
  };
  std::vector<ZVec3> positions;
  std::vector<Entry> burning;
  std::vector<u8> isBurning;
  size_t cursor = 0;
  int warnings = 0;
  int hits = 0;
};

bool Holds(const ZVec3& centre, const ZVec3& point, float scale) {
  const ZVec3 local = point - centre;
  for (int axis = 0; axis < 3; axis++)
    if (!(std::fabs(local[axis]) < SlotHalf[axis] * scale)) return false;
  return true;
}

class Level {
 public:
  explicit Level(int characters) {
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = u32(characters + 8);
    m_store = new GeomBuffer(nodes * GeomBuffer::NodeStride, 1 << 20, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system.SetEngine(m_database);
    ZLWGameData::Create();
    m_slots.resize(Slots);
    for (int i = 0; i < characters; i++) AddCharacter(i);
    ZBaseGeom* fire = m_store->CreateGeomByClassName("Fire", "ZSTDOBJ", nullptr, nullptr);
    m_controller = dynamic_cast<FireController*>(fire->GetOwner()->CreateEvent("ZGEOM_FireController", 0));
    if (!m_controller) return;
    m_controller->SetUpWithoutProperties();
    m_controller->OnInit();
    for (int i = 0; i < Slots; i++) {
      m_slots[size_t(i)].centre = SlotCentre(i);
      m_slots[size_t(i)].halfSize = SlotHalf;
      m_slots[size_t(i)].orientation.SetIdentity();
      // Long enough to outlast any run.
      m_slots[size_t(i)].fBurnTime = 1e9f;
      m_controller->AddFire(&m_slots[size_t(i)]);
    }
    m_plain.isBurning.assign(size_t(characters), 0);
    // One round of the slots sets the first 64 characters alight on both sides.
    for (int i = 0; i < Slots; i++) {
      Engine();
      Reference();
    }
  }
  ~Level() {
    ZLWGameData::Destroy();
    // The system interface lets its database go, and the database its store.
    m_system.SetEngine(nullptr);
  }
  bool Ready() const {
    return m_controller && int(m_controller->GetBurning().size()) == Burning &&
           int(m_plain.burning.size()) == Burning;
  }
  void Engine() {
    m_system.Step();
    m_controller->OnFrameUpdate();
  }
  // The same frame over the arrays.
  void Reference() {
    m_referenceTime += FrameTicks;
    const bool wholeSecond = m_referenceTime / 1024 != (m_referenceTime - FrameTicks) / 1024;
    const size_t slot = m_plain.cursor++ % Slots;
    const ZVec3 centre = SlotCentre(int(slot));
    const float radius = SlotHalf.Length() * FireController::DangerScale;
    for (size_t c = 0; c < m_plain.positions.size(); c++) {
      const ZVec3& at = m_plain.positions[c];
      if (Vec3DistanceSq(at, centre) > radius * radius || m_plain.isBurning[c]) continue;
      const ZVec3 target{at.x, at.y + Lift, at.z};
      if (Holds(centre, target, 1.0f)) Ignite(int(c), 1e9f);
      if (wholeSecond && Holds(centre, target, FireController::DangerScale)) m_plain.warnings++;
      if (m_plain.isBurning[c]) continue;
      for (const Plain::Entry& entry : m_plain.burning)
        if (Vec3DistanceSq(target, entry.lastCentre) <=
            FireController::SpreadRadius * FireController::SpreadRadius) {
          Ignite(int(c), entry.remaining);
          break;
        }
    }
    for (Plain::Entry& entry : m_plain.burning) {
      entry.remaining -= FrameSeconds;
      const ZVec3 seen = m_plain.positions[size_t(entry.character)];
      benchmark::DoNotOptimize((seen - entry.lastCentre) * (1.0f / FrameSeconds));
      entry.lastCentre = seen;
      if (wholeSecond) m_plain.hits++;
    }
  }

 private:
  // The first 64 stand in a slot each; the others stand just outside a slot, within its reach.
  void AddCharacter(int i) {
    const bool inside = i < Burning;
    const ZVec3 base = SlotCentre(i % Slots);
    const ZVec3 at{base.x + (inside ? 0.0f : 170.0f), 0.0f, base.z};
    m_store->CreateGeomByClassName("actor", "ZActor", nullptr, nullptr)->SetPos(at);
    m_plain.positions.push_back(at);
  }
  void Ignite(int character, float remaining) {
    if (int(m_plain.burning.size()) >= Burning) return;
    const ZVec3& at = m_plain.positions[size_t(character)];
    m_plain.burning.push_back({character, {at.x, at.y + Lift, at.z}, remaining});
    m_plain.isBurning[size_t(character)] = 1;
  }

  FireBenchSystem m_system;
  ZEngineDataBase* m_database = nullptr;
  GeomBuffer* m_store = nullptr;
  FireController* m_controller = nullptr;
  std::vector<FireSlot> m_slots;
  Plain m_plain;
  ZTime m_referenceTime = 0;
};

template <int Characters>
void FireFrames_engine(benchmark::State& state) {
  Level level(Characters);
  if (!level.Ready()) state.SkipWithError("the level did not build");
  for (auto _ : state) level.Engine();
}

template <int Characters>
void FireFrames_reference(benchmark::State& state) {
  Level level(Characters);
  for (auto _ : state) level.Reference();
}

double Ratio(const RatioReporter& reporter, const char* name) {
  const double reference = reporter.Median(std::string(name) + "/reference");
  return reference > 0 ? reporter.Median(std::string(name) + "/engine") / reference : 0.0;
}

}  // namespace

BENCHMARK(FireFrames_engine<100>)->Name("FireFrames100/engine");
BENCHMARK(FireFrames_reference<100>)->Name("FireFrames100/reference");
BENCHMARK(FireFrames_engine<180>)->Name("FireFrames180/engine");
BENCHMARK(FireFrames_reference<180>)->Name("FireFrames180/reference");
BENCHMARK(FireFrames_engine<256>)->Name("FireFrames256/engine");
BENCHMARK(FireFrames_reference<256>)->Name("FireFrames256/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const double small = Ratio(reporter, "FireFrames100"), large = Ratio(reporter, "FireFrames256");
    if (small > 0) printf("%-40s ratio at 256 / ratio at 100 = %.2f\n", "FireFrames", large / small);
  });
}
