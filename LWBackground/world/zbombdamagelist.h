// A bomb box's damage list: the boxes (geoms placed by the level designer) inside which a
// demolition charge laid at that box may hurt characters. It sits on the bomb box's geom beside
// its HitpointControl; the hero's charge placement asks the geom for it with "Msg_GetBombDmgList",
// whose data is a ZBombDamageList* cell (sent inside a ZMsgRecord<ZBombDamageList*> scope) that the
// list fills with itself.
//
// The boxes are kept as GeomRefs and resolved at each test: a box that is gone holds nothing.
#pragma once

#include <vector>

#include "engine/geomsbase/zroutinebase.h"
#include "engine/zstdlib/zvec3.h"

class ZBombDamageList : public ZRoutineBase {
 public:
  // Appends every reference of the geom reference table.
  void ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) override;
  // Appends the other's references.
  void CopyFrom(ZEventBase* other) override;
  int OnMessage(u16 message, uword data) override;

  // Whether the world point lies inside one of the boxes (each box's own inside test, in its frame,
  // margin 0); false for an empty list.
  bool IsInside(const ZVec3& point) const;
  const std::vector<u32>& GetBoxes() const { return m_boxes; }

  // The damage list routine on the geom; null when the geom has none.
  static ZBombDamageList* Of(ZGEOM* geom);

 private:
  std::vector<u32> m_boxes;
  u16 m_msgGetList = 0;
};
