// A walker on the cells of the packed octree: its cell and the leaf holding it (0 while not known).
// Its steps are at most one cell along each axis, so the next leaf is the one it stands in or a
// neighbour read from the tree's table, and the cell is read from that leaf's walkable mask. It does
// what a cell-level cursor does for such steps without the cursor's generality over levels: it runs in
// the innermost loops of the cell search and of the straight walks.
#pragma once

#include "engine/pathfinder/zpfoctreepacked.h"

class ZPfCellWalker {
 public:
  ZPfCellWalker(const ZPfOctreePacked& tree, const ZPfCell& cell, u16 leaf)
      : m_tree(&tree), m_leafLevel(tree.NumLevels() - 1), m_cell(cell), m_leaf(leaf) {}

  const ZPfCell& Cell() const { return m_cell; }
  u16 Leaf() const { return m_leaf; }
  // Steps to the walkable cell (one cell or less from the walker's along each axis); false, the
  // walker staying, when it lies outside the grid, has no leaf or is not walkable.
  [[gnu::always_inline]] bool StepTo(int x, int y, int z) {
    if (!m_tree->InGrid(x, y, z)) return false;
    const int dx = (x >> 3) - (m_cell.x >> 3), dy = (y >> 3) - (m_cell.y >> 3), dz = z - m_cell.z;
    const u16 leaf = m_leaf == 0           ? m_tree->Descend(m_leafLevel, x, y, z)
                     : (dx | dy | dz) == 0 ? m_leaf
                                           : m_tree->Neighbour(m_leafLevel, m_leaf, dx, dy, dz);
    if (leaf == 0 || !m_tree->LeafCellWalkable(leaf, (y & 7) * 8 + (x & 7))) return false;
    m_cell = {u16(x), u16(y), u16(z)};
    m_leaf = leaf;
    return true;
  }

 private:
  const ZPfOctreePacked* m_tree;
  int m_leafLevel;
  ZPfCell m_cell;
  u16 m_leaf;
};
