/*
 * Decides for each drawn frame whether a cloth simulates, claims a slot or waits. Update is the
 * entry: it trusts its slot only after Held has compared the owner word, and otherwise goes
 * through Claim, which first lets Reclaim free unused slots. Cloths meet only in the block's owner
 * words and times; positions live in ZClothSim and are copied out by Store.
 */
#include "engine/geomsbase/zclothslot.h"

#include <cmath>

int ZClothSlot::Held(const ZClothMesh& mesh) {
  if (m_slot >= 0 && (u32(m_slot) >= mesh.SlotCount() || mesh.GetSlot(u32(m_slot)).owner != m_owner))
    m_slot = -1;
  return m_slot;
}

// Going through Held keeps a slot that has passed to another cloth from being freed under its new
// owner.
void ZClothSlot::Release(ZClothMesh& mesh) {
  if (Held(mesh) >= 0) mesh.SetSlotOwner(u32(m_slot), 0);
  m_slot = -1;
}

void ZClothSlot::Reclaim(ZClothMesh& mesh, const Frame& frame) {
  // Once a frame per block: the shared time says when the slots were last looked at.
  if (double(frame.previousFrameTicks) < double(mesh.SharedTime()) * 1024.0) return;
  for (u32 s = 0; s < mesh.SlotCount(); ++s) {
    const ZClothMesh::Slot slot = mesh.GetSlot(s);
    if (!slot.owner) continue;
    const double usedTicks = std::floor(double(slot.time) * 1024.0);
    // A slot last used at 2.0 s (2048 ticks) survives while the previous frame was at 2048 and is
    // freed once that was 2064.
    if (usedTicks < double(frame.previousFrameTicks) || !m_alive(slot.owner)) mesh.SetSlotOwner(s, 0);
  }
  mesh.SetSharedTime(frame.nowSeconds);
}

int ZClothSlot::Claim(ZClothMesh& mesh, ZClothSim& sim, const Frame& frame) {
  Reclaim(mesh, frame);
  for (u32 s = 0; s < mesh.SlotCount(); ++s) {
    if (mesh.GetSlot(s).owner) continue;
    mesh.SetSlotOwner(s, m_owner);
    mesh.SetSlotTime(s, frame.nowSeconds);
    m_slot = int(s);
    static const std::vector<ZClothBox> none;
    sim.WarmUp(frame.gravityDir, frame.windFromMotion ? ZVec3{} : frame.wind,
               frame.boxes ? *frame.boxes : none);
    Store(mesh, sim);
    return Claimed;
  }
  return Waiting;
}

// Needs a held slot, since m_slot is used unchecked as an index.
void ZClothSlot::Store(ZClothMesh& mesh, const ZClothSim& sim) const {
  const u32 slot = u32(m_slot);
  for (u32 v = 0; v < mesh.VertexCount() && v < sim.current.size(); ++v) {
    mesh.SetPosition(slot, false, v, sim.current[v]);
    mesh.SetPosition(slot, true, v, sim.previous[v]);
  }
}

int ZClothSlot::Update(ZClothMesh& mesh, ZClothSim& sim, const Frame& frame) {
  if (Held(mesh) < 0) return Claim(mesh, sim, frame);
  // This stamp is what keeps Reclaim from freeing the slot in the next frame.
  mesh.SetSlotTime(u32(m_slot), frame.nowSeconds);
  const ZVec3 move = frame.firstCentre ? ZVec3{} : frame.centreMove;
  lastMotion = ZClothSim::MotionTerm(move, &lastReset);
  // A jump (a teleport, a respawn) starts the cloth again from its rest shape instead of stretching it.
  if (lastReset) sim.ResetToRest();
  // In this mode the motion acts as wind, and Step gets no motion, so it is not applied twice.
  const ZVec3 wind = frame.windFromMotion ? lastMotion * 0.125f : frame.wind;
  static const std::vector<ZClothBox> none;
  const int steps = ZClothSim::TakeSteps(&accumulator, frame.frameSeconds);
  for (int i = 0; i < steps; ++i)
    sim.Step(frame.gravityDir, frame.windFromMotion ? nullptr : &lastMotion, wind, ZClothSim::VelocityStep,
             frame.capsules, frame.boxes ? *frame.boxes : none);
  // Runs even after 0 steps, so a reset to the rest shape still reaches the slot's buffer.
  Store(mesh, sim);
  return steps;
}
