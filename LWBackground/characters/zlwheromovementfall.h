// The hero's fall (index 14): taken once the hero is off the ground (5 or more above it) and
// dropping faster than 20 units a second. It carries the ground motion it began with, shows "Fall",
// and on reaching the ground lands: a drop of more than 300 below the highest point reached costs a
// quarter of the maximum health per 100 units beyond (a fall damage record to the hero itself),
// while water takes the body with a splash and no damage. "Land_Soft" then plays with the landing
// footsteps.
//
// The vertical speed is measured from the placements of successive polls (the steering sets a
// level wanted velocity every frame), together with the vertical part the movement carries.
#pragma once

#include "LWBackground/zlwheromovement.h"

class ZLWHeroMovementFall : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 14;
  // Falling at least this fast (units a second, downward) arms the state.
  static constexpr float FallingSpeed = -20.0f;
  static constexpr float SafeDrop = 300.0f;
  static constexpr float DamageShare = 0.25f;
  static constexpr float DefaultFrameRate = 25.0f;
  static constexpr float MaxVolume = 90.0f;
  static constexpr float VolumePerUnit = 0.2f;
  static constexpr float WaterVolumeBase = 10.0f;
  static constexpr float SecondFootDelay = 0.1f;
  // A poll further back than this gives no speed.
  static constexpr float StalePoll = 0.5f;

  explicit ZLWHeroMovementFall(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  bool Leave(bool cancel) override;
  void ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) override;
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;

  // The damage of landing after the drop from the highest point for the maximum health (0 up to
  // SafeDrop).
  static float FallDamage(float maxHealth, float drop);
  bool IsBusy() const { return m_busy; }
  bool IsInAir() const { return m_inAir; }
  bool IsLanding() const { return m_landing; }
  float GetHighest() const { return m_highest; }

 private:
  float VerticalSpeed(const ZVec3& pos, const ZVec3& velocity);
  void Touchdown(const ZVec3& pos);
  void PlayWaterSound(float drop);

  ZMovementAnim m_fall{}, m_land{};
  bool m_busy = false;
  bool m_inAir = false;
  bool m_landing = false;
  bool m_landingSoundDone = false;
  float m_highest = 0.0f;
  ZTime m_fallStart = 0;
  ZTime m_landingTime = 0;
  ZVec3 m_carried{};
  bool m_polled = false;
  float m_pollHeight = 0.0f;
  ZTime m_pollTime = 0;
};
