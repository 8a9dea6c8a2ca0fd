// A frame's draw items in material order, each setting the states of its material: through the
// renderer's state cache, which sends a state only when it changes, against sending every state
// to the device as the reference.
#include <benchmark/benchmark.h>

#include "bench/benchratio.h"
#include "engine/drawing/_wintel/renderd3d/zd3dstatecache.h"
#include "platform/d3d8/recordingdevice.h"
#include "platform/d3d8/recordingobject.h"

namespace {

constexpr int Items = 2000;
constexpr int ItemsPerMaterial = 25;  // sorted draw lists keep a material's items together

struct MaterialStates {
  u32 blend, source, destination, zWrite, cull, fog;
};

constexpr MaterialStates Materials[4] = {
    {0, 2, 1, 1, 2, 1}, {1, 5, 6, 1, 2, 1}, {1, 5, 2, 0, 1, 0}, {1, 1, 3, 1, 2, 1}};

class Device {
 public:
  Device() {
    m_object = d3d8::RecordingObject::Create();
    d3d8::PresentParameters params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 64;
    d3d8::Device* device = nullptr;
    m_object->CreateDevice(0, d3d8::DeviceType::Hal, nullptr, d3d8::Create::HardwareVertexProcessing, &params,
                           &device);
    m_device = device;
  }
  ~Device() {
    m_device->Release();
    m_object->Release();
  }
  d3d8::Device* get() const { return m_device; }
  // The recording backend keeps every call: drop them between frames in both arms alike.
  void EndFrame() { m_object->Log().Clear(); }

 private:
  d3d8::RecordingObject* m_object;
  d3d8::Device* m_device;
};

template <class Set>
void DrawFrame(Set set) {
  using d3d8::RenderState;
  for (int item = 0; item < Items; ++item) {
    const MaterialStates& m = Materials[(item / ItemsPerMaterial) % 4];
    set(RenderState::AlphaBlendEnable, m.blend);
    set(RenderState::SrcBlend, m.source);
    set(RenderState::DestBlend, m.destination);
    set(RenderState::ZWriteEnable, m.zWrite);
    set(RenderState::CullMode, m.cull);
    set(RenderState::FogEnable, m.fog);
  }
}

void BM_StateCache(benchmark::State& state) {
  Device device;
  ZD3DStateCache& cache = D3DStateCache();
  for (auto _ : state) {
    cache.WriteDefaults();
    DrawFrame([&](d3d8::RenderState s, u32 v) { cache.SetRenderState(device.get(), s, v); });
    device.EndFrame();
  }
}
BENCHMARK(BM_StateCache)->Name("MaterialStates/engine");

void BM_StateCache_Reference(benchmark::State& state) {
  Device device;
  for (auto _ : state) {
    DrawFrame([&](d3d8::RenderState s, u32 v) { device.get()->SetRenderState(s, v); });
    device.EndFrame();
  }
}
BENCHMARK(BM_StateCache_Reference)->Name("MaterialStates/reference");

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
