// A view's sorted draw list in a frame where little changes: 6000 instances, of which 60 are retired
// and 60 come back each frame. The view's table compacts in place and merges the newcomers in one
// backward pass; the reference keys every active instance and sorts the whole table again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "bench/benchratio.h"
#include "engine/drawing/zviewsorttable.h"

namespace {

constexpr u32 Instances = 6000;
constexpr u32 Block = 60;
constexpr u32 Blocks = Instances / Block;

// Instances whose keys spread over cameras, draw orders, classes and textures.
struct Scene : ZSortKeySource {
  Scene() : insts(Instances), keys(Instances) {
    for (u32 i = 0; i < Instances; ++i) {
      keys[i] = ZViewSortTable::MakeKey(1 + i % 3, u8(i % 5), i % 14, (i * 7919) % 2048, u16(i % 4));
      insts[i].flags |= ZDrawEntry::InUse;
    }
  }
  u32 KeyOf(const ZViewPrimInst& inst) override { return keys[size_t(&inst - &insts[0])]; }
  u32 CameraOrdinalOf(const ZViewPrimInst& inst) override {
    return KeyOf(inst) >> ZViewSortTable::CameraShift;
  }
  // Retires the frame's block and brings back the one retired in the frame before.
  void Toggle(u32 frame, ZViewFrameList* back) {
    const u32 out = frame % Blocks, in = (frame + Blocks - 1) % Blocks;
    for (u32 i = out * Block; i < (out + 1) * Block; ++i) insts[i].flags &= u8(~ZDrawEntry::InUse);
    for (u32 i = in * Block; i < (in + 1) * Block; ++i) {
      insts[i].flags |= ZDrawEntry::InUse;
      if (back) back->Append(&insts[i]);
    }
  }

  std::vector<ZViewPrimInst> insts;
  std::vector<u32> keys;
};

void BM_ViewSort(benchmark::State& state) {
  Scene scene;
  ZViewSortTable table;
  ZViewFrameList frame;
  for (ZViewPrimInst& inst : scene.insts) frame.Append(&inst);
  table.Sort(frame, scene);
  u32 n = 0;
  for (auto _ : state) {
    frame.Clear();
    scene.Toggle(n++, &frame);
    table.Sort(frame, scene);
    benchmark::DoNotOptimize(table.Count());
  }
}
BENCHMARK(BM_ViewSort)->Name("ViewSortStableFrame/engine");

void BM_ViewSort_Reference(benchmark::State& state) {
  Scene scene;
  std::vector<ZViewSortTable::Entry> table;
  table.reserve(Instances);
  u32 n = 0;
  for (auto _ : state) {
    scene.Toggle(n++, nullptr);
    table.clear();
    for (ZViewPrimInst& inst : scene.insts) {
      if (inst.IsActive()) table.push_back({scene.KeyOf(inst), &inst});
    }
    std::stable_sort(
        table.begin(), table.end(),
        [](const ZViewSortTable::Entry& a, const ZViewSortTable::Entry& b) { return a.key < b.key; });
    for (u32 i = 0; i < table.size(); ++i) table[i].inst->sortIndex = u16(i);
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_ViewSort_Reference)->Name("ViewSortStableFrame/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
