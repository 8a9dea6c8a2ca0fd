// The hero: the character of one local player (player numbers 1-4; always 1 in single player). On
// the engine's player it adds health and armour with a difficulty-dependent maximum, its team
// record, a squad of followers with their follow slots, the context action of the frame, the item
// and hide-weapon state, wading and swimming, a trail of its last positions, and its wiring to its
// HUD (ZGameOSD), its game camera (LWCamera1) and its aim source (ZAimSource, which the camera
// floor's aiming helper ZCamHelper implements).
//
// The hero publishes itself in the scene's values ("ObjectHero" for player 1, "VanguardGround" to
// "VanguardGround4") and in the game data's hero registry. Every other object it works with (the
// camera, the aiming helper, the formation control, the entity tracker, followers, items) is kept as
// a GeomRef or found again at each use, so an object deleted meanwhile is never reached. The level
// controller is reached through the game data's pointer.
//
// Its frame runs in a fixed order of named steps (FrameUpdate). The saved record (after the engine
// player's) writes every field in a fixed order, field by field, little-endian.
//
// Files: zlwhero.cpp (class record, construction, properties, life cycle, frame), zlwherosaving.cpp
// (saved record), zlwherosquad.cpp (followers and squad orders), zlwheromessages.cpp (the messages
// the hero answers itself), zlwherocontext.cpp (action objects and the context prompt),
// zlwheroitems.cpp (items) and zlwheroweapons.cpp (weapons and aiming), zlwherodamage.cpp (health
// and damage), zlwherodeath.cpp (reactions, dead frames, respawn, fire-button items and healing
// others), zlwherohandactions.cpp (the hero's hand actions, their animations and the hold query).
// The movement states here are zlwheromovement (ground locomotion), zlwheromovementstand,
// zlwheromovementjump, zlwheromovementfall, zlwheromovementclimbwall, zlwheromovementladder and
// zlwheromovementclosecombat; the states that work level objects stand beside those objects in
// world/ and reach the hero through their records (zlwherostaterecord.h).
#pragma once

#include <array>

#include "LWBackground/cinventoryinfolist.h"
#include "LWBackground/zlwinventorycontroller.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/zstdlib/zstring.h"

class CCom;
class CConsoleCommandFloat;
class ZWINDOWS;
class LWCamera1;
class TeamMember;
class CAction;
class ZAimSource;
class ZCamHelper;
class ZGameOSD;
class ZLWActor;
struct ZLWSquadRecord;
class ZItem;
class ZLoadGame;
class ZPlayerHud;
class ZSaveGame;

// One follower of the hero's squad as it is saved.
struct ZLWHeroFollower {
  u32 actor = 0;
  ZVec3 assignedPosition{};
  float lastUpdateTime = 0.0f;
  float lastPushTime = 0.0f;
  s32 mode = 0;
  float sneakState = 0.0f;
  ZVec3 position{};
  s32 slot = -1;
};

// One slot of the follow formation around the hero.
struct ZLWHeroFollowSlot {
  ZVec3 position{};
  u8 valid = 0;
  float value = 0.0f;
  // The handle of its debug box while "Show_Follow" draws it (0: none); never saved.
  int debugBox = 0;
};

class ZLWHERO : public ZPlayer {
 public:
  static constexpr u32 TypeId = 0x2003E8;
  static constexpr const char* ClassName = "ZLWHERO";

  // The control word's bits as the hero names them (the list and what each means: zcontrolword.h).
  static constexpr u32 FlagMoveBits = ControlForward | ControlRun;
  static constexpr u32 FlagWalkModifier = ZControl::Sneak;
  static constexpr u32 FlagDead = ControlDead;
  static constexpr u32 FlagJumpRequest = ZControl::Action;
  static constexpr u32 FlagPrecisionAim = ZControl::PrecisionAim;
  static constexpr u32 FlagWeaponLowered = ZControl::OnLadder;
  static constexpr u32 FlagMountedGun = ZControl::MountedGun;
  static constexpr u32 FlagWading = ZControl::Wading;
  static constexpr u32 FlagSwimming = ZControl::NoFootsteps;
  static constexpr u32 FlagBusy = ZControl::Busy;
  // While any of these is set the walk modifier keeps its state.
  static constexpr u32 FlagsKeepWalkModifier =
      ZControl::MountedGun | ZControl::Wading | ZControl::NoFootsteps;

  // Reasons for hiding the weapon.
  static constexpr u32 HideSwimming = 0x1;
  static constexpr u32 HideTempItem = 0x20;
  static constexpr u32 HideSafeZone = 0x40;
  static constexpr u32 HideWeaponLowered = 0x80;

  static constexpr int MaxPlayers = 4;
  static constexpr int MaxFollowers = 17;
  static constexpr int FollowSlots = 17;
  // "Show_Follow" draws the ring of full-size slots with this many lines.
  static constexpr int FollowRingLines = 10;
  static constexpr int TrailEntries = 10;
  // Ticks (1/1024 s) that must have passed since the last trail sample.
  static constexpr s32 TrailInterval = 102;
  // A team outside 0-7 gets only the shared bit in its own-team mask.
  static constexpr u32 OwnTeamSharedBit = 0x80;
  static constexpr float DefaultHealth = 300.0f;
  // The hit-zone factor of zones 2 and 3 in a multiplayer match.
  static constexpr float MultiplayerZoneFactor = 5.0f;
  // The eye height moves toward its goal at this speed (units a second), faster in precision aim
  // with the walk modifier.
  static constexpr float EyeHeightSpeed = 75.0f;
  static constexpr float EyeHeightSpeedPrecision = 300.0f;
  // Swimming stays on this long after the last water under the hero.
  static constexpr float SwimLinger = 0.1f;
  // A dropped item is forgotten past this horizontal distance.
  static constexpr float DroppedItemReach = 150.0f;
  // The hold kind (weapon template kind) of the heavy weapon.
  static constexpr s32 HeavyHoldKind = 7;
  // The effect-table number of the water splash.
  static constexpr u32 WaterEffectKey = 181;

  ZLWHERO(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZLWHERO() override;

  // Engine operations ------------------------------------------------------------------------------
  // The engine player's record, then the hero's (SaveRecord).
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // The hero's own part of the saved form. A load fails on a follower or slot count above 17 and
  // on a text longer than the rest of the stream; the fields read so far stay.
  void SaveRecord(ZSaveGame* writer);
  bool LoadRecord(ZLoadGame* reader);
  // After loading: the current action cleared, the aiming helper asked for, the entity tracker
  // found (or made).
  void PostLoad() override;
  // Scene start and restart (the hero's reset).
  void PreInit() override;
  // Once after creation, after the engine player's (the hero's initialisation).
  void PostInit() override;
  // The message handling of the hero's messages; the rest goes on to the engine player.
  void* OnMessage(u32 message, uword data) override;
  // The frame in its fixed order.
  void FrameUpdate() override;
  void ReadProperties(DBLK* block) override;
  // The player's control step is the aiming helper's update (view, aim and the hero's steering),
  // run before the move; the action control map has fed its input already.
  void UpdateControl() override;
  void ControlHook(uword, uword, uword, uword) override {}
  // Noticed while running and not busy; unnoticed with the walk modifier or while not running.
  bool IsNoticedNear() override;
  bool IsUnnoticedNear() override;
  // No footstep is heard while the walk modifier is set.
  u32 PlayFootstep(bool rightFoot) override;
  // A ground without a sound for the hero's footwear sounds the hero's sound-set entry "Default";
  // without one the engine's "Default" material.
  u32 FallbackFootstepSound(u32 footWear) override;
  // Starts the sound only once the hero's previous head sound has finished; 0 when none starts.
  u32 StartHeadSoundAtPos(u32 sample) override;
  // Wading or swimming the feet splash (the level's water effect); on land the engine's effect.
  void EmitBoneParticles(float seconds) override;
  // The hero is steered by its player, which the drawing of its aim and spine asks.
  bool IsPlayerControlled() override { return true; }
  // No reloading or chambering of a heavy weapon while aiming precisely.
  bool CanReload(ZItemWeapon* weapon) override { return CanHold(weapon); }
  bool CanChamber(ZItemWeapon* weapon) override { return CanHold(weapon); }
  // The reload key, and the weapon step at rest: the weapon in hand takes rounds from the reserve
  // when its clip has room, it has rounds to take and no hand action runs.
  virtual void ReloadHandWeapon();
  // Dead: the pelvis bone; alive: (0, eye height, second view value) in world space.
  void GetEyePosition(ZVec3* out) override;
  // The engine's defaults with the hero's standing (index 2) and ground locomotion (index 3) in
  // their places, each with its animations looked up; standing is current. Rebuilding deletes every
  // state first.
  void CreateMovements() override;
  ZMovement* CreateMovementRun() override;
  ZMovement* CreateMovementStand() override;
  ZMovement* CreateMovementClimbLadder() override;

  // Hand actions (zlwherohandactions.cpp) -------------------------------------------------------------
  // The upper-body animations the hero's actions and hold query use, looked up once by
  // FindHandAnims after the engine's own list (the first-person pistol twice: alone and with a
  // second hand item).
  enum HeroAnim : s32 {
    AnimHitStunGun,
    AnimReloadMagnum,
    AnimReloadBison,
    AnimReloadSpas12,
    AnimAimMiniGun,
    AnimAimRifleWalking,
    AnimWindUp,
    AnimThrow,
    AnimBatSwing,
    AnimGetItem,
    AnimPutBack,
    AnimGetBack,
    AnimHoldRifle,
    AnimHoldRifleCrouching,
    AnimRunRifle,
    AnimHoldRpg7,
    AnimHoldGun,
    AnimHoldGrenade,
    AnimHoldMolotov,
    AnimPlaceC4,
    AnimHoldMedikit,
    AnimCloseCombatStand,
    AnimInWater,
    AnimCommandAttack,
    AnimCommandHoldPos,
    AnimCommandGetBack,
    AnimCommandAttackRifle,
    AnimCommandHoldPosRifle,
    AnimCommandGetBackRifle,
    AnimClimbUpSewer,
    AnimSlashKnife,
    AnimAimPumpgun,
    AnimAimMountedGun,
    AnimAimPistolFirstPerson,
    AnimAimPistolFirstPersonPair,
    AnimAimRifleFirstPerson,
    AnimAimRpgFirstPerson,
    HeroAnimCount
  };
  // The engine's hand animations, then the hero's list.
  void FindHandAnims() override;
  // Null when the hero's animation set lacks it.
  const ZAnimRecord* GetHeroAnim(HeroAnim which) const { return m_heroAnims[which]; }
  // The hero's own action types (4, 17-29) as the hero's classes; every other type the engine's.
  ZHandAction* CreateHandAction(s32 type) override;
  // The hero's own types join the engine's in the hand-action queue.
  bool IsHandActionType(s32 type) override;
  // The upper-body hold animation for what the hero holds: none while dead, the mounted gun's aim
  // while manning one, the first-person aims in first-person view, the pump gun's aim for hold
  // kind 3, none for kinds 10-12, else the engine's choice.
  const ZAnimRecord* GetAimAnim() override;
  // The upper body's stance over the movement's animation: the entry StanceAnimFor picks for the
  // control flags and the first hand's weapon; null when the set lacks it.
  const ZAnimRecord* GetUpperBodyAnim() override;
  // The stance entry for the control flags and the first hand's weapon kind (NoWeaponKind without
  // one); HeroAnimCount for none. Dead or manning a gun: none; in water the water pose; in
  // close-combat stance the fists; a rifle is carried at a run and held low while sneaking; pistols,
  // the heavy weapon, grenades and molotovs have a hold of their own.
  static constexpr s32 NoWeaponKind = -1;
  static s32 StanceAnimFor(u32 flags, s32 weaponKind);
  // The attack gesture (hand action 26) sets it; whoever answers the gesture clears it.
  bool IsAttackGesture() const { return m_attackGesture != 0; }
  void SetAttackGesture(bool on) { m_attackGesture = on ? 1 : 0; }
  // A random "*Swing*" entry of the hero's sound set (draws scripted through the system's random
  // numbers), started at the head at the volume factor; 0 when none plays.
  u32 PlaySwingSound(float volumeFactor);
  // The water splash of a landing: the effect registered under WaterEffectKey (which must exist),
  // oriented by the surface a downward line meets from 200 above and 50 behind the hero (moved
  // sideways at random by up to 25), when the hero stands in wading or swimming water. Answers the
  // effect's copy, null when none was spawned.
  ZGEOM* SpawnWaterSplash();
  // Whether the ground the hero stands on is wading or swimming water ("WaterWalk*", "WaterSwim*").
  bool IsGroundWater();
  // The landing sounds: both feet's footsteps at the volume (percent of their own; below 0 keeps
  // theirs), the second one delayed by the seconds. Answers the second one's sound id (0: none).
  u32 PlayLandingFootsteps(float volume, float secondDelay);

  // Added operations, in their order -----------------------------------------------------------------
  // Set by the aiming helper; the hold-animation choice reads it.
  virtual void SetFirstPersonView(bool on) { m_firstPerson = on ? 1 : 0; }
  virtual bool IsWalkModifier() { return (GetControlFlags() & FlagWalkModifier) != 0; }
  // The first usable action of the nearest object in item range; null for none (zlwherocontext.cpp).
  virtual CAction* FindActionTarget();
  // Whether the hero can run the action now, by its type; a pick-up uses the placement given
  // (placed set) or computes the item's carried placement.
  virtual bool CanPerformAction(CAction* action, const ZMat3* mat, const ZVec3* pos, bool placed);
  // A dead hero back on its feet: "Msg_ResetControls" to itself, ragdoll off, controls, movement,
  // state and health reset (which clears the dead flag), the death's control lock released.
  virtual void Respawn();
  // Respawn, then the ragdolls' flymo back to 1.0 and its HUD linked to it and its squad again.
  // Nothing for a living hero.
  void Resurrect();
  // Fires the held weapon at the target: the hands aim at it and fire once the aim is reached
  // (zlwheroweapons.cpp).
  virtual void AimAndFire(const ZVec3& target);
  // The aiming helper's aim mode; 0 without one.
  virtual s32 GetAimMode();
  virtual void OnDamageInfo(uword payload);
  virtual void OnProjectileHit(uword payload);
  // Makes the action current and registers it with the action interface "CUI" (null: none). An
  // unchanged action with an unchanged name sends "CUI" nothing.
  virtual void SetCurrentAction(CAction* action);

  // Player number, team and health ----------------------------------------------------------------
  // 1-4.
  s32 GetPlayerNumber() const { return m_playerNumber; }
  TeamMember* GetTeam() const { return GetTeamMember(); }
  // The team id; -1 without a team record.
  s32 GetTeamId() const;
  bool IsMultiplayer() const { return m_multiplayer != 0; }
  float GetHealth() const { return m_health; }
  float GetMaxHealth() const { return m_maxHealth; }
  void SetHealth(float health) { m_health = health; }
  void SetMaxHealth(float health) { m_maxHealth = health; }
  s32 GetArmour() const { return m_armour; }
  s32 GetMaxArmour() const { return m_maxArmour; }
  void SetArmour(s32 armour) { m_armour = armour; }
  float GetCharisma() const { return m_charisma; }
  float GetMaxCharisma() const { return m_maxCharisma; }
  void SetCharisma(float charisma) { m_charisma = charisma; }
  bool IsBloodOn() const { return m_blood != 0; }

  // Wiring -----------------------------------------------------------------------------------------
  // The player's HUD from the game data; null without one. The floors above the HUD see it as a
  // ZGameOSD, the characters and the cameras as what they tell it (ZPlayerHud).
  ZGameOSD* GetGameOSD() const;
  ZPlayerHud* GetPlayerHud() const;
  // The game camera geom ("MainCamera" .. "MainCamera4"); null when it is gone.
  ZGEOM* GetCameraGeom() const;
  u32 GetCameraRef() const { return m_camera; }
  // The head bone's world position this frame (0) and the frame before (1).
  const ZVec3& GetCameraBonePos(int frame) const { return m_cameraBonePos[frame & 1]; }
  // The camera's "LWCamera1" routine; null without a camera or such a routine. Defined beside that
  // routine (lwcamera1.cpp), since the characters do not see the cameras.
  LWCamera1* GetCamera() const;
  // The aim source among the hero's routines (the first found); null without one.
  ZAimSource* GetAimSource() const;
  // The same routine as the camera floor's aiming helper, for the floors above the cameras; defined
  // beside the helper (zcamhelper.cpp), since the characters know only the aim source.
  ZCamHelper* GetCamHelper() const;
  // The player's window system ("ZWINDOWSP1" .. "ZWINDOWSP4"); null without one.
  ZWINDOWS* GetWindowSystem() const;
  // The own-team mask of a multiplayer hero: the team's bit with the shared bit; only the shared
  // bit for a team outside 0-7.
  static u32 OwnTeamMask(s32 team);

  // Input from the action control map ---------------------------------------------------------------
  // A change to pressed also sets the pressed edge, which its consumers clear.
  void SetFirePressed(bool on);
  bool IsFirePressed() const { return m_fire != 0; }
  bool WasFirePressed() const { return m_firePressedEdge != 0; }
  void ClearFirePressed() { m_firePressedEdge = 0; }
  void SetFireTap(bool on) { m_fireTap = on ? 1 : 0; }
  void SetActionButton(bool on) { m_actionButton = on ? 1 : 0; }
  bool IsActionButton() const { return m_actionButton != 0; }
  // Ignored while any of FlagsKeepWalkModifier is set.
  void SetWalkModifier(bool on);
  // The jump request of this frame, from the jump action.
  void SetJumpRequest(bool on);
  // What else the action map hands over each frame: the close-combat request, the jump kept while
  // busy in a movement-state action (FlagBusy), the aim stance code and the seconds at which
  // precision aim began (0: none), which the action map clears once the player does something else.
  void SetCloseCombatRequest(bool on) { m_closeCombatRequest = on ? 1 : 0; }
  bool IsCloseCombatRequest() const { return m_closeCombatRequest != 0; }
  void SetPendingJump(bool on) { m_pendingJump = on ? 1 : 0; }
  bool IsPendingJump() const { return m_pendingJump != 0; }
  void SetAimStance(s32 stance) { m_aimStance = stance; }
  s32 GetAimStance() const { return m_aimStance; }
  float GetPrecisionAimTime() const { return m_precisionAimTime; }
  void SetPrecisionAimTime(float seconds) { m_precisionAimTime = seconds; }
  // The weapon is put away: a hide reason is set, an item is kept off the hand, or the hero is dead.
  bool IsWeaponPutAway() {
    return m_hideReasons != 0 || m_hiddenItem != 0 || (GetControlFlags() & FlagDead) != 0;
  }
  bool IsFirstPersonView() const { return m_firstPerson != 0; }
  // The kind of the weapon in hand, as the action map chooses the aim style by it.
  // 9 while mounted on a machine gun, 0 while dead; else the inventory kind of the first hand's item,
  // cached until that item or the mounted state changes (zlwheroitems.cpp).
  s32 GetWeaponKind() const;
  void SetWeaponKind(s32 kind) { m_weaponKind = static_cast<u32>(kind); }
  // How fast the hero turns while a turn bit (0x20 left, 0x40 right) is set: radians a sixtieth of
  // a second, set by the steering.
  float GetTurnAmount() const { return m_turnAmount; }
  void SetTurnAmount(float radians) { m_turnAmount = radians; }

  // The aiming helper's look-at transition toward an object and back; nothing without a helper.
  void BeginLookAt(ZGEOM* object);
  void EndLookAt();
  // The stored position of the saved record.
  void SetStoredPosition(const ZVec3& position) { m_storedPosition = position; }
  const ZVec3& GetStoredPosition() const { return m_storedPosition; }

  // Remembers an attacking actor with the current time.
  void WatchAttacker(ZGEOM* actor);
  // With exactly one mission of the zone still open, the aiming helper looks toward the object.
  void LookAtIfLastObjective(ZGEOM* object);

  // State other game code reads ---------------------------------------------------------------------
  u32 GetHideReasons() const { return m_hideReasons; }
  void SetHideReason(u32 reason, bool on) {
    m_hideReasons = on ? (m_hideReasons | reason) : (m_hideReasons & ~reason);
  }
  bool IsBackOffset() const { return m_backOffset != 0; }
  void SetBackOffset(bool on) { m_backOffset = on ? 1 : 0; }
  bool IsRecruitCall() const { return m_recruitCall != 0; }
  bool IsTutorial() const { return m_tutorial != 0; }
  void SetTutorial(bool on) { m_tutorial = on ? 1 : 0; }
  bool IsSewerAllowed() const { return m_sewer != 0; }
  void SetSewerAllowed(bool on) { m_sewer = on ? 1 : 0; }
  bool IsFollowSneak() const { return m_followSneak != 0; }
  void SetFollowSneak(bool on) { m_followSneak = on ? 1 : 0; }
  float GetShowFollow() const { return m_showFollow; }
  float GetEyeHeight() const { return m_eyeLevel; }
  // Moves the eye height toward its goal for the frame's seconds.
  void StepEyeHeight(float seconds);
  // The goal the eye height moves toward in the hero's present state.
  float EyeHeightGoal();
  s32 GetSquadIndex() const { return m_squadIndex; }
  ZLWSquadRecord* GetSquad() const;
  s32 GetCommandVoiceOffset() const { return m_commandVoiceOffset; }
  u32 GetSpawnPointList() const { return m_spawnPointList; }
  u32 GetFirstPropertyRef() const { return m_propertyRef; }
  u32 GetSecondPropertyRef() const { return m_propertyGeom; }
  // The current action; null for none or one that is gone.
  CAction* GetCurrentAction() const;
  const char* GetCurrentActionName() const { return m_currentActionName.c_str(); }
  u32 GetLastDroppedItem() const { return m_lastDroppedItem; }
  void SetLastDroppedItem(u32 ref) { m_lastDroppedItem = ref; }
  float GetDeathTime() const { return m_deathTime; }
  void SetDeathTime(float seconds, float delay) { m_deathTime = seconds, m_respawnDelay = delay; }

  // Followers and follow slots.
  int GetFollowerCount() const { return m_followerCount; }
  const ZLWHeroFollower& GetFollowerRecord(int index) const { return m_followers[size_t(index)]; }
  // Appends a follower record; false with 17 listed.
  bool AddFollowerRecord(const ZLWHeroFollower& follower);
  int GetFollowSlotCount() const { return m_slotCount; }
  const ZLWHeroFollowSlot& GetFollowSlot(int index) const { return m_slots[size_t(index)]; }
  float GetGatherDistance() const { return m_gatherDistance; }
  const ZVec3& GetSmoothedVelocity() const { return m_smoothedVelocity; }

  // Squad orders (zlwherosquad.cpp) --------------------------------------------------------------------
  // Appends the actor as a follower and makes it join the hero's squad record. A second add of the
  // same actor, or an add past MaxFollowers, only warns; false then.
  bool AddFollower(ZLWActor* actor);
  // Removes the follower, keeping the others' order, and makes it leave the squad record; an actor
  // that is not following only warns.
  void RemoveFollower(ZLWActor* actor);
  // Sends the message with the data to every follower in list order.
  void SendToFollowers(u32 message, uword data);
  // Follower n; null when n is not below the count or the follower is gone.
  ZLWActor* GetFollower(int n);
  // The request of SendFollowersToSafepoints: its first word is replaced by the chosen safe point.
  struct SafepointRequest {
    u32 centre = 0;  // GeomRef of the centre geom
    float squaredRadius = 0.0f;
    u32 safepointList = 0;  // GeomRef of the list object whose children are the safe points
  };
  // Sends each follower within the radius of the centre (heights made equal) to the nearest safe
  // point no earlier follower took in this call ("RunToSafepoint" {safe point, radius, list}).
  void SendFollowersToSafepoints(const SafepointRequest& request);
  // Speaks the command's sound entry (11 attack, 13 defend, 15 formation, 17 follow me, 19 scout,
  // 21 observe): to all, its short entry when the hero has one, else its entry followed by
  // "*_All*". Answers the spoken length in milliseconds; 0 while the same entry still has 0.2 s
  // or more to play, or without the entry.
  u32 SpeakCommand(s32 command, u8 toAll);
  // Hand action 26 + type (0 attack, 1 hold position, 2 get back) at most every half second; not
  // while swimming or while a hand action runs.
  void PlayCommandGesture(s32 type);
  // The sound the last spoken command started; 0 for none.
  u32 GetCommandSound() const { return m_commandSound; }
  // The context action the frame offers so far and its value (1e38 for none).
  s32 GetContextCandidateKind() const { return m_candidateKind; }
  float GetContextCandidateValue() const { return m_candidateValue; }
  // The context action kind of recruiting.
  static constexpr s32 ContextRecruit = 6;

  // Messages and context actions (zlwheromessages.cpp, zlwherocontext.cpp) ----------------------------
  // Context-action kinds the hero names itself; kinds run from 0 (no prompt) to 17.
  static constexpr s32 ContextNone = 0;
  static constexpr s32 ContextTalk = 7;
  static constexpr s32 ContextRaiseFlag = 2;
  static constexpr s32 ContextCancelRaiseFlag = 3;
  static constexpr s32 ContextUseMachineGun = 4;
  static constexpr s32 ContextLeaveMachineGun = 5;
  static constexpr s32 ContextOpenGate = 8;
  static constexpr s32 ContextCancelOpenGate = 9;
  static constexpr s32 ContextOpenSewer = 10;
  static constexpr s32 ContextCancelOpenSewer = 11;
  static constexpr s32 ContextAccessSewer = 12;
  static constexpr s32 ContextPlaceC4 = 13;
  static constexpr s32 ContextCancelPlaceC4 = 14;
  static constexpr s32 ContextClimbLadder = 16;
  static constexpr s32 ContextUserDefined = 17;
  // Characters nearer than this may be talked to.
  static constexpr float TalkReach = 200.0f;
  // The share of the maximum health an instant death takes (far more than any hero has).
  static constexpr float InstantDeathShare = 20.0f;
  // Offers a context action for this frame: kept when its value is below the frame's best so far
  // (an equal value keeps the earlier offer). The text (copied) is kind 17's prompt.
  void OfferContextAction(s32 kind, float value, const char* text = nullptr);
  // The kind's text name ("UA_PICKUP") for kinds 0-15; null for 16 (which has none) and beyond.
  static const char* ContextActionName(s32 kind);
  // The kind resolved last (this frame's prompt after ResolveContextAction).
  s32 GetContextKind() const { return m_contextKind; }
  // Runs an action the hero was handed (CAction::Perform): pick up (0) and push button (1) send the
  // hero the item request, doors (2, 3) get "OpenDoor2" or "CloseDoor2" with the hero's memory
  // handle, any other type its use operation with that handle.
  void OnAction(ZEventBase* action) override;
  void PerformAction(CAction* action);
  // Damage, healing and death (zlwherodamage.cpp) -------------------------------------------------------
  // Adds the amount (the tutorial scales losses), capped at the maximum; nothing while the engine's
  // invulnerability switch (God) is on unless forced. Answers the new health.
  float ChangeHealth(float amount, u32 source = 0, bool force = false);
  // The same with the amount as given, whatever the tutorial's rule: a lesson's own wound.
  float ChangeHealthAsGiven(float amount, u32 source = 0, bool force = false);
  // The hero dies: hit point, direction and impulse kept, dead flag set, the hand action cancelled,
  // the controls locked; the death sequence starts on the next frame. Nothing when already dead.
  virtual void Die(const ZVec3& hitPoint, const ZVec3& direction, float strength);
  // A mover pushing hard and fast hurts the hero, even while invulnerable.
  void OnPushedByMover(ZMoveModify* record) override;
  // A wounded actor gets its full hit points back; anything else only warns.
  void HealWounded(ZGEOM* actor);
  // The heal offer for the nearest candidate of the talk search (null: none) at its distance: with a
  // large first-aid kit (or in the tutorial) it offers ContextGiveHealth, and with that prompt up
  // the action button uses the kit on the actor (zlwherodeath.cpp).
  void GiveHealthStep(ZLWActor* candidate, float distance);
  // Pops the dead menu "rDEADMENU" off the player's window stack when it is the top window.
  void CloseDeadMenu();
  static constexpr s32 ContextGiveHealth = 15;
  // The squad status of a wounded actor.
  static constexpr s32 SquadStatusWounded = 5;
  // Hand actions the fire button starts.
  static constexpr s32 HandActionThrow = 17;
  static constexpr s32 HandActionFirstAidSmall = 20;
  static constexpr s32 HandActionKnife = 25;
  // The ragdoll pool's flymo while the hero lies dead.
  static constexpr float DeadFlymo = 0.5f;
  const char* GetReactionAnim() const { return m_reactionAnim; }
  // Health over maximum; 0 for a maximum of 0.
  float HealthFraction() const { return m_maxHealth > 0.0f ? m_health / m_maxHealth : 0.0f; }
  bool IsDyingPending() const { return m_dyingPending != 0; }
  float GetRespawnDelay() const { return m_respawnDelay; }
  float GetDeathImpulse() const { return m_deathImpulse; }
  float GetPain() const { return m_pain; }
  bool IsHitReactionPending() const { return m_hitReactionPending != 0; }
  // Impacts weaker than this do nothing; slower than ImpactMinSpeed count as speed 0.
  static constexpr float ImpactMinStrength = 50.0f;
  static constexpr float ImpactMinSpeed = 300.0f;
  static constexpr float ImpactDamageScale = 0.004f;
  // Sets or clears a reason for hiding the weapon. The first reason takes the hand's item away (kept
  // to give back), clearing the last reason gives it back.
  void SetWeaponHidden(bool hide, u32 reason);
  u32 GetHiddenItem() const { return m_hiddenItem; }

  // Items and weapons (zlwheroitems.cpp; the weapon step, aiming, firing and throwing in
  // zlwheroweapons.cpp) ----------------------------------------------------------------------------------
  // Notice colours: "InventoryFull" in yellow with the notice flag, the others in white without.
  static constexpr u32 InventoryFullColour = 0xFFFFFF00u;
  static constexpr u32 NoticeColour = 0xFFFFFFFFu;
  // The same refused item shows "InventoryFull" again only after this long (seconds).
  static constexpr float InventoryFullRepeat = 3.0f;
  // The context-action kind of picking an item up.
  static constexpr s32 ContextPickUp = 1;
  // The inventory controller the pick-up rules ask (owned by whoever sets it up; null: none, and
  // then every item counts as having room).
  void SetInventoryController(ZLWInventoryController* controller) { m_inventoryController = controller; }
  ZLWInventoryController* GetInventoryController() const { return m_inventoryController; }
  // The pick-up decision for an item in range; ammunition pick-ups consume the item and answer 0.
  s32 CanTakeItem(ZItem* item) override;
  // A throwable stack keeps one round on the floor, the rest goes to the hero's ammunition and a
  // fresh item of the template joins the inventory; then the engine drops it.
  void DropItem(ZItem* item) override;
  // Shows "InventoryFull" unless the same item was refused less than InventoryFullRepeat ago.
  void ShowInventoryFull(ZItem* item);
  // The first carried item whose template is the binding's template of the kind; null when none.
  virtual ZItem* FindInventoryItem(s32 kind);
  // Puts the kind's carried item into the hand for a movement state, remembering the hand's item
  // (reason HideTempItem); RestoreTempItem gives it back.
  void SetTempItem(s32 kind);
  void RestoreTempItem();
  // Switches the first hand to the item (0: none): the old item is put away (onto the back when it
  // is carried there) and becomes the last hand item; the new one is taken (from the back when it is
  // the back item).
  void PutIntoHand(u32 ref);
  // The item carried on the back; null when none or gone.
  ZItem* GetBackItem() const;
  u32 GetLastHandItem() const { return m_lastHandItem; }
  // Heavy weapons are carried on the back.
  static bool IsCarriedOnBack(ZItem* item);
  // The hero's hand actions of putting an item onto the back and taking it from there.
  static constexpr s32 HandActionOntoBack = 23;
  static constexpr s32 HandActionFromBack = 24;
  static constexpr s32 WeaponKindMounted = 9;
  // The notice on the hero's HUD; nothing without one.
  virtual void ShowItemNotice(const char* text, u32 colour, s32 announcer);
  // The locale's "Menu/HelpText" text of the key; the key itself when the locale lacks it.
  static const char* HelpText(const char* key);
  // The clock of the "InventoryFull" repeat rule (seconds).
  virtual float ItemSeconds();
  // The pick-up sounds, by the sound-set entries "*_Pickup_Ammo", "*_Pickup_FirstAid", "*_Pickup_Gun".
  enum PickupSound : s32 { PickupAmmo, PickupFirstAid, PickupGun };
  virtual void PlayPickupSound(PickupSound which);
  // The bone the back item hangs on.
  static constexpr u32 BackBone = 12;
  // A back item given up for another is dropped this far above the hero.
  static constexpr float BackItemDropRaise = 150.0f;
  // Hangs the item on the back bone as the back item (the hand action that puts it there ends so).
  void SetBackItem(ZItem* item);
  // Takes the back item off the back bone, visible again, and forgets it; answers it (null when
  // there was none or it is gone).
  ZItem* DropBackItem();
  // Where an item hangs on the back bone: turned 90 degrees about the third axis, then -30 ("Rpg7V")
  // or 150 degrees about the first; offset (-23.5, 0, 30) for "Rpg7V", else (-25, -15, 12), its
  // first part -20 when the back-offset byte is clear.
  static void BackPlacement(const char* itemName, bool backOffset, ZMat3* rotation, ZVec3* offset);
  // In multiplayer a thrown item joins the recycle list first; then the engine throws it.
  void ThrowItem(ZItem* item) override;
  // Points the held item at the target: a weapon's own aim and the hands' aim, any other item the
  // hands' aim only (the aim blend value as blend time).
  void AimHandItemAt(const ZVec3& target);
  // The hands reached the aim: the weapon's target is the aiming helper's target in precision aim,
  // else its own aim point, shortened to the first thing a line from the hero meets; then the
  // engine's item-info update (which fires).
  void UpdateItemInfo() override;
  bool IsAimInProgress() const { return m_aimInProgress != 0; }
  float GetAimTime() const { return m_aimTime; }
  // The aim after a shot holds this long past the aim time (seconds).
  static constexpr float AimHold = 1.0f;
  // Kick damping of the weapon in precision aim; 1 (no kick) otherwise.
  static constexpr float PrecisionKickDamping = 0.5f;
  // The multiplayer starting inventory of the hero's team through its inventory bridge.
  void GiveMultiplayerInventory();
  // The level's bindings into the hero's own inventory controller (made at Init and after a load);
  // it becomes the hero's controller unless another was set.
  void SetUpInventory();

  // The trail of the last positions.
  const std::array<ZVec3, TrailEntries>& GetTrail() const { return m_trail; }
  int GetTrailIndex() const { return m_trailIndex; }
  float GetTrailLength() const { return m_trailLength; }
  // Writes the position at the write index and sums the segments in storage order.
  void SampleTrail(const ZVec3& position);

  // Steering state the aiming helper reads and writes each frame (not saved: it is set anew every
  // frame or by the state that holds it).
  // Whether the player's input steers the hero at all, and whether its movement is held still.
  bool CanSteer() const { return m_canSteer != 0; }
  void SetCanSteer(bool on) { m_canSteer = on ? 1 : 0; }
  bool IsMovementLocked() const { return m_movementLocked != 0; }
  void SetMovementLocked(bool on) { m_movementLocked = on ? 1 : 0; }
  // A request to turn toward the aim point while standing; the steering clears it once the hero
  // faces it.
  bool IsFaceAimRequested() const { return m_faceAim != 0; }
  void SetFaceAimRequest(bool on) { m_faceAim = on ? 1 : 0; }
  // Engine seconds at which the hero started to move; the steering sets it only while it is 0.
  float GetMoveStartTime() const { return m_moveStartTime; }
  void SetMoveStartTime(float seconds) { m_moveStartTime = seconds; }
  // The movement's gait word, restarted at 0 whenever walking and running swap.
  s32 GetGaitWord() const { return m_gaitWord; }
  void SetGaitWord(s32 word) { m_gaitWord = word; }
  // The aim pose: the aim target of the hands is active and not blending out.
  bool IsAimPoseActive() { return GetAimTarget().IsActive() && !GetAimTarget().IsBlendingOut(); }
  // The mounted gun the hero mans (a GeomRef; 0 none) and its geom (null when none or gone).
  u32 GetMannedGun() const { return m_mannedGun; }
  void SetMannedGun(u32 gun) { m_mannedGun = gun; }
  ZGEOM* GetMannedGunGeom() const { return GeomOf(m_mannedGun); }
  // The action time: stamped by a movement-state action as it starts, cleared when the hero is hit
  // or the action is cancelled; an action state takes a cleared time as its cancel. It is the
  // first time stamp of the saved record; 0 means cleared, so a stamp is never 0.
  void StampActionTime();
  void ClearActionTime() { m_timeStamps[0] = 0; }
  bool HasActionTime() const { return m_timeStamps[0] != 0; }
  // A latch that makes the close-combat state refuse the next punch request once.
  void SetPunchCancel(bool on) { m_punchCancel = on ? 1 : 0; }
  bool IsPunchCancelSet() const { return m_punchCancel != 0; }
  // Answers the latch and clears it.
  bool TakePunchCancel() {
    const bool set = m_punchCancel != 0;
    m_punchCancel = 0;
    return set;
  }

 protected:
  // Frame steps the squad, context-action, item and damage code fill in.
  // The follow ring and the follow messages (first step of the frame).
  virtual void FollowUpdate();
  virtual void StartDeath();
  // Unless the ragdoll or the death animation already runs: the ragdoll pool marked with the ground
  // below the hero and its flymo lowered, the ragdoll on (a multiplayer hero without one falls
  // with "Die_Forward" and waits its length), the death's impulse given to it (zlwherodeath.cpp).
  virtual void DeadFrame();
  // Keeps the head bone's world placement of this frame and the one before (saved with the hero).
  virtual void PlaceCameraBone();
  virtual void SearchContextAction();
  // The fire button's use of a held throwable, knife or first-aid kit; true when it started a hand
  // action (zlwherodeath.cpp).
  virtual bool FirstAidStep();
  virtual void WeaponStep();
  // The recruit candidate: offered as the recruit action when near, else it may call out.
  virtual void RecruitStep();
  // The nearest talkable neutral or friendly actor offers talking; with the talk prompt up, the
  // action button talks to it.
  virtual void TalkAndGiveHealthStep();
  // The frame's best offer becomes the prompt shown on the HUD.
  virtual void ResolveContextAction();
  // A second after an attack the HUD announces a victim still alive (zlwherodeath.cpp).
  virtual void WatchAttackerStep();
  // The engine player's movement step; the dead hero only pushes.
  virtual void MovementStep();

 private:
  struct Messages;
  static Messages& Ids();
  void RegisterMessages();
  void SetFlag(u32 flag, bool on);
  void MakeTeam();
  void FindSounds();
  void OpenDeadMenu();
  void CreateConsoleVariable();
  void ReleaseConsoleVariable();
  void ReadOptions();

  // False for a weapon of the heavy hold kind while precision aim is on.
  bool CanHold(ZItemWeapon* weapon);
  bool IsHeadSoundPlaying();
  // Reset steps.
  void TakeMultiplayerLook();
  void TakeMultiplayerSkin();
  void FindCamHelper();
  void Publish();
  void JoinEnemyList();
  void JoinGameData();
  void ApplyLevelRules();
  // Init steps.
  void StartFollowCamera();
  void JoinActionController();
  void BindOSD();
  void WireByPlayer();
  void SetUpOSD();
  void FindOrMakeEntityTracker();
  // The multiplayer flag from the match's "Multiplayer" value, and a match's hit zones.
  void TakeMatchMode();
  void InitHealth();
  void InitSquadState();

  // Frame steps, in their order.
  void MirrorPrecisionAim();
  void ExamineGround();
  void FollowHideReasons();
  void RunDeadFrame();
  void RestoreHandItem();
  void ItemStep();
  void ForgetDroppedItem();
  void UpdateTrail();

  void SendToGeom(ZGEOM* geom, u16 message, uword data);
  void AskForCamHelper();
  bool LoadFollowers(ZLoadGame* reader);
  bool LoadSlots(ZLoadGame* reader);
  bool LoadText(ZLoadGame* reader, zstring* text);
  void BindSquadAfterLoad();
  // Squad steps (zlwherosquad.cpp).
  void StepGatherDistance(float seconds);
  void StepVelocity(const ZVec3& position, float seconds);
  void UpdateSlots(const ZVec3& centre, float radius, int count, int facing, float seconds);
  bool IsSlotBlocked(const ZVec3& position);
  // "Show_Follow": a box per slot (white the valid facing slot, green another valid one, red an
  // invalid one) and a red ring of the radius; RemoveFollowDebug takes them all away.
  void DrawFollowDebug(const ZVec3& centre, float radius, int count, int facing);
  void RemoveFollowDebug();
  void AssignSlots(const ZVec3& position, const ZMat3& mat, int count, int facing, float now);
  void PushTest(ZLWHeroFollower& record, ZLWActor* actor, const ZVec3& position, const ZMat3& mat);
  void SendFollowUpdate(ZLWHeroFollower& record, ZLWActor* actor, const ZVec3& position, float now);
  void SendFollowSneak(ZLWHeroFollower& record, ZLWActor* actor);
  void DropGoneFollowers();
  int FindFollower(u32 ref) const;
  bool OnSquadMessage(u32 message, uword data);
  // Hero messages (zlwheromessages.cpp): true when the message ends there; the other rows fall
  // through to the engine player.
  bool OnHeroMessage(u32 message, uword data);
  void WeaponKick();
  void InstantDeath();
  void AddCharisma(uword data);
  void ActivateObject(uword data);
  void AnswerCanOperate(uword data);
  void SetArmourPoints(uword data);
  void StoreVanguardGlobalValues();
  // Context actions (zlwherocontext.cpp).
  bool CanPickUp(CAction* action, ZGEOM* object, const ZVec3* pos, bool placed);
  bool CanUseFromFront(ZGEOM* object);
  bool CanUseInSight(ZGEOM* object);
  bool DoorBoxesMeet(ZGEOM* door, const ZVec3& heroHalfSize);
  // The item's placement in the hero's hand; false (logged) when the item has no placement data.
  bool CalcObjectsMatPos(ZItem* item, ZMat3* mat, ZVec3* pos);
  void SendToCui(const char* message, CCom* values);
  float CommandTimeLeft() const;

  // Items and weapons (zlwheroitems.cpp).
  bool MayPickUp();
  bool TakeRoundsOnly(ZItemWeapon* weapon);
  ZItemAmmo* AmmoOrNew(ZItemWeapon* weapon);
  void ShowRoundsNotice(ZItemWeapon* weapon, s32 count);
  bool PickUpWithoutRoom(ZItem* item, s32 kind);
  void TakeAmmoBox(ZItem* box);
  bool TakeGrenadeBox(ZItem* box);
  bool TakeWithRoomRules(ZItem* item, s32 kind);
  void MoveExcessRounds(ZItemWeapon* weapon);
  bool TakeBackCarried(ZItem* item);
  bool TakeOther(ZItem* item, s32 kind);
  void JoinInventory(ZItem* item);
  void StowHandItem();
  void IntoHand(ZItem* item);
  void ThrowAway(ZItem* item, bool raise);
  ZItemWeapon* WeaponOfSameClass(ZItem* item, s32 kind);
  void PickupNoticeAndSound(ZItem* item);
  // Weapon step parts (zlwheroweapons.cpp).
  bool ReloadOrChamber(ZItemWeapon* weapon, bool* readyToAim);
  void AimOrRelease(bool readyToAim);
  void HoldAimAfterShot();
  void ReleaseAim();
  bool AimTarget(ZVec3* out);
  ZLWInventoryController* m_inventoryController = nullptr;
  ZLWInventoryController m_ownInventoryController;
  CInventoryInfoList m_inventoryList;
  float m_aimTime = 0.0f;
  u32 m_refusedItem = 0;
  float m_refusedTime = 0.0f;
  u8 m_refusedShown = 0;

  // Identity.
  s32 m_playerNumber = 1;
  u8 m_multiplayer = 0;
  s32 m_squadIndex = -1;
  float m_aimBlend = 0.0f;
  s32 m_speechChannel = 0;
  u8 m_commandSpeech = 0;
  std::array<u32, 23> m_sounds{};
  // The sound started last by StartHeadSoundAtPos.
  u32 m_headSoundEntry = 0;
  // Links.
  u32 m_camera = 0;
  u32 m_spawnPointList = 0;
  u32 m_pathFinder = 0;
  u32 m_propertyRef = 0;
  u32 m_propertyGeom = 0;
  u8 m_hasCamHelper = 0;
  // The aim source found last, kept while no handle of the memory system has changed (it cannot
  // have been freed since); searched again after any change.
  mutable ZAimSource* m_aimSource = nullptr;
  mutable u64 m_aimSourceChanges = 0;
  // Health.
  float m_maxHealth = DefaultHealth;
  float m_health = DefaultHealth;
  s32 m_maxArmour = 100;
  s32 m_armour = 0;
  float m_maxCharisma = 50.0f;
  float m_charisma = 20.0f;
  u8 m_blood = 1;
  float m_pain = 0.0f;
  // Control.
  u8 m_fire = 0;
  u8 m_firePressedEdge = 0;
  u8 m_fireTap = 0;
  u8 m_actionButton = 0;
  u8 m_closeCombatRequest = 0;
  u8 m_pendingJump = 0;
  s32 m_aimStance = 0;
  float m_precisionAimTime = 0.0f;
  u8 m_firstPerson = 0;
  float m_eyeLevel = 180.0f;
  float m_viewValues[2] = {};
  // Five degrees, the engine's run pace, until the steering sets it.
  float m_turnAmount = 0.08726647f;
  ZTime m_swimStamp = 0;
  // Items.
  u8 m_canPickUp = 1;
  u8 m_backOffset = 1;
  u32 m_hiddenItem = 0;
  u32 m_hideReasons = 0;
  u32 m_lastHandItem = 0;
  u32 m_backItem = 0;
  u32 m_lastDroppedItem = 0;
  mutable u32 m_weaponKind = 0;
  mutable u32 m_weaponKindItem = 0;
  mutable u8 m_weaponKindMounted = 0;
  u8 m_aimInProgress = 0;
  // Context action: the current action by its memory handle.
  u32 m_currentAction = 0;
  zstring m_currentActionName;
  s32 m_candidateKind = 0;
  float m_candidateValue = 1e38f;
  zstring m_candidateText;
  s32 m_contextKind = 0;
  // Squad.
  std::array<ZLWHeroFollower, MaxFollowers> m_followers{};
  int m_followerCount = 0;
  std::array<ZLWHeroFollowSlot, FollowSlots> m_slots{};
  int m_slotCount = 0;
  ZVec3 m_lastHeroPosition{};
  ZVec3 m_smoothedVelocity{};
  float m_followRadius = 170.0f;
  float m_gatherDistance = 1.0f;
  float m_gatherTarget = 549.0f;
  s32 m_slotCursor = 0;
  float m_showFollow = 0.0f;
  u8 m_followSneak = 1;
  u8 m_recruitCall = 1;
  s32 m_commandVoiceOffset = 0;
  CConsoleCommandFloat* m_showFollowCommand = nullptr;
  std::array<int, FollowRingLines> m_followRingLines{};
  // The command entry spoken last and its sound; the gesture time stamp.
  u32 m_commandEntry = 0;
  u32 m_commandSound = 0;
  ZTime m_gestureStamp = 0;
  u8 m_gestureStamped = 0;
  // Hand actions.
  std::array<const ZAnimRecord*, HeroAnimCount> m_heroAnims{};
  u8 m_attackGesture = 0;
  // Tutorial.
  u8 m_tutorial = 0;
  u8 m_sewer = 1;
  // Death.
  u8 m_dyingPending = 0;
  float m_deathTime = 0.0f;
  float m_respawnDelay = 0.0f;
  u8 m_hitReactionPending = 0;
  float m_hitReaction = 0.0f;
  ZVec3 m_deathPoint{};
  ZVec3 m_deathDirection{};
  float m_deathImpulse = 0.0f;
  ZTime m_lastDamageTime = 0;
  // Damage steps (zlwherodamage.cpp).
  bool IsOwnTeamCharacter(ZGEOM* geom) const;
  u32 HitZone(const ZVec3& point, const ZVec3& direction);
  float ZoneFactor(u32 zone);
  void PlaySound(int entry);
  void PlayPainSound(bool cold);
  // Stamps the reaction time and sets the pending byte when the last stamp is over 0.5 s old;
  // answers whether it did.
  bool StampHitReaction();
  void AnnounceFirstHit();
  // Death, hit reactions, first aid and healing others (zlwherodeath.cpp).
  // The zone's hit animation: played at once as a reaction, or as the death animation once the
  // hero has died.
  void PlayZoneHitAnim(u32 rawZone, bool death);
  // The hit animation's name for a zone with its from-behind bit; null for zones without one.
  const char* ZoneHitAnim(u32 rawZone);
  // "HeroTakingDamage" {hero, shooter} to every follower; "MSG_MP_KILL" {source, hero, 0} to the
  // multiplayer "GameController".
  void TellFollowersOfDamage(u32 shooter);
  void ReportKill(u32 source);
  // The level's close-combat hit effect at the bone the blow kind names, 20 units lower.
  void SpawnBlowEffect(s32 kind);
  bool IsRagdollRunning();
  void MarkRagdollGround();
  // The item in hand thrown away; in multiplayer it lies loose for anyone to take.
  void DropDeathItem();
  // Squad members the hero may heal (a wounded team-2 actor, or one in the wounded state), and the
  // large first-aid kit it would heal with: held (held set) or carried; null without one.
  static bool IsHealCandidate(ZLWActor* actor);
  ZItem* FindLargeKit(bool* held);
  void UseLargeKit(ZItem* kit, bool held);
  // Not while swimming or manning a gun.
  bool MayStrike();
  // Creates and starts the hand action unless one runs; answers whether it started.
  bool StartHeroHandAction(s32 type);
  // The reaction animation's name (a hit or close-combat one); null while none is set. Not saved:
  // a reaction only lasts its animation.
  const char* m_reactionAnim = nullptr;
  // Attacker watch.
  u32 m_attacker = 0;
  ZTime m_attackerTime = 0;
  // Trail.
  std::array<ZVec3, TrailEntries> m_trail{};
  int m_trailIndex = 0;
  float m_trailLength = 0.0f;
  ZTime m_trailTime = 0;
  // Saved state whose meaning belongs to the code that fills it.
  s32 m_stateA = 0;
  u32 m_stateB = 0;
  s32 m_stateC = 0;
  u32 m_storedGeom = 0;
  u32 m_timeStamps[2] = {};
  u8 m_stateByte = 0;
  float m_timers[3] = {};
  ZMat3 m_cameraBoneMat[2];
  ZVec3 m_cameraBonePos[2] = {};
  u8 m_stateByte2 = 0;
  ZVec3 m_storedPosition{};
  u8 m_stateBytes[2] = {};
  ZVec3 m_inheritedVector{0.0f, -0.8f, 0.0f};
  ZVec3 m_angles{45.0f, 90.0f, 45.0f};
  float m_tuning = 90.0f;
  // Steering state (see the accessors).
  u8 m_canSteer = 1;
  u8 m_movementLocked = 0;
  u8 m_faceAim = 0;
  float m_moveStartTime = 0.0f;
  s32 m_gaitWord = 0;
  u32 m_mannedGun = 0;
  u8 m_punchCancel = 0;
};
