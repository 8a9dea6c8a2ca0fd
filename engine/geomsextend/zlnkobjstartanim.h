// The start-animation routine: level data starts a linked object's looping animation with it. At
// its init the object's parent is placed where the placement marker stands (when it names a geom),
// the animation starts at once and looping, and the routine removes itself.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLNKOBJ_StartAnim : public ZRoutineBase {
 public:
  static constexpr size_t NameCapacity = 128;

  // The animation's name (a text; longer than 127 characters it is logged and cut), then the
  // placement marker (a GeomRef, 0 for none).
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void OnInit() override;

  const char* GetAnimName() const { return m_animName; }
  s32 GetMarker() const { return m_marker; }

 private:
  char m_animName[NameCapacity + 1] = {};
  s32 m_marker = 0;
};
