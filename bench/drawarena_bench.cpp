// A frame's worth of draw-base blocks taken and given back: the draw base's arena against the general
// heap it keeps the frame away from.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/benchratio.h"
#include "engine/drawing/zdrawarena.h"

namespace {

constexpr int Blocks = 2000;

// Sizes of pair arrays, skinning blocks and room tables, in a repeating pattern.
u32 SizeOf(int i) {
  static constexpr u32 Sizes[] = {16, 48, 540, 128, 32, 1296, 64, 4352};
  return Sizes[i % 8];
}

// Take every block, give back every other one, take those again, give back all.
template <class Take, class Give>
void Churn(std::vector<void*>& blocks, Take take, Give give) {
  for (int i = 0; i < Blocks; ++i) blocks[size_t(i)] = take(SizeOf(i));
  for (int i = 0; i < Blocks; i += 2) give(blocks[size_t(i)], SizeOf(i));
  for (int i = 0; i < Blocks; i += 2) blocks[size_t(i)] = take(SizeOf(i + 3));
  for (int i = 0; i < Blocks; ++i) give(blocks[size_t(i)], SizeOf(i % 2 ? i : i + 3));
}

void BM_DrawArena(benchmark::State& state) {
  static ZDrawArena arena;
  arena.Reset(6 << 20);
  std::vector<u8> memory(6 << 20);
  std::vector<void*> blocks(Blocks);
  for (auto _ : state) {
    Churn(
        blocks, [&](u32 size) { return static_cast<void*>(memory.data() + arena.AllocLow(size)); },
        [&](void* block, u32 size) { arena.Free(u32(static_cast<u8*>(block) - memory.data()), size); });
    benchmark::DoNotOptimize(blocks.data());
  }
}
BENCHMARK(BM_DrawArena)->Name("DrawArenaChurn/engine");

void BM_DrawArena_Reference(benchmark::State& state) {
  std::vector<void*> blocks(Blocks);
  for (auto _ : state) {
    Churn(
        blocks, [](u32 size) { return malloc(size); }, [](void* block, u32) { free(block); });
    benchmark::DoNotOptimize(blocks.data());
  }
}
BENCHMARK(BM_DrawArena_Reference)->Name("DrawArenaChurn/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
