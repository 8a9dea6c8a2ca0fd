// A reward for level designers: attached to any geom, it pays local player 1's HUD charisma
// experience (event type 8) each time the chosen message reaches that geom, so a trigger that
// arrives twice pays twice. It keeps nothing between messages and saves nothing of its own.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZCharisma : public ZRoutineBase {
 public:
  // The charisma event type of a level designer's reward.
  static constexpr s32 RewardEvent = 8;

  // The points (LONG), then the trigger message (ZMSG).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  // The trigger pays player 1's HUD the points; every other message does nothing. Always 0.
  int OnMessage(u16 message, uword data) override;

  s32 GetPoints() const { return m_points; }
  u16 GetTrigger() const { return m_trigger; }

 private:
  s32 m_points = 0;
  u16 m_trigger = 0;
};

// The routine class's registered name.
using ZGEOM_ZCharisma = ZCharisma;
