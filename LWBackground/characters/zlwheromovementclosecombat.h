// The hero's punches (index 12). A punch is asked for by the punch input, or by the fire input while
// the hands hold nothing to shoot with (empty hands, the "MonkeyWrench", a weapon with no round in it
// and none to reload). Every punch plays the first head punch of its kind (with a rifle or without),
// so quick punches never chain into the other animations. The last tracked living character within
// Reach (horizontally) is the target: the hero turns to it and closes to between NearestStand and
// FarthestStand over the animation's first four frames, the target hears "CloseCombatAttackBegin"
// with the stance (1 sneaking, else 2), and at frame 12 a target still within Reach takes the blow
// as "DamageInfo" (35, 60 with the wrench).
//
// No punch in precision aim, while wading, swimming or at a gun, while a hand action runs or within
// Pause seconds of the last action's start or end. The target is kept as a GeomRef and resolved at
// the hit: a target that is gone takes nothing.
//
// A saved game keeps the punch in progress and the hero's punch-cancel latch: loaded, the punch goes
// on from where it was (its animation is the hero's own saved job), lands at its time and ends
// with its animation.
#pragma once

#include "LWBackground/zlwheromovement.h"
#include "engine/system/zengineclock.h"

class ZLWHeroMovementCloseCombat : public ZLWHeroMovement {
 public:
  static constexpr s32 Index = 12;
  static constexpr float Reach = 170.0f;
  static constexpr float NearestStand = 84.0f;
  static constexpr float FarthestStand = 129.0f;
  static constexpr float Damage = 35.0f;
  static constexpr float WrenchDamage = 60.0f;
  static constexpr const char* WrenchName = "MonkeyWrench";
  // The blow lands this far above the target's position.
  static constexpr float HitRaise = 120.0f;
  static constexpr float BlendFrame = 4.0f;
  static constexpr float HitFrame = 12.0f;
  static constexpr float Pause = 0.1f;
  static constexpr s32 StanceSneaking = 1;
  static constexpr s32 StanceStanding = 2;
  // The damage kind of a punch.
  static constexpr s32 PunchKind = 1;
  // Wading, swimming or at a gun.
  static constexpr u32 FlagsNoPunch = ZControl::MountedGun | ZControl::Wading | ZControl::NoFootsteps;
  static constexpr u32 NotifyAtEnd = 0x1000;

  enum Anim { HeadPunch, StomachPunch, Combo, HeadPunchRifle, StomachPunchRifle, ComboRifle, AnimCount };

  explicit ZLWHeroMovementCloseCombat(ZPlayer* owner) : ZLWHeroMovement(owner, Index) {}

  void FindAnims() override;
  bool TryEnter(const ZMat3& mat, const ZVec3& pos, const ZVec3& velocity) override;
  void Enter() override;
  // Stops the animation and the close-combat stance; always lets go.
  bool Leave(bool cancel) override;
  // Closing in on the target, then collided.
  bool Move(const ZMat3& mat, const ZVec3& pos, ZMat3* newMat, ZVec3* newPos, ZVec3* velocity) override;
  // The hit, once its time has come.
  void PostMove() override;
  // The punch's animation at its frame; the punch ends past its last frame.
  float GetAnim(const ZAnimRecord** header, const ZMat3& mat, const ZVec3& oldPos, const ZMat3& newMat,
                const ZVec3& newPos) override;
  // The velocity that reaches the closing point by the end of the blend.
  void ChooseMotion(const ZMat3& mat, const ZVec3& pos, ZVec3* velocity, ZVec3* rotation) override;
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;

  const ZMovementAnim& GetEntry(Anim anim) const { return m_anims[anim]; }
  const ZMovementAnim* GetPlaying() const { return m_playing; }
  u32 GetTarget() const { return m_target; }
  const ZVec3& GetClosingPoint() const { return m_closingPoint; }
  float GetDamage() const { return m_damage; }
  s32 GetStance() const { return m_stance; }

 private:
  // Whether the hands hold something to shoot with.
  bool HoldsFirearm();
  void ChooseTarget(const ZVec3& heroPos);
  void Strike();
  void NoteAction() { m_lastAction = EngineNow(); }

  ZMovementAnim m_anims[AnimCount]{};
  const ZMovementAnim* m_playing = nullptr;
  float m_damage = Damage;
  s32 m_stance = StanceStanding;
  ZTime m_blendEnd = 0;
  ZTime m_hitTime = 0;
  bool m_hitDone = false;
  u32 m_target = 0;  // GeomRef; 0 for a punch at nothing
  ZVec3 m_targetPos{};
  ZVec3 m_direction{};
  ZVec3 m_closingPoint{};
  ZMat3 m_facing{};
  // The last start or end of a punch or a hand action; 0 before any.
  ZTime m_lastAction = 0;
  bool m_acted = false;
  // Loaded mid-punch: the next Enter goes on with the punch instead of starting one.
  bool m_resumed = false;
};
