// A damage box for a fixed list of objects: once one of them has stood in the box of the routine's
// geom for longer than the enter delay, it loses the hit amount ("DamageInfo", kind 0) each time
// more than 1 / rate seconds have passed since the last hit. Time spent outside for longer than the
// leave grace forgets the time inside. The three timers are shared by every listed object. A box
// whose rate is not above 0 never hurts (1 / rate would be infinite or negative).
//
// Mode 0 makes the damage cold (iSource 1); any other mode plain. Nothing is saved of its own.
#pragma once

#include <vector>

#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zroutinebase.h"

class ZGEOM;

class ZDamageBox2 : public ZRoutineBase {
 public:
  static constexpr s32 ColdMode = 0;

  // The victim list, iMode, fEnterDelay, bEnabled, a message id, fLeaveGrace, fHitAmount, fRate.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnFrameUpdate() override;
  // Takes the other's properties, adds its victims to this list and sets the damage from the mode.
  void CopyFrom(ZEventBase* other) override;

  const std::vector<u32>& GetVictims() const { return m_victims; }
  const DamageInfo& GetDamage() const { return m_damage; }
  void SetEnabled(bool on) { m_enabled = on; }

 private:
  void ApplyMode();
  void Update(ZGEOM* box, ZGEOM* victim, float frameTime);
  void Hit(ZGEOM* box, ZGEOM* victim);

  std::vector<u32> m_victims;
  s32 m_mode = 0;
  float m_enterDelay = 0.0f;
  bool m_enabled = false;
  u16 m_message = 0;
  float m_leaveGrace = 0.0f;
  float m_hitAmount = 0.0f;
  float m_rate = 0.0f;
  float m_inside = 0.0f;
  float m_outside = 0.0f;
  float m_sinceHit = 0.0f;
  DamageInfo m_damage;
  u16 m_msgDamage = 0;
};
