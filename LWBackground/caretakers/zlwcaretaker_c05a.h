// The caretaker of level C05A: the death of the enemy leader ("DrozdovDead", answered once) tells
// the level controller, refills a list geom from another, sends the hide target "HideInHouse",
// awards charisma at the award position and shows the notice; AnnouncementDelay later the
// loudspeaker plays and its words show on the hero's HUD. A saved game keeps a pending announcement
// and its time.
//
// Data block: list to fill, source list, an unused reference, hide target, an unused reference,
// award position, loudspeaker sound (GeomRefs). Saved record: done (byte), a spare byte,
// announcement pending (byte), announcement time (ZTime).
#pragma once

#include "engine/eventsbase/ztime.h"
#include "engine/geomsbase/zroutinebase.h"

class ZLWCareTaker_C05A : public ZRoutineBase {
 public:
  static constexpr ZTime AnnouncementDelay = 20 * 1024;
  static constexpr float DialogueSeconds = 25.0f;
  static constexpr s32 CharismaEvent = 6;
  static constexpr float AwardHeight = 100.0f;

  ZLWCareTaker_C05A();
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  int OnMessage(u16 message, uword data) override;
  // Plays a pending announcement once its time has come.
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  bool IsDone() const { return m_done != 0; }
  bool IsAnnouncementPending() const { return m_pending != 0; }
  ZTime GetAnnouncementTime() const { return m_announceAt; }

 private:
  void LeaderDied();
  void RefillList();
  void AwardCharisma();
  void Announce();

  enum { FillList, SourceList, Unused1, HideTarget, Unused2, AwardPosition, Loudspeaker, RefCount };
  u32 m_refs[RefCount] = {};
  u8 m_done = 0;
  u8 m_spare = 0;
  u8 m_pending = 0;
  ZTime m_announceAt = 0;
  u16 m_msgDrozdovDead = 0;
};
