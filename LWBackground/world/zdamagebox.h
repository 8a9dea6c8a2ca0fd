// A damage box: every tracked character (a member of "TrackLinkObjects" with a team record when the
// level starts) whose bound centre stands in the box of the routine's geom loses 4.0 hit points at
// each 0.2 s step ("DamageInfo", kind 0; cold damage when asked). Dead characters are left alone,
// the hero is not. The list is built once at the start; a copy or a loaded game builds it again.
//
// Saved record: the list's GeomRef, the accumulator, the interval, the entry count (int32), then per
// entry its countdown and GeomRef. A load with more entries than the list has characters fails;
// entries that no longer name a geom are dropped.
#pragma once

#include <vector>

#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zroutinebase.h"

class ZGEOM;

class ZDamageBox : public ZRoutineBase {
 public:
  static constexpr float Interval = 0.2f;
  static constexpr float Amount = 4.0f;

  struct Tracked {
    u32 ref = 0;
    ZGEOM* geom = nullptr;
    bool hero = false;
    float countdown = 0.0f;
  };

  // bCold.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  void OnStart() override;
  void OnFrameUpdate() override;
  void CopyFrom(ZEventBase* other) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  const DamageInfo& GetDamage() const { return m_damage; }
  const std::vector<Tracked>& GetTracked() const { return m_tracked; }

 private:
  void SetCold(bool cold);
  // One entry per list member with a team record.
  void BuildTracked();
  static Tracked Entry(u32 ref, float countdown);

  DamageInfo m_damage;
  bool m_cold = false;
  u32 m_list = 0;
  float m_accumulator = 0.0f;
  float m_interval = Interval;
  std::vector<Tracked> m_tracked;
  u16 m_msgDamage = 0;
};
