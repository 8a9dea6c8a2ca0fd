// The hero opening a fence gate (index 15). A gate of the game data's fence-gate list that is not
// open yet offers the context action "open gate" while its handle point (HandlePoint in the gate's
// frame, raised by HandleLift) is within Reach of the hero. Chosen with use pressed: the hero walks
// up to the handle facing the gate, takes temporary item 1 and the HUD shows the progress. A normal
// gate is set moving at once and opens at OpenFrame; an electrified one discharges at ShockFrame,
// costs the hero Shock health (it dies below 0) and stays shut. A cancel before the gate opened
// stops the gate's animation ("ForceStopAnim", "FrameCurrent" -1) and leaves it closed.
//
// The gate is kept as the GeomRef of its routine's geom, the routine found there at each use; a
// gate that is gone ends the state.
#pragma once

#include "LWBackground/zlwheromovement.h"

class FenceGate;

class ZLWHeroMovementOpenFence : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 15;
  static constexpr const char* RoutineName = "FenceGate";
  static constexpr ZVec3 HandlePoint{397.63f, 0.0f, -33.76f};
  static constexpr float HandleLift = 60.0f;
  static constexpr float Reach = 100.0f;
  static constexpr float OpenFrame = 140.0f;
  static constexpr float ShockFrame = 36.0f;
  static constexpr float Shock = 200.0f;
  static constexpr float ShockPush = 10.0f;
  // The progress runs at this many frames a second over the normal gate's animation.
  static constexpr float ProgressFrameRate = 25.0f;
  // The temporary item the hero holds while opening.
  static constexpr s32 TempItemKind = 1;

  explicit ZLWHeroMovementOpenFence(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  // Unless busy: the progress hidden, the temporary item dropped, the action time cleared.
  bool Leave(bool cancel) override;
  // The walk-up.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  // The chosen gate's routine; null when none or gone.
  FenceGate* GetGate() const;
  bool IsElectrified() const { return m_electrified; }
  // The gate opened, or an electrified one discharged.
  bool IsDone() const { return m_done; }

 private:
  // The handle point in world space, not raised.
  static ZVec3 HandleOf(FenceGate* gate);

  ZMovementAnim m_open{}, m_shocked{};
  u32 m_gate = 0;
  bool m_electrified = false;
  bool m_done = false;
};
