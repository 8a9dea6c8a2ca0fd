// A weapon: an item whose template describes the gun and which counts its rounds, keeps its fire
// mode and fires. Item states drive it: IS_ACTIVATE pulls the trigger, IS_NORMAL releases it and
// ends a reload or chambering, IS_EXTRA1 reloads, IS_EXTRA2 chambers a round.
//
// While a burst is on, the weapon takes per-frame updates and fires at its template's rate: each
// shot launches projectiles from the active ammunition template's pool (ZShotRecord, "Activate"),
// emits muzzle fire, smoke and a cartridge, flashes its light copy, cycles the slide and plays its
// sounds. Computer-controlled weapons fire at most three shots per frame between them; the player's
// are not held back. While the console flag BlockFire is set shots use up rounds and time but
// launch and show nothing.
//
// Everything the weapon refers to (ammunition template, copies, emitter) is a GeomRef resolved at
// each use.
#pragma once

#include "engine/geomsextend/zitem.h"
#include "engine/zstdlib/reftab.h"

class ZItemTemplateAmmo;
class ZItemTemplateWeapon;

class ZItemWeapon : public ZItem {
 public:
  static constexpr u32 TypeId = 0x1007D2;
  // Shots of computer-controlled weapons per frame, all weapons together.
  static constexpr int ShotsPerFrame = 3;
  // A reload lets the next shot leave this many ticks after it finishes.
  static constexpr s32 ReloadPauseTicks = 102;

  ZItemWeapon(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZItemWeapon() override;

  // The item's record, then the weapon's fields (see the .cpp for the order).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The sounds are looked up again; no reload sound plays.
  void PostLoad() override;
  // After the item's section: the rounds in the weapon (-1: a full magazine).
  void ReadProperties(DBLK* block) override;
  // Template, owner and ammunition template.
  void CopyFrom(ZGEOM* other) override;
  // Sets the weapon up from its template (no state is rebuilt); one without a template goes.
  void PostInit() override;
  // The rate of fire and the per-frame shot limit; the item's schedules.
  void FrameUpdate() override;
  // The weapon's state machine; other states are the item's.
  bool SetState(s32 state, CCom* values) override;
  // Plays the sound with the weapon's random pitch change.
  u32 PlaySound(u32 sound) override;

  // Weapon operations ----------------------------------------------------------------------------------
  // Has the template delete the weapon.
  virtual void DeleteSelf();
  virtual void SetAmmoTemplate(ZGEOM* ammoTemplate);
  virtual ZItemTemplateAmmo* GetAmmoTemplate();
  virtual void SetAimTarget(const ZVec3& target) { m_aimTarget = target; }
  // False (out untouched) when no target is set.
  virtual bool GetAimTarget(ZVec3* target);
  virtual ZVec3& GetAimTargetRef() { return m_aimTarget; }
  virtual s32 GetFireMode() { return m_fireMode; }
  virtual void SetFireMode(s32 mode) { m_fireMode = mode; }
  // Sets and answers the template's next operation after the current mode.
  virtual s32 NextFireMode();
  // The muzzle exit box's transform in the template's frame.
  virtual void GetMuzzleExitTransform(ZMat3* mat, ZVec3* pos);
  virtual ZGEOM* GetMuzzleExitBox();
  // The exit box's position through the weapon's world transform as it is held (on the carrier's bone
  // while carried).
  virtual void GetMuzzleWorldPosition(ZVec3* pos);
  virtual ZItemTemplateWeapon* GetWeaponTemplate();
  virtual bool IsTriggerHeld() { return m_triggerHeld; }
  // Held only when on and rounds are left.
  virtual void SetTriggerHeld(bool on) { m_triggerHeld = on && m_ammoLeft > 0; }
  virtual s32 GetAmmoLeft() { return m_ammoLeft; }
  // The next firing's burst is this many shots (still no more than the rounds left) instead of the
  // fire mode's; 0 leaves it to the mode. Used once, by the firing it starts.
  void SetShotsToFire(s32 count) { m_shotsToFire = count; }
  virtual void SetAmmoLeft(s32 rounds) { m_ammoLeft = rounds; }
  // The template's shots per magazine, else the active ammunition's projectiles per magazine; -1
  // when neither is known.
  virtual s32 GetMagazineSize();
  // True when the template fires no projectiles; else whether the trigger is held and a shot is due.
  virtual bool CanFireNow();
  // Asks the scope camera whether the shot may start ("coolioSTART"); see the .cpp for who is asked.
  virtual bool ScopeStart();
  // Tells the scope camera of the shot ("coolioFIRE"); false for a weapon without scope.
  virtual bool ScopeFire();
  virtual void PlayReloadSound();
  virtual void StartReload();
  virtual void FinishReload();
  virtual void Chamber();
  virtual void FinishChamber();
  virtual void StartFiring();
  virtual void StopFiring();
  // One shot (nothing while BlockFire is set).
  virtual void FireShot();
  // A copy of the source under the parent at the position geom's local transform, initialised, with
  // no item-state routine; activated when asked. Null when it cannot be made.
  virtual ZGEOM* CreatePartCopy(ZGEOM* source, ZGEOM* positionGeom, ZGROUP* parent, bool activate);

  // The loaded flag that the hands set when a round is chambered.
  bool IsChambered() const { return m_chambered != 0; }
  void SetChambered(bool on) { m_chambered = on ? 1 : 0; }
  s32 GetBurstLeft() const { return m_burstLeft; }
  bool IsFiring() const { return m_firing; }
  bool IsReloading() const { return m_reloading; }
  bool IsChambering() const { return m_chambering; }
  float GetLastShotTime() const { return m_lastShot; }
  void SetPrecisionFactor(float factor) { m_precisionFactor = factor; }
  // The share of its template's view kick the weapon takes away (0 none, 1 all); 0 unless set.
  virtual float GetRecoilDamping() { return m_recoilDamping; }
  void SetRecoilDamping(float damping) { m_recoilDamping = damping; }
  void SetMuzzlePositionOverride(const ZVec3& pos) { m_muzzleOverride = pos; }
  u32 GetSlideCopy() const { return m_slideCopy; }
  u32 GetClipCopy() const { return m_clipCopy; }
  u32 GetLightCopy() const { return m_lightCopy; }
  REFTAB* GetPartCopies() { return &m_partCopies; }

  // The shot-value factor: every shot's damage is its template's times this (1 from construction;
  // 0 makes the weapon's shots harmless). Not saved.
  float GetShotValueFactor() const { return m_shotValueFactor; }
  void SetShotValueFactor(float factor) { m_shotValueFactor = factor; }

  // The process-wide BlockFire flag (the console command sets it).
  static bool IsFireBlocked();
  static void SetFireBlocked(bool on);
  // Shots fired in the current frame by all weapons.
  static int ShotsThisFrame();
  // Starts the count afresh (a new scene's frames count from its start).
  static void ResetFrameShots();

 protected:
  u32 TemplateTypeId() override;
  // 215 less the weapon type's number.
  s32 PickupPriority(ZItemTemplate* itemTemplate) override;

 private:
  // The owner is the player, whose shots are never held back.
  bool OwnerIsPlayer();
  // The owner is a controllable character in the mode of the computer.
  bool OwnerIsComputerControlled();
  // Sends the scope message with a flag; the flag as the camera leaves it (true without a camera).
  bool AskScopeCamera(u32 message);
  void FindSounds();
  void RegisterParticles(ZItemTemplateWeapon* weaponTemplate);
  void MakeLightCopy(ZItemTemplateWeapon* weaponTemplate);
  void MakeMagazineCopies(ZItemTemplateWeapon* weaponTemplate);
  // Whether the next shot may leave at the time: (last shot + seconds per shot) in whole ticks.
  bool ShotDue(ZItemTemplateWeapon* weaponTemplate, ZTime now);
  // Fires at the rate while a burst is on; true when the weapon still exists.
  bool FireWhenDue();
  // Launches the shot's projectiles from the muzzle.
  void LaunchProjectiles(ZItemTemplateWeapon* weaponTemplate, const ZMat3& mat, const ZVec3& pos);
  // The shot's smoke, cartridge and fire at the template's boxes, placed where the weapon is held
  // (mat, pos): in a hand that is the carrier's bone, not the weapon's node.
  void EmitParticles(ZItemTemplateWeapon* weaponTemplate, const ZMat3& mat, const ZVec3& pos);
  void FlashLight(const ZMat3& mat, const ZVec3& pos);
  // The slide or clip copy plays its frames: "FrameStart", "FrameEnd", then "Activate".
  void CycleCopy(u32 copyRef, s32 frameStart, s32 frameEnd);
  void FadeReloadSound();
  void PlayShellSounds();
  void Register(bool on);

  u32 m_shotSound = 0;
  u32 m_emptySound = 0;
  u32 m_reloadSound = 0;
  u32 m_playingReload = 0;
  u16 m_msgActivate = 0;
  u16 m_msgFrameStart = 0;
  u16 m_msgFrameEnd = 0;
  u16 m_msgWeaponFired = 0;
  ZVec3 m_aimTarget{};
  u32 m_ammoTemplate = 0;
  s32 m_ammoLeft = -1;
  u8 m_chambered = 0;
  bool m_triggerHeld = false;
  s32 m_unknownWord = 0;
  s32 m_burstLeft = 0;
  // Not saved: the firing that uses it starts in the same call that sets it.
  s32 m_shotsToFire = 0;
  bool m_reloading = false;
  bool m_chambering = false;
  bool m_firing = false;
  bool m_deferred = false;
  u8 m_unknownByte = 0;
  float m_precisionFactor = 1.0f;
  float m_recoilDamping = 0.0f;
  float m_lastShot = 0.0f;
  s32 m_fireMode = 0;
  REFTAB m_partCopies{8, 0};
  u32 m_emitter = 0;
  s32 m_muzzleFireIndex = 0;
  s32 m_smokeIndex = 0;
  s32 m_cartridgeIndex = 0;
  u32 m_lightCopy = 0;
  ZVec3 m_lightOffset{};
  u32 m_slideCopy = 0;
  u32 m_clipCopy = 0;
  [[maybe_unused]] s32 m_unknownMinusOne = -1;
  ZVec3 m_muzzleOverride{};
  bool m_registered = false;
  float m_shotValueFactor = 1.0f;
};
