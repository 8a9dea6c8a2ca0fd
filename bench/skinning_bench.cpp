// Characters deformed on the processor: one frame of a 4,000-vertex skinned mesh with up to four
// bones a vertex, through the vector loop over the records the handler keeps ready (its palette
// rewritten each frame, as the drawer does), against the plain loop over the stored vertices.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/benchratio.h"
#include "engine/drawing/_wintel/renderd3d/zbonesswdrawerd3d.h"
#include "engine/drawing/_wintel/renderd3d/zskinswhandlerd3d.h"

namespace {

constexpr u32 Vertices = 4000;
constexpr u32 Bones = 26;

struct Mesh {
  Mesh() : palette(std::make_unique<ZBonesSWDrawerD3D::Palette>()), out(Vertices * 36) {
    u32 seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return float((seed >> 16) & 0x7FFF) / 32768.0f;
    };
    for (u32 i = 0; i < Bones * 12; ++i) palette->floats[i] = next() * 2.0f - 1.0f;
    for (u32 i = 0; i < Vertices; ++i) {
      ZSkinVertex vertex = {};
      vertex.position = {next(), next(), next()};
      vertex.normal = {next(), next(), next()};
      vertex.weights[0] = 0.4f;
      vertex.weights[1] = i % 2 ? 0.3f : 0.6f;
      vertex.weights[2] = i % 2 ? 0.2f : 0.0f;
      for (u8& bone : vertex.bones) bone = u8(u32(next() * Bones) % Bones * 3);
      stored.push_back(vertex);
      records.push_back(ZSkinSWHandlerD3D::MakeRecord(vertex));
    }
  }
  std::unique_ptr<ZBonesSWDrawerD3D::Palette> palette;
  std::vector<ZSkinVertex> stored;
  std::vector<ZSkinRecordSSE> records;
  std::vector<u8> out;
};

void BM_SkinningSSE(benchmark::State& state) {
  Mesh mesh;
  auto rewritten = std::make_unique<ZBonesSWDrawerD3D::PaletteSSE>();
  for (auto _ : state) {
    ZBonesSWDrawerD3D::RewriteForSSE(*mesh.palette, rewritten.get());
    ZBonesSWDrawerD3D::DeformSSE(mesh.records.data(), Vertices, *rewritten, mesh.out.data());
    benchmark::DoNotOptimize(mesh.out.data());
  }
}
BENCHMARK(BM_SkinningSSE)->Name("ProcessorSkinning/engine");

void BM_SkinningPlain(benchmark::State& state) {
  Mesh mesh;
  for (auto _ : state) {
    ZBonesSWDrawerD3D::DeformPlain(reinterpret_cast<const u8*>(mesh.stored.data()), Vertices, *mesh.palette,
                                   mesh.out.data());
    benchmark::DoNotOptimize(mesh.out.data());
  }
}
BENCHMARK(BM_SkinningPlain)->Name("ProcessorSkinning/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
