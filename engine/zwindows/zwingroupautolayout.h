// A routine that lines listed objects of its group up one after the other along x (horizontal) or
// y: each at the running start, which moves on by the spacing (fixed step) or by the object's size
// plus the spacing. It runs once, at its first frame, and then stops.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"

class ZWINGROUP_AutoLayout : public ZRoutineBase {
 public:
  // The list of geom references, spacing, horizontal, fixed step.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  void CopyFrom(ZEventBase* other) override;
  void OnFrameUpdate() override;
  bool SaveState(ZSaveGame* writer) override;
  bool LoadState(ZLoadGame* reader) override;

  // Places the listed objects that still exist.
  void Layout();

 private:
  std::vector<u32> m_refs;
  s32 m_spacing = 0;
  bool m_horizontal = false;
  bool m_fixedStep = false;
};
