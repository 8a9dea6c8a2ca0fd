// Picking the control under the pointer: a window system with 100, 1,000 and 10,000 buttons, each
// with one look of 12 x 12 pixels on a grid over the screen, is asked for the object under each of
// 64 pointer positions (the walk through the camera, the groups and the looks' hit tests), against
// a reference that scans the same screen rectangles in a plain array. The ratio per size and its
// growth from 100 to 10,000 buttons are printed.
#include <string>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchwindowscene.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zwinobj.h"

namespace {

constexpr float ScreenWidth = BenchWindowScene::ScreenWidth, ScreenHeight = BenchWindowScene::ScreenHeight;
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

// A window scene with the buttons, each with its one look.
class Screen {
 public:
  explicit Screen(int count) : m_scene(2 * u32(count), 2048) {
    windows = m_scene.windows;
    windows->AddMouseCamera(m_scene.camera);
    for (int i = 0; i < count; ++i) {
      ZGEOM* button = m_scene.Make("Button", "ZBUTTON", windows);
      auto* look = static_cast<ZWINOBJ*>(m_scene.Make("Look", "ZWINOBJ", button));
      look->SetType(1);
      look->SetPos(CellCentre(i));
      look->GetNode()->SetBoundSize({HalfSize, HalfSize, 1.0f});
    }
  }

  ZWINDOWS* windows;

 private:
  BenchWindowScene m_scene;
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
