// Hit points of a destructible object. The controller takes "DamageInfo" and weapon hits
// ("ProjectileHit"); when its hit points run out it sends its break message ({last attacker, 0} as
// a HitpointBreakRecord) to its target, at once or after its break delay. Flagged as a safe point,
// an intact controller also marks where the hero can lay a demolition charge: it stands in the
// game data's list of them (at most ZLWGameData::MaxHitpointObjects, each once) from its
// initialisation, activation or a loaded game until its deinit, "DisableHitpointController" or its
// destruction. Its geom stands once in the game data's damageable objects from the same moments.
//
// Damage is refused while the hit points are at or below 0, so one run-out sends one message; a
// weapon whose damage is 0 or below heals, even a broken object. Amounts that are not finite are
// ignored: taken, they would leave the hit points where no hit could change them again.
//
// Saved state (32-bit words): the hit points, the break delay left, the last attacker (GeomRef).
#pragma once

#include "engine/geomsbase/zroutinebase.h"

// The data of the break message, sent by address inside a ZMsgRecord<HitpointBreakRecord> scope.
struct HitpointBreakRecord {
  u32 attacker = 0;  // GeomRef of whoever dealt the last damage
  u32 reserved = 0;
};

// The reply of "Msg_GetSafePointInfo", sent by address inside a ZMsgRecord<SafePointInfo> scope.
struct SafePointInfo {
  ZGEOM* geom = nullptr;  // the safe-point geom; null when none
  float value = 0.0f;
};

class HitpointControl : public ZRoutineBase {
 public:
  ~HitpointControl() override;

  // fHitPoints, fMinDamage, the break target (0: the own geom), the break message, bHideAtStart,
  // then, when present: bSafePoint, fBreakDelay (a float), the safe-point geom (a geom reference),
  // fSafePointValue (a float). Registers the messages.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Joins the lists, starts from fHitPoints and hides the geom when asked.
  void OnInit() override;
  // Activated, it joins the lists again (the hit points stay).
  void OnFlag(bool value) override;
  void OnDeinit() override { LeaveSafePoints(); }
  // The game data's lists are not saved: after a load the controller joins them again.
  void PostLoad(int pass) override;
  // Counts the break delay down by the frame's step while it runs.
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  // Every property but bSafePoint, and the current hit points.
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  float GetHitPoints() const { return m_current; }
  float GetBreakDelay() const { return m_breakDelay; }
  u32 GetLastAttacker() const { return m_lastAttacker; }
  bool IsSafePoint() const { return m_safePoint; }

 private:
  void RegisterMessages();
  void JoinLists();
  void JoinSafePoints();
  void LeaveSafePoints();
  void OnProjectileHit(uword data);
  void OnDamage(uword data);
  // The hit points drop by the amount; once they are gone the break follows, at once or after the
  // delay when delayed is set.
  void TakeDamage(float amount, bool delayed);
  void StartBreakDelay();
  void SendBreakMessage();

  float m_hitPoints = 0.0f;
  float m_minDamage = 0.0f;
  u32 m_target = 0;
  u16 m_breakMessage = 0;
  bool m_hideAtStart = false;
  bool m_safePoint = false;
  float m_breakDelay = 0.0f;
  u32 m_safePointGeom = 0;
  float m_safePointValue = 0.0f;
  float m_current = 0.0f;
  u32 m_lastAttacker = 0;
  u16 m_msgProjectileHit = 0;
  u16 m_msgDamage = 0;
  u16 m_msgSafePointInfo = 0;
  u16 m_msgDisable = 0;
};
