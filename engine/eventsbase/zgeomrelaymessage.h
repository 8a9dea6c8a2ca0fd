// Message relays: a named message arriving at the relay's geom becomes another message sent on.
// ZGEOM_RelayMessage sends it at once, with the same data, to one target geom. ZGEOM_RelayMessageList
// sends it to a list of targets (the relay's own geom when the list is empty), at once with the same
// data, or after a delay with data 0. A delayed relay is idle or waiting: the trigger registers it
// for frame updates, a second trigger while it waits starts the delay again, and the frame that
// reaches the end of the delay sends and returns it to idle.
//
// A relay re-entered with its trigger while it sends (a relay that triggers itself, or a cycle of
// relays) logs a warning and stops there.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class REFTAB;

class ZGEOM_RelayMessage : public ZRoutineBase {
 public:
  // The trigger message, the relayed message and the target.
  void ReadProperties(DBREAD* reader) override;
  void OnInit() override {}
  // The three properties.
  void CopyFrom(ZEventBase* other) override;
  // The trigger sends the relayed message with the same data to the target; always 0.
  int OnMessage(u16 message, uword data) override;

  u16 GetTrigger() const { return m_trigger; }
  u16 GetRelayed() const { return m_relayed; }
  u32 GetTarget() const { return m_target; }

 private:
  u16 m_trigger = 0;
  u16 m_relayed = 0;
  u32 m_target = 0;
  bool m_sending = false;
};

class ZGEOM_RelayMessageList : public ZRoutineBase {
 public:
  static constexpr int TargetRecords = 8;

  ZGEOM_RelayMessageList();
  ~ZGEOM_RelayMessageList() override;

  // The trigger message, the relayed message, the target table and the delay (0 when the next entry
  // is no float); an empty table leaves the relay's own geom as the only target.
  void ReadProperties(DBREAD* reader) override;
  void OnInit() override {}
  // The ids, every target, the delay and the trigger time.
  void CopyFrom(ZEventBase* other) override;
  // The trigger sends at once, or starts (or restarts) the delay; always 0.
  int OnMessage(u16 message, uword data) override;
  // Sends with data 0 once the delay has passed, and stops the frame updates.
  void OnFrameUpdate() override;
  // The trigger time (seconds, a float).
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  u16 GetTrigger() const { return m_trigger; }
  u16 GetRelayed() const { return m_relayed; }
  REFTAB* GetTargets() const { return m_targets; }
  float GetDelay() const { return m_delay; }
  float GetTriggerTime() const { return m_triggerTime; }
  bool IsWaiting() const { return (GetRegistrations() & EVENT_FRAME) != 0; }

 private:
  // The relayed message to every target, in table order, while the relay lives.
  void SendToTargets(uword data);

  u16 m_trigger = 0;
  u16 m_relayed = 0;
  REFTAB* m_targets;
  float m_delay = 0.0f;
  float m_triggerTime = 0.0f;
  bool m_sending = false;
};
