// The text-keyed hash table against std::unordered_map, and the key quicksort against std::sort.
// Lookup asks the table for slots as the message-name registry does (1,026 for about as many
// names: half of the 2,048 slots it gets are taken); LookupFull asks for as many slots as keys, so
// every slot is taken, the longest walks a table can have.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/benchratio.h"
#include "engine/zstdlib/zhashtable.h"
#include "engine/zstdlib/zquicksort.h"

namespace {

constexpr int Count = 1024;

std::vector<std::string> MakeNames() {
  std::vector<std::string> n;
  for (int i = 0; i < Count; ++i) n.push_back("MSG_NAME_" + std::to_string(i * 7919));
  return n;
}

// The texts the tables hold, and equal texts of their own that the lookups ask for, as a caller's
// texts would be.
const std::vector<std::string>& Names() {
  static std::vector<std::string> names = MakeNames();
  return names;
}

const std::vector<std::string>& Lookups() {
  static std::vector<std::string> names = MakeNames();
  return names;
}

template <u32 Slots>
void Lookup_engine(benchmark::State& state) {
  ZStringHashTable table(Slots);
  for (int i = 0; i < Count; ++i) table.Insert(Names()[i].c_str(), uword(i), true);
  for (auto _ : state) {
    uword sum = 0;
    for (const std::string& name : Lookups()) sum += table.Find(name.c_str())->value;
    benchmark::DoNotOptimize(sum);
  }
}

void Lookup_reference(benchmark::State& state) {
  std::unordered_map<std::string, uword> table;
  for (int i = 0; i < Count; ++i) table[Names()[i]] = uword(i);
  for (auto _ : state) {
    uword sum = 0;
    for (const std::string& name : Lookups()) sum += table.find(name)->second;
    benchmark::DoNotOptimize(sum);
  }
}

std::vector<u32> Keys() {
  std::vector<u32> keys(Count * 8);
  u32 x = 12345;
  for (u32& k : keys) k = x = x * 1664525u + 1013904223u;
  return keys;
}

void SortKeys_engine(benchmark::State& state) {
  std::vector<u32> source = Keys();
  std::vector<void*> pointers(source.size());
  for (auto _ : state) {
    std::vector<u32> keys = source;
    QuickSortKeys(keys.data(), pointers.data(), 0, int(keys.size()) - 1);
    benchmark::DoNotOptimize(keys.data());
  }
}

void SortKeys_reference(benchmark::State& state) {
  std::vector<u32> source = Keys();
  std::vector<std::pair<u32, void*>> pairs(source.size());
  for (auto _ : state) {
    for (size_t i = 0; i < source.size(); ++i) pairs[i] = {source[i], nullptr};
    std::sort(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(pairs.data());
  }
}

}  // namespace

BENCHMARK(Lookup_engine<1026>)->Name("Lookup/engine");
BENCHMARK(Lookup_reference)->Name("Lookup/reference");
BENCHMARK(Lookup_engine<Count>)->Name("LookupFull/engine");
BENCHMARK(Lookup_reference)->Name("LookupFull/reference");
BENCHMARK(SortKeys_engine)->Name("SortKeys/engine");
BENCHMARK(SortKeys_reference)->Name("SortKeys/reference");

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
