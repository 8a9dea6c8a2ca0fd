// What a pointer pick through one camera tests, gathered once from the group tree: the window
// objects the walk meets (ZWINGROUP::Pick), flat and in the walk's order, each as the rectangle it
// is picked in, or, for an object that gives none, as a call of its PickTest with the offset and
// matrix the walk would hand it. A pick scans the rectangles instead of walking groups and asking
// objects, and finds what the walk would: the same tests in the same order, the first of equal
// depths kept.
//
// The list holds while nothing it was gathered from changed: the root, and every node's links,
// place, box and visibility, a group's flags, an object's type and a scroll area's scroll, which all
// count into ZBaseGeom::PlacementChanges. Any change anywhere gathers it again at the next pick,
// but for the moves its window system knows to leave it as it is (KeepThrough: an always-shown
// pointer following the mouse).
#pragma once

#include <vector>

#include "engine/zwindows/zwinpickquery.h"

class ZWinPickList {
 public:
  // Gathers the list again from the root when anything it was gathered from changed; the query
  // carries the camera and the view's size (its pick point is not used).
  void Refresh(ZWINGROUP* root, ZWinPickQuery* query);
  // Offers the query every rectangle holding its pick point, and runs the kept calls, in order.
  void Pick(ZWinPickQuery* query) const;
  // Takes an object met by the walk: its rectangle, nothing, or a call (ZWinObjInterface::GetPickRect).
  void Add(ZWinObjInterface* object, u32 ref, const ZVec3& offset, const ZMat3& matrix);
  // Forgets what was gathered: the next Refresh gathers again.
  void Clear();
  // The changes counted since `before` touched nothing the list holds (the caller knows): a list
  // that was current then is current now.
  void KeepThrough(u64 before);

 private:
  struct Hit {
    float x, y, depth;
    u32 ref;
  };
  // A PickTest to run before the rectangle at index `before`.
  struct Call {
    size_t before;
    u32 ref;
    ZVec3 offset;
    ZMat3 matrix;
  };

  void Scan(ZWinPickQuery* query, float x, float y, size_t from, size_t to) const;

  // The rectangles in two arrays: the scan reads the boxes alone.
  std::vector<ZWinPickBox> m_boxes;
  std::vector<Hit> m_hits;
  std::vector<Call> m_calls;
  bool m_gathered = false;
  u32 m_rootRef = 0;
  u64 m_changes = 0;
};
