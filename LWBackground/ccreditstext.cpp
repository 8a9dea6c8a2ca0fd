/*
 * Elapsed time becomes a scroll position, and the position becomes the index of the first line.
 */
#include "LWBackground/ccreditstext.h"

#include <cmath>

#include "engine/system/zsysinterface.h"

void CCreditsText::Layout(u32 parentRef, u32 fontRef) {
  m_parentRef = parentRef;
  m_fontRef = fontRef;
}

void CCreditsText::Scroll() {
  m_position += (SysInterface ? SysInterface->GetTimeDelta() : 0.0f) * PixelsPerSecond;
  if (m_lines.empty()) {
    m_firstLine = 0;
    return;
  }
  const double rows = std::floor(double(m_position) / double(RowHeight));
  m_firstLine = int(std::fmod(rows, double(m_lines.size())));
  // fmod keeps the sign of the row, so a negative remainder is moved back into the list's range.
  if (m_firstLine < 0) m_firstLine += int(m_lines.size());
}

void CCreditsText::Rewind() {
  m_position = 0.0f;
  m_firstLine = 0;
}
