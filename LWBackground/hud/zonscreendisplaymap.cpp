// Where the display's icons land on the screen: the projected icons (world positions seen by the
// drawing camera) and the map icons (projected through the map window's camera, or given in
// screen pixels). Both results are pixels from the top-left corner; the widgets draw them.
#include <optional>

#include "LWBackground/zonscreendisplay.h"
#include "LWBackground/zosdicon.h"
#include "engine/camera/zcamera.h"
#include "engine/geomsbase/zgeom.h"

namespace {

// The camera's world frame and projection, read once for a whole list of points.
struct CameraFrame {
  explicit CameraFrame(ZCAMERA* camera) : projection(camera->GetScreenProjection()) {
    camera->GetWorldMatPos(&mat, &pos);
  }

  // Pixels from the top-left corner of a screen of the size; z is the depth in the camera's space.
  ZVec3 ToScreen(const ZVec3& world, float width, float height) const {
    const ZVec3 screen = projection.ToScreen(mat.ParentToLocal(world - pos));
    return {width * (screen.x + 0.5f), height * (screen.y + 0.5f), screen.z};
  }

  ZScreenProjection projection;
  ZMat3 mat;
  ZVec3 pos;
};

}  // namespace

ZVec3 ZOnScreenDisplay::ProjectToScreen(ZCAMERA* camera, const ZVec3& world, float width, float height) {
  return CameraFrame(camera).ToScreen(world, width, height);
}

ZOnScreenDisplay::IconProjection ZOnScreenDisplay::IconProjectionOf(ZCAMERA* camera, float width,
                                                                    float height) {
  IconProjection projection;
  projection.width = width;
  projection.height = height;
  if (!camera) return projection;
  projection.cameraRef = RefOf(camera);
  camera->GetWorldMatPos(&projection.mat, &projection.pos);
  projection.orthographic = camera->GetCameraFlags() & CAMFLAG_ORTHOGRAPHIC;
  projection.focal = camera->GetFocalFactor();
  projection.scaleX = camera->GetScaleX();
  projection.scaleY = camera->GetScaleY();
  return projection;
}

void ZOnScreenDisplay::ProjectIconLists(ZCAMERA* camera, float width, float height) {
  for (std::vector<ScreenIcon>& placed : m_screenIcons) placed.clear();
  if (!camera) return;
  const CameraFrame frame(camera);
  for (s32 kind = 0; kind < ProjectedIconKinds; ++kind) {
    const std::vector<ProjectedIcon>& icons = m_icons[size_t(kind)];
    std::vector<ScreenIcon>& placed = m_screenIcons[size_t(kind)];
    placed.resize(icons.size());
    ScreenIcon* out = placed.data();
    for (const ProjectedIcon& icon : icons) {
      const ZVec3 screen = frame.ToScreen(icon.position, width, height);
      // A point behind the eye would project mirrored into the picture.
      if (screen.z <= 0.0f) continue;
      *out++ = {screen.x, screen.y, icon.scale, icon.colour};
    }
    placed.resize(size_t(out - placed.data()));
  }
}

bool ZOnScreenDisplay::ProjectMapIcons(ZCAMERA* mapCamera, float width, float height) {
  if (!m_mapIconsChanged) return false;
  std::optional<CameraFrame> frame;
  if (mapCamera) frame.emplace(mapCamera);
  for (s32 index = 0; index < m_mapIconCount; ++index) {
    const MapIcon& icon = m_mapIcons[index];
    MapIconPlacement& placement = m_mapPlacements[index];
    placement.texture = MapIconTexture(icon.kind);
    placement.shown = !icon.project || mapCamera;
    if (!placement.shown) continue;
    ZVec3 point = icon.position;
    if (icon.project) {
      point = frame->ToScreen(icon.position, width, height);
      if (ZGEOM* label = ZGEOM::GeomOf(icon.label)) label->SetPos({point.x, point.y + MapIconHalfSize, 0.0f});
    }
    placement.x = point.x - MapIconHalfSize;
    placement.y = point.y - MapIconHalfSize;
  }
  for (s32 index = m_mapIconCount; index < MapIcons; ++index) m_mapPlacements[index].shown = false;
  m_mapIconsChanged = false;
  return true;
}

void ZOnScreenDisplay::ShowMapIconWidget(ZOSDIcon* widget, const MapIconPlacement& placement,
                                         const ZOSDTexture* textures) {
  const bool shown = placement.shown && placement.texture >= 0 && placement.texture < TextureCount;
  widget->SetVisible(shown);
  if (!shown) return;
  widget->SetTexture(textures[placement.texture].handle);
  widget->SetAnchor(1, 1, int(placement.x), int(placement.y), ZOSDSpriteList::All);
}
