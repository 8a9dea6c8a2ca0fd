// Picking the control under the pointer: a window system with 100, 1,000 and 10,000 buttons, each
// with one look of 12 x 12 pixels on a grid over the screen, is asked for the object under each of
// 64 pointer positions (the walk through the camera, the groups and the looks' hit tests), against
// a reference that scans the same screen rectangles in a plain array. The ratio per size and its
// growth from 100 to 10,000 buttons are printed.
#include <memory>
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

namespace {

constexpr float ScreenWidth = 640.0f, ScreenHeight = 480.0f;
constexpr float HalfSize = 6.0f;
constexpr int Columns = 50, Rows = 38;  // a 12.8 x 12.6 pixel grid
constexpr int Points = 64;

// Where button i's look lies: the grid cell's centre; buttons past the grid lie on top again.
ZVec3 CellCentre(int i) {
  const int cell = i % (Columns * Rows);
  return {(float(cell % Columns) + 0.5f) * ScreenWidth / Columns,
          (float(cell / Columns) + 0.5f) * ScreenHeight / Rows, 0.0f};
}

// The pointer positions asked for: spread over the screen, some between the looks.
std::vector<ZVec3> PointerPositions() {
  std::vector<ZVec3> points;
  for (int i = 0; i < Points; ++i)
    points.push_back({float((i * 97) % 640) + 0.5f, float((i * 53) % 480) + 0.5f, 0.0f});
  return points;
}

class Screen {
 public:
  explicit Screen(int count) : m_count(count) {
    m_system = std::make_unique<BenchSystem>();
    m_database = new ZEngineDataBase("bench");
    const u32 nodes = 2 * u32(count) + 8;
    m_store = new GeomBuffer(nodes * GeomBuffer::NodeStride, nodes * 2048, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system->SetEngine(m_database);
    m_store->CreateGeomByClassName("Holder", "ZWINOBJSPRITEHOLDER", nullptr, nullptr);
    windows = static_cast<ZWINDOWS*>(Make("Windows", "ZWINDOWS", nullptr));
    camera = static_cast<ZCAMERA*>(Make("Camera", "ZCAMERA", nullptr));
    camera->SetDrawRoomRef(ZGEOM::RefOf(windows));
    camera->SetupProjection(camera->GetFov(), 1.0f, 20000.0f, ScreenWidth, ScreenHeight, 1.0f);
    windows->AddMouseCamera(camera);
    for (int i = 0; i < count; ++i) {
      ZGEOM* button = Make("Button", "ZBUTTON", windows);
      auto* look = static_cast<ZWINOBJ*>(Make("Look", "ZWINOBJ", button));
      look->SetType(1);
      look->SetPos(CellCentre(i));
      look->GetNode()->SetBoundSize({HalfSize, HalfSize, 1.0f});
    }
  }
  ~Screen() {
    for (u32 i = 1; i <= 2 * u32(m_count) + 8; ++i) {
      ZBaseGeom* node = m_store->NodeFromIndex(i);
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
    }
    m_system->SetEngine(nullptr);
  }

  ZGEOM* Make(const char* name, const char* className, ZGEOM* parent) {
    ZBaseGeom* node = m_store->CreateGeomByClassName(name, className, nullptr, nullptr);
    if (parent) static_cast<ZGROUP*>(parent)->AddChild(node);
    return node->GetOwner();
  }

  ZWINDOWS* windows;
  ZCAMERA* camera;

 private:
  int m_count;
  std::unique_ptr<BenchSystem> m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
};

template <int Count>
void Pick_engine(benchmark::State& state) {
  Screen screen(Count);
  const std::vector<ZVec3> points = PointerPositions();
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const ZVec3& point : points) {
      const float position[2] = {point.x, point.y};
      hits += screen.windows->SetMousePos(position) != 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}

// The same rectangles in an array, the last one that holds the point wins.
template <int Count>
void Pick_reference(benchmark::State& state) {
  const int count = Count;
  struct Rect {
    float left, top, right, bottom;
  };
  std::vector<Rect> rects;
  for (int i = 0; i < count; ++i) {
    const ZVec3 c = CellCentre(i);
    rects.push_back({c.x - HalfSize, c.y - HalfSize, c.x + HalfSize, c.y + HalfSize});
  }
  const std::vector<ZVec3> points = PointerPositions();
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const ZVec3& point : points) {
      int hit = -1;
      for (int i = 0; i < count; ++i) {
        const Rect& r = rects[size_t(i)];
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom) hit = i;
      }
      hits += hit >= 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}

}  // namespace

// Names carry no argument suffix, so that the ratio report pairs engine and reference.
BENCHMARK_TEMPLATE(Pick_engine, 100)->Name("Pick100/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Pick_reference, 100)->Name("Pick100/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Pick_engine, 1000)->Name("Pick1000/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Pick_reference, 1000)->Name("Pick1000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Pick_engine, 10000)->Name("Pick10000/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Pick_reference, 10000)->Name("Pick10000/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    auto ratio = [&](int n) {
      const std::string name = "Pick" + std::to_string(n);
      const double reference = reporter.Median(name + "/reference");
      return reference > 0 ? reporter.Median(name + "/engine") / reference : 0.0;
    };
    const double small = ratio(100), large = ratio(10000);
    if (small > 0) printf("Pick: ratio growth from 100 to 10000 buttons = %.2f\n", large / small);
  });
}
