// Pathfinder data written from a grid of cell values: the DATA entry of a pathfinder (magic, pack
// byte, packed octree in the layout engine/pathfinder/zpfoctreepacked.h describes), as the level
// editor would compute it.
//
// What the writer builds, so that the coarse searches over components and the fine search over cells
// agree:
// - A cell is walkable when its value is not 0. The fine search steps from a cell to its neighbour
//   along cx or cy at the same height, else one cell up, else one cell down (the first walkable one).
//   Two cells are joined when the fine search steps from one to the other (in either direction).
// - A node's (or leaf's) components are the sets of its walkable cells joined by steps inside it,
//   numbered from 1 in the order of their first cell (cz, then cy, then cx, cx fastest). Each
//   component translates to the component of the parent node that holds it.
// - Components of neighbouring nodes of a level are connected when a step joins them: across a face
//   through the connectivity matrix of the node on the lower side; across an edge or a corner (a step
//   that changes the height as it leaves the node) through a pair of links without pathway.
// - Each pathway gives, at every level where its two ends lie in different components, a forward link
//   (pathway +n) from end 0's node and component to end 1's and a backward one (-n) back; pathway
//   record 0 is no pathway.
// - Nodes and leaves exist where a walkable cell is, numbered breadth first from the root (node 1),
//   children in index order; record 0 of the nodes, leaves, walkability blocks, component records and
//   pathways is empty. Component record i is node i's, then come the leaves' in leaf order; the
//   connectivity words, links and translation bytes follow the records in their order, the component
//   maps the leaves in theirs.
// - The tree has as few levels as hold the grid (at least 2).
//
// Grids the format cannot hold (more than 255 components in a node, 255 links in a record, 65535
// entries in an array) throw std::length_error; a pathway end that is not walkable throws
// std::invalid_argument.
#pragma once

#include <vector>

#include "engine/pathfinder/zpfoctreepacked.h"

struct PathfinderPathwaySpec {
  ZPfCell ends[2];
  u16 flags[2] = {0, 0};  // end 0 to end 1, end 1 to end 0
  ZVec3 points[2] = {};   // exact points at the ends
};

class PathfinderWriter {
 public:
  // Magic numbers of the data: with flag and point records, with flag records, with neither.
  static constexpr u32 MagicFlagsAndPoints = 0x01923484;
  static constexpr u32 MagicFlags = 0x01923483;
  static constexpr u32 MagicPlain = 0x01923482;

  // A grid of resX x resY x resZ cells (cx along world x, cy along world z, cz along world y) over the
  // world box min..max, nothing walkable.
  PathfinderWriter(int resX, int resY, int resZ, const ZVec3& min, const ZVec3& max);

  void Set(int cx, int cy, int cz, u32 value = 1);
  // Every cell from (x0, y0, z0) up to but without (x1, y1, z1).
  void Fill(int x0, int y0, int z0, int x1, int y1, int z1, u32 value = 1);
  u32 Value(int cx, int cy, int cz) const;
  // Answers the pathway's number (1, 2, ...).
  int AddPathway(const PathfinderPathwaySpec& pathway);

  // The levels the grid needs.
  int Levels() const;
  // The DATA entry: magic, pack byte 1, the octree.
  std::vector<u8> Data() const;
  // The octree alone (the DATA entry from byte 5).
  std::vector<u8> Octree() const;

  u32 magic = MagicFlagsAndPoints;
  int coarseLevels = 0;  // 0: every level
  ZVec3 unused[2] = {};  // the two vectors the octree keeps without using them

 private:
  int Index(int cx, int cy, int cz) const { return (cz * m_res[1] + cy) * m_res[0] + cx; }

  int m_res[3];
  ZVec3 m_min, m_max;
  std::vector<u32> m_values;
  std::vector<PathfinderPathwaySpec> m_pathways;
};
