// Weather drawn into a cube grid: the particles of a bound ZParticleBox replicated into every open
// cell the camera sees, in batches of up to 32 cells, each cell leaving out the particles that came
// through its sheltered neighbours.
#pragma once

#include <vector>

#include "engine/geomsbase/zcubegrid.h"
#include "engine/geomsbase/zweatherbatch.h"

class ZParticleBox;
class ZViewDrawContext;

class ZCubeGridParticles : public ZCubeGrid {
 public:
  static constexpr u32 TypeId = 0x2000E8;
  static constexpr int MaxVisibleCells = 128;
  static constexpr u32 DefaultColour = 0xA0A0A0A0;
  static const char PropertyTemplate[];

  // What the camera bounds for culling: one open cell's sphere and corners in the grid's frame.
  struct CullRecord {
    ZVec3 centre;
    float radius;
    ZVec3 corners[8];
  };

  ZCubeGridParticles(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCubeGrid(info, name, node) {}

  // Without a bound box, the ordinary drawing; otherwise through DrawCells with the view's camera.
  void Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) override;
  bool HasCustomDraw() override { return true; }
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override;
  void ReadProperties(DBLK* block) override;

  // The basis and culling records of every open cell.
  void BuildCells();
  // The cells visible through the camera-frame planes (inward normals: n . q + w >= 0 inside),
  // with mat and pos taking the grid's frame into the camera's, sent in batches of 32; answers the
  // number of visible cells.
  int DrawCells(ZViewDrawContext* context, const ZPlane* planes, int planeCount, const ZMat3& mat,
                const ZVec3& pos);

  // The records of the table's open cells, in table order.
  static void BuildCellRecords(const SubBoxTable& table, std::vector<ZWeatherCellBasis>* basis,
                               std::vector<CullRecord>* cull);
  // 0x0FFFFFFF less the bits of sheltered cells in the 3 x 3 x 3 block around the cell.
  static u32 NeighbourMask(const SubBoxTable& table, const SubBox& cell);
  // The cell reached by following the links dx steps in x, then dy in y, then dz in z; null when a
  // link is missing.
  static const SubBox* FindNeighbour(const SubBoxTable& table, const SubBox& cell, int dx, int dy, int dz);

  // Sphere first, then the eight corners: culled when the centre lies further out than the radius
  // of one plane, or every corner on or outside one plane.
  static bool IsCulled(const CullRecord& cell, const ZPlane* planes, int planeCount);
  // The culling record of a cell.
  static CullRecord MakeCullRecord(const SubBox& cell);
  // The indices of the cells not culled, in order, at most max of them; answers their number.
  static int FindVisible(const CullRecord* cells, int count, const ZPlane* planes, int planeCount, int* out,
                         int max);

  ZParticleBox* GetParticleBox() const;
  int OpenCellCount() const { return int(m_basis.size()); }
  const ZWeatherCellBasis& Basis(int i) const { return m_basis[size_t(i)]; }
  u32 GetColour() const { return m_colour; }
  const ZPlane* Planes() const { return m_planes; }

 private:
  void BuildPlanes(const ZPlane* planes, int planeCount, const ZMat3& mat, const ZVec3& pos, float farDepth);

  u32 m_particleBox = 0;
  u32 m_colour = DefaultColour;
  std::vector<ZWeatherCellBasis> m_basis;
  std::vector<CullRecord> m_cull;
  ZPlane m_planes[ZParticleBoxRecord::MaxPlanes] = {};
  int m_planeCount = 0;
};
