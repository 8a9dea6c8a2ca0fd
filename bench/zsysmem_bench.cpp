// The memory system (the path every engine allocation takes: lock, block header, region heap)
// against glibc malloc, on the same operation sequences:
// - RandomSmall: random 16-256 byte blocks in 4,096 slots, each step freeing a slot that holds a
//   block and filling one that does not, so about half the slots are live;
// - Fixed32: the same steps with 32-byte blocks;
// - AllocFree: every block of 16-256 bytes freed right after it was allocated;
// - BatchFree: 16,384 blocks of 16-256 bytes (more than one region holds) allocated, then freed in
//   the order they were allocated;
// - RandomMedium: the first mix with blocks of 1-64 KB.
// The Heap cases run AllocFree and BatchFree on the region heap alone, where every region empties
// again after each block or batch: an emptied region must cost no more than its headers.
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/benchratio.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/zstdlib/zregionheap.h"

namespace {

constexpr int Slots = 4096;
constexpr int Operations = 1 << 16;
constexpr int BatchBlocks = 16384;

struct Op {
  u16 slot;
  u32 size;
};

// One fixed sequence of slots and sizes.
std::vector<Op> MakeSequence(u32 minSize, u32 maxSize, int count) {
  std::vector<Op> ops(static_cast<size_t>(count));
  u32 state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (Op& op : ops) {
    op.slot = u16(next() % Slots);
    op.size = minSize + next() % (maxSize - minSize + 1);
  }
  return ops;
}

const std::vector<Op>& Small() {
  static const std::vector<Op> ops = MakeSequence(16, 256, Operations);
  return ops;
}

const std::vector<Op>& Fixed() {
  static const std::vector<Op> ops = MakeSequence(32, 32, Operations);
  return ops;
}

const std::vector<Op>& Medium() {
  static const std::vector<Op> ops = MakeSequence(1024, 65536, Operations);
  return ops;
}

const std::vector<Op>& Batch() {
  static const std::vector<Op> ops = MakeSequence(16, 256, BatchBlocks);
  return ops;
}

// The engine side: a memory system of its own, as the engine makes it, for each run.
struct Engine {
  Engine() : memory(std::make_unique<ZSysMemWintel>(nullptr, -1, 0)) {}
  void* Alloc(size_t n) { return memory->Alloc(n); }
  void Free(void* p) { memory->Free(p); }
  std::unique_ptr<ZSysMemWintel> memory;
};

struct Heap {
  Heap() : heap(std::make_unique<ZMalloc>(nullptr, -1, 0)) {}
  void* Alloc(size_t n) { return heap->Alloc(n); }
  void Free(void* p) { heap->Free(p); }
  std::unique_ptr<ZMalloc> heap;
};

struct Reference {
  void* Alloc(size_t n) { return malloc(n); }
  void Free(void* p) { free(p); }
};

void Touch(void* block) { static_cast<u8*>(block)[0] = 1; }

template <class Allocator>
void RandomSlots(benchmark::State& state, const std::vector<Op>& ops) {
  Allocator allocator;
  std::vector<void*> slots(Slots, nullptr);
  for (auto _ : state) {
    for (const Op& op : ops) {
      void*& slot = slots[op.slot];
      if (slot) {
        allocator.Free(slot);
        slot = nullptr;
      } else {
        slot = allocator.Alloc(op.size);
        Touch(slot);
      }
    }
    benchmark::ClobberMemory();
  }
  for (void* slot : slots) {
    if (slot) allocator.Free(slot);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ops.size()));
}

template <class Allocator>
void AllocFree(benchmark::State& state) {
  Allocator allocator;
  const std::vector<Op>& ops = Batch();
  for (auto _ : state) {
    for (const Op& op : ops) {
      void* block = allocator.Alloc(op.size);
      Touch(block);
      benchmark::DoNotOptimize(block);
      allocator.Free(block);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ops.size()) * 2);
}

template <class Allocator>
void BatchFree(benchmark::State& state) {
  Allocator allocator;
  const std::vector<Op>& ops = Batch();
  std::vector<void*> blocks(ops.size());
  for (auto _ : state) {
    for (size_t i = 0; i < ops.size(); ++i) {
      blocks[i] = allocator.Alloc(ops[i].size);
      Touch(blocks[i]);
    }
    for (void* block : blocks) allocator.Free(block);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(ops.size()) * 2);
}

void RandomSmall_engine(benchmark::State& state) { RandomSlots<Engine>(state, Small()); }
void RandomSmall_reference(benchmark::State& state) { RandomSlots<Reference>(state, Small()); }
void Fixed32_engine(benchmark::State& state) { RandomSlots<Engine>(state, Fixed()); }
void Fixed32_reference(benchmark::State& state) { RandomSlots<Reference>(state, Fixed()); }
void RandomMedium_engine(benchmark::State& state) { RandomSlots<Engine>(state, Medium()); }
void RandomMedium_reference(benchmark::State& state) { RandomSlots<Reference>(state, Medium()); }

}  // namespace

BENCHMARK(RandomSmall_engine)->Name("RandomSmall/engine");
BENCHMARK(RandomSmall_reference)->Name("RandomSmall/reference");
BENCHMARK(Fixed32_engine)->Name("Fixed32/engine");
BENCHMARK(Fixed32_reference)->Name("Fixed32/reference");
BENCHMARK(AllocFree<Engine>)->Name("AllocFree/engine");
BENCHMARK(AllocFree<Reference>)->Name("AllocFree/reference");
BENCHMARK(BatchFree<Engine>)->Name("BatchFree/engine");
BENCHMARK(BatchFree<Reference>)->Name("BatchFree/reference");
BENCHMARK(AllocFree<Heap>)->Name("HeapAllocFree/engine");
BENCHMARK(AllocFree<Reference>)->Name("HeapAllocFree/reference");
BENCHMARK(BatchFree<Heap>)->Name("HeapBatchFree/engine");
BENCHMARK(BatchFree<Reference>)->Name("HeapBatchFree/reference");
BENCHMARK(RandomMedium_engine)->Name("RandomMedium/engine");
BENCHMARK(RandomMedium_reference)->Name("RandomMedium/reference");

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
