// The caretaker of the tutorial level C01A: the tutorial runs as acts (0 to 10) that the two
// friendly characters, Harlan and Kettridge, teach. The level's script reports a finished act
// ("CompletedAct", the act's number as plain data) and the caretaker starts the next one ("StartAct"
// to both teachers; act 6 is skipped). Each frame it watches what the acts wait for: the weapon the
// hero picks in acts 5 and 9, the sewer opening of act 10, the idle animations of act 0, a start
// hint for a hero who does not move, and a one-time ammunition gift for the pistol. The console
// variable "tutorial" jumps to an act, placing the hero and both teachers at the act's start points.
//
// Data block: Harlan, Kettridge, the idle-animation partner, the act groups 0 to 10, an unused
// reference, the stairs object (GeomRefs). Saved record: current act (int32), weapon 12 seen,
// weapon 16 seen (bytes), the hero (GeomRef), start hint checked (byte), next idle animation (ZTime).
// Every geom is resolved at its use; a reference that no longer resolves makes its step do nothing.
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class CConsoleCommandFloat;
class ZGROUP;
class ZLWHERO;

class ZLWCareTaker_C01A : public ZRoutineBase {
 public:
  static constexpr int ActCount = 11;
  // The hero still nearer than this to its start (squared distance, units) gets the start hint.
  static constexpr float StartHintReach = 20.0f;
  static constexpr ZTime StartHintDelay = 8 * 1024;
  static constexpr s32 StartHint = 17;
  static constexpr ZTime FirstIdleAnimation = 5 * 1024;
  static constexpr ZTime IdleAnimationGap = 8 * 1024;
  static constexpr float IdleAnimationSpread = 2.0f;  // seconds, times the random value
  // The first-aid act needs a wounded hero: entering it at full health costs this much.
  static constexpr float FirstAidDamage = 20.0f;
  static constexpr s32 FirstAidAct = 5;
  static constexpr s32 KettridgeCharismaEvent = 7;
  static constexpr float CharismaHeight = 50.0f;
  // The hero's movement state while it opens a sewer.
  static constexpr s32 OpeningSewerMovement = 16;
  static constexpr s32 GiftWeaponKind = 4;
  static constexpr s32 GiftRounds = 15;

  // Registers the messages and the console variable "tutorial".
  ZLWCareTaker_C01A();
  // Takes "tutorial" off the console again.
  ~ZLWCareTaker_C01A() override;
  ZLWCareTaker_C01A(const ZLWCareTaker_C01A&) = delete;
  ZLWCareTaker_C01A& operator=(const ZLWCareTaker_C01A&) = delete;

  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Takes the hero, sets its tutorial byte and remembers where it starts; the clocks start.
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  // The saved items; the level's clock for the start hint starts again.
  bool LoadState(ZLoadGame* reader) override;

  // Places the hero and both teachers at the act's start points and starts it; acts outside 0..10
  // are ignored.
  void JumpToAct(s32 act);

  s32 GetAct() const { return m_act; }
  float& TutorialValue() { return m_tutorialValue; }
  bool IsStartHintShown() const { return m_startHintShown != 0; }
  ZTime GetNextIdleAnimation() const { return m_nextIdleAnimation; }

 private:
  enum Ref { Harlan, Kettridge, Partner, FirstAct, Unused = FirstAct + ActCount, Stairs, RefCount };

  ZLWHERO* Hero() const;
  void Tell(u32 ref, u16 message, uword data = 0);
  void StartAct(s32 act);
  void ActCompleted(s32 act);
  // The first-aid act has something to heal only when the hero is hurt.
  void WoundHeroAtFullHealth();
  void AwardKettridge();
  // Places the character at the act group's child of that name (nothing when either is missing).
  void PlaceAtStart(ZGROUP* actGroup, const char* pointName, u32 characterRef);

  // The frame's steps, in order.
  void JumpWhenAsked();
  void DisarmHarlan();
  void GiftAmmunition();
  void WatchStartHint();
  void PlayIdleAnimations();
  void WatchSelections();

  u32 m_refs[RefCount] = {};
  u32 m_hero = 0;
  s32 m_act = 0;
  u8 m_weapon12Seen = 0;
  u8 m_weapon16Seen = 0;
  u8 m_downStairs = 0;
  u8 m_stairsActivated = 0;
  u8 m_disarmPending = 1;
  u8 m_giftPending = 1;
  u8 m_startHintChecked = 0;
  u8 m_startHintShown = 0;
  ZTime m_levelStart = 0;
  ZTime m_nextIdleAnimation = 0;
  ZVec3 m_heroStart{};
  float m_tutorialValue = 0.0f;
  CConsoleCommandFloat* m_tutorialCommand = nullptr;
  u16 m_msgCompletedAct = 0;
  u16 m_msgStartAct = 0;
  u16 m_msgSelectedItem = 0;
  u16 m_msgSynchronizedAnim = 0;
  u16 m_msgActivate = 0;
  u16 m_msgCloseToStairs = 0;
  u16 m_msgDownStairs = 0;
  u16 m_msgOpeningSewer = 0;
};
