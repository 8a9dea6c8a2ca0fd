// The camera's projection and clip planes, the conversions between camera space and the screen,
// LookAt, picking along the view, and the debug frustum's box and drawing.
#include <algorithm>
#include <cmath>

#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zroom.h"
#include "engine/zstdlib/zcoliline.h"

namespace {

// The debug frustum's depth and the smallest box around the camera it makes.
constexpr float DebugDepth = 200.0f;
constexpr float DebugHalfWidth = 30.0f;
constexpr float DebugHalfHeight = 20.0f;
constexpr float DebugBehind = 80.0f;

// Also false when render window 1 does not exist.
bool FirstWindowIsWide() {
  ZRenderDraw* window = ZRenderDraw::GetRenderWindow(1);
  return window && window->GetWideFlag();
}

}  // namespace

// Projection -------------------------------------------------------------------------------------------

void ZCAMERA::SetupProjection(float fov, float nearDistance, float farDistance, float width, float height,
                              float pixelAspect) {
  m_viewportWidth = width;
  m_viewportHeight = height;
  m_cameraFlags &= ~CAMFLAG_PROJECTIONCHANGED;
  // Height over width as displayed: 640 by 480 with a pixel aspect of 1 gives 0.75.
  float aspect = height * pixelAspect / width;
  m_planes.Reset();
  // The near plane keeps points with z of at least nearDistance, the far plane those with z of at
  // most farDistance. The Reset above is needed because AddPlane accepts an index only when it
  // equals the stored count.
  m_planes.AddPlane({{0.0f, 0.0f, 1.0f}, -nearDistance}, 0);
  m_planes.AddPlane({{0.0f, 0.0f, -1.0f}, farDistance}, 1);
  if (m_cameraFlags & CAMFLAG_ORTHOGRAPHIC) {
    SetupOrthographic(fov, aspect);
  } else {
    SetupPerspective(fov, aspect);
  }
  m_scale.z = 1.0f;
}

void ZCAMERA::SetupOrthographic(float fov, float aspect) {
  m_fov = fov;
  // A scale of exactly 1, which SetupPerspective leaves behind, counts as not chosen yet and is
  // derived from the field of view and the target length; another value is kept. With tan(fov / 2)
  // = 0.5 and a target length of 100 it becomes 0.005, which makes the half-width below 100.
  if (m_scale.x == 1.0f) m_scale.x = 1.0f / (std::tan(fov * 0.5f) * m_targetLength * 4.0f);
  m_scale.y = m_scale.x / aspect;
  m_focalFactor = OrthographicFocal;
  float halfWidth = 0.5f / m_scale.x, halfHeight = 0.5f / m_scale.y;
  m_planes.AddPlane({{-1.0f, 0.0f, 0.0f}, halfWidth}, 2);
  m_planes.AddPlane({{1.0f, 0.0f, 0.0f}, halfWidth}, 3);
  m_planes.AddPlane({{0.0f, -1.0f, 0.0f}, halfHeight}, 4);
  m_planes.AddPlane({{0.0f, 1.0f, 0.0f}, halfHeight}, 5);
}

void ZCAMERA::SetupPerspective(float fov, float aspect) {
  m_scale.x = 1.0f;
  m_scale.y = 1.0f / aspect;
  m_fov = fov;
  m_focalFactor = 0.5f / std::tan(fov * 0.5f);
  // The half-extents of the view at unit depth.
  float horizontal = 0.5f / m_focalFactor;
  // Changes the side clip planes only; m_focalFactor, and with it the direction from ScreenToRay,
  // stays the same.
  if (FirstWindowIsWide()) horizontal *= WideScreenFactor;
  float vertical = 0.5f / m_focalFactor * m_rectAspect / m_scale.y;
  // The side planes pass through the camera, so w is 0 and the limits grow with depth: this one
  // keeps x up to horizontal * z. With tan(fov / 2) = 0.5, aspect 0.75, m_rectAspect 1 and no wide
  // window, the slopes are 0.5 sideways and 0.375 vertically.
  m_planes.AddPlane({{-1.0f, 0.0f, horizontal}, 0.0f}, 2);
  m_planes.AddPlane({{1.0f, 0.0f, horizontal}, 0.0f}, 3);
  m_planes.AddPlane({{0.0f, -1.0f, vertical}, 0.0f}, 4);
  m_planes.AddPlane({{0.0f, 1.0f, vertical}, 0.0f}, 5);
}

// Screen conversions -----------------------------------------------------------------------------------

void ZCAMERA::ProjectToScreen(ZVec3* out, const ZVec3& point) {
  *out = GetScreenProjection().ToScreen(point);
}

// out->z is an input: the caller sets the view depth there before the call, and it stays
// unchanged.
void ZCAMERA::ScreenToView(ZVec3* out, const ZVec3& screen) {
  const ZVec3 view = GetScreenProjection().ToView(screen.x, screen.y, out->z);
  out->x = view.x;
  out->y = view.y;
}

void ZCAMERA::ScreenToViewAspect(ZVec3* out, const ZVec3& screen) {
  ScreenToView(out, screen);
  out->y *= m_rectAspect;
}

// point comes in as the screen position and goes out as the start of the ray in camera space. In
// perspective the direction therefore has to be computed before point is cleared; its z is 1, so
// it is not unit length in general.
void ZCAMERA::ScreenToRay(ZVec3* point, ZVec3* direction) {
  if (m_cameraFlags & CAMFLAG_ORTHOGRAPHIC) {
    *point = {point->x / m_scale.x, point->y / m_scale.y, 0.0f};
    *direction = {0.0f, 0.0f, 1.0f};
    return;
  }
  *direction = {point->x / m_focalFactor, point->y / (m_focalFactor * m_scale.y), 1.0f};
  *point = {0.0f, 0.0f, 0.0f};
}

// Orientation and picking ------------------------------------------------------------------------------

void ZCAMERA::LookAt(const ZVec3& target) {
  ZBaseGeom* node = GetNode();
  if (!node) return;
  ZMat3 mat;
  mat.SetIdentity();
  if (ZBaseGeom* parent = node->GetParent()) mat = parent->GetMat();
  ZVec3& forward = mat.r[0];
  ZVec3& up = mat.r[1];
  forward = target - node->GetPos();
  forward.NormalizeUnlessZero();
  // An up axis parallel to the view would make the cross product below zero, so it is tipped
  // first: (0, 1, 0) becomes (1, 1, 0). The second cross product then makes up perpendicular
  // again.
  if (std::fabs(Vec3Dot(forward, up)) == 1.0f) up.x += 1.0f;
  mat.r[2] = Vec3Cross(up, forward);
  mat.r[2].NormalizeUnlessZero();
  up = Vec3Cross(forward, mat.r[2]);
  SetMat(mat);
}

// The line starts at the near distance plus offset and is m_far long: near 10, offset 5 and far
// 1000 test depths 15 to 1015. A hit on an object whose reference is no longer alive counts as a
// miss, and a miss returns the end of the line with reference 0.
bool ZCAMERA::PickAlongView(ZCameraPick* out, uword, uword kind, float offset) {
  ZColiLine line;
  line.start = LocalToWorldPoint({0.0f, 0.0f, m_near + offset});
  line.delta = LocalToWorldDir({0.0f, 0.0f, m_far});
  ZROOM* room = GetDefaultRoom();
  bool hit = room && room->CollideQueryWithRenderer(&line, 0, kind, uword(-1), 1, 1);
  u32 ref = hit ? RefOf(line.hitObject) : 0;
  if (ref && RefAlive(ref)) {
    *out = {line.hitPoint, ref};
    return true;
  }
  *out = {line.start + line.delta, 0};
  return false;
}

// Debug frustum ----------------------------------------------------------------------------------------

bool ZCAMERA::GetBounds() {
  ZBaseGeom* node = GetNode();
  if (!node) return false;
  if (!(GetFlags() & GEOMDEBUG_DRAW)) {
    node->ClearBox();
    return false;
  }
  // With tan(fov / 2) = 0.5 and a target length of 100, b is 50 and the box spans -50 to 50 in x
  // and y and -80 to 100 in z. For a small b the minimum half sizes of 30 and 20 apply.
  float b = std::tan(m_fov * 0.5f) * m_targetLength;
  ZVec3 low = {std::min(-b, -DebugHalfWidth), std::min(-b, -DebugHalfHeight), -DebugBehind};
  ZVec3 high = {std::max(b, DebugHalfWidth), std::max(b, DebugHalfHeight), m_targetLength};
  node->SetBox((low + high) * 0.5f, (high - low) * 0.5f);
  return true;
}

void ZCAMERA::Draw(ZViewBase* view, ZDrawList*, const ZMat3& mat, const ZVec3& pos) {
  if (!view || !(GetFlags() & GEOMDEBUG_DRAW)) return;
  u32 debugBit = GetFlags() & GEOMDEBUG_BIT8;
  // With tan(fov / 2) = 0.5 the half-width at depth 200 is 100; a vertical scale of 4/3 gives a
  // half-height of 75.
  float halfWidth = std::tan(m_fov * 0.5f) * DebugDepth;
  view->DrawDebugFrustum(mat, pos, halfWidth, halfWidth / m_scale.y, DebugDepth, debugBit);
  // The line of sight to the target point.
  view->DrawDebugLine(pos, pos + mat.LocalToParent({0.0f, 0.0f, m_targetLength}), debugBit);
}
