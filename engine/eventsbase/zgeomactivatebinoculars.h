// Listens for the item-state message of the binoculars and reads the state it carries.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_ActivateBinoculars : public ZRoutineBase {
 public:
  // Registers "MSG_ITEMSETSTATE".
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // The message's data is a live value record holding the 32-bit "lState"; other data, or a state
  // of another type, is passed over. Always 0.
  int OnMessage(u16 message, uword data) override;
  void OnDeinit() override {}

  // The state of the last message that carried one; -1 before.
  s32 GetLastState() const { return m_lastState; }

 private:
  u16 m_msgItemSetState = 0;
  s32 m_lastState = -1;
};
