// Inner-loop math of the core library against the plainest correct code for the same result.
#include <benchmark/benchmark.h>

#include "bench/benchratio.h"
#include "engine/zstdlib/zmath.h"

namespace {

ZMat3 Frame(float angle) {
  ZQuat q = {0.48f * std::sin(angle), 0.6f * std::sin(angle), 0.64f * std::sin(angle), std::cos(angle)};
  ZMat3 m;
  QuatToMat3(m, q);
  return m;
}

// The product written straight from its definition: element (r, c) = sum a(r, k) b(2 - k, c).
void Mat3MultiplyReference(float dst[3][3], const float a[3][3], const float b[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += a[r][k] * b[2 - k][c];
      dst[r][c] = sum;
    }
}

void BM_Mat3MultiplyTo(benchmark::State& state) {
  ZMat3 a = Frame(0.3f), b = Frame(1.1f), dst;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    Mat3MultiplyTo(dst, a, b);
    benchmark::DoNotOptimize(dst);
  }
}
BENCHMARK(BM_Mat3MultiplyTo)->Name("Mat3MultiplyTo/engine");

void BM_Mat3MultiplyTo_Reference(benchmark::State& state) {
  ZMat3 a = Frame(0.3f), b = Frame(1.1f);
  float fa[3][3], fb[3][3], dst[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      fa[r][c] = a.r[r][c];
      fb[r][c] = b.r[r][c];
    }
  for (auto _ : state) {
    benchmark::DoNotOptimize(fa);
    Mat3MultiplyReference(dst, fa, fb);
    benchmark::DoNotOptimize(dst);
  }
}
BENCHMARK(BM_Mat3MultiplyTo_Reference)->Name("Mat3MultiplyTo/reference");

// Separating axes against the face-plane test over sixteen corners, the other overlap test of
// the library.
void BM_BoxBoxOverlap(benchmark::State& state) {
  ZMat3 a = Frame(0.3f), b = Frame(1.1f);
  ZVec3 ca = {0, 0, 0}, cb = {1.5f, 0.5f, 1}, half = {1, 2, 0.5f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(cb);
    benchmark::DoNotOptimize(BoxBoxOverlap(a, ca, half, b, cb, half));
  }
}
BENCHMARK(BM_BoxBoxOverlap)->Name("BoxBoxOverlap/engine");

void BM_BoxBoxOverlap_Reference(benchmark::State& state) {
  ZMat3 a = Frame(0.3f), b = Frame(1.1f);
  ZVec3 ca = {0, 0, 0}, cb = {1.5f, 0.5f, 1}, half = {1, 2, 0.5f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(cb);
    benchmark::DoNotOptimize(BoxBoxFaceOverlap(a, ca, half, b, cb, half));
  }
}
BENCHMARK(BM_BoxBoxOverlap_Reference)->Name("BoxBoxOverlap/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
