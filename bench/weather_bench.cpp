// Weather: stepping the wrapping particle set (wrap judged on the float's bit pattern) against a
// plain loop wrapping each coordinate with std::floor; culling 1,000 open cells by sphere first and
// then corners against testing all eight corners on every plane.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bench/benchratio.h"
#include "engine/geomsbase/zcubegridparticles.h"
#include "engine/geomsbase/zparticleset.h"

namespace {

std::function<s32()> Source() {
  auto state = std::make_shared<u32>(12345);
  return [state] {
    *state = *state * 1103515245u + 12345u;
    return s32((*state >> 16) & 0x7FFF);
  };
}

ParticleSet::Settings Rain(int count) {
  return {{0.01f, 0.01f, 0.01f}, {0.0f, -0.02f, 0.0f}, 0.0f, 10.0f, count};
}

template <int Count>
void StepEngine(benchmark::State& state) {
  ParticleSet set;
  set.Init(Rain(Count), Source());
  for (auto _ : state) {
    set.Step(1.0f);
    benchmark::DoNotOptimize(set.Data());
  }
}

// The same motion, wrapped with floor and no path history.
template <int Count>
void StepReference(benchmark::State& state) {
  ParticleSet set;
  set.Init(Rain(Count), Source());
  std::vector<ZVec3> pos(size_t(set.Count())), vel(size_t(set.Count()));
  for (int i = 0; i < set.Count(); ++i)
    pos[size_t(i)] = set.Particle(i).pos, vel[size_t(i)] = set.Velocity(i);
  for (auto _ : state) {
    for (size_t i = 0; i < pos.size(); ++i) {
      pos[i] += vel[i];
      for (int k = 0; k < 3; ++k) pos[i][k] -= std::floor(pos[i][k]);
    }
    benchmark::DoNotOptimize(pos.data());
  }
}

BENCHMARK(StepEngine<1000>)->Name("Step/1000/engine");
BENCHMARK(StepReference<1000>)->Name("Step/1000/reference");
BENCHMARK(StepEngine<10000>)->Name("Step/10000/engine");
BENCHMARK(StepReference<10000>)->Name("Step/10000/reference");

// A 10 x 10 x 10 block of 100-unit cells in front of a camera looking along +z.
struct Cells {
  Cells() {
    for (int i = 0; i < 1000; ++i) {
      SubBox cell;
      cell.centre = {float(i % 10) * 200.0f - 1000.0f, float(i / 10 % 10) * 200.0f - 1000.0f,
                     float(i / 100) * 200.0f};
      const float h = 100.0f;
      const ZVec3 corners[8] = {{h, h, h},  {h, -h, h},  {-h, -h, h},  {-h, h, h},
                                {h, h, -h}, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}};
      for (int c = 0; c < 8; ++c) cell.corners[c] = corners[c];
      records.push_back(ZCubeGridParticles::MakeCullRecord(cell));
    }
  }
  std::vector<ZCubeGridParticles::CullRecord> records;
  // Outward normals: q outside when q . n + w > 0.
  ZPlane planes[6] = {{{-0.8f, 0, -0.6f}, 0}, {{0.8f, 0, -0.6f}, 0}, {{0, -0.8f, -0.6f}, 0},
                      {{0, 0.8f, -0.6f}, 0},  {{0, 0, -1}, 10},      {{0, 0, 1}, -1500}};
};

void CullEngine(benchmark::State& state) {
  Cells cells;
  int out[1000];
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ZCubeGridParticles::FindVisible(cells.records.data(), 1000, cells.planes, 6, out, 1000));
}

void CullReference(benchmark::State& state) {
  Cells cells;
  int out[1000];
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < 1000; ++i) {
      bool culled = false;
      for (const ZPlane& plane : cells.planes) {
        int outside = 0;
        for (const ZVec3& corner : cells.records[size_t(i)].corners)
          outside += Vec3Dot(corner, plane.n) + plane.w >= 0.0f;
        culled |= outside == 8;
      }
      if (!culled) out[found++] = i;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(CullEngine)->Name("Cull/1000/engine");
BENCHMARK(CullReference)->Name("Cull/1000/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
