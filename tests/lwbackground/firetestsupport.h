// Shared pieces of the fire suites: a particle controller that notes what it is given to emit, a
// flame particle template for it in a scene, and a hero that stands still (its own frame does
// nothing, so the tests set its control flags).
#pragma once

#include <utility>
#include <vector>

#include "LWBackground/zlwhero.h"
#include "engine/geomsbase/zparticlecontroller.h"
#include "engine/zstdlib/zvec3.h"
#include "tools/scenewriter/scenewriter.h"

class CountingParticles : public ZParticleController {
 public:
  static constexpr u32 TypeId = 0x2F7520;
  struct Particle {
    int index;
    ZVec3 position;
    ZVec3 velocity;
    ZTime born;
  };
  using ZParticleController::ZParticleController;
  void Emit(int index, const float* position, const float* velocity, ZTime time) override {
    particles.push_back(
        {index, {position[0], position[1], position[2]}, {velocity[0], velocity[1], velocity[2]}, time});
  }
  // The particles noted since the last call.
  std::vector<Particle> Take() { return std::exchange(particles, {}); }

  std::vector<Particle> particles;
};

class StillHero : public ZLWHERO {
 public:
  static constexpr u32 TypeId = 0x2F7521;
  StillHero(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZLWHERO(info, name, node) {}
  void FrameUpdate() override {}
};

// Adds the counting controller "Particles" and the template "Flames" to the scene; answers the
// template's GeomRef.
u32 AddFlameParticles(SceneWriter& scene);
