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
  // Most steps of a walk over cells stay in the leaf the cursor stands in.
  if (m_placed && m_kind == CURSOR_CELL && InSameLeaf(cx, cy, cz)) return PlaceCell(m_index, cx, cy, cz);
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
  if (m_kind == CURSOR_CELL) return PlaceCell(index, cx, cy, cz);
  const int size = m_step[0], height = m_step[2];
  m_cell = {u16(cx & ~(size - 1)), u16(cy & ~(size - 1)), u16(cz & ~(height - 1))};
  m_index = index;
  m_nodeLevel = level;
  m_value = 0;
  m_placed = true;
  return true;
}

bool ZPfCursor::InSameLeaf(int cx, int cy, int cz) const {
  return (cx >> 3) == (m_cell.x >> 3) && (cy >> 3) == (m_cell.y >> 3) && cz == m_cell.z;
}

bool ZPfCursor::PlaceCell(u16 leaf, int cx, int cy, int cz) {
  const u32 value = m_tree->LeafCellValue(leaf, (cy & 7) * 8 + (cx & 7));
  if (value == 0) return false;
  m_cell = {u16(cx), u16(cy), u16(cz)};
  m_index = leaf;
  m_nodeLevel = m_tree->NumLevels() - 1;
  m_value = value;
  m_placed = true;
  return true;
}

bool ZPfCursor::Move(int dx, int dy, int dz) {
  if (!m_placed) return false;
  return MoveTo(m_cell.x + dx * m_step[0], m_cell.y + dy * m_step[1], m_cell.z + dz * m_step[2]);
}
