// The hand actions of characters with hands: push a button, pick an item up, put the held item
// away, take an item out of the inventory, drop it, swap the items of both hands, reload the held
// weapon, chamber a round. ZLNKWHANDS::CreateHandAction makes them from their type (1-15) with the
// character's animation handles; the character's runner starts and drives them (zhandaction.h).
//
// An action without its animation does its work at once: a get, put, drop or swap inside Start (so
// it ends in the same call), a reload or chamber in its first update after its delay; a pickup and
// a push always wait for the hand's reach to complete. The target item is a GeomRef resolved at
// every use; the owner and the hand live as long as the action (the owner's runner owns it).
#pragma once

#include "engine/geomsextend/zhandaction.h"
#include "engine/zstdlib/ztypes.h"

class ZGEOM;
class ZIKHAND;
class ZItem;
class ZItemWeapon;
class ZLNKWHANDS;
struct ZAnimRecord;

// The base of the actions here: the owner, the hand it works with, and a target item.
class ZHandItemAction : public ZHandAction {
 public:
  ZHandItemAction(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand)
      : ZHandAction(type), m_owner(owner), m_hand(hand) {}
  // The item the action works on (push, pickup, get).
  virtual void SetTarget(ZGEOM* target);
  ZItem* GetTargetItem();
  ZGEOM* GetTargetGeom();
  ZIKHAND* GetHand() const { return m_hand; }
  // Push, pickup and get save their target's reference.
  void Save(ZSaveGame* writer) override;
  void Load(ZLoadGame* reader) override;

 protected:
  // Releases the hand's reach target at once without a callback.
  void ReleaseReachNow(ZIKHAND* hand);
  // An always-callback of the job at the frame into the owner's hand-action callback.
  void CallBackAt(struct ZLnkAnimJob* job, float frame);

  ZLNKWHANDS* m_owner;
  ZIKHAND* m_hand;
  u32 m_target = 0;
};

class ZActionPushButton : public ZHandItemAction {
 public:
  ZActionPushButton(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand, const ZAnimRecord* anim)
      : ZHandItemAction(type, owner, hand), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "ZActionPushButton"; }

 private:
  const ZAnimRecord* m_anim;
};

class ZActionPickupItem : public ZHandItemAction {
 public:
  static constexpr float ReachSeconds = 0.84f;
  static constexpr float ReleaseSeconds = 0.3f;

  ZActionPickupItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand, const ZAnimRecord* anim)
      : ZHandItemAction(type, owner, hand), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "ZActionPickupItem"; }

  // The frames of the pickup animation for an item h below the pelvis (negative: above).
  static void FramesForHeight(float h, float* first, float* last);

 private:
  const ZAnimRecord* m_anim;
};

class ZActionPutItem : public ZHandItemAction {
 public:
  ZActionPutItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand, const ZAnimRecord* itemAnim,
                 const ZAnimRecord* weaponAnim)
      : ZHandItemAction(type, owner, hand), m_itemAnim(itemAnim), m_weaponAnim(weaponAnim) {}
  bool Start() override;
  bool Callback(uword value) override;
  void Save(ZSaveGame* writer) override { (void)writer; }
  void Load(ZLoadGame* reader) override { (void)reader; }
  const char* GetName() override { return "ZActionPutItem"; }

 private:
  const ZAnimRecord* m_itemAnim;
  const ZAnimRecord* m_weaponAnim;
};

class ZActionGetItem : public ZHandItemAction {
 public:
  ZActionGetItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand, const ZAnimRecord* itemAnim,
                 const ZAnimRecord* weaponAnim)
      : ZHandItemAction(type, owner, hand), m_itemAnim(itemAnim), m_weaponAnim(weaponAnim) {}
  bool Start() override;
  bool Callback(uword value) override;
  const char* GetName() override { return "ZActionGetItem"; }

 private:
  const ZAnimRecord* m_itemAnim;
  const ZAnimRecord* m_weaponAnim;
};

class ZActionDropItem : public ZHandItemAction {
 public:
  ZActionDropItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand, const ZAnimRecord* anim)
      : ZHandItemAction(type, owner, hand), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  void Save(ZSaveGame* writer) override { (void)writer; }
  void Load(ZLoadGame* reader) override { (void)reader; }
  const char* GetName() override { return "ZActionDropItem"; }

 private:
  const ZAnimRecord* m_anim;
};

class ZActionSwapItem : public ZHandItemAction {
 public:
  ZActionSwapItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* first, ZIKHAND* second, const ZAnimRecord* anim)
      : ZHandItemAction(type, owner, first), m_second(second), m_anim(anim) {}
  bool Start() override;
  bool Callback(uword value) override;
  void Save(ZSaveGame* writer) override { (void)writer; }
  void Load(ZLoadGame* reader) override { (void)reader; }
  const char* GetName() override { return "ZActionSwapItem"; }

 private:
  ZIKHAND* m_second;
  const ZAnimRecord* m_anim;
};

// Reload and chamber: the hand's weapon, a pose of the chosen animation at a fraction of its length
// each frame after a short delay. Their saved record is the start time and the animation's index.
class ZTimedWeaponAction : public ZHandItemAction {
 public:
  static constexpr float FrameSeconds = 0.04f;
  // 0.3 seconds on the 1/1024-second clock.
  static constexpr float DelaySeconds = 307.0f / 1024.0f;

  ZTimedWeaponAction(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand) : ZHandItemAction(type, owner, hand) {}
  // The start time; a byte 1 and the current animation's index (from 1), else a byte 0. An
  // animation that is none of the action's saves as none; an index outside the list fails the load.
  void Save(ZSaveGame* writer) override;
  void Load(ZLoadGame* reader) override;
  float GetStartTime() const { return m_startTime; }
  const ZAnimRecord* GetCurrentAnim() const { return m_current; }

 protected:
  ZItemWeapon* Weapon();
  // The fraction of the current animation t seconds after the start.
  float Fraction(float seconds) const;
  virtual int AnimCount() const = 0;
  virtual const ZAnimRecord* AnimAt(int index) const = 0;

  const ZAnimRecord* m_current = nullptr;
  float m_startTime = 0.0f;
};

class ZActionReloadItem : public ZTimedWeaponAction {
 public:
  // Handles by index - 1: revolver, pistol, sub-machine gun, rifle, shotgun, pump gun, rocket launcher.
  enum Anim { Revolver, Pistol, Smg, Rifle, Shotgun, PumpGun, Rpg, AnimCountOf };
  static constexpr float PumpShellStart = 0.44f;
  static constexpr float PumpShellEnd = 0.68f;
  static constexpr float ShellCloseAfter = 0.6f;
  static constexpr float ShellCloseOffset = 0.8f;

  ZActionReloadItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand, const ZAnimRecord* const anims[AnimCountOf]);
  bool Start() override;
  bool Update(uword value) override;
  // "ReloadDone" to the owner, however the reload ended.
  void End(uword value) override;
  const char* GetName() override { return "ZActionReloadItem"; }
  float GetShellCycle() const { return m_shellCycle; }

 protected:
  int AnimCount() const override { return AnimCountOf; }
  const ZAnimRecord* AnimAt(int index) const override { return m_anims[index]; }

 private:
  void ChooseAnim(ZItemWeapon* weapon);
  // Loads rounds from the inventory: all that fit, at most the limit.
  void LoadRounds(ZItemWeapon* weapon, s32 limit);
  // The pose fraction of a shell-by-shell reload at the seconds since the start; false once done.
  bool ShellFraction(ZItemWeapon* weapon, float elapsed, float* fraction);

  const ZAnimRecord* m_anims[AnimCountOf];
  float m_shellCycle = 0.0f;
  float m_shellStart = 0.0f;
  float m_shellEnd = 0.0f;
};

class ZActionChamberItem : public ZTimedWeaponAction {
 public:
  // Handles by index - 1: guns, rifle, shotgun, pump gun, rocket launcher, grenade.
  enum Anim { Guns, Rifle, Shotgun, PumpGun, Rpg, Grenade, AnimCountOf };

  ZActionChamberItem(s32 type, ZLNKWHANDS* owner, ZIKHAND* hand, const ZAnimRecord* const anims[AnimCountOf]);
  bool Start() override;
  bool Update(uword value) override;
  const char* GetName() override { return "ZActionChamberItem"; }

 protected:
  int AnimCount() const override { return AnimCountOf; }
  const ZAnimRecord* AnimAt(int index) const override { return m_anims[index]; }

 private:
  void Finish(ZItemWeapon* weapon);

  const ZAnimRecord* m_anims[AnimCountOf];
};
