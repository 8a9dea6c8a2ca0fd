// Cloth steps of an n x n grid (4 constraint passes, 4 collision boxes under the cloth) against a
// plain reference doing the same Verlet step and the same constraint passes on vectors, without
// boxes, pins reset or wind. Prints the ratio per grid, and how it grows from 16 x 16 to 64 x 64.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/benchratio.h"
#include "engine/geomsbase/zclothmesh.h"
#include "engine/geomsbase/zclothsim.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "tests/geomsbase/clothblockwriter.h"

namespace {

// Both sides read this count, so the engine and the reference do the same number of constraint
// passes.
constexpr u32 Iterations = 4;

struct Grid {
  explicit Grid(u32 n) : bytes(ClothBlockWriter(n, 1).Write()) {
    // The block starts 16 bytes into the buffer, and Open gets that same 16 as its offset; change
    // both together.
    buffer.assign(16, 0);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    mesh.Open(ZPrimBufferView(buffer.data(), u32(buffer.size())), 16, 1);
  }
  std::vector<u8> bytes, buffer;
  ZClothMesh mesh;
};

// Centres sit at a quarter and three quarters of the side in x, and each box is 5 lower than the
// one before. With half height 10, the tops lie at -side + 10, + 5, + 0 and - 5.
std::vector<ZClothBox> Boxes(u32 n) {
  std::vector<ZClothBox> boxes(4);
  const float side = float(n) * ClothBlockWriter::Spacing;
  for (int i = 0; i < 4; ++i) {
    boxes[size_t(i)].axes.SetIdentity();
    boxes[size_t(i)].pos = {side * (0.25f + 0.5f * float(i % 2)), -side - 5.0f * float(i), 0};
    boxes[size_t(i)].half = {side * 0.3f, 10, side};
  }
  return boxes;
}

template <u32 N>
void Step_engine(benchmark::State& state) {
  Grid grid(N);
  ZClothSim sim;
  sim.Load(grid.mesh);
  sim.params.iterations = Iterations;
  // Pins the same first N vertices that the reference marks as fixed.
  for (u32 v = 0; v < N; ++v) sim.Pin(v);
  sim.ComputeWeights();
  const std::vector<ZClothBox> boxes = Boxes(N);
  // The cloth is not reset between iterations: each step goes on from where the last one left it.
  for (auto _ : state) {
    sim.Step({0, -1, 0}, nullptr, {}, ZClothSim::VelocityStep, nullptr, boxes);
    benchmark::DoNotOptimize(sim.current.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// The simplest correct cloth step: Verlet with damping and gravity, then the constraint passes.
struct PlainCloth {
  struct Link {
    size_t a, b;
    float weight, c1, c2;
  };
  // Three floats per vertex, so the vertex of float i is i / 3.
  std::vector<float> x, old;
  std::vector<bool> fixed;
  std::vector<Link> links;

  void Step() {
    const float k = (1.0f - 0.01f) * (1.0f - 0.01f);
    for (size_t i = 0; i < x.size(); i += 3) {
      if (fixed[i / 3]) continue;
      for (size_t c = 0; c < 3; ++c) {
        const float now = x[i + c];
        // The last move, damped by k = 0.99 * 0.99 = 0.9801, is the velocity; only y gets gravity.
        // From old 9 and now 10, y becomes 10 + 0.9801 - 0.6 = 10.3801.
        x[i + c] += (now - old[i + c]) * k + (c == 1 ? -0.6f : 0.0f);
        old[i + c] = now;
      }
    }
    for (u32 pass = 0; pass < Iterations; ++pass) {
      for (const Link& l : links) {
        float d[3], lengthSq = 0;
        for (size_t c = 0; c < 3; ++c) {
          d[c] = x[3 * l.b + c] - x[3 * l.a + c];
          lengthSq += d[c] * d[c];
        }
        // Needs no square root: f is 0 when lengthSq equals c2 - c1, positive when the link is
        // longer. With c1 = 100, c2 = 200 and lengthSq = 300, f is 0.5, so the two ends together
        // close half the gap. Later links in the pass already see the moved ends.
        const float f = 1.0f - l.c2 / (lengthSq + l.c1);
        for (size_t c = 0; c < 3; ++c) {
          x[3 * l.a + c] += d[c] * f * l.weight;
          x[3 * l.b + c] -= d[c] * f * (1.0f - l.weight);
        }
      }
    }
  }
};

template <u32 N>
void Step_reference(benchmark::State& state) {
  Grid grid(N);
  PlainCloth cloth;
  for (u32 v = 0; v < grid.mesh.VertexCount(); ++v) {
    const ZVec3 p = grid.mesh.Rest(v);
    cloth.x.insert(cloth.x.end(), {p.x, p.y, p.z});
    cloth.fixed.push_back(v < N);
  }
  // Equal positions mean the cloth starts with no velocity.
  cloth.old = cloth.x;
  for (u32 i = 0; i < grid.mesh.ConstraintCount(); ++i) {
    const ZClothMesh::Constraint c = grid.mesh.GetConstraint(i);
    // The share of the correction that a takes: none when a is fixed, all when only b is, half
    // when both are free.
    const float weight = cloth.fixed[c.a] ? 0.0f : (cloth.fixed[c.b] ? 1.0f : 0.5f);
    cloth.links.push_back({c.a, c.b, weight, c.c1, c.c2});
  }
  for (auto _ : state) {
    cloth.Step();
    benchmark::DoNotOptimize(cloth.x.data());
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Step_engine<16>)->Name("ClothStep16x16/engine");
BENCHMARK(Step_reference<16>)->Name("ClothStep16x16/reference");
BENCHMARK(Step_engine<64>)->Name("ClothStep64x64/engine");
BENCHMARK(Step_reference<64>)->Name("ClothStep64x64/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
    const double small =
        reporter.Median("ClothStep16x16/engine") / reporter.Median("ClothStep16x16/reference");
    const double large =
        reporter.Median("ClothStep64x64/engine") / reporter.Median("ClothStep64x64/reference");
    // If a filter leaves out both sides of a grid, its ratio is 0 / 0, a NaN that fails this test,
    // so nothing is printed.
    if (small > 0 && large > 0) printf("ratio growth from 256 to 4096 vertices (x16): %.2f\n", large / small);
  });
}
