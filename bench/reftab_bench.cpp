// Reference tables against std::vector.
#include <utility>
#include <vector>

#include "bench/benchratio.h"
#include "engine/zstdlib/reftab.h"

namespace {

// Times three list workloads, each on an engine reference table and on a std::vector. Every
// iteration builds its container from nothing, so allocation, growth and destruction are timed
// along with the work. The two sides of a pair do the same steps on the same values and are
// registered under one name that differs only after the slash.
constexpr int Count = 10000;

void AppendAndLoop_engine(benchmark::State& state) {
  for (auto _ : state) {
    REFTAB table(128, 0);
    for (int i = 0; i < Count; ++i) table.Add(uword(i));
    uword sum = 0;
    REFTABITER it;
    table.StartLoop(&it);
    // The end shows in it.block, not in the returned reference: 0 is a stored value here, the
    // first one added.
    for (uword ref = table.GetNext(&it); it.block; ref = table.GetNext(&it)) sum += ref;
    benchmark::DoNotOptimize(sum);
  }
}

void AppendAndLoop_reference(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uword> table;
    for (int i = 0; i < Count; ++i) table.push_back(uword(i));
    uword sum = 0;
    for (uword ref : table) sum += ref;
    benchmark::DoNotOptimize(sum);
  }
}

// Removing every other record under the loop; the reference moves the last element into the hole
// as the table does.
void RemoveInLoop_engine(benchmark::State& state) {
  for (auto _ : state) {
    REFTAB table(128, 0);
    for (int i = 0; i < Count; ++i) table.Add(uword(i));
    REFTABITER it;
    table.StartLoop(&it);
    for (uword ref = table.GetNext(&it); it.block; ref = table.GetNext(&it)) {
      if (ref & 1) table.RemoveAt(&it);
    }
    benchmark::DoNotOptimize(table.GetCount());
  }
}

void RemoveInLoop_reference(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uword> table;
    for (int i = 0; i < Count; ++i) table.push_back(uword(i));
    // The index stands still after a removal, since the element moved in is untested. At i = 1 the
    // odd 9999 moves in and goes too, then 9998 moves in and stays.
    for (size_t i = 0; i < table.size();) {
      if (table[i] & 1) {
        table[i] = table.back();
        table.pop_back();
      } else {
        ++i;
      }
    }
    benchmark::DoNotOptimize(table.size());
  }
}

// Short lists: up to 32 references cost a SMALLREFTAB no allocation.
void ShortList_engine(benchmark::State& state) {
  for (auto _ : state) {
    SMALLREFTAB table;
    for (int i = 0; i < 20; ++i) table.Add(uword(i));
    benchmark::DoNotOptimize(table.GetAt(19));
  }
}

void ShortList_reference(benchmark::State& state) {
  for (auto _ : state) {
    // Nothing is reserved, so the reallocations on the way to 20 elements are part of the measured
    // cost.
    std::vector<uword> table;
    for (int i = 0; i < 20; ++i) table.push_back(uword(i));
    benchmark::DoNotOptimize(table[19]);
  }
}

}  // namespace

BENCHMARK(AppendAndLoop_engine)->Name("AppendAndLoop/engine");
BENCHMARK(AppendAndLoop_reference)->Name("AppendAndLoop/reference");
BENCHMARK(RemoveInLoop_engine)->Name("RemoveInLoop/engine");
BENCHMARK(RemoveInLoop_reference)->Name("RemoveInLoop/reference");
BENCHMARK(ShortList_engine)->Name("ShortList/engine");
BENCHMARK(ShortList_reference)->Name("ShortList/reference");

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
