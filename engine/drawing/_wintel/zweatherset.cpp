#include "engine/drawing/_wintel/zweatherset.h"

#include <algorithm>
#include <cfloat>

ZVec3 ZWeatherBox::PointAt(float a, float b, float c) const {
  ZVec3 at[4];
  for (int k = 0; k < 4; ++k) at[k] = base[k] + a * edge[k];
  const ZVec3 near = at[0] + c * (at[1] - at[0]);
  const ZVec3 far = at[2] + c * (at[3] - at[2]);
  return near + b * (far - near);
}

ZWeatherBox ZWeatherSet::BoxOf(const ZVec3& origin, const ZVec3 edges[3], u32 mask) {
  ZWeatherBox box;
  box.base[0] = origin;
  box.base[1] = origin + edges[2];
  box.base[2] = origin + edges[1];
  box.base[3] = origin + edges[1] + edges[2];
  for (ZVec3& edge : box.edge) edge = edges[0];
  box.mask = mask;
  return box;
}

// The basis is b0 + u b1 + v b2 + w b3 + uv b4 + uw b5 + vw b6 + uvw b7: the base points are its
// values at u = 0 on the four (v, w) corners, the edges its change along u there.
ZWeatherBox ZWeatherSet::BoxOf(const ZWeatherCellBasis& cell) {
  const ZVec3* b = cell.basis;
  ZWeatherBox box;
  box.base[0] = b[0];
  box.edge[0] = b[1];
  box.base[1] = b[0] + b[3];
  box.edge[1] = b[1] + b[5];
  box.base[2] = b[0] + b[2];
  box.edge[2] = b[1] + b[4];
  box.base[3] = b[0] + b[2] + b[3] + b[6];
  box.edge[3] = b[1] + b[4] + b[5] + b[7];
  box.mask = cell.neighbourMask;
  return box;
}

void ZWeatherSet::From(const ZParticleBoxRecord& record, ZWeatherSet* out) {
  out->count = std::max(record.count, 0);
  out->particles = record.particles;
  out->colour = record.colour;
  out->streak = record.speedScale;
  out->cutoff = record.farDepth > 0.0f ? record.farDepth : FLT_MAX;
  out->planeCount = std::clamp(record.planeCount, 0, MaxPlanes);
  for (int i = 0; i < out->planeCount; ++i) out->planes[i] = {-record.planes[i].n, -record.planes[i].w};
  out->boxCount = BoxCountOf(record);
  if (record.cellCount <= 0 || !record.cells) {
    out->boxes[0] = BoxOf(record.boxMin, record.boxEdges, AllGroups);
    return;
  }
  for (int i = 0; i < out->boxCount; ++i) out->boxes[i] = BoxOf(record.cells[i]);
}

bool ZWeatherSet::Keeps(const ZVec3& p) const {
  for (int i = 0; i < planeCount; ++i)
    if (!(Vec3Dot(planes[i].n, p) + planes[i].w > 0.0f)) return false;
  return true;
}
