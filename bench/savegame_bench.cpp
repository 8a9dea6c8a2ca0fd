// The save-game writer's typed writes into chunked buffers over a save block, and the reader's
// typed reads, against appending to and reading from plain byte vectors.
#include <cstring>
#include <vector>

#include "bench/benchratio.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

namespace {

constexpr int Records = 20000;
constexpr int Buffers = 4;
constexpr u32 BlockSize = 4000000;

// Records of a word, a float and a byte, spread over several buffers as the subsystems write them.
void TypedWrites_engine(benchmark::State& state) {
  std::vector<u8> block(BlockSize);
  for (auto _ : state) {
    ZSaveGame writer(block.data(), BlockSize);
    for (int i = 0; i < Records; ++i) {
      writer.SelectBuffer(SAVEBUFFER_GEOMSDATA + i % Buffers);
      writer.Write(s32(i))->Write(float(i))->Write(u8(i));
    }
    benchmark::DoNotOptimize(writer.GetPosition());
  }
}

void TypedWrites_reference(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<u8> buffers[Buffers];
    for (int i = 0; i < Records; ++i) {
      std::vector<u8>& buffer = buffers[i % Buffers];
      s32 word = i;
      float value = float(i);
      u8 byte = u8(i);
      buffer.insert(buffer.end(), reinterpret_cast<u8*>(&word), reinterpret_cast<u8*>(&word) + 4);
      buffer.insert(buffer.end(), reinterpret_cast<u8*>(&value), reinterpret_cast<u8*>(&value) + 4);
      buffer.push_back(byte);
    }
    benchmark::DoNotOptimize(buffers[0].data());
  }
}

// Hands a loop's result to the harness by a copy: taking the accumulator's own address would make
// every call the loop might make (the reader's rare past-the-end path) a reason to keep it in
// memory, a cost of the measurement rather than of the reads.
void Keep(s64 sum) { benchmark::DoNotOptimize(sum); }

std::vector<u8> RecordBytes() {
  ZSaveGame writer;
  writer.SelectBuffer(SAVEBUFFER_GEOMSDATA);
  for (int i = 0; i < Records; ++i) writer.Write(s32(i))->Write(float(i))->Write(u8(i));
  return writer.GetBuffer(SAVEBUFFER_GEOMSDATA);
}

// Reads the records back as a loader does: the fields of each record at once (TypedReads), or one
// typed read per field (FieldReads).
template <bool WholeRecords>
void Reads_engine(benchmark::State& state) {
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_GEOMSDATA, RecordBytes());
  for (auto _ : state) {
    reader.SelectBuffer(SAVEBUFFER_GEOMSDATA);
    reader.SetPosition(0);
    s64 sum = 0;
    for (int i = 0; i < Records; ++i) {
      s32 word;
      float value;
      u8 byte;
      if constexpr (WholeRecords) {
        reader.ReadRecord(&word, &value, &byte);
      } else {
        reader.Read(&word);
        reader.Read(&value);
        reader.Read(&byte);
      }
      sum += word + byte + s64(value);
    }
    Keep(sum);
  }
}

void TypedReads_reference(benchmark::State& state) {
  std::vector<u8> bytes = RecordBytes();
  for (auto _ : state) {
    size_t at = 0;
    s64 sum = 0;
    for (int i = 0; i < Records; ++i) {
      s32 word;
      float value;
      memcpy(&word, &bytes[at], 4);
      memcpy(&value, &bytes[at + 4], 4);
      sum += word + bytes[at + 8] + s64(value);
      at += 9;
    }
    Keep(sum);
  }
}

}  // namespace

BENCHMARK(TypedWrites_engine)->Name("TypedWrites/engine");
BENCHMARK(TypedWrites_reference)->Name("TypedWrites/reference");
BENCHMARK(Reads_engine<true>)->Name("TypedReads/engine");
BENCHMARK(TypedReads_reference)->Name("TypedReads/reference");
BENCHMARK(Reads_engine<false>)->Name("FieldReads/engine");
BENCHMARK(TypedReads_reference)->Name("FieldReads/reference");

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
