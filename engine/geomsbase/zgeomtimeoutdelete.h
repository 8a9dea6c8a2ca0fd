// The timed removal: a routine that, a time-out after it is started, switches its geom off (which
// returns a copy to its copy pool) or deletes it. It starts when initialised, or when its message
// arrives; a message that arrives while it counts starts the count again.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZGEOM_TimeOutDelete : public ZRoutineBase {
 public:
  enum Mode : s32 { SwitchOff = 0, Delete = 1 };

  ZGEOM_TimeOutDelete() = default;

  // Time-out (seconds), message, mode, start at initialisation.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Starts the count-down when asked to and the geom is switched on.
  void OnInit() override;
  // Due time (32-bit) and start (8-bit).
  bool SaveState(ZSaveGame* writer) override;
  // Time-out, message and mode come from the scene's section again, then the saved values.
  bool LoadState(ZLoadGame* reader) override;
  void OnFrameUpdate() override;
  int OnMessage(u16 message, uword data) override;

  // Due time: now plus the time-out; the routine is called every frame until then.
  void StartCountDown();

  float GetTimeOut() const { return m_timeOut; }
  u16 GetMessage() const { return m_message; }
  s32 GetMode() const { return m_mode; }
  ZTime GetDueTime() const { return m_dueTime; }
  bool StartsAtInit() const { return m_start != 0; }

 private:
  void ReadParameters(DBREAD* reader);

  float m_timeOut = 0.0f;
  u16 m_message = 0;
  s32 m_mode = SwitchOff;
  ZTime m_dueTime = 0;
  u8 m_start = 0;
};
