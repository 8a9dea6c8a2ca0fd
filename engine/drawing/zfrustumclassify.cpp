#include "engine/drawing/zfrustumclassify.h"

#include <cmath>

namespace {

constexpr int FrustumPlanes = 6;
constexpr int PortalPlanes = 4;
constexpr u32 RecordsPerWord = 32;

// A camera plane carried into the room's frame: n . (camera point of p) + w = n' . p + w'.
ZPlane IntoRoom(const ZVec3& normal, float offset, const ZRoomInCamera& room) {
  return {room.mat.ParentToLocal(normal), Vec3Dot(normal, room.pos) + offset};
}

// The sphere reaches inside every plane (touching counts as inside).
bool SphereInside(const ZPlane* planes, int count, const ZRoomTableRecord& record) {
  for (int i = 0; i < count; ++i) {
    if (record.radius - planes[i].w - Vec3Dot(planes[i].n, record.centre) < 0.0f) return false;
  }
  return true;
}

// The box reaches inside every plane: its extent along the normal covers the centre's distance.
bool BoxInside(const ZPlane* planes, int count, const ZRoomTableRecord& record) {
  for (int i = 0; i < count; ++i) {
    const ZVec3& n = planes[i].n;
    float extent = record.halfSize.x * std::fabs(Vec3Dot(n, record.axes.XAxis())) +
                   record.halfSize.y * std::fabs(Vec3Dot(n, record.axes.YAxis())) +
                   record.halfSize.z * std::fabs(Vec3Dot(n, record.axes.ZAxis()));
    if (extent - planes[i].w - Vec3Dot(n, record.centre) < 0.0f) return false;
  }
  return true;
}

u32 FrustumCode(const ZPlane* frustum, const ZRoomTableRecord& record) {
  if (!SphereInside(frustum, FrustumPlanes, record)) return CLASSIFY_OUTSIDE_SPHERE;
  return BoxInside(frustum, FrustumPlanes, record) ? CLASSIFY_VISIBLE : CLASSIFY_OUTSIDE_BOX;
}

// A frustum-visible box stays visible inside some portal volume by sphere and box; one whose box only
// misses stays inside by its sphere where some portal's sphere test passes.
u32 PortalCode(u32 code, const ZPlane* portals, u32 portalCount, const ZRoomTableRecord& record) {
  bool anySphere = false;
  for (u32 p = 0; p < portalCount; ++p) {
    const ZPlane* planes = portals + p * PortalPlanes;
    if (!SphereInside(planes, PortalPlanes, record)) continue;
    anySphere = true;
    if (code == CLASSIFY_OUTSIDE_BOX) return CLASSIFY_OUTSIDE_BOX;
    if (BoxInside(planes, PortalPlanes, record)) return CLASSIFY_VISIBLE;
  }
  return anySphere ? CLASSIFY_OUTSIDE_BOX : CLASSIFY_OUTSIDE_SPHERE;
}

}  // namespace

void ClassifyRecords(const ZRoomTableRecord* records, u32 count, const ZPlane frustum[6],
                     const ZPortalVolume* portals, u32 portalCount, u64* output, const ZRoomInCamera& room) {
  ZPlane frustumPlanes[FrustumPlanes];
  for (int i = 0; i < FrustumPlanes; ++i) frustumPlanes[i] = IntoRoom(frustum[i].n, frustum[i].w, room);
  // The portal planes, four a portal, in the room's frame.
  constexpr u32 MaxPortalsOnStack = 64;
  ZPlane stackPlanes[MaxPortalsOnStack * PortalPlanes];
  ZPlane* portalPlanes =
      portalCount <= MaxPortalsOnStack ? stackPlanes : new ZPlane[portalCount * PortalPlanes];
  u32 portalsRead = 0;
  for (const ZPortalVolume* portal = portals; portal && portalsRead < portalCount;
       portal = portal->next, ++portalsRead) {
    for (int i = 0; i < PortalPlanes; ++i)
      portalPlanes[portalsRead * PortalPlanes + i] = IntoRoom(portal->normals[i], 0.0f, room);
  }
  for (u32 word = 0; word * RecordsPerWord < count; ++word) output[word] = 0;
  for (u32 k = 0; k < count; ++k) {
    u32 code = FrustumCode(frustumPlanes, records[k]);
    if (portalsRead && code != CLASSIFY_OUTSIDE_SPHERE)
      code = PortalCode(code, portalPlanes, portalsRead, records[k]);
    output[k / RecordsPerWord] |= u64(code) << (2 * (k % RecordsPerWord));
  }
  if (portalPlanes != stackPlanes) delete[] portalPlanes;
}
