/*
 * Restart gets both the line's unit direction and the length to ease from one normalization.
 */
#include "engine/shared/moveutils/ceaseposition.h"

void CEasePosition::Restart() {
  m_snapshot = m_current;
  m_fourth = m_end - m_current;
  RestartEase(m_fourth.NormalizeUnlessZero());
}
