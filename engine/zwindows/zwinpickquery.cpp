/*
 * Converts points for a pick between the root's frame, screen fractions and pixels, and keeps the
 * nearest hit offered.
 */
#include "engine/zwindows/zwinpickquery.h"

#include "engine/camera/zcamera.h"

ZVec3 ZWinPickQuery::Project(const ZVec3& point) const {
  ZVec3 world = root ? root->LocalToWorldPoint(point) : point;
  ZVec3 screen = {0.0f, 0.0f, 0.0f};
  if (camera) camera->ProjectToScreen(&screen, camera->WorldToLocalPoint(world));
  return screen;
}

bool ZWinPickQuery::Offer(u32 ref, const ZVec3& screen) {
  // The negated comparison also refuses a NaN depth, and an equal depth leaves the earlier hit in
  // place.
  if (!(screen.z < depth)) return false;
  hit = ref;
  hitX = screen.x;
  hitY = screen.y;
  depth = screen.z;
  return true;
}

bool ZWinPickQuery::PointInPixels(float* pointX, float* pointY) const {
  if (!(viewWidth > 0.0f) || !(viewHeight > 0.0f)) return false;
  *pointX = (x + 0.5f) * viewWidth;
  *pointY = (y + 0.5f) * viewHeight;
  return true;
}

ZWinObjInterface* AsWinObj(ZGEOM* geom) { return dynamic_cast<ZWinObjInterface*>(geom); }
