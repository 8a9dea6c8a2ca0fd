// What a pointer pick through a toolkit camera carries down the group tree (ZWINGROUP::Pick), and
// what the groups ask of the window objects below them.
//
// The walk starts at the group the camera is bound to; the offsets and matrices handed down are in
// that group's frame. Each window object tests itself against the pick point and keeps the nearest
// hit in the query; or, when the query gathers a pick list, hands the list its rectangle instead.
#pragma once

#include <cmath>

#include "engine/zstdlib/zcastcache.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zvec3.h"

class ZCAMERA;
class ZGEOM;
class ZWINGROUP;
class ZWinObjInterface;
class ZWinPickList;

// A box in pixels around its centre.
struct ZWinPickBox {
  float centreX, centreY, halfX, halfY;

  // Whether the point (pixels) lies in the box, edges included.
  bool Holds(float pointX, float pointY) const {
    return !(std::fabs(pointX - centreX) > halfX || std::fabs(pointY - centreY) > halfY);
  }
};

// Where a window object is picked, in the pixels of the root's frame: its box, and what a hit
// reports (the object's position and the depth it lies at).
struct ZWinPickRect {
  ZWinPickBox box;
  float x, y, depth;
};

struct ZWinPickQuery {
  static constexpr float NoDepth = 1e38f;

  ZCAMERA* camera = nullptr;
  ZGEOM* root = nullptr;  // the group the walk starts at
  float x = 0.0f;         // the pick point in the camera's screen fractions (-0.5 to 0.5)
  float y = 0.0f;
  float depth = NoDepth;  // depth of the nearest hit so far
  u32 hit = 0;            // GeomRef of the nearest hit, 0 for none
  float hitX = 0.0f;      // where the hit object lies on the camera's screen
  float hitY = 0.0f;
  // The camera's view in pixels (ZWINOBJ::ViewSize), asked once for every object of the walk.
  float viewWidth = 0.0f;
  float viewHeight = 0.0f;
  // What each child is to the walk, asked once per class: a tree holds many objects of few classes.
  ZCastCache<ZGEOM, ZWINGROUP> groups;
  ZCastCache<ZGEOM, ZWinObjInterface> objects;
  // While set, the walk hands every window object it meets to this list instead of testing it.
  ZWinPickList* gather = nullptr;

  // A point of the root's frame on the camera's screen (fractions around the centre); z its depth.
  ZVec3 Project(const ZVec3& point) const;
  // Records a hit when it is nearer than the best so far; true when it was.
  bool Offer(u32 ref, const ZVec3& screen);
  // The pick point in the view's pixels; false when the view has no size.
  bool PointInPixels(float* pointX, float* pointY) const;
  // Offers a hit at a position in the view's pixels and a depth.
  bool OfferPixels(u32 ref, float pixelX, float pixelY, float depth) {
    return Offer(ref, {pixelX / viewWidth - 0.5f, pixelY / viewHeight - 0.5f, depth});
  }
};

// What the groups and the window system ask of a window object (ZWINOBJ).
class ZWinObjInterface {
 public:
  virtual ~ZWinObjInterface() = default;
  // Tests the object against the query's pick point; offset and matrix are its parent's placement
  // in the root's frame.
  virtual void PickTest(ZWinPickQuery* query, const ZVec3& offset, const ZMat3& matrix) = 0;
  // How a pick list keeps the object: Rect, the rectangle written (what PickTest tests, so the
  // list tests it without asking the object); Never, not picked at all; Ask (the default), the
  // list calls PickTest at every pick. Offset and matrix as for PickTest.
  enum class PickShape { Ask, Never, Rect };
  virtual PickShape GetPickRect(const ZVec3& offset, ZWinPickRect* rect) {
    (void)offset;
    (void)rect;
    return PickShape::Ask;
  }
  // The object's sprites must be placed anew (its group moved).
  virtual void InvalidatePlacement() = 0;
  // 1 << type number: in which control states the object shows (8: the highlight look).
  virtual u8 GetTypeBit() = 0;
  virtual void SetAlpha(u8 alpha) = 0;
};

// The window-object face of a geom; null for any other geom.
ZWinObjInterface* AsWinObj(ZGEOM* geom);
