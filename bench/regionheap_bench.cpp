// Allocate/free mixes through the region heap against glibc malloc, on the same operation
// sequence. Prints both rates and the ratio for small (16-256 bytes) and medium (1-64 KB) blocks;
// the memory system's rate (lock, block header and handle word on top of the heap) for reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/zregionheap.h"

namespace {

// Replays a fixed list of 65,536 slot operations against three allocators. RunMix holds the loop
// and the slot table and takes allocating and releasing as callables, so the allocators differ
// only in those two calls. The item count it sets becomes a rate, which RatioReporter collects by
// benchmark name while runs are reported and turns into ratios once all have finished.
constexpr int Slots = 4096;
constexpr int Operations = 1 << 16;

struct Op {
  u16 slot;
  u32 size;
};

// One fixed sequence: each step frees the slot when it holds a block, else allocates into it.
std::vector<Op> MakeSequence(u32 minSize, u32 maxSize) {
  std::vector<Op> ops(Operations);
  u32 state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    // The low bits of this generator repeat quickly: the lowest 12, which the modulo by 4096 slots
    // would pick, cycle every 4096 draws. Dropping eight bits avoids that.
    return state >> 8;
  };
  for (Op& op : ops) {
    op.slot = u16(next() % Slots);
    // Both limits are included: 16 to 256 gives 241 sizes. A size is drawn for each step, but goes
    // unused when the step turns out to be a free.
    op.size = minSize + next() % (maxSize - minSize + 1);
  }
  return ops;
}

const std::vector<Op>& Small() {
  static const std::vector<Op> ops = MakeSequence(16, 256);
  return ops;
}

const std::vector<Op>& Medium() {
  static const std::vector<Op> ops = MakeSequence(1024, 65536);
  return ops;
}

template <class Alloc, class Free>
void RunMix(benchmark::State& state, const std::vector<Op>& ops, Alloc alloc, Free release) {
  // The slots outlive an iteration, so blocks still held at its end carry over. A slot named an
  // odd number of times starts the next pass in the opposite state.
  std::vector<void*> slots(Slots, nullptr);
  for (auto _ : state) {
    for (const Op& op : ops) {
      void*& slot = slots[op.slot];
      if (slot) {
        release(slot);
        slot = nullptr;
      } else {
        slot = alloc(op.size);
        static_cast<u8*>(slot)[0] = 1;
      }
    }
    benchmark::ClobberMemory();
  }
  // Blocks still held go back outside the timed loop, while the callers' heap objects still exist.
  for (void*& slot : slots) {
    if (slot) release(slot);
  }
  // An allocation and a free each count as one item.
  state.SetItemsProcessed(state.iterations() * int64_t(ops.size()));
}

void RegionHeap(benchmark::State& state, const std::vector<Op>& ops) {
  auto heap = std::make_unique<ZMalloc>(nullptr, -1, 0);
  RunMix(
      state, ops, [&](u32 n) { return heap->Alloc(n); }, [&](void* p) { heap->Free(p); });
}

void MemorySystem(benchmark::State& state, const std::vector<Op>& ops) {
  auto* memory = new ZSysMemWintel(nullptr, -1, 0);
  RunMix(
      state, ops, [&](u32 n) { return memory->Alloc(n); }, [&](void* p) { memory->Free(p); });
  delete memory;
}

void GlibcMalloc(benchmark::State& state, const std::vector<Op>& ops) {
  RunMix(
      state, ops, [](u32 n) { return malloc(n); }, [](void* p) { free(p); });
}

void BM_RegionHeap_Small(benchmark::State& state) { RegionHeap(state, Small()); }
void BM_Malloc_Small(benchmark::State& state) { GlibcMalloc(state, Small()); }
void BM_MemorySystem_Small(benchmark::State& state) { MemorySystem(state, Small()); }
void BM_RegionHeap_Medium(benchmark::State& state) { RegionHeap(state, Medium()); }
void BM_Malloc_Medium(benchmark::State& state) { GlibcMalloc(state, Medium()); }
void BM_MemorySystem_Medium(benchmark::State& state) { MemorySystem(state, Medium()); }

// The function's name becomes the benchmark's name, and Finalize rebuilds it from a prefix and the
// mix. Renaming one side alone would lose its figures.
BENCHMARK(BM_RegionHeap_Small);
BENCHMARK(BM_Malloc_Small);
BENCHMARK(BM_MemorySystem_Small);
BENCHMARK(BM_RegionHeap_Medium);
BENCHMARK(BM_Malloc_Medium);
BENCHMARK(BM_MemorySystem_Medium);

// Console output plus a closing line per mix with both rates and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* mix : {"Small", "Medium"}) {
      // A benchmark left out by a filter has no entry, so the lookup yields 0. The test below then
      // skips the mix, which also keeps the division from meeting a zero.
      double heap = rates_[std::string("BM_RegionHeap_") + mix];
      double libc = rates_[std::string("BM_Malloc_") + mix];
      double system = rates_[std::string("BM_MemorySystem_") + mix];
      if (heap <= 0 || libc <= 0) continue;
      // Above 1 the region heap is faster: 50 M against 40 M ops/s prints 1.25.
      printf("%-6s blocks: region heap %.1f M ops/s, glibc malloc %.1f M ops/s, ratio %.2f", mix, heap / 1e6,
             libc / 1e6, heap / libc);
      if (system > 0) printf("; memory system %.1f M ops/s, ratio %.2f", system / 1e6, system / libc);
      printf("\n");
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
