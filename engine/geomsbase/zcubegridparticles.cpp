/*
 * Draws one set of particles in many cells of a grid. Reading the properties binds the box and
 * fills two parallel arrays: entry i of m_basis holds the shape of an open cell and entry i of
 * m_cull its bounds. With a box bound, both draw entries end in DrawCells, which takes the
 * camera's planes into the grid's frame, culls m_cull against them and copies the matching entries
 * of m_basis into records for the box's primitive. m_planes holds the planes of the latest draw
 * only.
 */
#include "engine/geomsbase/zcubegridparticles.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zparticlebox.h"
#include "engine/zstdlib/dblk.h"

ZGEOM_CLASSINFO(ZCubeGridParticles, "ZCubeGrid", ZCubeGridParticles::TypeId, 0);

const char ZCubeGridParticles::PropertyTemplate[] =
    "ZGEOMREF rParticleBox;int Alpha=255;color Color=10526880;";

namespace {

// Views whose planes look almost straight along z: the far one ends at the particle depth, the near
// one just behind the camera.
constexpr float AlongZ = 0.9998779f;
constexpr float NearDepth = 200.0f;
constexpr int CellsPerBatch = ZParticleBoxRecord::MaxCells;

float PlaneValue(const ZPlane& plane, const ZVec3& q) { return Vec3Dot(q, plane.n) + plane.w; }

// Trilinear basis of the cell's corners: u along x, v along y, w along z.
ZWeatherCellBasis CellBasis(const SubBox& cell, u32 mask) {
  // In the cell's own numbering corner 6 is u = v = w = 0 and corner 0 is u = v = w = 1.
  const ZVec3 p000 = cell.Corner(6), p100 = cell.Corner(5), p010 = cell.Corner(7), p001 = cell.Corner(2);
  const ZVec3 p110 = cell.Corner(4), p101 = cell.Corner(1), p011 = cell.Corner(3), p111 = cell.Corner(0);
  ZWeatherCellBasis basis;
  basis.basis[0] = p000;
  basis.basis[1] = p100 - p000;
  basis.basis[2] = p010 - p000;
  basis.basis[3] = p001 - p000;
  // These last four multiply uv, uw, vw and uvw, and are zero for a cell with parallel sides. At u
  // = v = 1, w = 0 the sum basis[0] + basis[1] + basis[2] + basis[4] comes out as p110.
  basis.basis[4] = p110 - p100 - p010 + p000;
  basis.basis[5] = p101 - p100 - p001 + p000;
  basis.basis[6] = p011 - p010 - p001 + p000;
  basis.basis[7] = p111 - p110 - p101 - p011 + p100 + p010 + p001 - p000;
  basis.neighbourMask = mask;
  return basis;
}

}  // namespace

ZCubeGridParticles::CullRecord ZCubeGridParticles::MakeCullRecord(const SubBox& cell) {
  ZCubeGridParticles::CullRecord record;
  ZVec3 average = {};
  for (int i = 0; i < 8; ++i) average += cell.Corner(i) * 0.125f;
  // The sphere is centred where the radius was measured, so no corner lies outside it.
  record.centre = average;
  record.radius = 0.0f;
  for (int i = 0; i < 8; ++i) {
    record.corners[i] = cell.Corner(i);
    record.radius = std::max(record.radius, (cell.Corner(i) - average).Length());
  }
  return record;
}

namespace {

// The camera's view planes; none for anything but a camera.
int CameraPlanes(ZGEOM* camera, ZPlane* out) {
  // A null camera also fails the cast, and with no planes IsCulled rejects nothing.
  auto* cam = dynamic_cast<ZCAMERA*>(camera);
  return cam ? cam->GetPlaneSet()->GetActivePlanes(out) : 0;
}

}  // namespace

// Looks the reference up on every call and answers null when it resolves to nothing or to a geom
// whose type id is not exactly that of ZParticleBox.
ZParticleBox* ZCubeGridParticles::GetParticleBox() const {
  ZGEOM* geom = m_particleBox ? GeomOf(m_particleBox) : nullptr;
  return geom && geom->GetTypeId() == ZParticleBox::TypeId ? static_cast<ZParticleBox*>(geom) : nullptr;
}

void ZCubeGridParticles::ReadProperties(DBLK* block) {
  ZCubeGrid::ReadProperties(block);
  s32 ref = 0;
  block->GetInts(&ref, 1);
  m_particleBox = u32(ref);
  if (ZParticleBox* box = GetParticleBox())
    box->SetHidden(true);
  else
    m_particleBox = 0;
  m_colour = DefaultColour;
  if (block->GetType() == DBLK_LONG) {
    s32 alpha = 0, colour = 0;
    block->GetInts(&alpha, 1);
    block->GetInts(&colour, 1);
    // Alpha goes into the top byte: the template's 255 and 10526880 (0xA0A0A0) give 0xFFA0A0A0. A
    // colour above 0xFFFFFF would carry into the alpha.
    m_colour = u32(alpha) * 0x1000000u + u32(colour);
  }
  block->NextGroup();
  if (m_particleBox) BuildCells();
}

const SubBox* ZCubeGridParticles::FindNeighbour(const SubBoxTable& table, const SubBox& cell, int dx, int dy,
                                                int dz) {
  const SubBox* at = &cell;
  const int steps[3] = {dx, dy, dz};
  for (int axis = 0; axis < 3 && at; ++axis) {
    // Links come in pairs per axis, negative side first: -1 in x uses link 0, +1 in y link 3, +1
    // in z link 5. A diagonal is reached only along this x, y, z path, so a missing link on it
    // gives null even if another route exists.
    int side = 2 * axis + (steps[axis] > 0 ? 1 : 0);
    for (int n = std::abs(steps[axis]); n > 0 && at; --n) at = table.Linked(at->neighbours[side]);
  }
  return at;
}

u32 ZCubeGridParticles::NeighbourMask(const SubBoxTable& table, const SubBox& cell) {
  // Bits 0 to 26 stand for the block's cells and bit 27 stays set. The cell itself is bit 1 + 3 +
  // 9 = 13, the one at dx = -1 is bit 0 + 3 + 9 = 12. A place with no cell keeps its bit, as an
  // open cell does.
  u32 mask = 0x0FFFFFFF;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const SubBox* other = FindNeighbour(table, cell, dx, dy, dz);
        if (other && other != &cell && other->IsSheltered())
          mask &= ~(1u << ((dx + 1) + 3 * (dy + 1) + 9 * (dz + 1)));
      }
  return mask;
}

void ZCubeGridParticles::BuildCellRecords(const SubBoxTable& table, std::vector<ZWeatherCellBasis>* basis,
                                          std::vector<CullRecord>* cull) {
  basis->clear();
  cull->clear();
  for (int i = 0; i < table.Count(); ++i) {
    const SubBox& cell = table.Cell(i);
    // Sheltered cells get no entry, so an index into the arrays is not a table index. The two
    // pushes below must stay paired.
    if (cell.IsSheltered()) continue;
    basis->push_back(CellBasis(cell, NeighbourMask(table, cell)));
    cull->push_back(MakeCullRecord(cell));
  }
}

void ZCubeGridParticles::BuildCells() { BuildCellRecords(m_cells, &m_basis, &m_cull); }

void ZCubeGridParticles::Draw(ZViewBase* view, ZDrawList* drawList, const ZMat3& mat, const ZVec3& pos) {
  if (!GetParticleBox()) return ZCubeGrid::Draw(view, drawList, mat, pos);
  ZViewDrawContext* context = view ? view->GetDrawContext() : nullptr;
  ZGEOM* camera = view && view->GetCameraCount() > 0 ? view->GetCameraGeom(0) : nullptr;
  ZPlane planes[ZCameraPlaneSet::MaxPlanes];
  int count = CameraPlanes(camera, planes);
  DrawCells(context, planes, count, mat, pos);
}

bool ZCubeGridParticles::CustomDraw(ZViewDrawContext* context, ZGEOM* camera) {
  if (!GetParticleBox() || !context) return false;
  // The grid's frame relative to the camera's.
  ZMat3 gridMat, cameraMat;
  ZVec3 gridPos, cameraPos;
  GetWorldMatPos(&gridMat, &gridPos);
  if (const ZMatPos* cameraMatrix = context->GetCameraMatrix()) {
    cameraMat = cameraMatrix->mat;
    cameraPos = cameraMatrix->pos;
  } else if (camera) {
    camera->GetWorldMatPos(&cameraMat, &cameraPos);
  } else {
    return false;
  }
  ZMat3 mat;
  for (int row = 0; row < 3; ++row) mat.r[row] = cameraMat.ParentToLocal(gridMat.r[row]);
  ZVec3 pos = cameraMat.ParentToLocal(gridPos - cameraPos);
  ZPlane planes[ZCameraPlaneSet::MaxPlanes];
  DrawCells(context, planes, CameraPlanes(camera, planes), mat, pos);
  return false;
}

void ZCubeGridParticles::BuildPlanes(const ZPlane* planes, int planeCount, const ZMat3& mat, const ZVec3& pos,
                                     float farDepth) {
  m_planeCount = std::min(planeCount, ZParticleBoxRecord::MaxPlanes);
  for (int i = 0; i < m_planeCount; ++i) {
    float length = planes[i].n.Length();
    float scale = length > 0.0f ? 1.0f / length : 0.0f;
    // Normals turn outward and get unit length, which both the AlongZ tests and the radius
    // comparison in IsCulled rely on. The plane is then q . n = d in the camera's frame.
    ZVec3 n = -(planes[i].n * scale);
    float d = planes[i].w * scale;
    // AlongZ is the cosine of about 0.9 degrees. With n = (0, 0, 1) the point below becomes (0, 0,
    // farDepth), whatever depth the camera's own plane had.
    if (n.z > AlongZ) d = farDepth;
    if (n.z < -AlongZ) d = -NearDepth;
    // Into the grid's frame: q outside when q . normal + offset > 0.
    ZVec3 point = mat.ParentToLocal(n * d - pos);
    ZVec3 normal = mat.ParentToLocal(n);
    m_planes[i] = {normal, -Vec3Dot(point, normal)};
  }
}

bool ZCubeGridParticles::IsCulled(const CullRecord& cell, const ZPlane* planes, int planeCount) {
  for (int p = 0; p < planeCount; ++p) {
    if (PlaneValue(planes[p], cell.centre) > cell.radius) return true;
    bool allOut = true;
    // Catches what the sphere lets through: a cube of side 2 has radius 1.73, so with its centre
    // 1.5 outside a plane parallel to a face it passes the test above, yet its corners lie 0.5 to
    // 2.5 outside.
    for (int i = 0; i < 8 && allOut; ++i) allOut = PlaneValue(planes[p], cell.corners[i]) >= 0.0f;
    if (allOut) return true;
  }
  return false;
}

// Once max is reached the remaining cells are not tested, so their order, not their distance,
// decides which are left out.
int ZCubeGridParticles::FindVisible(const CullRecord* cells, int count, const ZPlane* planes, int planeCount,
                                    int* out, int max) {
  int found = 0;
  for (int i = 0; i < count && found < max; ++i)
    if (!IsCulled(cells[i], planes, planeCount)) out[found++] = i;
  return found;
}

int ZCubeGridParticles::DrawCells(ZViewDrawContext* context, const ZPlane* planes, int planeCount,
                                  const ZMat3& mat, const ZVec3& pos) {
  ZParticleBox* box = GetParticleBox();
  if (!box || !context || !WeatherEnabled()) return 0;
  // Comes after the checks, so a draw that is turned away does not step the particles.
  box->StepOncePerFrame();
  BuildPlanes(planes, planeCount, mat, pos, box->GetParticleDepth());
  int visible[MaxVisibleCells];
  int count =
      FindVisible(m_cull.data(), int(m_cull.size()), m_planes, m_planeCount, visible, MaxVisibleCells);

  ZMat3 worldMat;
  ZVec3 worldPos;
  GetWorldMatPos(&worldMat, &worldPos);
  // With 70 visible cells and batches of 32 the passes take 32, 32 and 6.
  for (int first = 0; first < count; first += CellsPerBatch) {
    ZParticleBoxRecord* record = box->TakeDrawRecord();
    if (!record) break;
    int cells = std::min(CellsPerBatch, count - first);
    // The batch's cells live beside its record: the primitive reads them after the frame is
    // collected, when other views may have drawn the grid again.
    ZWeatherCellBasis* batch = box->BatchCells(record);
    for (int i = 0; i < cells; ++i) batch[i] = m_basis[size_t(visible[first + i])];
    record->nearDepth = NearDepth;
    record->farDepth = box->GetParticleDepth();
    // Copied because the next draw of this grid overwrites m_planes.
    std::copy(m_planes, m_planes + m_planeCount, record->planes);
    record->planeCount = m_planeCount;
    record->colour = m_colour;
    record->speedScale = box->GetSpeedScale();
    record->cellCount = cells;
    record->cells = batch;
    context->AddPrimInst(box->GetPrimitiveId(), record, worldMat, worldPos, ZViewDrawContext::KeepDrawOrder,
                         false);
  }
  return count;
}
