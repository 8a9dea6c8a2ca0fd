// The hero placing a C4 charge in a bomb box (index 17). The bomb boxes are the hit-point
// controllers of the game data's safe-point list with hit points left; while the hero's position
// raised by Lift lies inside one's geom and no bomb timer runs, "place C4" is offered. Chosen with
// use pressed and C4 carried, the hero takes the C4 as its temporary item (without C4 the hint
// "YouDontHaveAnyC4" shows instead) and keeps walking as usual while the charge goes down: at
// ReleaseFrame it leaves the hand and lies in front of the hero, at ArmFrame it is armed, the box's
// damage list is published for the bomb ("rLW_C4_BombDmgList") and the followers near the box are
// sent to its safe points. A cancel before ArmFrame puts the hand back as it was.
//
// The box and the charge are kept as GeomRefs and resolved at each use.
#pragma once

#include "LWBackground/zlwheromovement.h"

class HitpointControl;
class ZItem;

class ZLWHeroMovementPlaceC4 : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 17;
  static constexpr float Lift = 60.0f;
  static constexpr float OfferValue = 100.0f;
  static constexpr float ReleaseFrame = 32.0f;
  static constexpr float ArmFrame = 128.0f;
  // Where the charge lies: behind along the first row, aside along the third (the hero faces -r0).
  static constexpr float AheadOffset = 45.0f;
  static constexpr float SideOffset = 20.0f;
  // The inventory kind of C4.
  static constexpr s32 C4Kind = 14;
  static constexpr const char* DamageListValue = "rLW_C4_BombDmgList";

  explicit ZLWHeroMovementPlaceC4(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  // Unless busy: the progress hidden and the action time cleared; a charge still in the hand goes
  // back as it was.
  bool Leave(bool cancel) override;
  // The ground locomotion's animation; the placing runs by the clock of "Place_C4".
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  u32 GetBox() const { return m_box; }
  u32 GetCharge() const { return m_charge; }
  bool IsTakenOut() const { return m_takenOut; }
  bool IsPlaced() const { return m_placed; }

 private:
  // The bomb box the point lies in; null for none.
  static HitpointControl* BoxAt(const ZVec3& point);
  ZItem* Charge() const;
  // The hand as it was before the charge came out of the inventory.
  void RestoreHand();
  void TakeOut();
  void Arm();
  void PublishDamageList();
  void SendFollowersToSafety();

  ZMovementAnim m_place{};
  u32 m_box = 0;     // GeomRef of the box's geom
  u32 m_charge = 0;  // GeomRef of the C4 item
  bool m_wasInHand = false;
  bool m_takenOut = false;
  bool m_placed = false;
};
