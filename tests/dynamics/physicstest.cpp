/*
 * Implements the fixture and fakes that the physics tests share. The constructor builds the root
 * room first and then the renderer with its collision object and primitive control, so that a body
 * made later finds them all. The sound and primitive fakes answer from tables that a test fills,
 * and an entry that is missing reads as 0 or false.
 */
#include "tests/dynamics/physicstest.h"

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/dynamics/bodysound.h"

u32 TestSound::FindMaterial(const char* pattern) {
  auto found = materials.find(pattern);
  return found == materials.end() ? 0 : found->second;
}

// A pair matches in either order, and material 0 never maps to a sound.
u32 TestSound::GetMaterialMapping(u32 a, u32 b) {
  if (!a || !b) return 0;
  for (const Mapping& m : mappings) {
    if ((m.a == a && m.b == b) || (m.a == b && m.b == a)) return m.sound;
  }
  return 0;
}

u32 TestSound::FindInSoundSet(u32 soundSet, const char* name) {
  auto found = setEntries.find({soundSet, name});
  return found == setEntries.end() ? 0 : found->second;
}

u32 TestSound::CreatePositionalSoundObject(ZGEOM* geom, u32 soundRef, const ZVec3* direction,
                                           const ZVec3& position) {
  u32 soundId = ZDllSoundWintel::CreatePositionalSoundObject(geom, soundRef, direction, position);
  started.push_back(soundId);
  startedOn.push_back(geom);
  return soundId;
}

// Marks the record as queued without a real play buffer.
bool TestSound::Addnewplaybuffer(ZSoundObject* record) {
  record->state = SOUNDSTATE_QUEUED;
  return true;
}

bool TestPrims::GetPrimMaterialIndex(u32 primitive, u32* materialIndex) {
  auto found = materialIndices.find(primitive);
  if (found == materialIndices.end()) return false;
  *materialIndex = found->second;
  return true;
}

PhysicsTest::PhysicsTest(u32 nodes, u32 objectBytes) : SceneTest(nodes, objectBytes) {
  ZEngineDataBase::ResolveClassInfos();
  root = static_cast<ZROOM*>(Make("ROOT", "ZROOM")->GetOwner());
  database->SetRootGroup(root);
  renderer->SetCollisionObject(collision);
  renderer->SetPrimControl(prims);
  system->InstallRenderer(renderer);
  system->SetEngineTime(1000);
  // The rate limit is shared by all bodies, so one test's sounds could silence the next.
  ResetBodySoundRateLimit();
}

PhysicsTest::~PhysicsTest() {
  system->InstallSound(nullptr);
  // The system must drop the renderer before it is deleted.
  system->InstallRenderer(nullptr);
  delete renderer;
  database->SetRootGroup(nullptr);
}

void PhysicsTest::AddFloor(float y, float half, u32 owner) {
  collision->strips.push_back(
      {owner, {{-half, y, -half}, {half, y, -half}, {-half, y, half}, {half, y, half}}});
}

// The particle count stays; only constraints and positions are cleared.
void ClearRigidBody(ConstrainedParticleSystem* system) {
  system->SetNumConstraints(0);
  system->SetNumSpecConstraints(0);
  for (s32 i = 0; i < system->GetNumParticles(); ++i) system->PlaceParticle(i, {0, 0, 0});
}
