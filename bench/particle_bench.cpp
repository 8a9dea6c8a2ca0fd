// One frame of template particles: the controller's update (ageing out, batch times) plus
// evaluating every live particle by the closed-form laws, as the renderer does, against the same
// particles kept in a plain array and stepped by explicit Euler with drag. Steady emission keeps
// 100, 1,000 and 4,096 particles alive (4,096 is the pool's limit); the cost per particle should
// stay flat across the sizes.
#include <memory>
#include <vector>

#include "bench/benchratio.h"
#include "bench/benchsystem.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/particlelaw.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/geomsbase/zparticletemplate.h"
#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Runs the same steady emission through the engine's particle pool and through a plain array, and
// times one frame of each. ParticleScene advances the clock, emits, updates the controller, then
// walks the template's chain of blocks and evaluates the particles in it. PlainParticles takes its
// colours from that template's ramp but keeps and steps its own state. Both frames return a sum
// over the particles' results, which the benchmarks consume so the work cannot be optimised away.
constexpr ZTime FrameTicks = 16;  // 1/64 s
constexpr float FrameSeconds = float(FrameTicks) / 1024.0f;
constexpr float Life = 1.0f;
// Must stay Life / FrameSeconds: 1 / 0.015625 = 64. If only one of the three changes, the emission
// no longer keeps the requested count alive.
constexpr int FramesPerLife = 64;
constexpr float Friction = 0.5f;
const ZVec3 Gravity = {0.0f, -982.0f, 0.0f};

ZVec3 StartVelocity(u32 serial) { return {float(serial % 7), 400.0f, float(serial % 5)}; }

// Emits count / FramesPerLife particles a frame on average, so that count stay alive.
class SteadyEmission {
 public:
  explicit SteadyEmission(int count) : m_count(count) {}
  template <class EmitOne>
  void Frame(EmitOne emit) {
    // The remainder carries over, so counts that 64 doesn't divide still average out. For 100, the
    // first frame owes 100, emits 1 and keeps 36; the next owes 136, emits 2 and keeps 8. After 64
    // frames exactly 100 have been emitted.
    for (m_owed += m_count; m_owed >= FramesPerLife; m_owed -= FramesPerLife) emit(m_serial++);
  }

 private:
  int m_count;
  int m_owed = 0;
  u32 m_serial = 0;
};

// A scene with one controller and one template, in a database installed in the system interface.
class ParticleScene {
 public:
  ParticleScene() {
    m_system.ResetInputState();
    ZEngineDataBase::ResolveClassInfos();
    m_database = new ZEngineDataBase("bench");
    m_store = new GeomBuffer(8 * GeomBuffer::NodeStride, 1u << 16, GeomBuffer::MemberListBytes, 8192);
    m_database->SetGeomStore(m_store);
    m_system.SetEngine(m_database);
    controller = static_cast<ZParticleController*>(
        m_store->CreateGeomByClassName("Particles", "ZParticleController", nullptr, nullptr)->GetOwner());
    controller->PreInit();
    tmpl = static_cast<ZParticleTemplate*>(
        m_store->CreateGeomByClassName("Dust", "ZParticleTemplate", nullptr, nullptr)->GetOwner());
    ReadTemplate();
    u32 ref = 0;
    // The index found here is what Emit and GetEntry are given to reach this template's particles.
    tmpl->GetRootRef(&ref, &index);
  }
  ~ParticleScene() {
    for (u32 i = 1; i <= 8; ++i) {
      ZBaseGeom* node = m_store->NodeFromIndex(i);
      if (!node->Has(ZBaseGeom::Free) && node->GetOwner()) node->Delete();
    }
    m_system.SetEngine(nullptr);
  }

  // One frame: the clock, the frame's emission, the update and every particle by the laws.
  float Frame(SteadyEmission& emission) {
    // The clock moves first, so new particles are stamped with this frame's time.
    m_system.Advance(FrameTicks);
    emission.Frame([this](u32 serial) {
      ZVec3 position = {0.0f, 0.0f, 0.0f}, velocity = StartVelocity(serial);
      controller->Emit(index, &position.x, &velocity.x, m_system.GetEngineTime());
    });
    controller->Update();
    float sink = 0.0f;
    // Blocks are linked by number, and number 0 ends the chain.
    for (u32 number = controller->GetEntry(index).head; number; number = controller->Block(number).next) {
      const ParticleBatch& batch = controller->Block(number).batch;
      for (u32 i = 0; i < batch.count; ++i) {
        ParticleSample sample = EvaluateParticle(batch, batch.particles[i]);
        sink += sample.position.y + sample.size + sample.angle + float(sample.colour & 0xFF);
      }
    }
    return sink;
  }
  int Live() {
    int live = 0;
    for (u32 number = controller->GetEntry(index).head; number; number = controller->Block(number).next)
      live += int(controller->Block(number).count);
    return live;
  }

  ZParticleController* controller;
  ZParticleTemplate* tmpl;
  s32 index = 0;

 private:
  void ReadTemplate() {
    DBLKWriter block(EngineAlloc(64), 64);
    for (float value :
         {Gravity.x, Gravity.y, Gravity.z, Friction, Life, 0.0f, 10.0f, 5.0f, 90.0f, 0.0f, 0.0f, 0.0f})
      block.WriteFloat(value);
    block.WriteBool(true);
    block.WriteText(DBLK_FILE, "");
    block.WriteGeomRef(0);
    block.WriteString("");
    block.WriteFloat(1.0f);
    // These 32 floats alone need 128 bytes, more than the 64 allocated above, so the block is
    // asked from the writer afterwards instead of keeping the first pointer.
    for (int i = 0; i < 32; ++i) block.WriteFloat(float(i * 8));
    block.WriteLong(7);
    block.WriteGroup();
    DBLK reader(block.GetBlock());
    tmpl->ReadProperties(&reader);
    // Freed only after ReadProperties, because the reader works on this block.
    EngineFree(block.GetBlock());
  }

  BenchSystem m_system;
  ZEngineDataBase* m_database;
  GeomBuffer* m_store;
};

// The reference: the same particles with their state stepped every frame.
struct PlainParticle {
  ZVec3 position, velocity;
  float age, size, angle;
};

class PlainParticles {
 public:
  // The ramp is held by pointer, so the scene has to outlive this object.
  explicit PlainParticles(const ParticleScene& scene) : m_ramp(scene.tmpl->GetRamp()) {
    m_particles.reserve(ParticlePool::BlockCount * ParticleBlock::Capacity);
  }
  float Frame(SteadyEmission& emission) {
    emission.Frame([this](u32 serial) {
      // Emission stops at the reserved capacity, so the array never reallocates during a timed
      // frame.
      if (m_particles.size() < m_particles.capacity())
        m_particles.push_back({{0.0f, 0.0f, 0.0f}, StartVelocity(serial), 0.0f, 10.0f, 0.0f});
    });
    float sink = 0.0f;
    for (size_t i = 0; i < m_particles.size();) {
      PlainParticle& p = m_particles[i];
      p.age += FrameSeconds;
      if (p.age >= Life) {
        // The last particle fills the gap and i stays put, so the moved particle is still stepped
        // this frame. Order is not kept.
        p = m_particles.back();
        m_particles.pop_back();
        continue;
      }
      // Velocity is stepped before position, which then uses the new value. In a first step, y
      // velocity goes from 400 to 400 + (-982 - 200) / 64 = 381.5, and y moves by about 5.96.
      p.velocity += (Gravity - p.velocity * Friction) * FrameSeconds;
      p.position += p.velocity * FrameSeconds;
      p.size += 5.0f * FrameSeconds;
      // 90 degrees a second in radians, matching the 90 written by ReadTemplate.
      p.angle += 1.5707964f * FrameSeconds;
      // Expired particles are already gone, so the oldest age here is 63/64 and the highest index
      // 125.
      u32 colour = m_ramp[int(127.0f * p.age / Life)];
      sink += p.position.y + p.size + p.angle + float(colour & 0xFF);
      ++i;
    }
    return sink;
  }
  int Live() const { return int(m_particles.size()); }

 private:
  const u32* m_ramp;
  std::vector<PlainParticle> m_particles;
};

// Seconds per live particle, as a counter.
void CountParticles(benchmark::State& state, int live) {
  state.counters["live"] = live;
  // The inverted rate gives time / (iterations * live): 20 microseconds a frame with 1,000 live is
  // 20 ns each.
  state.counters["s_per_particle"] = benchmark::Counter(
      double(live), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <int Count>
void Frame_engine(benchmark::State& state) {
  ParticleScene scene;
  SteadyEmission emission(Count);
  // Two lifetimes run untimed, so the population has levelled off before measuring starts.
  for (int i = 0; i < 2 * FramesPerLife; ++i) scene.Frame(emission);
  for (auto _ : state) benchmark::DoNotOptimize(scene.Frame(emission));
  CountParticles(state, scene.Live());
}

template <int Count>
void Frame_reference(benchmark::State& state) {
  ParticleScene scene;
  PlainParticles particles(scene);
  SteadyEmission emission(Count);
  for (int i = 0; i < 2 * FramesPerLife; ++i) particles.Frame(emission);
  for (auto _ : state) benchmark::DoNotOptimize(particles.Frame(emission));
  CountParticles(state, particles.Live());
}

}  // namespace

BENCHMARK(Frame_engine<100>)->Name("Frame100/engine");
BENCHMARK(Frame_reference<100>)->Name("Frame100/reference");
BENCHMARK(Frame_engine<1000>)->Name("Frame1000/engine");
BENCHMARK(Frame_reference<1000>)->Name("Frame1000/reference");
BENCHMARK(Frame_engine<4096>)->Name("Frame4096/engine");
BENCHMARK(Frame_reference<4096>)->Name("Frame4096/reference");

int main(int argc, char** argv) {
  ZSysComWintel log;
  // Built before any benchmark runs, since each scene allocates from the engine while it is set
  // up.
  ZSysMemWintel memory(nullptr, -1, 0);
  return RunWithRatios(argc, argv);
}
