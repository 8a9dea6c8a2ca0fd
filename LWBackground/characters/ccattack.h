// The game actor's close-combat blow (hand action 17): a punch or a kick at one victim. Start turns
// the attacker towards the victim, plays the move and tells the victim ("CCAttack", data the kind);
// the blow lands a fixed number of animation frames later, when the victim still stands within reach
// (horizontally), as a "DamageInfo" prepared at the start. The move's end (its animation's callback)
// ends the action: the attacking flag is cleared and the attacker hears "CloseCombatFinished".
//
// The attacker owns the action (through its hand-action runner) and outlives it. The victim is a
// GeomRef resolved at each use: a victim gone when the blow is due drops the action. The saved form
// is the attacker and victim refs, both moves as animation offsets, the kind, the hit time, the
// pending byte and the damage record's twelve words.
#pragma once

#include "LWBackground/ccaction.h"
#include "engine/eventsbase/zdamageinfo.h"

class ZGEOM;

class CCAttack : public CCAction {
 public:
  enum Kind : s32 { Punch = 0, Kick = 1 };
  // A victim at or beyond this distance is out of reach (the start's and the blow's test).
  static constexpr float Reach = 170.0f;
  // Animation frames from the start of the move to the blow.
  static constexpr float PunchFrames = 7.0f;
  static constexpr float KickFrames = 10.0f;

  // The messages of the blow are registered here.
  CCAttack(ZLWActor* attacker, const ZAnimRecord* kick, const ZAnimRecord* punch);

  void SetTarget(u32 ref) { m_target = ref; }
  // 0 (punch) or 1 (kick); any other value is refused (false) and the kind stays.
  bool SetKind(s32 kind);

  // False (the action fails) without a victim or when the move cannot play.
  bool Start() override;
  // The move ended: the action is over.
  bool Callback(uword value) override;
  // Lands the pending blow once its time has come; false (dropped) when the victim is gone then.
  bool Update(uword value) override;
  // A started blow clears the attacking flag and tells the attacker, however it ended.
  void End(uword value) override;
  void Save(ZSaveGame* writer) override;
  // A record cut short marks the reader failed; a kind other than a kick reads as a punch.
  void Load(ZLoadGame* reader) override;
  const char* GetName() override { return ""; }

  u32 GetTarget() const { return m_target; }
  s32 GetKind() const { return m_kind; }
  float GetHitTime() const { return m_hitTime; }
  bool IsBlowPending() const { return m_blowPending; }
  const DamageInfo& GetDamage() const { return m_damage; }

  // The victim's position: a character's placement, else the geom's world position.
  static ZVec3 PositionOf(ZGEOM* geom);

 private:
  // The damage record of the blow along a (victim to attacker, flat, unit) with the distance.
  void PrepareDamage(const ZVec3& attackerPos, const ZVec3& a, float distance);
  // Whether the victim stands nearer than the reach, the height difference ignored.
  bool InReach(ZGEOM* victim);

  u32 m_target = 0;
  const ZAnimRecord* m_kick;
  const ZAnimRecord* m_punch;
  s32 m_kind = Punch;
  float m_hitTime = 0.0f;
  bool m_blowPending = false;
  DamageInfo m_damage;
};
