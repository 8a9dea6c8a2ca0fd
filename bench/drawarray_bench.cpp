// A frame's worth of draw records taken and given back: the drawing core's draw array over its page
// pool against the general heap it keeps the frame away from.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/benchratio.h"
#include "engine/drawing/zdrawarray.h"

namespace {

constexpr int Records = 2000;

// A record of a view's room size.
struct Record {
  u32 words[9] = {};
};

class HeapSource : public ZDrawMemorySource {
 public:
  void* Allocate(u32 size) override { return malloc(size); }
  void Free(void* block, u32) override { free(block); }
};

// Take every record, give back every other one, take those again, give back all.
template <class Take, class Give>
void Churn(std::vector<Record*>& records, Take take, Give give) {
  for (Record*& record : records) record = take();
  for (size_t i = 0; i < records.size(); i += 2) give(records[i]);
  for (size_t i = 0; i < records.size(); i += 2) records[i] = take();
  for (Record* record : records) give(record);
}

void BM_DrawArray(benchmark::State& state) {
  HeapSource source;
  ZDrawPagePool pool;
  pool.SetMemorySource(&source);
  ZDrawArray<Record> array(&pool);
  std::vector<Record*> records(Records);
  for (auto _ : state) {
    Churn(
        records, [&] { return array.New(); }, [&](Record* record) { array.Free(record); });
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_DrawArray)->Name("DrawArrayChurn/engine");

void BM_DrawArray_Reference(benchmark::State& state) {
  std::vector<Record*> records(Records);
  for (auto _ : state) {
    Churn(
        records, [] { return new (malloc(sizeof(Record))) Record(); }, [](Record* record) { free(record); });
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_DrawArray_Reference)->Name("DrawArrayChurn/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
