// The caretaker of the first level C02A: it paces the level by the player's progress with the
// radio contact's voice-overs (each played at most once per visit, its words shown on the hero's
// HUD for as long as the wave runs), hints that come due after a delay, and world changes: the
// barrier pair and the lowered object switch once the hero leads two squad members. Level objects
// and scripts report progress through its messages; the first matching message of its table acts.
//
// Data block, in order: references R1-R7 (R3 the barrier raised once the squad is big enough, R4
// its counterpart, R6 the briefing-room object, R7 an object lowered while the squad is small; R1,
// R2 and R5 are unused), reference list L1 (soldiers to activate), reference list L2 (the voice
// sounds by voice number), R8 (the radio contact), reference list L3 (enemies to beat), R9 (told
// "HeroHasC4"), R10 (told "HeroHasRecruits" too), reference list L4 (places where R8 may stand).
// Saved record: recruits done, soldiers pending (bytes); the played count (int32, at most
// VoiceCount) and that many played bytes; form pending, attack pending, vantage pending, attack
// done, vantage voice done, form done (bytes). Every geom is resolved at its use.
#pragma once

#include <array>
#include <vector>

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class ZGameOSD;
class ZLWHERO;

class ZLWCareTaker_C02A : public ZRoutineBase {
 public:
  static constexpr int VoiceCount = 10;
  static constexpr float RaisedHeight = 100.0f;
  static constexpr s32 SquadForBarrier = 2;
  static constexpr s32 C4Kind = 14;
  static constexpr const char* PublishedName = "CareTaker_2A";

  // Registers the message names it answers and sends.
  ZLWCareTaker_C02A();
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Copies the references and lists of the data block.
  void CopyFrom(ZEventBase* other) override;
  // Takes the hero, places the radio contact for a hero back from the sewers (else the soldiers
  // are to be activated), sets the barriers and publishes itself as "CareTaker_2A".
  void OnStart() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  // Fails for a played count outside 0..VoiceCount. The hero is found again.
  bool LoadState(ZLoadGame* reader) override;

  // Plays voice v with the text number t, unless v was played already this visit or is no voice.
  void PlayVoiceOver(s32 voice, s32 text);

  bool WasPlayed(s32 voice) const { return voice >= 0 && voice < VoiceCount && m_played[size_t(voice)]; }
  bool AreRecruitsDone() const { return m_recruitsDone != 0; }
  s32 GetPendingHint() const { return m_hint.pending ? m_hint.number : -1; }

 private:
  enum Ref { R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, RefCount };
  enum List { L1, L2, L3, L4, ListCount };
  struct PlannedHint {
    ZTime due = 0;
    u8 pending = 0;
    s32 number = 0;
  };
  struct PlannedVoice {
    ZTime due = 0;
    u8 pending = 0;
    s32 voice = 0;
    s32 text = 0;
  };

  ZLWHERO* Hero() const;
  ZGameOSD* HeroOSD() const;
  void Tell(u32 ref, u16 message);
  bool HeroCarriesC4() const;

  // Second initialisation.
  void PlaceContactAtSewer();
  void SetBarriers(bool squadReady);

  // Messages.
  bool AnswerTable(u16 message);
  void AnswerSquadOrders(u16 message);
  void EnterFuelStation();
  void PlanHint(s32 number, float seconds);
  void PlanVoice(s32 voice, s32 text, float seconds);
  void CancelHint();

  // The frame's steps, in order.
  void ActivateSoldiers();
  void WatchSquad();
  void ShowDueHint();
  void PlayDueVoice();
  void WatchEnemies();
  void WatchForm();
  void WatchC4();
  void WatchVantageVoice();
  void WatchVantageHint();

  u32 m_refs[RefCount] = {};
  std::vector<u32> m_lists[ListCount];
  u32 m_hero = 0;
  u8 m_recruitsDone = 0;
  u8 m_soldiersPending = 0;
  u8 m_attackPending = 0;
  u8 m_formPending = 0;
  u8 m_vantagePending = 0;
  u8 m_mapPending = 0;
  u8 m_fuelHintShown = 0;
  u8 m_attackDone = 0;
  u8 m_vantageVoiceDone = 0;
  u8 m_formDone = 0;
  u8 m_atVantagePoint = 0;
  u8 m_voice9Pending = 0;
  s32 m_countdown = 2;
  PlannedHint m_hint;
  PlannedVoice m_voice;
  ZTime m_voice5At = 0;
  ZTime m_voice9At = 0;
  u32 m_currentVoice = 0;
  std::array<u8, VoiceCount> m_played{};
  s32 m_playedCount = VoiceCount;

  struct Messages {
    u16 enterFuelStation, enterBriefingRoom, voiceOverAttack, voiceOverFallBack, voiceOverVantagePoint,
        voiceOverMap, openedMap, heroHasRecruits, friendlyAttack, friendlyForm, friendlyCheck, hideAllHints,
        heroHasC4, leftVantagePoint, activateSoldier;
  } m_msg{};
};
