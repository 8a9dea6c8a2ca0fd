// A kill box. While enabled it runs, every frame, the kill pass and then the clearing pass; its
// trigger message runs both once, enabled or not, and "KILLBOX_DISABLE" disables it for good.
//
// Kill pass: with bDamageInstead only the target is hurt ("DamageInfo" of 1,000,000, kind 4) when its
// bound centre stands in the box, and its aiming helper is pushed back 1000. Otherwise the target
// there receives "MSG_InstantDeath", then every team member of "TrackLinkObjects" in the box gets the
// same damage; game actors first lose their weapons when bClearItems is set, and a dead actor is
// made inactive. Receivers may delete themselves: the members are copied (as GeomRefs) first.
//
// Clearing pass (bClearItems): the weapons whose geoms the collision data finds in the box and that
// have no owner are deleted; at most 256 hits and 64 distinct weapons are looked at.
//
// Saved record: the list's GeomRef.
#pragma once

#include "engine/eventsbase/zdamageinfo.h"
#include "engine/geomsbase/zroutinebase.h"

class ZGEOM;
class ZItemWeapon;

class ZKillBox : public ZRoutineBase {
 public:
  static constexpr float Amount = 1000000.0f;
  static constexpr s32 PushBack = 1000;
  static constexpr int HitCapacity = 256;
  static constexpr int WeaponCapacity = 64;

  // bEnabled, bDamageInstead, the target, the trigger message, the box geom, bClearItems.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  void KillPass();
  void ClearPass();
  bool IsEnabled() const { return m_enabled; }

 private:
  void RegisterMessages();
  ZGEOM* Box() const;
  void Hurt(ZGEOM* victim, ZGEOM* box);
  void HurtTargetOnly(ZGEOM* box);
  void KillMember(u32 ref, ZGEOM* box);
  // The distinct unowned weapons among the hits; at most WeaponCapacity.
  static int CollectWeapons(ZGEOM** hits, int count, ZItemWeapon** weapons);

  bool m_enabled = false;
  bool m_damageInstead = false;
  u32 m_target = 0;
  u16 m_trigger = 0;
  u32 m_box = 0;
  bool m_clearItems = false;
  u32 m_list = 0;
  DamageInfo m_damage;
  u16 m_msgDamage = 0;
  u16 m_msgDeath = 0;
  u16 m_msgDisable = 0;
};
