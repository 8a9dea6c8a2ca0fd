// Snow placed on the processor: DeformSnow's four-lane path against its plain path on the same set
// (8,000 flakes, four boxes, six planes keeping about half of them), records handed to a DrawSnow
// that only counts them.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchratio.h"
#include "engine/drawing/_wintel/zrenderwintel.h"
#include "engine/drawing/_wintel/zweatherset.h"

namespace {

// Times snow placement without a device: the window stubs out painting, resizing and device setup,
// and its DrawSnow override receives what DeformSnow produces. SnowScene builds one fixed set of
// flakes, boxes and planes, which both benchmarks share. Deform runs the timed loop, and the flag
// it passes to the window's constructor is the only difference between the two arms.
class CountingWindow : public ZRenderWintel {
 public:
  explicit CountingWindow(bool sse) : ZRenderWintel(nullptr, nullptr) { SetProcessorFeatures(false, sse); }
  void OnPaint(u32) override {}
  void OnResize(int, int) override {}
  void InitDevice() override {}
  void DrawSnow(const float* records, int count, const ZVec3*, u32) override {
    benchmark::DoNotOptimize(records);
    drawn += count;
  }
  long drawn = 0;
};

struct SnowScene {
  SnowScene() {
    particles.resize(8000);
    u32 state = 12345;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      // Bits 16 to 30 of the state give 0 to 32767, so the result runs from 0 to 1 with both ends
      // included.
      return float((state >> 16) & 0x7FFF) / 32767.0f;
    };
    for (ZWeatherParticle& p : particles) {
      p.pos = {next(), next(), next()};
      p.size = 1.0f;
      p.vEnd = 0.25f;
    }
    set.count = s32(particles.size());
    // The set points into this scene's own vector, so resizing the vector or copying the scene
    // would leave the pointer aimed at the old storage.
    set.particles = particles.data();
    set.boxCount = 4;
    for (int b = 0; b < 4; ++b) {
      const ZVec3 edges[3] = {{100, 0, 0}, {0, 100, 10}, {5, 0, 100}};
      // Origins step through x = -200, -100, 0 and 100, matching the first edge's length of 100,
      // so the boxes stand side by side.
      set.boxes[b] = ZWeatherSet::BoxOf({float(b) * 100.0f - 200.0f, -50, 0}, edges, ZWeatherSet::AllGroups);
    }
    set.planeCount = 6;
    const ZPlane planes[6] = {{{1, 0, 0.5f}, 150}, {{-1, 0, 0.5f}, 150}, {{0, 1, 0.5f}, 60},
                              {{0, -1, 0.5f}, 60}, {{0, 0, 1}, -1},      {{0, 0, -1}, 90}};
    for (int i = 0; i < 6; ++i) set.planes[i] = planes[i];
  }
  std::vector<ZWeatherParticle> particles;
  ZWeatherSet set;
};

void Deform(benchmark::State& state, bool sse) {
  // Static, so the flakes are generated once, on the first call, and stay out of the timed loop.
  static SnowScene scene;
  CountingWindow window(sse);
  ZMat3 rotation;
  rotation.SetIdentity();
  for (auto _ : state) window.DeformSnow(rotation, {0, 0, 0}, scene.set);
  benchmark::DoNotOptimize(window.drawn);
}

void DeformFourLanes(benchmark::State& state) { Deform(state, true); }
void DeformPlain(benchmark::State& state) { Deform(state, false); }

BENCHMARK(DeformFourLanes)->Name("SnowDeform/8000x4/engine");
BENCHMARK(DeformPlain)->Name("SnowDeform/8000x4/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
