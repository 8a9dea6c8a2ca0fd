/*
 * Turns a block of bytes into a table of hexahedral cells and tests points against the sheltered
 * ones. Read fills the table, cuts links that lead past it and then fits the grid box to the open
 * cells; on bad input it puts the one-cell default in place, so there is at least one cell.
 * GatherExposedFaces builds on the other helpers: tetrahedra for the inside test, then face
 * triangles where the cell does not border another sheltered one.
 */
#include "engine/geomsbase/zsubboxtable.h"

#include <algorithm>

#include "engine/zstdlib/extpolymath.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

// Corner indices of the five tetrahedra a cell is split into.
constexpr int TetraCorners[5][4] = {{0, 1, 3, 4}, {1, 2, 3, 6}, {1, 4, 5, 6}, {3, 6, 7, 4}, {1, 3, 4, 6}};
// The four corners of each face, wound so that the first two edges give the outward normal, in the
// order +x, -x, +y, -y, +z, -z, with the neighbour slot across each.
constexpr int FaceCorners[6][4] = {{0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3},
                                   {1, 2, 6, 5}, {0, 3, 2, 1}, {4, 5, 6, 7}};
// Faces list the positive side first, the stored slots the negative one, so a face number must go
// through this map: face 0 (+x) reads slot 1.
constexpr int FaceSide[6] = {SubBox::POS_X, SubBox::NEG_X, SubBox::POS_Y,
                             SubBox::NEG_Y, SubBox::POS_Z, SubBox::NEG_Z};
constexpr float DefaultHalf = 100.0f;
constexpr float NoDistance = 1e38f;

ZVec3 LoadVec3(const u8* at) { return {LoadLEFloat(at), LoadLEFloat(at + 4), LoadLEFloat(at + 8)}; }

// Byte 3 is not read. The corners start at 28 and take 8 * 12 bytes, which ends the record at 124,
// the value of RecordBytes.
SubBox ReadRecord(const u8* at) {
  SubBox cell;
  cell.index = LoadLE16(at);
  cell.flags = at[2];
  for (int i = 0; i < 6; ++i) cell.neighbours[i] = LoadLE16(at + 4 + 2 * i);
  cell.centre = LoadVec3(at + 16);
  for (int i = 0; i < 8; ++i) cell.corners[i] = LoadVec3(at + 28 + 12 * i);
  return cell;
}

}  // namespace

void SubBoxTable::MakeDefault() {
  SubBox cell;
  cell.index = 1;
  constexpr float h = DefaultHalf;
  const ZVec3 corners[8] = {{h, h, h},  {h, -h, h},  {-h, -h, h},  {-h, h, h},
                            {h, h, -h}, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}};
  std::copy(std::begin(corners), std::end(corners), cell.corners);
  m_cells.assign(1, cell);
  m_halfSize = {h, h, h};
  m_cellSize = {h, h, h};
  m_centre = {};
}

bool SubBoxTable::Read(const u8* data, u32 size) {
  // The size is tested before the first word is read, and the signed compare also turns down
  // versions with the top bit set.
  if (!data || size < HeaderBytes || s32(LoadLE32(data)) < 1) {
    MakeDefault();
    return false;
  }
  m_halfSize = LoadVec3(data + 8);
  m_cellSize = LoadVec3(data + 20);
  // A partial record at the end is dropped: 300 bytes give (300 - 32) / 124 = 2 records.
  u32 count = (size - HeaderBytes) / RecordBytes;
  m_cells.clear();
  m_cells.reserve(count);
  for (u32 i = 0; i < count; ++i) m_cells.push_back(ReadRecord(data + HeaderBytes + i * RecordBytes));
  if (m_cells.empty()) {
    MakeDefault();
    return false;
  }
  // Links past the table lead nowhere.
  for (SubBox& cell : m_cells)
    for (u16& link : cell.neighbours)
      if (link > m_cells.size()) link = 0;
  FitGridToOpenCells();
  return true;
}

void SubBoxTable::FitGridToOpenCells() {
  bool any = false;
  ZVec3 lo = {}, hi = {};
  for (const SubBox& cell : m_cells) {
    if (cell.IsSheltered()) continue;
    for (int i = 0; i < 8; ++i) {
      ZVec3 p = cell.Corner(i);
      // The first corner seeds both limits; starting from zero would pull the origin into the box.
      if (!any) lo = hi = p;
      any = true;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  }
  if (!any) return;
  m_halfSize = (hi - lo) * 0.5f;
  m_centre = (hi + lo) * 0.5f;
}

const SubBox* SubBoxTable::Linked(u16 index) const {
  if (index == 0 || index > m_cells.size()) return nullptr;
  return &m_cells[index - 1u];
}

void SubBoxTable::SplitTetrahedra(const SubBox& cell, ZVec3 out[5][4]) {
  // Four tetrahedra cut off corners 0, 2, 5 and 7; the fifth, on corners 1, 3, 4 and 6, is the
  // middle that remains.
  for (int t = 0; t < 5; ++t)
    for (int k = 0; k < 4; ++k) out[t][k] = cell.Corner(TetraCorners[t][k]);
}

bool SubBoxTable::PointInTetrahedron(const ZVec3& point, const ZVec3 p[4]) {
  // A face says outside when the point lies on the side its normal points to. Which side that is
  // depends on the handedness of the corner order, so the faces are judged against the
  // tetrahedron's own orientation: a mirrored cell must not report every point outside.
  const ZVec3 faces[4][3] = {{p[0], p[1], p[2]}, {p[3], p[1], p[0]}, {p[3], p[2], p[1]}, {p[3], p[0], p[2]}};
  // A positive product means the first face's normal points at p[3], inwards, so the signs are
  // flipped. For the origin and the three unit points this gives -1, and a point at (0, 0, -1) has
  // side -1 against that face: the product 1 says outside.
  float orientation = Vec3Dot(Vec3Cross(p[1] - p[0], p[2] - p[0]), p[3] - p[0]) > 0.0f ? -1.0f : 1.0f;
  for (const auto& f : faces) {
    float side = Vec3Dot(Vec3Cross(f[1] - f[0], f[2] - f[0]), point - f[0]);
    if (side * orientation > 0.0f) return false;
  }
  return true;
}

int SubBoxTable::GetFaceTriangles(const SubBox& cell, ZVec3 out[12][3]) const {
  int n = 0;
  for (int f = 0; f < 6; ++f) {
    const SubBox* across = Linked(cell.neighbours[FaceSide[f]]);
    if (across && across->IsSheltered()) continue;
    const int* q = FaceCorners[f];
    out[n][0] = cell.Corner(q[0]), out[n][1] = cell.Corner(q[1]), out[n][2] = cell.Corner(q[2]), ++n;
    out[n][0] = cell.Corner(q[0]), out[n][1] = cell.Corner(q[2]), out[n][2] = cell.Corner(q[3]), ++n;
  }
  return n;
}

int SubBoxTable::GatherExposedFaces(ZVec3 (*out)[3], int n, float* insideDistance, const ZVec3& point,
                                    float radius) const {
  int kept = 0;
  *insideDistance = NoDistance;
  for (const SubBox& cell : m_cells) {
    if (!cell.IsSheltered()) continue;
    float reach = 0.0f;
    for (const ZVec3& offset : cell.corners) reach = std::max(reach, offset.Length());
    if ((cell.centre - point).Length() >= reach + radius) continue;
    ZVec3 tetra[5][4];
    SplitTetrahedra(cell, tetra);
    for (const auto& t : tetra)
      if (PointInTetrahedron(point, t)) {
        *insideDistance = 0.0f;
        // Triangles of earlier cells may already stand in out; the answer 0 tells the caller to
        // ignore them.
        return 0;
      }
    ZVec3 tris[12][3];
    int count = GetFaceTriangles(cell, tris);
    for (int i = 0; i < count && kept < n; ++i) {
      const ZVec3 &a = tris[i][0], &b = tris[i][1], &c = tris[i][2];
      // The swapped edges negate the normal and a - point negates the offset, so this keeps only
      // triangles with the point strictly in front.
      if (Vec3Dot(Vec3Cross(c - a, b - a), a - point) <= 0.0f) continue;
      ZVec3 normal = Vec3Cross(b - a, c - a);
      float length = normal.Length();
      if (length > 0.0f) normal = normal * (1.0f / length);
      if (PointTriangleDistSq(point, normal, a, b, c) >= radius * radius) continue;
      out[kept][0] = a, out[kept][1] = b, out[kept][2] = c;
      ++kept;
    }
    if (kept >= n) break;
  }
  return kept;
}
