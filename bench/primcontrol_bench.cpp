// The primitive control handing a mesh's strip triangles to a sink, every index and field read
// through its checked access to the primitive buffer, against the same strip walk over plain
// arrays that checks nothing.
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zprimstrips.h"
#include "engine/drawing/ztrianglesink.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

using R = ZPrimRecord;

constexpr int Strips = 64;
constexpr int StripLength = 400;  // with a repeated index every 50, so the strips split into runs
constexpr int Vertices = 4096;

// Sums the corners it is handed, so that no triangle can be skipped.
class SummingSink : public ZTriangleSink {
 public:
  float* AddTriangle(u32) override {
    for (float value : m_slot) sum += value;
    return m_slot;
  }
  float sum = 0;

 private:
  float m_slot[9] = {};
};

std::vector<u16> StripIndices() {
  std::vector<u16> block = {u16(Strips)};
  for (int s = 0; s < Strips; ++s) {
    block.push_back(StripLength);
    for (int i = 0; i < StripLength; ++i) block.push_back(u16((s * 37 + i - i / 50) % Vertices));
  }
  return block;
}

std::vector<float> Positions() {
  std::vector<float> positions;
  for (int i = 0; i < Vertices; ++i)
    positions.insert(positions.end(), {float(i), float(i & 7), float(i >> 3)});
  return positions;
}

// A buffer of one mesh: header, record, vertices, index block.
u8* MeshBuffer(u32* meshOffset, u32* capacity) {
  std::vector<u16> indices = StripIndices();
  std::vector<float> positions = Positions();
  u32 vertices = 8 + R::MeshBytes, block = vertices + Vertices * R::VertexBytes;
  *capacity = block + u32(indices.size() * 2);
  auto* buffer = static_cast<u8*>(EngineAlloc(*capacity));
  memset(buffer, 0, *capacity);
  R::Put<u32>(buffer, R::StaticEndAt, *capacity);
  *meshOffset = 8;
  u8* mesh = buffer + 8;
  R::Put<u16>(mesh, R::VertexCountAt, Vertices);
  R::Put<u32>(mesh, R::VerticesAt, vertices);
  R::Put<u32>(mesh, R::IndicesAt, block);
  R::Put<u32>(mesh, R::IndexWordsAt, u32(indices.size()));
  R::Put<u32>(mesh, R::VertexSetsAt, 1);
  for (int i = 0; i < Vertices; ++i) memcpy(buffer + vertices + i * R::VertexBytes, &positions[i * 3], 12);
  memcpy(buffer + block, indices.data(), indices.size() * 2);
  return buffer;
}

void EmitStrips_engine(benchmark::State& state) {
  auto* log = new ZSysComWintel();
  new ZSysMemWintel(0, -1, 0);
  auto* system = new BenchSystem();
  auto* renderer = new ZRenderD3DDll();
  auto* prims = new ZPrimControlWintel();
  renderer->SetPrimControl(prims);
  system->InstallRenderer(renderer);
  u32 mesh = 0, capacity = 0;
  // Made before the call: the order in which a call's arguments are worked out is the compiler's,
  // and the capacity is only known once the buffer is.
  u8* buffer = MeshBuffer(&mesh, &capacity);
  renderer->SetPrimBuffer(buffer, capacity);
  SummingSink sink;
  for (auto _ : state) {
    prims->EmitTriangles(&sink, mesh);
    benchmark::DoNotOptimize(sink.sum);
  }
  system->InstallRenderer(nullptr);
  delete renderer;
  delete system;
  log->Release();
  delete SysMem;
  delete log;
}

void EmitStrips_reference(benchmark::State& state) {
  std::vector<u16> block = StripIndices();
  std::vector<float> positions = Positions();
  SummingSink sink;
  for (auto _ : state) {
    const u16* at = block.data() + 1;
    for (int s = 0; s < block[0]; ++s) {
      u32 length = *at++;
      for (u32 first = 0; first < length;) {
        u32 end = first + 1;
        while (end < length && at[end] != at[end - 1]) ++end;
        for (u32 j = first; j + 2 < end; ++j) {
          u32 odd = (j - first) & 1;
          u32 corner[3] = {at[j], at[j + 1 + odd], at[j + 2 - odd]};
          float* slot = sink.AddTriangle(TRIKIND_STRIP);
          for (int k = 0; k < 3; ++k) memcpy(slot + 3 * k, &positions[corner[k] * 3], 12);
        }
        first = end;
      }
      at += length;
    }
    benchmark::DoNotOptimize(sink.sum);
  }
}

BENCHMARK(EmitStrips_engine)->Name("EmitStripTriangles/engine");
BENCHMARK(EmitStrips_reference)->Name("EmitStripTriangles/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
