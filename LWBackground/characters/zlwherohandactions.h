// The hero's own hand actions, one class per type: picking up with physics (4), throwing with a
// charge (17), the bat swing (18) and the knife slash (25), placing C4 (19), first aid (20-22),
// putting the held weapon on the back (23) and taking it from there (24), the three squad-command
// gestures (26-28) and climbing out of a sewer (29). ZLWHERO::CreateHandAction makes them; every
// other type is the engine's.
//
// Each action plays its animation at once and registers the animation event at a frame of it,
// which reaches the action's Callback through the hero's hand-action hook. The items they work on
// are GeomRefs resolved at each use (the engine base's target, which its saved record keeps): an
// item gone by the time its event comes ends the action without being touched. The hero outlives
// its actions (its runner owns them).
#pragma once

#include "engine/geomsextend/zlnkwhandsactions.h"
#include "engine/zstdlib/zvec3.h"

class ZLWHERO;
class ZItemWeapon;
struct ZLnkAnimJob;

class CLWHeroHandAction : public ZHandItemAction {
 public:
  // The animation event of most actions comes at this frame (the start of the animation).
  static constexpr float EventFrame = 0.016f;
  // The hero's hand-action types.
  static constexpr s32 PickUpPhysics = 4;
  static constexpr s32 Throw = 17;
  static constexpr s32 BatSwing = 18;
  static constexpr s32 PlaceC4 = 19;
  static constexpr s32 FirstAidSmall = 20;
  static constexpr s32 FirstAidLarge = 22;
  static constexpr s32 PutOnBack = 23;
  static constexpr s32 GetFromBack = 24;
  static constexpr s32 KnifeSlash = 25;
  static constexpr s32 GestureAttack = 26;
  static constexpr s32 GestureGetBack = 28;
  static constexpr s32 SewerClimb = 29;

  CLWHeroHandAction(s32 type, ZLWHERO* hero);
  // Whether the type is one the hero makes itself.
  static bool IsHeroType(s32 type);

 protected:
  // Plays the animation once from its start; with an event frame (not below 0), the event there.
  // Null without the animation.
  ZLnkAnimJob* Play(const ZAnimRecord* anim, float eventFrame = EventFrame);

  ZLWHERO* m_hero;
};

// Type 4: the target leaves the physics and becomes the hero's. Ends at once.
class CLWHeroPickUpPhysics : public CLWHeroHandAction {
 public:
  explicit CLWHeroPickUpPhysics(ZLWHERO* hero) : CLWHeroHandAction(PickUpPhysics, hero) {}
  bool Start() override;
  const char* GetName() override { return "CLWHeroPickUpPhysics"; }
};

// Type 17: a wind-up charged while the fire button is held, then the release that throws the held
// weapon 9 frames in. The power shows on the HUD's action-progress display meanwhile.
class CLWHeroThrow : public CLWHeroHandAction {
 public:
  static constexpr float FrameSeconds = 0.04f;
  static constexpr float ReleaseFrames = 9.0f;
  static constexpr float BaseSpeed = 450.0f;
  static constexpr float ChargeSpeed = 1050.0f;
  static constexpr float MaxSpeed = 1500.0f;
  static constexpr float Gravity = 982.0f;
  static constexpr float StartRaise = 100.0f;
  static constexpr float ObstacleGap = 5.0f;
  static constexpr float Lift = 0.3f;
  static constexpr u8 ThrowDisplayMode = 1;

  CLWHeroThrow(ZLWHERO* hero, const ZAnimRecord* windUp, const ZAnimRecord* release)
      : CLWHeroHandAction(Throw, hero), m_windUp(windUp), m_release(release) {}
  bool Start() override;
  bool Update(uword value) override;
  void End(uword value) override;
  void Save(ZSaveGame* writer) override;
  void Load(ZLoadGame* reader) override;
  const char* GetName() override { return "CLWHeroThrow"; }

  float GetPower() const { return m_power; }
  bool HasThrown() const { return m_thrown != 0; }
  // The velocity the weapon was launched with (units a second); zero before the throw.
  const ZVec3& GetLaunchVelocity() const { return m_velocity; }
  // The velocity of a throw from the start point at the charged speed: ballistic onto the target in
  // precision aim (the facing direction for a target at the start point), else along the direction
  // raised by Lift.
  static ZVec3 LaunchVelocity(const ZVec3& start, float speed, bool precise, const ZVec3& target,
                              const ZVec3& direction);

 private:
  static float Length(const ZAnimRecord* anim);
  void ThrowWeapon();
  ZVec3 StartPoint();
  ZVec3 AimDirection();

  const ZAnimRecord* m_windUp;
  const ZAnimRecord* m_release;
  float m_start = 0.0f;
  float m_charge = 0.0f;
  float m_releaseTime = 0.0f;
  float m_power = 0.0f;
  ZVec3 m_velocity{};
  u8 m_precise = 0;
  u8 m_firstFrame = 1;
  u8 m_thrown = 0;
};

// Types 18 and 25: one blow at the first linked character in reach in front of the hero.
class CLWHeroStrike : public CLWHeroHandAction {
 public:
  static constexpr float HitFrame = 7.0f;
  static constexpr float Reach = 170.0f;
  static constexpr float ConeDegrees = 135.0f;
  static constexpr float Damage = 40.0f;
  static constexpr float HitRaise = 120.0f;
  static constexpr float SwingVolume = 0.5f;

  CLWHeroStrike(s32 type, ZLWHERO* hero, const ZAnimRecord* anim)
      : CLWHeroHandAction(type, hero), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "CLWHeroStrike"; }

 private:
  const ZAnimRecord* m_anim;
};

// Type 19: the held charge is placed (state 3), dropped and stays the hero's.
class CLWHeroPlaceC4 : public CLWHeroHandAction {
 public:
  CLWHeroPlaceC4(ZLWHERO* hero, const ZAnimRecord* anim) : CLWHeroHandAction(PlaceC4, hero), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "CLWHeroPlaceC4"; }

 private:
  const ZAnimRecord* m_anim;
};

// Types 20-22: every kit heals fully; at full health the kit stays and "HealthFull" shows.
class CLWHeroFirstAid : public CLWHeroHandAction {
 public:
  CLWHeroFirstAid(s32 type, ZLWHERO* hero, const ZAnimRecord* anim)
      : CLWHeroHandAction(type, hero), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "CLWHeroFirstAid"; }

 private:
  const ZAnimRecord* m_anim;
};

// Type 23: the held item onto the back bone, or into the inventory when the back is taken.
class CLWHeroPutOnBack : public CLWHeroHandAction {
 public:
  CLWHeroPutOnBack(ZLWHERO* hero, const ZAnimRecord* anim)
      : CLWHeroHandAction(PutOnBack, hero), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "CLWHeroPutOnBack"; }

 private:
  const ZAnimRecord* m_anim;
};

// Type 24: the back item into the first hand.
class CLWHeroGetFromBack : public CLWHeroHandAction {
 public:
  CLWHeroGetFromBack(ZLWHERO* hero, const ZAnimRecord* anim)
      : CLWHeroHandAction(GetFromBack, hero), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "CLWHeroGetFromBack"; }

 private:
  const ZAnimRecord* m_anim;
};

// Types 26-28: the rifle or the unarmed variant plays on its own; the action ends at once.
class CLWHeroCommandGesture : public CLWHeroHandAction {
 public:
  CLWHeroCommandGesture(s32 type, ZLWHERO* hero, const ZAnimRecord* rifle, const ZAnimRecord* unarmed)
      : CLWHeroHandAction(type, hero), m_rifle(rifle), m_unarmed(unarmed) {}
  bool Start() override;
  const char* GetName() override { return "CLWHeroCommandGesture"; }

 private:
  const ZAnimRecord* m_rifle;
  const ZAnimRecord* m_unarmed;
};

// Type 29: the hero's group moved to the sewer entrance it comes out of, with the climb animation.
class CLWHeroSewerClimb : public CLWHeroHandAction {
 public:
  CLWHeroSewerClimb(ZLWHERO* hero, const ZAnimRecord* anim)
      : CLWHeroHandAction(SewerClimb, hero), m_anim(anim) {}
  bool Start() override;
  const char* GetName() override { return "CLWHeroSewerClimb"; }

 private:
  const ZAnimRecord* m_anim;
};
