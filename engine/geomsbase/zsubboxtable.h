// The cells of a cube grid: hexahedral sub-boxes of a level's open air, each open or sheltered and
// linked to its six neighbours, as read from the grid's "SubBoxes" data entry. Answers the shelter
// queries of the weather classes (inside a sheltered cell, the open faces of sheltered cells near a
// point).
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"
#include "engine/zstdlib/zvec3.h"

// One cell. Corners are offsets from the centre, in the order (+,+,+), (+,-,+), (-,-,+), (-,+,+),
// (+,+,-), (+,-,-), (-,-,-), (-,+,-) for a box-shaped cell.
struct SubBox {
  static constexpr u8 Sheltered = 0x80;
  // Neighbour slots in stored order.
  enum Side : int { NEG_X, POS_X, NEG_Y, POS_Y, NEG_Z, POS_Z };

  u16 index = 0;  // own index, 1-based
  u8 flags = 0;
  u16 neighbours[6] = {};  // 1-based, 0 = none
  ZVec3 centre = {};
  ZVec3 corners[8] = {};

  bool IsSheltered() const { return (flags & Sheltered) != 0; }
  ZVec3 Corner(int i) const { return centre + corners[i]; }
};

class SubBoxTable {
 public:
  static constexpr u32 HeaderBytes = 32;
  static constexpr u32 RecordBytes = 124;

  SubBoxTable() { MakeDefault(); }

  // Reads the data entry: a header (version >= 1, a spare word, grid half-size, cell size) and its
  // records, field by field. A short, old or empty entry leaves the default cube and answers false.
  bool Read(const u8* data, u32 size);
  // One open 200-unit cube around the origin.
  void MakeDefault();

  int Count() const { return int(m_cells.size()); }
  const SubBox& Cell(int i) const { return m_cells[size_t(i)]; }
  // The cell of a 1-based link; null for 0 or an index past the table.
  const SubBox* Linked(u16 index) const;
  const ZVec3& HalfSize() const { return m_halfSize; }
  const ZVec3& Centre() const { return m_centre; }
  const ZVec3& CellSize() const { return m_cellSize; }

  // The five tetrahedra of a cell, four world-frame points each.
  static void SplitTetrahedra(const SubBox& cell, ZVec3 out[5][4]);
  // Whether the point lies in the tetrahedron (its faces count as inside).
  static bool PointInTetrahedron(const ZVec3& point, const ZVec3 tetra[4]);
  // Two triangles per face whose neighbour is missing or open; answers the triangle count.
  int GetFaceTriangles(const SubBox& cell, ZVec3 out[12][3]) const;
  // Up to n triangles of the exposed faces of nearby sheltered cells that face the point and lie
  // within the radius. A point inside a sheltered cell gives distance 0 and no triangles; otherwise
  // the distance is 1e38.
  int GatherExposedFaces(ZVec3 (*out)[3], int n, float* insideDistance, const ZVec3& point,
                         float radius) const;

 private:
  void FitGridToOpenCells();

  std::vector<SubBox> m_cells;
  ZVec3 m_halfSize = {100.0f, 100.0f, 100.0f};
  ZVec3 m_centre = {};
  ZVec3 m_cellSize = {100.0f, 100.0f, 100.0f};
};
