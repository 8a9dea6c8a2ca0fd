// Where the display's icons land on the screen: the projected icons (world positions seen by the
// drawing camera) and the map icons (projected through the map window's camera, or given in
// screen pixels). Both results are pixels from the top-left corner; the widgets draw them.
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/geomsbase/zgeom.h"

ZVec3 ZOnScreenDisplay::ProjectToScreen(ZCAMERA* camera, const ZVec3& world, float width, float height) {
  ZVec3 screen;
  camera->ProjectToScreen(&screen, camera->WorldToLocalPoint(world));
  return {width * (screen.x + 0.5f), height * (screen.y + 0.5f), screen.z};
}

void ZOnScreenDisplay::ProjectIconLists(ZCAMERA* camera, float width, float height) {
  for (s32 kind = 0; kind < ProjectedIconKinds; ++kind) {
    std::vector<ScreenIcon>& placed = m_screenIcons[size_t(kind)];
    placed.clear();
    if (!camera) continue;
    for (const ProjectedIcon& icon : m_icons[size_t(kind)]) {
      const ZVec3 screen = ProjectToScreen(camera, icon.position, width, height);
      // A point behind the eye would project mirrored into the picture.
      if (screen.z <= 0.0f) continue;
      placed.push_back({screen.x, screen.y, icon.scale, icon.colour});
    }
  }
}

bool ZOnScreenDisplay::ProjectMapIcons(ZCAMERA* mapCamera, float width, float height) {
  if (!m_mapIconsChanged) return false;
  for (s32 index = 0; index < m_mapIconCount; ++index) {
    const MapIcon& icon = m_mapIcons[index];
    MapIconPlacement& placement = m_mapPlacements[index];
    placement.texture = MapIconTexture(icon.kind);
    placement.shown = !icon.project || mapCamera;
    if (!placement.shown) continue;
    ZVec3 point = icon.position;
    if (icon.project) {
      point = ProjectToScreen(mapCamera, icon.position, width, height);
      if (ZGEOM* label = ZGEOM::GeomOf(icon.label)) label->SetPos({point.x, point.y + MapIconHalfSize, 0.0f});
    }
    placement.x = point.x - MapIconHalfSize;
    placement.y = point.y - MapIconHalfSize;
  }
  for (s32 index = m_mapIconCount; index < MapIcons; ++index) m_mapPlacements[index].shown = false;
  m_mapIconsChanged = false;
  return true;
}
