// CBaseMap: the map's cameras, fitting a camera over a geom, projection and the title column.
//
// A fitted camera stands straight above the centre of the geom's box, looking down with the box's
// +z at the top of the screen, far enough away that the box's width less a margin on each side
// fills the screen's width.
#include <cmath>

#include "LWBackground/zonscreendisplay.h"
#include "LWGui/cbasemap.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"

namespace {

// Background margins of the three layouts.
constexpr float NormalBackgroundMargin = 0.075f;
constexpr float WideBackgroundMargin = 0.18f;
constexpr float TripleBackgroundMargin = 0.35f;
// The background camera stands back by this share of the background's depth.
constexpr float BackgroundShift = -0.08f;
// Up to twice this distance the clip planes lie at half and one and a half times the distance.
constexpr float ClipReach = 500.0f;

// Row 0 the viewing direction (down), row 1 up (+z), row 2 right (+x).
ZMat3 LookingDown() {
  ZMat3 mat;
  mat.r[0] = {0.0f, -1.0f, 0.0f};
  mat.r[1] = {0.0f, 0.0f, 1.0f};
  mat.r[2] = {1.0f, 0.0f, 0.0f};
  return mat;
}

}  // namespace

bool CBaseMap::IsWideScreenOption() {
  CConfiguration* configuration = SysInterface ? SysInterface->GetConfiguration() : nullptr;
  return configuration && configuration->IsWideScreen();
}

bool CBaseMap::IsTripleWidth() {
  bool wide = false, triple = false;
  GetLayoutFlags(&wide, &triple);
  return triple;
}

float CBaseMap::MapMargin() {
  if (IsTripleWidth()) return TripleMargin;
  return IsWideScreenOption() ? WideMargin : NormalMargin;
}

ZVec3 CBaseMap::ProjectToScreen(ZCAMERA* camera, const ZVec3& world) {
  if (!camera) return {0.0f, 0.0f, 0.0f};
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  return ZOnScreenDisplay::ProjectToScreen(camera, world, width, height);
}

void CBaseMap::ShiftCamera(ZCAMERA* camera, float dz) {
  if (!camera) return;
  const ZVec3 at = camera->GetNode()->GetPos();
  camera->SetPos({at.x, at.y, at.z + dz});
}

void CBaseMap::FitCameraToGeom(ZCAMERA* camera, ZGEOM* geom, float margin, ZVec3* extent, float fovDegrees) {
  if (!camera || !geom || !geom->GetNode()) return;
  ZVec3 centre, half;
  geom->GetNode()->GetWorldBox(&centre, &half);
  ZVec3 e = geom->GetNode()->GetBoundSize();
  if (fovDegrees > 0.0f) camera->SetFov(fovDegrees);
  e.x /= 1.0f - 2.0f * margin;
  float distance = e.x / std::tan(camera->GetFov() / 2.0f);
  if (distance > MaxCameraDistance) {
    camera->SetFovRadians(2.0f * std::atan(e.x * 0.00005f));
    distance = MaxCameraDistance;
  }
  if (distance / 2.0f > ClipReach) {
    camera->SetNear(distance - ClipReach);
    camera->SetFar(distance + ClipReach);
  } else {
    camera->SetNear(distance / 2.0f);
    camera->SetFar(1.5f * distance);
  }
  const ZVec3 above = camera->WorldToParentPoint(centre);
  camera->SetMatPos(LookingDown(), {above.x, distance, above.z});
  if (extent) *extent = e;
}

void CBaseMap::ReadyCamera(u32 ref, u32 flags) {
  auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(ref));
  ZGEOM* group = camera ? camera->GetParent() : nullptr;
  if (!group) return;
  camera->SetDrawRoomRef(ZGEOM::RefOf(group));
  // The group is drawn by its camera alone: the main view leaves it out.
  group->GetNode()->ModifyFlags(ZBaseGeom::Inactive, 0);
  camera->SetCameraFlags(flags, ~CAMFLAG_RENDERING);
  camera->DisableRendering();
}

void CBaseMap::LayoutCameras() {
  if (!m_hasMap) return;
  ReadyCamera(m_textCamRef, CameraFlags);
  ReadyCamera(m_zoneCamRef, CameraFlags);
  ReadyCamera(m_overlayCamRef, CameraFlags);
  ReadyCamera(m_backgroundCamRef, BackgroundCameraFlags);
  float overlayMargin = NormalMargin, backgroundMargin = NormalBackgroundMargin;
  if (IsTripleWidth()) {
    overlayMargin = TripleMargin;
    backgroundMargin = TripleBackgroundMargin;
  } else if (IsWideScreenOption()) {
    overlayMargin = WideMargin;
    backgroundMargin = WideBackgroundMargin;
  }
  ZVec3 scratch;
  FitCameraToGeom(GetOverlayCamera(), ZGEOM::GeomOf(m_gridMeshRef), overlayMargin, &scratch, 0.0f);
  ZCAMERA* background = GetBackgroundCamera();
  FitCameraToGeom(background, ZGEOM::GeomOf(m_backgroundRef), backgroundMargin, &m_backgroundExtent, 0.0f);
  ShiftCamera(background, BackgroundShift * m_backgroundExtent.z);
  FindScreenHud();
  if (ZOnScreenDisplay* hud = GetHud()) hud->SetMapCamera(GetZoneCamera());
}

void CBaseMap::OnMapViewDraw(ZViewDrawContext*, s32 mapType) {
  if (!IsOpen() || mapType != MapTypeText || !m_layoutPending) return;
  PlaceTitleColumn(MapMargin());
}

void CBaseMap::PlaceTitleColumn(float margin) {
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  const float x = std::trunc(margin * width);
  ZGEOM* focus = ZGEOM::GeomOf(m_focusGeomRef);
  ZGEOM* title = ZGEOM::GeomOf(m_titleRef);
  ZGEOM* column = title ? title->GetParent() : nullptr;
  if (focus && column) {
    const ZVec3 at = ProjectToScreen(GetBackgroundCamera(), WorldPositionOf(focus));
    column->SetPos({x, at.y, 0.0f});
  }
  if (ZGEOM* info = ZGEOM::GeomOf(m_infoTextRef)) info->SetPos({width - 2.0f * x, 20.0f, 0.0f});
  m_layoutPending = false;
}
