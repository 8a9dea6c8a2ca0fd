// A routine that scrolls its scroll area at a constant speed between two scene messages: the start
// message scrolls the area back to the top, opens its window and shows it, then every frame moves it
// by speed x frame time; the stop message freezes it where it is. A start message of 0 starts at
// once. Unless told to keep its placement, it centres the area across the screen and gives it the
// middle three quarters of the screen's height.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZScrollArea;

class ZScrollArea_AutoScroller : public ZRoutineBase {
 public:
  // Start message, stop message, speed (pixels per second), keep placement.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  float GetSpeed() const { return m_speed; }

 private:
  void PlaceArea(ZScrollArea* area);

  u16 m_startMessage = 0;
  u16 m_stopMessage = 0;
  float m_speed = 0.0f;
  u8 m_keepPlacement = 0;
};
