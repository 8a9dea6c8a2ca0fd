/*
 * Emits blood particles into bone bindings and moves them as they are drawn. Spray only queues a
 * direction, because the wound's place is known once DrawBinding receives the bone's transform;
 * SprayAt is given a world point and writes its drops at once. Both call PrepareRequest and then
 * BindingFor, in that order: the first may remove bindings and so reorder the table, which would
 * make an index taken earlier point at another binding.
 */
#include "engine/geomsbase/zbloodspray.h"

#include <algorithm>

#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsysinterface.h"

ZGEOM_CLASSINFO(ZBloodSpray, "ZSTDOBJ", ZBloodSpray::TypeId, 0);

namespace {

const ZVec3 Wound = {15.0f, 0.0f, 4.0f};

}  // namespace

bool ZBloodSpray::PrepareRequest(bool suppress, ZTime now) {
  if (suppress || !SysInterface || !SysInterface->GetSettings().blood) return false;
  for (u32 i = 0; i < m_bindingCount; ++i) {
    const BoneBinding& binding = *m_table[i];
    const bool idle = ZTimeSub(now, binding.requestTime) >= ExpiryTicks;
    // secondTime holds the creation time until the first emission sets it to 0. A binding made at
    // this very time is therefore kept, so several sprays can share it before it is drawn.
    const bool neverDrawn = binding.secondTime != 0 && binding.secondTime != now;
    if (idle || neverDrawn) RemoveBinding(int(i));
  }
  return true;
}

int ZBloodSpray::BindingFor(ZGEOM* character, u32 boneKey, ZTime now) {
  if (!character) return -1;
  int index = FindBinding(RefOf(character), boneKey);
  if (index >= 0) return index;
  index = AddBinding(character, boneKey, now);
  if (index < 0) return -1;
  // Bigger bones bleed more; a head wound shows at ten times its size.
  auto* linked = dynamic_cast<ZLNKOBJ*>(character);
  float volume = linked ? linked->GetBoneBoxVolume(linked->GetBoneIndex(int(boneKey))) : 0.0f;
  if (boneKey == HeadBone) volume *= 10.0f;
  // A bone box of volume 200 gives 0.4; the cap of 1.0 is reached at 500, or at 50 for the head. A
  // character that is no ZLNKOBJ gets 0, which EmitSpurt turns into particles of alpha 4 that do
  // not grow.
  Binding(index).intensity = std::min(1.0f, 0.002f * volume);
  return index;
}

void ZBloodSpray::Spray(ZGEOM* character, u32 boneKey, const ZVec3& direction, bool suppress) {
  const ZTime now = EngineNow();
  if (!PrepareRequest(suppress, now)) return;
  const int index = BindingFor(character, boneKey, now);
  if (index < 0) return;
  BoneBinding& binding = Binding(index);
  // queued has room for two directions, and pending is the index of the next free one.
  if (binding.pending >= 2) return;
  const float length = direction.Length();
  binding.queued[binding.pending] = length > 0.0f ? direction * (1.0f / length) : ZVec3{};
  ++binding.pending;
}

ZVec3 ZBloodSpray::RandomVelocity() {
  ZVec3 velocity;
  velocity.x = 2.0f * (2.0f * EngineRandomUnit() - 1.0f);
  velocity.y = 2.0f * (2.0f * EngineRandomUnit() - 1.0f);
  velocity.z = 2.0f * (2.0f * EngineRandomUnit() - 1.0f);
  return velocity;
}

void ZBloodSpray::SprayAt(ZGEOM* character, const ZVec3& point, const ZVec3& direction, bool suppress) {
  const ZTime now = EngineNow();
  if (!PrepareRequest(suppress, now)) return;
  const int index = BindingFor(character, GroundBone, now);
  if (index < 0) return;
  BoneBinding& binding = Binding(index);
  // The six drops go in together or not at all: with 12 particles per binding, a count of 6 still
  // passes and fills the buffer exactly.
  if (binding.count > m_particles - 6) return;
  // Marks the binding as having emitted, so that from now on only the idle time can expire it.
  binding.secondTime = 0;
  binding.requestTime = now;
  for (int k = 1; k <= 6; ++k) {
    BoneParticleRender& render = binding.render[binding.count];
    BoneParticleSim& sim = binding.sim[binding.count];
    ++binding.count;
    render = {};
    render.size = EngineRandomUnit() * 8.0f + 8.0f;
    sim.age = 0;
    sim.alpha = 15.0f;
    sim.growth = EngineRandomUnit() * 0.5f + 2.5f;
    // The direction is used as given, not normalised as in Spray, so its length scales the speed.
    sim.velocity = RandomVelocity() + direction * 32.0f + ZVec3{0.0f, 10.0f, 0.0f};
    // The drops start from 70 to 45 units below the point, 5 apart.
    sim.position = point + ZVec3{0.0f, 5.0f * float(k) - 75.0f, 0.0f};
    sim.emission = sim.position;
  }
}

void ZBloodSpray::EmitSpurt(BoneBinding& binding, const ZVec3& direction, const ZVec3& at) {
  for (int k = 0; k < 6; ++k) {
    BoneParticleRender& render = binding.render[binding.count];
    BoneParticleSim& sim = binding.sim[binding.count];
    ++binding.count;
    render = {};
    render.size = EngineRandomUnit() * 4.0f + 12.0f;
    sim.age = 0;
    // An intensity of 0.4 gives alpha 6; below about 0.27 the minimum of 4 takes over, so that
    // weak wounds still show.
    sim.alpha = std::max(binding.intensity * 15.0f, 4.0f);
    sim.growth = (EngineRandomUnit() * 0.5f + 3.0f) * binding.intensity;
    sim.velocity = RandomVelocity() + direction;
    // The first two fly back out of the wound.
    if (k < 2) sim.velocity = sim.velocity * -0.5f;
    sim.position = at;
    sim.emission = at;
  }
}

void ZBloodSpray::DrawBinding(int index, ZViewBase* view, ZGEOM* carrier, const ZMat3& mat,
                              const ZVec3& pos) {
  (void)carrier;
  BoneBinding& binding = Binding(index);
  const ZVec3 wound = BoneToWorld(mat, pos, Wound);
  while (binding.pending > 0) {
    --binding.pending;
    ZVec3& direction = binding.queued[binding.pending];
    // Without room for six particles the spurt is dropped. pending has already gone down, so the
    // loop still ends.
    if (binding.count > m_particles - 6) continue;
    direction = direction * 32.0f;
    EmitSpurt(binding, direction, wound);
    binding.secondTime = 0;
    binding.requestTime = EngineNow();
  }
  if (binding.count == 0) return;
  Advance(binding);
  AddDrawItem(view, binding);
}

void ZBloodSpray::Advance(BoneBinding& binding) {
  const float t = FrameSteps();
  const int steps = int(t);
  for (int i = 0; i < binding.count;) {
    BoneParticleSim& sim = binding.sim[i];
    BoneParticleRender& render = binding.render[i];
    ++sim.age;
    if (sim.alpha <= 0.0f) {
      // The last particle moves into place i, so i stays as it is and that particle is handled
      // next.
      RemoveParticle(binding, i);
      continue;
    }
    // The whole part of alpha, at most 15, fills the top four bits: 15 gives 0xF0FFFFFF. A value
    // of 16 would overflow.
    render.colour = u32(s32(sim.alpha)) * 0x10000000u + 0xFFFFFFu;
    render.size += t * sim.growth;
    // Movement and damping run in whole steps only, while size and alpha also use the fraction.
    // FrameSteps carries the remainder over, so short frames still add up to movement.
    for (int s = 0; s < steps; ++s) {
      sim.position += sim.velocity;
      sim.velocity = sim.velocity * 0.85f;
    }
    render.position = sim.position;
    sim.alpha -= t;
    ++i;
  }
}
