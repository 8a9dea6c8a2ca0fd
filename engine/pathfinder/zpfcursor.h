// A place in the packed octree at one level: a node, a leaf, or (at the cell level NumLevels()) a
// walkable cell and its leaf. It moves in steps of its level's size and finds the new place by
// climbing from where it stands only as far as the coordinates differ and descending again, so
// walking from cell to cell rarely starts at the root. A move that finds nothing (outside the grid,
// no node there, a cell that is not walkable) answers false and leaves the cursor where it was.
#pragma once

#include "engine/pathfinder/zpfoctreepacked.h"

class ZPfCursor {
 public:
  enum Kind { CURSOR_CELL, CURSOR_LEAF, CURSOR_NODE };

  ZPfCursor() = default;
  ZPfCursor(const ZPfOctreePacked* tree, int level) { Attach(tree, level); }
  // At the level of the tree (NumLevels() for cells), placed nowhere.
  void Attach(const ZPfOctreePacked* tree, int level);

  // Places the cursor at the node, leaf or cell holding the cell (snapped to the node's origin above
  // the cell level).
  bool MoveTo(const ZPfCell& cell);
  bool MoveTo(int cx, int cy, int cz);
  // Moves by whole steps of the level (StepX() cells along cx, ...).
  bool Move(int dx, int dy, int dz);

  bool IsPlaced() const { return m_placed; }
  Kind GetKind() const { return m_kind; }
  int Level() const { return m_level; }
  // The node, or the leaf at the leaf and cell levels.
  u16 Index() const { return m_index; }
  // The cell, or the node's origin cell.
  const ZPfCell& Cell() const { return m_cell; }
  // The cell's value at the cell level (not 0 once placed).
  u32 Value() const { return m_value; }
  int StepX() const { return m_step[0]; }
  int StepY() const { return m_step[1]; }
  int StepZ() const { return m_step[2]; }

 private:
  // Whether the cell lies in the box of the node at the level whose origin is given.
  bool Holds(int level, const ZPfCell& origin, int cx, int cy, int cz) const;
  // At the cell level: whether the cell lies in the leaf the cursor stands in (8 x 8 cells, one layer).
  bool InSameLeaf(int cx, int cy, int cz) const;
  // Places a cell cursor at the cell of the leaf; false, the cursor unchanged, when not walkable.
  bool PlaceCell(u16 leaf, int cx, int cy, int cz);

  const ZPfOctreePacked* m_tree = nullptr;
  int m_level = 0;
  Kind m_kind = CURSOR_NODE;
  int m_step[3] = {1, 1, 1};
  bool m_placed = false;
  u16 m_index = 0;
  int m_nodeLevel = 0;  // level of m_index
  ZPfCell m_cell = {};
  u32 m_value = 0;
};
