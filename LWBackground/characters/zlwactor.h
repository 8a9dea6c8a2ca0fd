// The game's computer-controlled character: enemies, friendly soldiers and recruits, civilians and
// prisoners. On the engine's actor it adds hit points, a goal stack its script drives, a team
// record that tells friend from foe (hung in the linked object's team-record pointer), seers in the
// level's visibility checker, membership of an enemy squad, squad icons on the players' displays,
// and its part of a saved game.
//
// The actor owns its team record, its three console variables and its target-manager marker. The
// player it reports to, its squad and every other character are kept as GeomRefs or indexes and
// resolved at use, so a character deleted meanwhile is never reached. Records it sends by address
// ("Msg_NewGoal", the seer pair) are sent inside a ZMsgRecord scope; records it receives are read
// only through ZMsgRecord<T>::From, and a message whose data names none is ignored.
//
// Files: zlwactor.cpp (class, properties, lifecycle, update, messages, saved games), statequeue.cpp
// (the goal stack itself) with the goal operations in zlwactorgoals.cpp, zlwactorteam.cpp (seers,
// visibility, target manager, marked target, squad status and squads), zlwactordamage.cpp (hits,
// damage, death and revival), zlwactorspeech.cpp (speech, subtitles, breathing, heard sounds and
// special moves), zlwactorweapons.cpp (creating, drawing, firing, throwing and dropping the two
// weapons, and the upper-body animations they ask for).
// zlwactorclosecombat.cpp starts blows and makes the actor's own hand actions (ccattack.h, ccthrow.h).
#pragma once

#include <memory>
#include <vector>

#include "LWBackground/statequeue.h"
#include "engine/geomsextend/zactor.h"

class CConsoleCommand;
class CCheckVisible;
class TeamMember;
class ZEventBase;
class ZGROUP_CharacterControl;
class ZLIST;
struct ZLWSquadRecord;
class ZItemWeapon;
class ZPlayerHud;
struct DamageInfo;
struct ZAnimRecord;

class ZLWActor : public ZActor {
 public:
  static constexpr u32 TypeId = 0x2007F9;
  static constexpr u32 HeroTypeId = 0x2003E8;
  static constexpr s16 DefaultHitPoints = 100;
  static constexpr s16 DefaultCloseCombatDamage = 35;
  static constexpr int DieAnimCount = 5;
  static constexpr s32 SquadStatusCount = 6;
  // Flag word bits.
  static constexpr s32 FlagCloseCombatStance = 0x01;
  static constexpr s32 FlagCloseCombatAttacking = 0x02;
  static constexpr s32 FlagCloseCombatImmune = 0x04;
  static constexpr const char* EnemyListName = "TargetListEnemy";
  static constexpr const char* EntityTrackerName = "EntityTracker";
  static constexpr const char* EntityTrackerClass = "ZLIST_EntityTracker";
  static constexpr const char* CheckVisibleName = "CheckVisible";
  // The actor's own hand actions: close combat, and throwing the second or the first hand's weapon.
  static constexpr s32 HandActionCloseCombat = 17;
  static constexpr s32 HandActionThrowSecond = 18;
  static constexpr s32 HandActionThrowFirst = 19;

  ZLWActor(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  ~ZLWActor() override;

  // Engine operations --------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  // False when the goal stack or the team record does not fit the bytes read.
  bool Load(ZLoadGame* reader) override;
  // The game actor's own part of the saved form, after the engine actor's: hit points, goals, team
  // record, seer, flags and squad index. A load that fails leaves the fields read so far.
  void SaveRecord(ZSaveGame* writer);
  bool LoadRecord(ZLoadGame* reader);
  void PostLoad() override;
  void Reset() override;
  void PostInit() override;
  void FrameUpdate() override;
  void* OnMessage(u32 message, uword data) override;
  void ReadProperties(DBLK* block) override;
  void FindHandAnims() override;
  // The actor's own hand actions (close combat, throws); other types are the engine's.
  ZHandAction* CreateHandAction(s32 type) override;
  void SetHeroRef(u32 ref) override;
  s32 GetHitPoints() override { return m_hitPoints; }
  // The engine's wound query: a script lays a squad member down wounded with its wounded switch.
  bool IsWounded() override { return GetWoundedFlag(); }
  // Heard shots, cries, steps, impacts and deaths of player characters go to the actor itself as
  // "Msg_Sound_*" script events (zlwactorspeech.cpp); an undefined event ends the list.
  void HandleSoundEvent(const ZHeardSoundEvents& events) override;
  // Whether a seen character draws this actor's attention: only with the notice-movement flag, for
  // an actor moving in move type 3 or 4 or a player with control flag 0x400.
  virtual bool NoticesMovementOf(ZGEOM* seen);
  virtual float GetMaxRange() { return 999.0f; }
  virtual bool IsNotATarget() { return m_notATarget != 0; }

  // Added operations, in their order ------------------------------------------------------------------
  // Capped at the maximum.
  virtual void SetHitPoints(s16 points);
  // Hit points above it are lowered to it.
  virtual void SetMaxHitPoints(s16 points);
  virtual s16 GetMaxHitPoints() { return m_maxHitPoints; }
  virtual void SetCloseCombatDamage(s16 damage) { m_closeCombatDamage = damage; }
  virtual s16 GetCloseCombatDamage() { return m_closeCombatDamage; }
  // Weapons (zlwactorweapons.cpp). "secondary" picks the secondary weapon, else the primary.
  // Whether the item is in the first or the second hand.
  virtual bool IsWeaponInHand(ZGEOM* item);
  // Puts the weapon away when it is in a hand (the aim ends first); false otherwise.
  virtual bool HolsterWeapon(bool secondary);
  // True when the weapon is in a hand already, else it is taken out.
  virtual bool PullWeapon(bool secondary);
  // Damage (zlwactordamage.cpp): the data word must name a DamageInfo (ZMsgRecord); any other word
  // is ignored.
  virtual void OnDamageInfo(uword payload);
  // The data word must name a ZProjectileHitRecord; the hit becomes a DamageInfo.
  virtual void OnProjectileHit(uword payload);
  // The item template of the reference; null for anything else.
  virtual ZGEOM* GetWeaponTemplate(u32 ref);
  // Makes the weapons from the templates where none exists yet.
  virtual void CreateWeapons();
  // Starts taking the item out (hand action 7 for the secondary weapon, else 8); false when it
  // names nothing.
  virtual bool DrawItem(ZGEOM* item);
  // Starts putting away the item of either hand; false for nothing or an item in neither hand.
  virtual bool ConcealItem(ZGEOM* item);
  // Shoots a burst at the aim target (throws for the thrown kinds).
  virtual void Fire(bool secondary, s32 burst);
  // The weapon's clip; -1 without the weapon.
  virtual s32 GetWeaponAmmo(bool secondary);
  // Forgets and deletes both weapons.
  virtual void DeleteWeapons();
  // Lets both hands' items fall (on death).
  virtual void DropWeapons();
  // Speech (zlwactorspeech.cpp). Categories run 0-97; any other is refused with a warning. Each
  // operation but PlayVoice first asks the level's character control, and speaks nothing without
  // one or without its leave. Answers are sound ids (0: nothing started).
  // The category's line as exclusive timed speech; with showIcon the speaker's squad icon shows on
  // the display of its player (of the fallback player when it has none) while the line lasts.
  virtual u32 SpeakCategory(s32 category, bool showIcon, ZGEOM* fallbackPlayer);
  // The line near the player with its subtitle (speaker "/Names/" + name key); none in a multiplayer
  // game or without a player.
  virtual u32 PlaySound_Enum_On_Screen(s32 category, const char* nameKey, bool showIcon);
  // The line without asking the character control.
  virtual u32 PlayVoice(s32 category);
  // The subtitle's text key of a wave name (zlwactorspeech.cpp): the name from its second "/" on,
  // without its last four characters (the extension). Empty with fewer than two slashes or when
  // that part is no longer than the extension; cut to fit the buffer.
  static void SubtitleTextKey(const char* waveName, char* key, size_t size);
  // Withdraws (unless keep) and renews (when visible) the actor's seer pairs in the visibility
  // checker of its tracked-objects list.
  virtual void UpdateSeerRegistration(bool visible, bool keep);
  // The first registered object the actor sees as a threat, kept until it no longer is; null
  // without a seer registration.
  virtual ZGEOM* GetVisibleThreat();
  virtual void SetCloseCombatStance(bool on) { SetFlag(FlagCloseCombatStance, on); }
  virtual void SetCloseCombatImmunity(bool on) { SetFlag(FlagCloseCombatImmune, on); }
  virtual void SetCloseCombatAttacking(bool on) { SetFlag(FlagCloseCombatAttacking, on); }
  // Close combat (zlwactorclosecombat.cpp): starts a punch (kind 0) or a kick (1) at the target when
  // it is nearer than 170, on the facing side, both moves exist and no hand action runs; every
  // fourth attempt may taunt. False when the blow does not start; a target that names nothing is
  // logged.
  virtual bool CloseCombat(u32 targetRef, s32 kind);
  // The name of a goal (a state address of the attached script): "<unknown>" for an address the
  // script does not have, "<N/A>" without a script.
  virtual const char* GetGoalName(s32 goal);
  // The state address of the named state (any case); 0 without a script or such a state.
  virtual s32 GetGoalId(const char* name);
  virtual ZVec3 GetLastHitPosition() { return m_lastHitPosition; }
  virtual ZGEOM* GetLastHitObject() { return GeomOf(m_lastHitObject); }
  virtual void ClearLastHitPosition() { m_lastHitPosition = {}; }
  virtual s32 GetHitCount() { return m_hitCount; }
  virtual void ClearHitCount() { m_hitCount = 0; }
  virtual void SetSpecialAnim(s32 id) { m_specialAnim = id; }
  // False only while the tracked play still runs in the first 18 frames of its loop.
  bool IsSpecialAnimFinished();
  // Scripts swap the close-combat moves (zlwactorspeech.cpp): "cc_punch" or "cc_kick" (any case)
  // takes the animation of the offset and answers the old one's; offset 0 does nothing (0); any
  // other move is logged as an error (0).
  s32 ReplaceSpecialAnim(const char* move, s32 offset);
  // A new item of the template owned by the actor (a weapon with its clip full and chambered); null
  // for a reference that names no template or a template that makes none.
  virtual ZGEOM* CreateItemFromTemplate(u32 templateRef);

  // Engine operations of death and weapons --------------------------------------------------------------
  // Counts the kill on the player's display, drops the weapons, then falls as a ragdoll or plays a
  // die animation. Nothing for an actor that is not alive.
  void OnDieMessage(const ZVec3& hitPos, const ZVec3& hitDir, s32 value, u32 killerRef) override;
  // Alive again with new weapons.
  void Revive() override;
  // In a multiplayer game the item is listed for recycling first; then the engine throws it.
  void ThrowItem(ZItem* item) override;
  // Actors never run out of reserve rounds.
  s32 GetAmmoCount(ZItem* weapon) override;
  // The upper-body aim animation for what the first hand holds; null for none.
  const ZAnimRecord* GetAimAnim() override;
  // "UB_CC_Stand" in close-combat stance, else the engine's.
  const ZAnimRecord* GetUpperBodyHoldAnim(ZItem* first, ZItem* second) override;
  // The hit animation of a zone (the from-behind flag 0x100 above it), from the actor's set.
  const ZAnimRecord* GetHitAnim(u32 zone);

  // Goal stack (zlwactorgoals.cpp) -----------------------------------------------------------------------
  // Refused (false) for priority 0, a full stack or a duplicate below the insertion place; true
  // only when notify is set and the new goal became the top, which is then announced.
  bool PushGoal(u32 priority, s32 goal, s32 target, bool notify, s8 maxAge);
  // Only above the top's priority; announces a new top. True unless the top is at least as high.
  bool PushGoalIfHigher(u32 priority, s32 goal, s32 target, s8 maxAge);
  void ActivateTopGoal();
  void PopGoal(s32 goal);
  void PopGoalsAbove(s32 level) { m_goals.PopAbove(level); }
  void PopGoalsAtOrAbove(s32 level) { m_goals.PopAtOrAbove(level); }
  void RemoveGoalsInRange(s32 high, s32 low) { m_goals.RemoveInRange(high, low); }
  void RemoveGoalsBetween(s32 high, s32 low) { m_goals.RemoveBetween(high, low); }
  void RemoveGoal(s32 goal, s32 target);
  // The active record when it matches, else the lowest matching entry, else null.
  const GoalEntry* FindGoal(s32 goal, s32 target) const;
  const StateQueue& GetGoals() const { return m_goals; }

  // Team, perception and squads (zlwactorteam.cpp) ------------------------------------------------------
  TeamMember* GetTeam() const { return GetTeamMember(); }
  // The team id; -1 without a team record.
  s32 GetTeamId() const;
  // Whether the actor's seer sees the object now.
  virtual bool CanSee(ZGEOM* target);
  // "ObjectVisible" with the target manager on: hostile living actors and living heroes go to the
  // script; anything else is logged and ignored.
  void OnObjectVisible(ZGEOM* object);
  void EnableTargetManager(bool on);
  bool IsTargetManagerOn() const { return m_targetManager != nullptr; }
  void SetMarkedTarget(u32 ref);
  void RefreshMarkedTarget();
  u32 GetMarkedTarget() const { return m_markedTarget; }
  bool IsMarked() const { return m_marked != 0; }
  // Speech (zlwactorspeech.cpp) -----------------------------------------------------------------------
  static constexpr int SpeechCategories = 38;
  static constexpr int ExtendedSpeechCategories = 98;
  // Not on screen: the line after the delay on the speech channel. On screen: the line with its
  // subtitle, after the delay through the character control.
  void Speak(s32 category, s32 delayMs, bool onScreen);
  // Once: the table grows to every category, the numbered lines looked up.
  void ExtendSpeech();
  // The speech table's sound of a category; 0 while there is none.
  virtual u32 GetSpeechSound(s32 category);
  // Audible breathing near the player, by exertion (every frame).
  virtual void UpdateBreathing();
  // The routine "CharacterControl" of the geom the scene published; null without one.
  ZGROUP_CharacterControl* GetCharacterControl() const;
  int GetSpeechTableSize() const { return int(m_speechTable.size()); }
  bool IsSpeechExtended() const { return m_speechExtended != 0; }
  // Exertion 0-1: scripts set the target, the breathing follows it.
  void SetTargetExertion(float exertion) { m_targetExertion = exertion; }
  float GetExertion() const { return m_exertion; }
  bool IsBreathing() const { return m_breathing != 0; }

  // Index 0-5; with apply the players' displays follow the table of the index. An index outside
  // 0-5 is refused with a warning.
  void SetSquadStatus(s32 index, bool apply, ZGEOM* player, float value);
  s32 GetSquadStatus() const { return m_squadStatus; }
  // Team 1 only: joins the squad of its parent's parent, or founds it with a brother actor.
  void JoinSquad();
  bool SetSquad(ZLWSquadRecord* squad);
  void LeaveSquad();
  // The record of the squad it belongs to (ZLWSquad acts on it); null for none.
  ZLWSquadRecord* GetSquad() const;
  s32 GetSquadIndex() const { return m_squadIndex; }

  // Fields scripts and other characters set ---------------------------------------------------------------
  void SetHandValues(float value);
  void SetDropAmmo(s16 ammo) { m_dropAmmo = ammo; }
  s16 GetDropAmmo() const { return m_dropAmmo; }
  void SetNoticeMovement(bool on) { m_noticeMovement = on ? 1 : 0; }
  void SetSleepAllowed(bool on) { m_sleepAllowed = on ? 1 : 0; }
  bool IsSleepAllowed() const { return m_sleepAllowed != 0; }
  void SetTalkable(bool on) { m_talkable = on ? 1 : 0; }
  bool IsTalkable() const { return m_talkable != 0; }
  void SetNotATarget(bool on) { m_notATarget = on ? 1 : 0; }
  void SetMannedGun(u32 ref) { m_mannedGun = ref; }
  u32 GetMannedGun() const { return m_mannedGun; }
  void SetMarked(bool on) { m_marked = on ? 1 : 0; }
  s32 GetFlagWord() const { return m_flags; }
  s32 GetActorInfo() const { return m_actorInfo; }
  s32 GetSeerIndex() const { return m_seerIndex; }
  s32 GetSpecialAnim() const { return m_specialAnim; }
  u32 GetPlayerRef() const { return m_player; }
  u32 GetWeaponTemplateRef() const { return m_weaponTemplate; }
  u32 GetSecondWeaponTemplateRef() const { return m_secondWeaponTemplate; }
  s32 GetWeaponInHand() const { return m_weaponInHand; }
  const ZAnimRecord* GetPunchAnim() const { return m_punchAnim; }
  const ZAnimRecord* GetKickAnim() const { return m_kickAnim; }
  const ZAnimRecord* GetThrowAnim() const { return m_throwAnim; }
  s32 GetCloseCombatAttempts() const { return m_closeCombatAttempts; }
  s32 GetDieAnim(int i) const { return m_dieAnims[i]; }
  // The busy counter: above 0 while something holds the actor for its own work, which a formation
  // then leaves alone. Every BeginBusy is matched by an EndBusy; an end never takes it below 0. Not
  // saved: whatever holds the actor takes it again after a load.
  void BeginBusy() { m_busy++; }
  void EndBusy() { m_busy = m_busy > 0 ? m_busy - 1 : 0; }
  s32 GetBusyCount() const { return m_busy; }

  // ---- Switches and values the level scripts set ----------------------------------------------
  // Kept for the code that reads them; not part of the saved record.
  void SetPostureCheck(bool on) { m_postureCheck = on ? 1 : 0; }
  bool IsPostureCheckOn() const { return m_postureCheck != 0; }
  void SetTracked(bool on) { m_tracked = on ? 1 : 0; }
  bool IsTracked() const { return m_tracked != 0; }
  void SetFirstAidTarget(bool on) { m_firstAidTarget = on ? 1 : 0; }
  bool IsFirstAidTarget() const { return m_firstAidTarget != 0; }
  void SetWounded(bool on) { m_wounded = on ? 1 : 0; }
  bool GetWoundedFlag() const { return m_wounded != 0; }
  void SetAnimVariant(s16 variant) { m_animVariant = variant; }
  s16 GetAnimVariant() const { return m_animVariant; }
  void SetProximityFactor(float factor) { m_proximityFactor = factor; }
  float GetProximityFactor() const { return m_proximityFactor; }
  void SetProximityTarget(float target) { m_proximityTarget = target; }
  float GetProximityTarget() const { return m_proximityTarget; }
  // The weapon item of the slot (null: none) and its fire mode (-1 without a weapon).
  ZItemWeapon* GetWeapon(bool secondary) { return Weapon(secondary); }
  s32 GetWeaponMode(bool secondary);
  // Forgets both weapons: the items stay where they are and are no longer the actor's.
  void ReleaseWeapons();
  // The HUD of the actor's player; null without a player or when its player has none.
  ZPlayerHud* GetPlayerHud() const;
  // The tracked-objects list's routines; null when the list or the routine is missing.
  CCheckVisible* GetVisibilityChecker();
  ZEventBase* GetEntityTracker();
  // Every character (actor and hero) stands in the root's "TargetListEnemy" list, made at the first
  // join (its node flag 0x800000 cleared, initialised).
  static void JoinEnemyList(ZGEOM* character);
  // The list's "EntityTracker", made (reset and initialised) when the list has none; nothing without
  // a list.
  static void FindOrAttachEntityTracker(ZLIST* list);
  // The process-wide damage switches of the console.
  static bool NoDamage();
  static bool NoDamageFriendly();

 protected:
  // Hooks the damage, speech and weapon code fills in.
  // Finds or makes the game data's hit-animation set of the actor's two animation sets.
  virtual void SetupHitAnims();
  // The speech table from the sound set (rebuilt at every start and load, never saved), the speech
  // class of the team and the character control.
  virtual void InitSpeech();

 private:
  struct Messages {
    u16 weaponFired, damageInfo, projectileHit, seProjectileHit, hitObject, objectVisible, objectNotVisible;
    u16 animEnd;
  };
  static Messages& Ids();
  void SetFlag(s32 flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
  void RegisterMessages();
  void CreateConsoleVariables();
  void ReleaseConsoleVariables();
  // Reset steps.
  void FindReloadAnims();
  void WarnAboutMovedParents();
  // Damage steps (zlwactordamage.cpp).
  void TakeDamage(const DamageInfo& damage);
  void PushCorpse(const DamageInfo& damage);
  // The close-combat sound and effect; false when the actor is immune to the blow.
  bool TakeBlow(const DamageInfo& damage);
  void SpawnBlowEffect(s32 kind);
  u32 WeightedZone(const DamageInfo& damage, ZGEOM* owner);
  const ZAnimRecord* ChooseHitAnim(const DamageInfo& damage, u32 zone);
  void VoiceDamage(s32 kind);
  void AnnounceHit();
  void CountDeath(u32 killerRef);
  void PlayDieAnim(const ZVec3& hitDir);
  // Speech steps (zlwactorspeech.cpp).
  static bool KnownSpeechCategory(s32 category, const char* operation);
  bool MaySpeak(s32 category);
  void FillSpeechTable(s32 first, s32 last);
  void FindCharacterControl();
  u32 StartSpeech(u32 sound);
  ZPlayerHud* HudOf(ZGEOM* player) const;
  bool PlayerIsNear(ZGEOM* player) const;
  void ShowSubtitle(u32 soundId, const char* nameKey, bool showIcon);
  void ShapeBreath(u32 soundId, float horizontal, float range);
  // Weapon steps (zlwactorweapons.cpp).
  u32& WeaponSlot(bool secondary) { return secondary ? m_secondaryWeapon : m_primaryWeapon; }
  ZItemWeapon* Weapon(bool secondary);
  void CreateWeapon(bool secondary);
  // False when something lies on the line of fire of a rocket or a throw.
  bool LineOfFireClear(ZItemWeapon* weapon, s32 kind, const ZVec3& aim);
  // Starts an actor's own hand action (18, 19) with the item.
  void StartOwnHandAction(s32 type, ZItem* item);
  void ThrowWeapon(ZItemWeapon* weapon, ZItem* thrown, bool firstHand);
  void DropHandItem(ZIKHAND* hand, bool firstHand);
  // Single player: the copy of the hand's item that falls in its place (null when none is made).
  ZItem* DropCopyOf(ZIKHAND* hand);
  // Message steps; each answers whether the engine's handler follows.
  bool OnWeaponFired();
  bool OnHitObject(uword data);
  bool OnAnimEnd(uword data);
  bool OnObjectVisibleMessage(uword data);
  bool OnObjectNotVisible(uword data);
  // Goal announcement: the script hears the top, then the stack ages.
  void AnnounceTop();
  // The tracked-objects list and the players' displays.
  ZLIST* GetTrackList();
  void ShowMarkedTarget();
  // Squad-status visibility of one player (its hero) for the index.
  bool SeesSquadStatus(s32 index, ZGEOM* player) const;
  void OfferToSquad(ZGEOM* seen);

  s32 m_squadStatus = 0;
  u8 m_marked = 0;
  u32 m_markedTarget = 0;
  s16 m_dropAmmo = -1;
  u32 m_primaryWeapon = 0;
  u32 m_secondaryWeapon = 0;
  u32 m_weaponTemplate = 0;
  u32 m_secondWeaponTemplate = 0;
  s32 m_weaponInHand = 0;
  s8 m_burstRemaining = 0;
  u8 m_burstFinished = 0;
  s16 m_hitPoints = DefaultHitPoints;
  s16 m_maxHitPoints = DefaultHitPoints;
  s16 m_closeCombatDamage = DefaultCloseCombatDamage;
  s32 m_flags = 0;
  s32 m_closeCombatAttempts = 0;
  const ZAnimRecord* m_punchAnim = nullptr;
  const ZAnimRecord* m_kickAnim = nullptr;
  const ZAnimRecord* m_throwAnim = nullptr;
  s32 m_dieAnims[DieAnimCount] = {};
  StateQueue m_goals;
  CConsoleCommand* m_noDamageCommand = nullptr;
  CConsoleCommand* m_noDamageFriendlyCommand = nullptr;
  CConsoleCommand* m_actorInfoCommand = nullptr;
  s32 m_seerIndex = -1;
  s32 m_threatIndex = -1;
  u8 m_noticeMovement = 0;
  ZVec3 m_lastHitPosition{};
  u32 m_lastHitObject = 0;
  s32 m_hitCount = 0;
  s32 m_specialAnim = 0;
  u8 m_sleepAllowed = 1;
  const ZAnimRecord* m_machineGunAimAnim = nullptr;
  u32 m_mannedGun = 0;
  u8 m_talkable = 0;
  s32 m_squadIndex = -1;
  u8 m_notATarget = 0;
  // The target manager carries no data: its presence is the switch.
  struct TargetManager {};
  std::unique_ptr<TargetManager> m_targetManager;
  u32 m_player = 0;
  s32 m_hitAnimSet = 0;
  u32 m_characterControl = 0;
  u8 m_speechExtended = 0;
  u8 m_inhaleNext = 0;
  std::vector<u32> m_speechTable;
  u8 m_breathing = 0;
  float m_breathingTimer = 0.0f;
  float m_exertion = 0.0f;
  float m_targetExertion = 0.0f;
  s32 m_actorInfo = 0;
  s32 m_busy = 0;
  u8 m_postureCheck = 0;
  u8 m_tracked = 1;
  u8 m_firstAidTarget = 0;
  u8 m_wounded = 0;
  s16 m_animVariant = 0;
  float m_proximityFactor = 0.0f;
  float m_proximityTarget = 0.0f;
};
