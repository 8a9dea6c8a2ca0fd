// A camera's projection read once, for code that projects many points in a row: the conversions
// between camera space and the screen that ZCAMERA's ProjectToScreen and ScreenToView make, with the
// same numbers, and no call into the camera per point. A copy does not follow the camera: read it
// again after SetupProjection.
#pragma once

#include <algorithm>

#include "engine/zstdlib/zvec3.h"

struct ZScreenProjection {
  // Depth used for points at or behind the eye.
  static constexpr float MinDepth = 0.001f;

  bool orthographic = false;
  float focal = 0.0f;
  float scaleX = 0.0f, scaleY = 0.0f;

  // A camera-space point on the screen (x right, y down, in fractions around the centre); z is the
  // point's depth.
  ZVec3 ToScreen(const ZVec3& point) const {
    if (orthographic) return {point.x * scaleX, -(point.y * scaleY), point.z};
    const float k = focal / std::max(point.z, MinDepth);
    return {point.x * k, -(point.y * k * scaleY), point.z};
  }
  // The camera-space point of a screen point at the depth.
  ZVec3 ToView(float x, float y, float depth) const {
    if (orthographic) return {x / scaleX, -(y / scaleY), depth};
    const float k = depth / focal;
    return {x * k, -(y * k / scaleY), depth};
  }
};
