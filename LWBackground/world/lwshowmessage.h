// A localised notice on the screen when a named message arrives (a trigger firing, say). The level
// data gives the locale key of the text and the message; every arrival shows the notice again on
// local player 1's HUD. A key the locale does not know shows an empty notice. It keeps nothing
// but its properties and saves nothing of its own.
#pragma once

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zstring.h"

class LWShowMessage : public ZRoutineBase {
 public:
  // The text key, then the trigger message.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;

  const char* GetKey() const { return m_key.c_str(); }
  u16 GetTrigger() const { return m_trigger; }

 private:
  zstring m_key;
  u16 m_trigger = 0;
};
