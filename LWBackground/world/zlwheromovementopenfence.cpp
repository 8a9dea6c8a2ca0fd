/*
 * Takes the hero through opening a fence gate, from the offer to the release. TryEnter picks a
 * gate and keeps its reference, Enter starts the walk-up and sets a normal gate moving, and Move
 * carries the walk on. GetAnim is the clock of the action: by the animation's frame it frees the
 * prisoners or deals the shock, handles a cancel and ends the action. Leave then undoes what Enter
 * put on the hero.
 */
#include "LWBackground/zlwheromovementopenfence.h"

#include <algorithm>

#include "LWBackground/fencegate.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwherostaterecord.h"
#include "engine/system/zsyscom.h"

// The hero makes this state through the records of the states that work level objects.
static const ZLWHeroStateRecord s_openFenceRecord(ZLWHeroStateRecord::Make<ZLWHeroMovementOpenFence>);

void ZLWHeroMovementOpenFence::FindAnims() {
  ZLWHeroMovement::FindAnims();
  LookUp(&m_open, "Open_Fence");
  LookUp(&m_shocked, "Open_Fence_Eletricity");
}

// m_gate names the geom that carries the routine, while GetGateRef names the gate that moves; the
// two must not be mixed up.
FenceGate* ZLWHeroMovementOpenFence::GetGate() const {
  ZGEOM* geom = ZGEOM::GeomOf(m_gate);
  return geom ? dynamic_cast<FenceGate*>(geom->FindEvent(RoutineName)) : nullptr;
}

// A missing gate geom gives the world origin, so callers check the geom first, as TryEnter and
// Enter do.
ZVec3 ZLWHeroMovementOpenFence::HandleOf(FenceGate* gate) {
  ZGEOM* geom = ZGEOM::GeomOf(gate->GetGateRef());
  return geom ? geom->LocalToWorldPoint(HandlePoint) : ZVec3{};
}

bool ZLWHeroMovementOpenFence::TryEnter(const ZMat3&, const ZVec3& pos, const ZVec3&) {
  if (IsActionBusy()) {
    OfferCancel(ZLWHERO::ContextCancelOpenGate);
    return true;
  }
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return false;
  // The first gate within reach in list order is taken, not the nearest, and a refused offer ends
  // the search.
  for (ZEventBase* routine : data->fenceGates) {
    auto* gate = dynamic_cast<FenceGate*>(routine);
    if (!gate || gate->IsOpen() || !ZGEOM::GeomOf(gate->GetGateRef())) continue;
    // Height counts too: a hero level with the unraised handle and 80 away is at distance 100,
    // just within reach.
    const float distance = Vec3Distance(HandleOf(gate) + ZVec3{0.0f, HandleLift, 0.0f}, pos);
    if (!(distance <= Reach)) continue;
    if (!OfferAction(ZLWHERO::ContextOpenGate, distance)) return false;
    m_gate = ZGEOM::RefOf(gate->GetAttachedGeom());
    return true;
  }
  return false;
}

void ZLWHeroMovementOpenFence::Enter() {
  ZLWHERO* hero = Hero();
  FenceGate* gate = GetGate();
  BeginAction(false);
  // Cleared before the early return, so that nothing remains from an earlier gate.
  m_electrified = m_done = false;
  ZGEOM* gateGeom = gate ? ZGEOM::GeomOf(gate->GetGateRef()) : nullptr;
  if (!hero || !gateGeom) return;
  ZMat3 mat, facing;
  ZVec3 pos, gatePos;
  hero->GetPlacement(&mat, &pos);
  gateGeom->GetWorldMatPos(&facing, &gatePos);
  // Facing the gate: its orientation turned half round about the up axis.
  facing.r[0] = -facing.r[0];
  // Both rows must change sign together; turning only one would mirror the matrix instead of
  // rotating it.
  facing.r[2] = -facing.r[2];
  BeginWalkUp(mat, pos, facing, HandleOf(gate) + ZVec3{0.0f, hero->GetHeight(), 0.0f});
  if (gate->IsElectrified())
    m_electrified = true;
  else
    SendTo(gateGeom, "Activate");
  hero->SetTempItem(TempItemKind);
  ShowActionProgress(true);
  hero->StampActionTime();
}

bool ZLWHeroMovementOpenFence::Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos,
                                    ZVec3* velocity) {
  return WalkUpStep(mat, pos, newMat, newPos, velocity,
                    "ERROR: Unable to move hero towards fence (collides with something)");
}

float ZLWHeroMovementOpenFence::GetAnim(const ZAnimRecord** header, const ZMat3&, const ZVec3&, const ZMat3&,
                                        const ZVec3&) {
  if (!IsActionBusy()) return m_phase;
  ZLWHERO* hero = Hero();
  FenceGate* gate = GetGate();
  // The choice made in Enter holds for the whole action.
  const ZMovementAnim& entry = m_electrified ? m_shocked : m_open;
  if (!hero || hero->IsDead() || !gate || !entry.header) {
    EndAction();
    return m_phase;
  }
  *header = entry.header;
  const float seconds = ActionSeconds();
  const float f = ActionFrames(entry);
  const float span = AnimFrameSpan(entry);
  // The bar is measured against the normal animation even for an electrified gate. With a span of
  // 200 frames, 2 seconds give 50 / 200 = 0.25.
  if (const float openSpan = AnimFrameSpan(m_open); openSpan > 0.0f)
    SetActionProgress(seconds * ProgressFrameRate / openSpan);
  if (span > 0.0f) m_phase = std::min(f / span, 1.0f);
  ZGEOM* gateGeom = ZGEOM::GeomOf(gate->GetGateRef());
  // Once m_done is set a cancel no longer counts here, so an opened gate is not stopped halfway.
  if (f > 0.0f && IsActionCancelled() && !m_done) {
    SysCom->SetSource(ZSRC)->Printf("Cancel open");
    SendTo(gateGeom, "ForceStopAnim");
    SendTo(ZGEOM::GeomOf(gate->GetGateRef()), "FrameCurrent", uword(-1));
    EndAction();
    return m_phase;
  }
  if (f > span) {
    EndAction();
    return m_phase;
  }
  // The frame stays past OpenFrame until the end, so m_done is what limits this to one time.
  if (!m_electrified && f > OpenFrame && !m_done) {
    m_done = true;
    gate->FreePrisoners(true);
  } else if (m_electrified && f > ShockFrame && !m_done) {
    m_done = true;
    gate->ActivateLinked();
    hero->ChangeHealth(-Shock, ZGEOM::RefOf(hero));
    // Health of exactly 0 does not kill here; -50 does.
    if (hero->GetHealth() < 0.0f) {
      ZMat3 mat;
      ZVec3 pos;
      hero->GetPlacement(&mat, &pos);
      hero->Die(pos, {0.0f, 1.0f, 0.0f}, ShockPush);
    }
  }
  return m_phase;
}

bool ZLWHeroMovementOpenFence::Leave(bool cancel) {
  // A refused release changes nothing: item, progress and gate reference stay as they are.
  if (!ReleaseAction(cancel)) return false;
  ShowActionProgress(false);
  if (ZLWHERO* hero = Hero()) {
    hero->RestoreTempItem();
    hero->ClearActionTime();
  }
  m_gate = 0;
  return true;
}
