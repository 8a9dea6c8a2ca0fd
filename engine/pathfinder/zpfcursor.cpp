/*
 * Finds the cell's value by its bit in the leaf: x 13, y 10 gives 2 * 8 + 5 = 21.
 */
#include "engine/pathfinder/zpfcursor.h"

u32 ZPfCursor::Value() const {
  if (!m_placed || m_kind != CURSOR_CELL) return 0;
  return m_tree->LeafCellValue(m_index, (m_cell.y & 7) * 8 + (m_cell.x & 7));
}
