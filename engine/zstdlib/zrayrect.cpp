/*
 * Measures each angle as a share of its bound and rebuilds the direction from the tangents of the
 * clamped angles only when the larger share exceeds 1 or z is not positive.
 */
#include "engine/zstdlib/zrayrect.h"

#include <algorithm>
#include <cmath>

namespace {

// The angle's share of the bound of its sign.
float Share(float angle, float negative, float positive) {
  float bound = angle < 0.0f ? negative : positive;
  // A zero bound admits only angle 0; other angles get a huge share, which forces the clamp.
  return bound > 0.0f ? std::fabs(angle) / bound : (angle == 0.0f ? 0.0f : 1e30f);
}

}  // namespace

void RayRectTest(ZVec3* dir, float negX, float negY, float posX, float posY, float* measure) {
  if (measure) *measure = 0.0f;
  if (dir->NormalizeUnlessZero() == 0.0f) return;
  float horizontal = std::atan2(dir->x, dir->z);
  float vertical = std::atan2(dir->y, dir->z);
  float share = std::max(Share(horizontal, negX, posX), Share(vertical, negY, posY));
  if (measure) *measure = share;
  if (share <= 1.0f && dir->z > 0.0f) return;
  ZVec3 limited = {std::tan(std::clamp(horizontal, -negX, posX)), std::tan(std::clamp(vertical, -negY, posY)),
                   1.0f};
  *dir = limited;
  dir->Normalize();
}
