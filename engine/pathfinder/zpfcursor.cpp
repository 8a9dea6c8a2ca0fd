#include "engine/pathfinder/zpfcursor.h"

void ZPfCursor::Attach(const ZPfOctreePacked* tree, int level) {
  m_tree = tree;
  m_level = level;
  m_placed = false;
  int levels = tree ? tree->NumLevels() : 0;
  m_kind = level >= levels ? CURSOR_CELL : (level == levels - 1 ? CURSOR_LEAF : CURSOR_NODE);
  m_nodeLevel = level < levels - 1 ? level : levels - 1;
  if (tree) {
    m_step[0] = m_step[1] = tree->NodeSize(level);
    m_step[2] = tree->NodeHeight(level);
    const int depth = levels - 1 - m_nodeLevel;  // levels above the leaves
    m_nodeShift[0] = m_nodeShift[1] = 3 + depth;
    m_nodeShift[2] = depth;
  }
}

u32 ZPfCursor::Value() const {
  if (!m_placed || m_kind != CURSOR_CELL) return 0;
  return m_tree->LeafCellValue(m_index, (m_cell.y & 7) * 8 + (m_cell.x & 7));
}
