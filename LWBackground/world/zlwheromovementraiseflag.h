// The hero raising an enemy flag (index 8). A flag of the level's "FlagList" whose pole top (raised
// by the hero's reference height) is within Reach horizontally and vertically of the hero on the
// ground is offered as the context action "raise flag"; the first such flag of another team than the
// hero's is the one, unless its routine reports a raise already in progress ("Denied!"). Chosen with
// use pressed: the hero walks up to the pole, the weapon goes away, the HUD shows the progress, and
// at CaptureFrame the flag changes to the hero's team. A cancel before then (the hero's action time
// cleared while the progress shows) stops the raise: the flag hears "StopFlagRaise" and the weapon
// comes back.
//
// The flag is kept as the GeomRef of its geom and its routine found there at each use; a flag that
// is gone ends the raise as a cancel does.
#pragma once

#include "LWBackground/zlwheromovement.h"

class EnemyFlag;

class ZLWHeroMovementRaiseFlag : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 8;
  static constexpr const char* ListName = "FlagList";
  static constexpr const char* RoutineName = "EnemyFlag";
  static constexpr float Reach = 100.0f;
  // The walk-up ends this far from a flag, at the hero's height, or this far from an inclined
  // flag's pole base along the pole.
  static constexpr float StandOff = 84.743f;
  static constexpr float InclinedStandOff = 38.0f;
  static constexpr float CaptureFrame = 45.0f;
  // The weapon's hide reason while raising.
  static constexpr u32 HideRaising = 0x4;
  static constexpr u32 FlagDead = ZPlayer::ControlDead;

  explicit ZLWHeroMovementRaiseFlag(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  // Unless busy: a raise that did not take the flag is stopped; the progress, the weapon and the
  // action time are put back. The view turned to the flag as it began (the zone's last open
  // objective) turns back unless the raise won the zone.
  bool Leave(bool cancel) override;
  // The walk-up.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  // The chosen flag's geom; null when none or gone.
  ZGEOM* GetFlagGeom() const;
  const ZMovementAnim* GetPlaying() const { return m_playing; }
  bool IsCaptured() const { return m_captured; }
  bool IsDone() const { return m_done; }

 private:
  EnemyFlag* Flag() const;
  // The flag the hero stands at (first of another team); null for none.
  ZGEOM* FindFlag(const ZVec3& pos, float* distance);
  void PlaceTarget(EnemyFlag* flag, const ZMat3& mat, const ZVec3& pos);

  ZMovementAnim m_raise{}, m_vertical{}, m_inclined{};
  const ZMovementAnim* m_playing = nullptr;
  LevelListCell m_list;
  u32 m_flag = 0;
  bool m_began = false;
  bool m_captured = false;
  bool m_done = false;
};
