// A place in the packed octree at one level: a node, a leaf, or (at the cell level NumLevels()) a
// walkable cell and its leaf. It moves in steps of its level's size; a move to the node (or leaf) it
// stands in or to one of the 26 around it is read from the tree's neighbour table, farther moves
// descend from the root, so walking from cell to cell never descends the tree. A move that finds
// nothing (outside the grid, no node there, a cell that is not walkable) answers false and leaves the
// cursor where it was. Moves are always inline: the search makes them in its innermost loops.
#pragma once

#include "engine/pathfinder/zpfoctreepacked.h"

class ZPfCursor {
 public:
  enum Kind { CURSOR_CELL, CURSOR_LEAF, CURSOR_NODE };

  ZPfCursor() = default;
  ZPfCursor(const ZPfOctreePacked* tree, int level) { Attach(tree, level); }
  // At the level of the tree (NumLevels() for cells), placed nowhere. Inline: a straight walk
  // attaches a cursor of its own each time.
  void Attach(const ZPfOctreePacked* tree, int level) {
    m_tree = tree;
    m_level = level;
    m_placed = false;
    const int levels = tree ? tree->NumLevels() : 0;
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

  // Places the cursor at the node, leaf or cell holding the cell (snapped to the node's origin above
  // the cell level).
  bool MoveTo(const ZPfCell& cell) { return MoveTo(cell.x, cell.y, cell.z); }
  [[gnu::always_inline]] bool MoveTo(int cx, int cy, int cz) {
    // An empty tree has no cells: InGrid refuses every one.
    if (!m_tree || !m_tree->InGrid(cx, cy, cz)) return false;
    const u16 index = NodeOf(cx, cy, cz);
    if (index == 0) return false;
    if (m_kind == CURSOR_CELL) {
      if (!m_tree->LeafCellWalkable(index, (cy & 7) * 8 + (cx & 7))) return false;
      m_cell = {u16(cx), u16(cy), u16(cz)};
    } else {
      m_cell = {u16(cx & ~(m_step[0] - 1)), u16(cy & ~(m_step[1] - 1)), u16(cz & ~(m_step[2] - 1))};
    }
    m_index = index;
    m_placed = true;
    return true;
  }
  // Stands at a node, leaf or walkable cell found before (a search node's index and cell), without
  // looking it up again.
  void PlaceAt(u16 index, const ZPfCell& cell) {
    m_index = index;
    m_cell = cell;
    m_placed = true;
  }
  // Moves by whole steps of the level (StepX() cells along cx, ...).
  [[gnu::always_inline]] bool Move(int dx, int dy, int dz) {
    if (!m_placed) return false;
    const int cx = m_cell.x + dx * m_step[0], cy = m_cell.y + dy * m_step[1], cz = m_cell.z + dz * m_step[2];
    if (m_kind == CURSOR_CELL || dx < -1 || dx > 1 || dy < -1 || dy > 1 || dz < -1 || dz > 1)
      return MoveTo(cx, cy, cz);
    // A step of a node level lands in the node at that offset: read it without locating the cell.
    if (!m_tree || !m_tree->InGrid(cx, cy, cz)) return false;
    const u16 index = m_tree->Neighbour(m_nodeLevel, m_index, dx, dy, dz);
    if (index == 0) return false;
    m_cell = {u16(cx & ~(m_step[0] - 1)), u16(cy & ~(m_step[1] - 1)), u16(cz & ~(m_step[2] - 1))};
    m_index = index;
    return true;
  }

  bool IsPlaced() const { return m_placed; }
  Kind GetKind() const { return m_kind; }
  int Level() const { return m_level; }
  // The node, or the leaf at the leaf and cell levels.
  u16 Index() const { return m_index; }
  // The cell, or the node's origin cell.
  const ZPfCell& Cell() const { return m_cell; }
  // The cell's value at the cell level (not 0 once placed; 0 above the cell level).
  u32 Value() const;
  int StepX() const { return m_step[0]; }
  int StepY() const { return m_step[1]; }
  int StepZ() const { return m_step[2]; }

 private:
  // The node or leaf holding the cell: from the table when it is the one the cursor stands in or
  // touches it, else from the root; 0 for none.
  [[gnu::always_inline]] u16 NodeOf(int cx, int cy, int cz) const {
    if (m_placed) {
      const int dx = (cx >> m_nodeShift[0]) - (m_cell.x >> m_nodeShift[0]);
      const int dy = (cy >> m_nodeShift[1]) - (m_cell.y >> m_nodeShift[1]);
      const int dz = (cz >> m_nodeShift[2]) - (m_cell.z >> m_nodeShift[2]);
      if ((dx | dy | dz) == 0) return m_index;
      if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && dz >= -1 && dz <= 1)
        return m_tree->Neighbour(m_nodeLevel, m_index, dx, dy, dz);
    }
    return m_tree->Descend(m_nodeLevel, cx, cy, cz);
  }

  const ZPfOctreePacked* m_tree = nullptr;
  int m_level = 0;
  int m_nodeLevel = 0;  // the level of m_index: the leaves' for cells
  Kind m_kind = CURSOR_NODE;
  int m_step[3] = {1, 1, 1};
  int m_nodeShift[3] = {};  // log2 of the cells along each axis of a node of m_nodeLevel
  bool m_placed = false;
  u16 m_index = 0;
  ZPfCell m_cell = {};
};
