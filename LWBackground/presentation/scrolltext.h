// Scrolls its geom (a text object of a broadcast, say) leftwards at a steady speed in pixels per
// second; y and z stay. Nothing is saved.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ScrollText : public ZRoutineBase {
 public:
  // The speed (pixels per second).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnFrameUpdate() override;

  float GetSpeed() const { return m_speed; }

 private:
  float m_speed = 0.0f;
};
