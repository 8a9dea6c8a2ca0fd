// Shared set-up of the physics suite: a running scene with a root room, a renderer whose collision
// object hands out the strips a test lays down and whose primitive control names materials, and a
// sound module with a bank of materials, mappings and sound sets written in code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/soundengine/_wintel/zdllsoundwintel.h"
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/geomsbase/zroom.h"
#include "tests/enginedata/enginetestsupport.h"
#include "tests/enginedata/fakecollision.h"

// Materials and sound sets by name, mappings between two materials.
class TestSound : public ZDllSoundWintel {
 public:
  struct Mapping {
    u32 a, b, sound;
  };
  u32 FindMaterial(const char* pattern) override;
  u32 GetMaterialMapping(u32 a, u32 b) override;
  u32 FindInSoundSet(u32 soundSet, const char* name) override;
  u32 CreatePositionalSoundObject(ZGEOM* geom, u32 sound, const ZVec3* direction,
                                  const ZVec3& position) override;
  // Every start succeeds and keeps the sound asked for: the offsets are the test's own, no bank's.
  bool Addnewplaybuffer(ZSoundObject* record) override;
  // The record of the i-th started sound.
  ZSoundObject* Started(size_t i) { return GetSoundObject(started.at(i)); }

  std::map<std::string, u32> materials;
  std::vector<Mapping> mappings;
  std::map<std::pair<u32, std::string>, u32> setEntries;
  // The ids of the started sounds, and the geoms they started on.
  std::vector<u32> started;
  std::vector<ZGEOM*> startedOn;
};

// Primitives whose material index a test sets.
class TestPrims : public ZPrimControlWintel {
 public:
  bool GetPrimMaterialIndex(u32 primitive, u32* materialIndex) override;
  std::map<u32, u32> materialIndices;
};

class PhysicsTest : public SceneTest {
 protected:
  // A store of the nodes and object bytes (the scene suite's defaults).
  explicit PhysicsTest(u32 nodes = NodeCount, u32 objectBytes = ObjectBytes);
  ~PhysicsTest() override;

  // A square floor of two triangles at the height, from -half to half on x and z, owned by the geom,
  // its front (the face the renderer draws) up.
  void AddFloor(float y, float half, u32 owner);
  // The sound module takes part from now on.
  void InstallSound() { system->InstallSound(&sound); }

  ZROOM* root;
  ZRenderD3DDll* renderer = new ZRenderD3DDll();
  FakeCollision* collision = new FakeCollision();
  TestPrims* prims = new TestPrims();
  TestSound sound;
};

// Takes a rigid-body system's constraints away and puts every particle at the origin, at rest.
void ClearRigidBody(ConstrainedParticleSystem* system);
