// The caretaker of level C08C: the objects of its reference list hear "BOMB_WAS_BLOWN" when a
// charge goes off nearer than CareTakers::BombReach to them. It publishes its geom as the level's
// "ObjectItemNotify" when it reads its data block, so that placed charges report to it.
//
// On "MSG_ITEMNOTIFY" (a ZMsgRecord<ItemNotifyRecord>) it keeps the charge, warns every listed
// object in reach in list order (the log counts every entry of the list, in reach or not), then
// takes the charge's C4 item out of its owner's inventory and deletes it. Every other message, and
// integer data under that name, does nothing. It saves nothing of its own.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"

class ZLWCareTaker_C08C : public ZRoutineBase {
 public:
  // Registers the message names it uses.
  ZLWCareTaker_C08C();
  // The reference list of the objects to warn; publishes the caretaker's geom.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  int OnMessage(u16 message, uword data) override;

  const std::vector<u32>& GetWarned() const { return m_warned; }
  // The charge of the last notice (0 before any).
  u32 GetLastItem() const { return m_lastItem; }

 private:
  void WarnAround(ZGEOM* charge);

  std::vector<u32> m_warned;
  u32 m_lastItem = 0;
  u16 m_msgItemNotify = 0;
  u16 m_msgBombWasBlown = 0;
};
