// The cover list's threat search (FindCoverThreat) over 256, 1,024 and 2,048 spots spread over one
// level-sized square, against a linear scan of the same spots with the same rules; both answer the
// same spot. The list finds the start of its x range by a binary search and stops at its end, so it
// visits only the spots of one strip of the level.
//
// The per-frame watch of held spots at each size is compared with the watch of a 256-spot list: it
// visits at most 256 spots a frame, so the ratio stays near 1 however many spots the level has.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LWBackground/lwcoverlist.h"
#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"

extern "C" ZGEOMCLASSINFO ZSTDOBJ_ClassInfo;

namespace {

constexpr float LevelHalf = 5000.0f;
constexpr float AlongMin = 0.0f;
constexpr float AlongMax = 1500.0f;
constexpr float Lateral = 400.0f;
constexpr float Preferred = 600.0f;

// Spots on a scattered grid over the level, all facing north; every eighth faces south.
std::vector<CoverSpot> Field(int count, bool held) {
  std::vector<CoverSpot> spots(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CoverSpot& spot = spots[size_t(i)];
    const float u = std::fmod(float(i) * 0.618034f, 1.0f), v = std::fmod(float(i) * 0.414214f, 1.0f);
    spot.position = {(u * 2.0f - 1.0f) * LevelHalf, 30.0f, (v * 2.0f - 1.0f) * LevelHalf};
    spot.baseDirection = {0.0f, 0.0f, i % 8 ? 1.0f : -1.0f};
    spot.direction = spot.baseDirection * (1.0f / std::cos(CoverSpot::WideCone));
    spot.flags = CoverSpot::FlagMedium;
    if (held) {
      spot.holder = 1;
      spot.until = 1e6f;
    }
  }
  std::sort(spots.begin(), spots.end(),
            [](const CoverSpot& a, const CoverSpot& b) { return a.position.x < b.position.x; });
  return spots;
}

// A cover list routine outside any scene, given its spots through its saved state.
class Level {
 public:
  Level(int count, bool held) : m_spots(Field(count, held)) {
    m_list = new (m_storage) ZGEOM_LWCoverList();
    ZSaveGame writer;
    writer.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    LWCoverList::WriteSpots(&writer, m_spots);
    writer.Write(u32(0));
    ZLoadGame reader;
    reader.SetBuffer(SAVEBUFFER_EVENTSDATA, writer.GetBuffer(SAVEBUFFER_EVENTSDATA));
    reader.SelectBuffer(SAVEBUFFER_EVENTSDATA);
    m_list->LoadState(&reader);
    m_requesterNode.SetPos({0.0f, 30.0f, -1000.0f});
    m_threatNode.SetPos({0.0f, 30.0f, 2000.0f});
    m_requester = new ZSTDOBJ(&ZSTDOBJ_ClassInfo, "requester", &m_requesterNode);
    m_threat = new ZSTDOBJ(&ZSTDOBJ_ClassInfo, "threat", &m_threatNode);
  }
  ~Level() {
    delete m_requester;
    delete m_threat;
    m_list->~ZGEOM_LWCoverList();
  }

  // The list's search; outside a scene the requester has no GeomRef, so the spot stays free.
  int Search() {
    return m_list->FindCoverThreat(m_requester, m_threat, AlongMin, AlongMax, Lateral, Preferred, false);
  }

  // The same rules over every spot in turn.
  int Scan() const {
    const ZVec3 origin = m_requesterNode.GetPos(), threat = m_threatNode.GetPos();
    ZVec3 toward = threat - origin;
    toward.Normalize();
    ZMat3 frame;
    Mat3FromDirection(frame, &toward, nullptr);
    const ZVec3 preferred = origin + toward * Preferred;
    int best = -1;
    float bestDistanceSq = 0.0f;
    for (size_t i = 0; i < m_spots.size(); ++i) {
      const CoverSpot& spot = m_spots[i];
      const ZVec3 e = spot.position - origin;
      const float along = Vec3Dot(e, frame.r[0]), lateral = Vec3Dot(e, frame.r[2]);
      if (along < AlongMin || along > AlongMax || std::fabs(lateral) > Lateral || spot.IsHeld()) continue;
      if (!spot.Faces(threat, false)) continue;
      if (std::fabs(Vec3Dot(e, frame.r[1])) - 120.0f > 0.2f * e.Length()) continue;
      if (Vec3DistanceSq(spot.position, threat) < LWCoverList::ThreatDistanceSq) continue;
      if (Opposed(spot)) continue;
      const float distanceSq = Vec3DistanceSq(spot.position, preferred);
      if (best >= 0 && distanceSq >= bestDistanceSq) continue;
      best = int(i);
      bestDistanceSq = distanceSq;
    }
    return best;
  }

  void Watch() { m_list->OnFrameUpdate(); }

 private:
  bool Opposed(const CoverSpot& spot) const {
    for (const CoverSpot& other : m_spots) {
      if (&other == &spot || !other.IsHeld()) continue;
      if (Vec3DistanceSq(other.position, spot.position) >
          LWCoverList::OpposingReach * LWCoverList::OpposingReach)
        continue;
      if (Vec3Dot(other.direction, spot.direction) <= 0.0f &&
          Vec3Dot(other.position - spot.position, spot.direction) > 0.0f)
        return true;
    }
    return false;
  }

  std::vector<CoverSpot> m_spots;
  alignas(ZGEOM_LWCoverList) unsigned char m_storage[sizeof(ZGEOM_LWCoverList)];
  ZGEOM_LWCoverList* m_list = nullptr;
  ZBaseGeom m_requesterNode, m_threatNode;
  ZGEOM* m_requester = nullptr;
  ZGEOM* m_threat = nullptr;
};

template <int Count>
void Threat_engine(benchmark::State& state) {
  Level level(Count, false);
  if (level.Search() != level.Scan() || level.Search() < 0) state.SkipWithError("the answers differ");
  for (auto _ : state) benchmark::DoNotOptimize(level.Search());
}

template <int Count>
void Threat_reference(benchmark::State& state) {
  Level level(Count, false);
  for (auto _ : state) benchmark::DoNotOptimize(level.Scan());
}

template <int Count>
void Watch(benchmark::State& state) {
  Level level(Count, true);
  for (auto _ : state) level.Watch();
}

}  // namespace

BENCHMARK(Threat_engine<256>)->Name("FindCoverThreat256/engine");
BENCHMARK(Threat_reference<256>)->Name("FindCoverThreat256/reference");
BENCHMARK(Threat_engine<1024>)->Name("FindCoverThreat1024/engine");
BENCHMARK(Threat_reference<1024>)->Name("FindCoverThreat1024/reference");
BENCHMARK(Threat_engine<2048>)->Name("FindCoverThreat2048/engine");
BENCHMARK(Threat_reference<2048>)->Name("FindCoverThreat2048/reference");
// The watch of each size against the watch of the smallest list.
BENCHMARK(Watch<1024>)->Name("Watch1024/engine");
BENCHMARK(Watch<256>)->Name("Watch1024/reference");
BENCHMARK(Watch<2048>)->Name("Watch2048/engine");
BENCHMARK(Watch<256>)->Name("Watch2048/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  BenchSystem system;
  return RunWithRatios(argc, argv);
}
