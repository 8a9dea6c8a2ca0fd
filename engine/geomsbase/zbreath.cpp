/*
 * Keeps breath requests apart from their drawing: Breathe only counts a pending puff on the
 * character's head binding, and DrawBinding later turns it into particles at the mouth's place at
 * that time. A puff is four particles held in parallel sim and render arrays, which Advance moves,
 * fades and removes whenever the binding is drawn.
 */
#include "engine/geomsbase/zbreath.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"

ZGEOM_CLASSINFO(ZBreath, "ZSTDOBJ", ZBreath::TypeId, 0);

namespace {

const ZVec3 Mouth = {15.0f, 0.0f, 4.0f};
// Points the puffs keep clear of (the face, and the chest below it), in the bone frame.
const ZVec3 FacePoint = {0.0f, 0.0f, 10.0f};
const ZVec3 ChestPoint = {0.0f, 0.0f, -50.0f};

// Inside the radius the offset grows by (edge - distance) * strength. With the chest values 50, 51
// and 0.02, a particle at distance 40 gains 0.22 of its offset and ends at 48.8; at the exact
// centre the offset is zero and nothing moves.
void PushAway(ZVec3& position, const ZVec3& point, float radius, float edge, float strength) {
  const ZVec3 offset = position - point;
  const float distance = offset.Length();
  if (distance < radius) position += offset * ((edge - distance) * strength);
}

}  // namespace

void ZBreath::Breathe(ZGEOM* character) {
  const ZTime now = EngineNow();
  for (u32 i = 0; i < m_bindingCount; ++i) {
    if (ZTimeSub(now, m_table[i]->requestTime) > IdleTicks) RemoveBinding(int(i));
  }
  if (ZBaseGeom* node = GetNode()) node->SetTreeHidden(true);
  if (!character) return;
  // A character already in the table gets one more pending puff instead of a second binding.
  const int found = FindBinding(RefOf(character), HeadBone);
  if (found >= 0) {
    ++Binding(found).pending;
    return;
  }
  const int added = AddBinding(character, HeadBone, now);
  if (added >= 0) Binding(added).pending = 1;
}

void ZBreath::EmitPuff(BoneBinding& binding, const ZMat3& mat, const ZVec3& mouth) {
  // Bias and base are drawn once per puff, so its four particles share a drift while the values
  // below spread them.
  const float bias = EngineRandomUnit() > 0.25f ? -0.25f : 0.0f;
  const float base = EngineRandomUnit();
  for (int k = 0; k < 4; ++k) {
    BoneParticleRender& render = binding.render[binding.count];
    BoneParticleSim& sim = binding.sim[binding.count];
    ++binding.count;
    render = {};
    render.size = EngineRandomUnit() + 0.1f;
    sim.age = 0;
    sim.alpha = 63.0f;
    sim.growth = EngineRandomUnit() * 0.25f + 0.25f;
    ZVec3 velocity;
    velocity.x = EngineRandomUnit() * 1.5f + base;
    velocity.y = (2.0f * EngineRandomUnit() - 1.0f) * 0.0625f;
    velocity.z = (2.0f * EngineRandomUnit() - 1.0f) * 0.125f + bias;
    sim.velocity = mat.LocalToParent(velocity);
    sim.position = mouth;
    sim.emission = mouth;
  }
}

void ZBreath::DrawBinding(int index, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat, const ZVec3& pos) {
  (void)carrier;
  BoneBinding& binding = Binding(index);
  const ZVec3 mouth = BoneToWorld(mat, pos, Mouth);
  // Taking the request off before the room check lets the loop end even when the buffer is full.
  // With 8 particles, a puff fits while at most 4 are alive.
  while (binding.pending > 0) {
    --binding.pending;
    // A request beyond what the buffer holds is consumed without a puff.
    if (binding.count > m_particles - 4) continue;
    EmitPuff(binding, mat, mouth);
    binding.requestTime = EngineNow();
  }
  if (binding.count == 0) {
    RemoveBinding(index);
    return;
  }
  Advance(binding, mat, pos, mouth);
  AddDrawItem(view, binding);
}

void ZBreath::Advance(BoneBinding& binding, const ZMat3& mat, const ZVec3& pos, const ZVec3& mouth) {
  const float t = FrameSteps();
  const int steps = int(t);
  // For whole steps this is the sum 1 + 2 + ... + t: 3 steps give 6 and add 0.075 to the y
  // velocity.
  const float w = t < 1.0f ? t : t * (t + 1.0f) * 0.5f;
  const ZVec3 face = BoneToWorld(mat, pos, FacePoint);
  const ZVec3 chest = BoneToWorld(mat, pos, ChestPoint);
  for (int i = 0; i < binding.count;) {
    BoneParticleSim& sim = binding.sim[i];
    BoneParticleRender& render = binding.render[i];
    // The puff leaves with the head: the mouth's movement since emission carries over once.
    if (sim.age == 1) {
      const ZVec3 moved = mouth - sim.emission;
      sim.velocity += moved;
      sim.position += moved;
    }
    ++sim.age;
    if (sim.alpha <= 0.0f) {
      // The index is not advanced after a removal, so the same slot is looked at again.
      RemoveParticle(binding, i);
      continue;
    }
    // Alpha, 63 at most, fills the top six bits above a constant white: 63 gives 0xFCFFFFFF.
    render.colour = u32(s32(sim.alpha)) * 0x4000000u + 0xFFFFFFu;
    render.size += t * sim.growth;
    for (int s = 0; s < steps; ++s) {
      sim.position.x += sim.velocity.x;
      sim.position.z += sim.velocity.z;
      sim.velocity.x *= 0.85f;
      sim.velocity.z *= 0.85f;
    }
    sim.velocity.y += w * 0.0125f;
    sim.position.y += sim.velocity.y;
    if (sim.age >= 3) {
      PushAway(sim.position, chest, 50.0f, 51.0f, 0.02f);
      PushAway(sim.position, face, 13.0f, 13.1f, 0.07692308f);
    }
    render.position = sim.position;
    sim.alpha -= t;
    ++i;
  }
}
