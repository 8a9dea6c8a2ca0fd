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

// Blocks as the draw base's arena hands them out: carved once, then given back and taken again
// without reaching the system.
class ArenaLikeSource : public ZDrawMemorySource {
 public:
  ~ArenaLikeSource() override {
    for (void* block : m_free) free(block);
  }
  void* Allocate(u32 size) override {
    if (m_free.empty()) return malloc(size);
    void* block = m_free.back();
    m_free.pop_back();
    return block;
  }
  void Free(void* block, u32) override { m_free.push_back(block); }

 private:
  std::vector<void*> m_free;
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
  ArenaLikeSource source;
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
