#include "engine/pathfinder/zpfcursor.h"

void ZPfCursor::Attach(const ZPfOctreePacked* tree, int level) {
  m_tree = tree;
  m_level = level;
  m_placed = false;
  int levels = tree ? tree->NumLevels() : 0;
  m_kind = level >= levels ? CURSOR_CELL : (level == levels - 1 ? CURSOR_LEAF : CURSOR_NODE);
  if (tree) {
    m_step[0] = m_step[1] = tree->NodeSize(level);
    m_step[2] = tree->NodeHeight(level);
  }
}

bool ZPfCursor::Holds(int level, const ZPfCell& origin, int cx, int cy, int cz) const {
  int size = m_tree->NodeSize(level);
  int height = m_tree->NodeHeight(level);
  int ox = origin.x & ~(size - 1), oy = origin.y & ~(size - 1), oz = origin.z & ~(height - 1);
  return cx >= ox && cx < ox + size && cy >= oy && cy < oy + size && cz >= oz && cz < oz + height;
}

bool ZPfCursor::MoveTo(const ZPfCell& cell) { return MoveTo(cell.x, cell.y, cell.z); }

bool ZPfCursor::MoveTo(int cx, int cy, int cz) {
  if (!m_tree || !m_tree->IsLoaded() || !m_tree->InGrid(cx, cy, cz)) return false;
  const int leafLevel = m_tree->NumLevels() - 1;
  const int target = m_level < leafLevel ? m_level : leafLevel;
  u16 index = 1;
  int level = 0;
  if (m_placed) {
    // Climb only as far as the new cell leaves the boxes around the old one.
    index = m_index;
    level = m_nodeLevel;
    while (level > 0 && !Holds(level, m_cell, cx, cy, cz)) {
      index = level == leafLevel ? m_tree->LeafWord(index, ZPfOctreePacked::LEAF_PARENT)
                                 : m_tree->NodeWord(index, ZPfOctreePacked::NODE_PARENT);
      --level;
    }
  }
  while (level < target) {
    int k = leafLevel - (level + 1);  // child level's depth above the leaves
    int child = ((cx >> (3 + k)) & 1) + 2 * ((cy >> (3 + k)) & 1) + 4 * ((cz >> k) & 1);
    index = m_tree->NodeWord(index, ZPfOctreePacked::NODE_CHILDREN + child);
    if (index == 0) return false;
    ++level;
  }
  u32 value = 0;
  if (m_kind == CURSOR_CELL) {
    value = m_tree->LeafCellValue(index, (cy & 7) * 8 + (cx & 7));
    if (value == 0) return false;
  }
  int size = m_step[0], height = m_step[2];
  m_cell = {u16(cx & ~(size - 1)), u16(cy & ~(size - 1)), u16(cz & ~(height - 1))};
  m_index = index;
  m_nodeLevel = level;
  m_value = value;
  m_placed = true;
  return true;
}

bool ZPfCursor::Move(int dx, int dy, int dz) {
  if (!m_placed) return false;
  return MoveTo(m_cell.x + dx * m_step[0], m_cell.y + dy * m_step[1], m_cell.z + dz * m_step[2]);
}
