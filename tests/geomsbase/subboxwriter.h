// Writes a cube grid's "SubBoxes" data entry: the header and 124-byte cell records, little-endian.
#pragma once

#include <bit>
#include <vector>

#include "engine/geomsbase/zsubboxtable.h"

// Collects cells in memory and writes them out as one byte block. Boxes are added first, since
// links name them by the index AddBox answers, and Bytes can then be called repeatedly because it
// leaves the cells as they are. The result is a 32-byte header followed by the cells in the order
// added, so two boxes take 32 + 2 * 124 = 280 bytes.
class SubBoxWriter {
 public:
  // A cube of the half-size around the centre; answers its 1-based index.
  u16 AddBox(const ZVec3& centre, float half, u8 flags) {
    SubBox cell;
    cell.index = u16(m_cells.size() + 1);
    cell.flags = flags;
    cell.centre = centre;
    const float h = half;
    const ZVec3 corners[8] = {{h, h, h},  {h, -h, h},  {-h, -h, h},  {-h, h, h},
                              {h, h, -h}, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}};
    for (int i = 0; i < 8; ++i) cell.corners[i] = corners[i];
    m_cells.push_back(cell);
    return cell.index;
  }
  // Links both ways.
  void Link(u16 a, int side, u16 b) {
    // Opposite sides are numbered in pairs, 0 and 1, 2 and 3, 4 and 5, so flipping the lowest bit
    // gives the side facing back: 4 becomes 5.
    SetLink(a, side, b);
    SetLink(b, side ^ 1, a);
  }
  // The index a must come from AddBox, as 0 or one past the last would reach outside the list; b
  // is stored unchecked.
  void SetLink(u16 a, int side, u16 b) { m_cells[a - 1u].neighbours[side] = b; }

  std::vector<u8> Bytes(s32 version) const {
    std::vector<u8> out;
    Put32(out, u32(version));
    Put32(out, 0);
    for (int i = 0; i < 6; ++i) PutFloat(out, 100.0f);
    for (const SubBox& cell : m_cells) {
      Put16(out, cell.index);
      out.push_back(cell.flags);
      // Fills the fourth byte, so the links start at offset 4 of the record.
      out.push_back(0);
      for (u16 link : cell.neighbours) Put16(out, link);
      PutVec(out, cell.centre);
      for (const ZVec3& corner : cell.corners) PutVec(out, corner);
    }
    return out;
  }

 private:
  // Shifting fixes the byte order whatever the host's: 0x1234 is written as 34, then 12.
  static void Put16(std::vector<u8>& out, u16 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
  }
  static void Put32(std::vector<u8>& out, u32 v) {
    Put16(out, u16(v));
    Put16(out, u16(v >> 16));
  }
  static void PutFloat(std::vector<u8>& out, float f) { Put32(out, std::bit_cast<u32>(f)); }
  static void PutVec(std::vector<u8>& out, const ZVec3& v) {
    for (int k = 0; k < 3; ++k) PutFloat(out, v[k]);
  }
  std::vector<SubBox> m_cells;
};
