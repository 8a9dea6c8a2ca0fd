/*
 * Turns the snapshot toward the end by the eased angle; Restart measures the full angle between
 * them.
 */
#include "engine/shared/moveutils/ceasedirection.h"

#include "engine/shared/moveutils/moveutil.h"

void CEaseDirection::Restart() {
  m_snapshot = m_current;
  RestartEase(MoveAngleBetween(m_current, m_end));
}

ZVec3 CEaseDirection::Place(float angle) {
  ZVec3 direction;
  Vec3RotateToward(direction, m_snapshot, m_end, angle);
  return direction;
}
