// The display's draw pass: what each mode draws, and in which camera, the play view's crosshair and
// wheel state, the projected icons and the three widget lists.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "LWBackground/zlwcameraclass.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/drawing/zviewbase.h"
#include "engine/drawing/zviewdrawcontext.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"

void ZOnScreenDisplay::Draw(ZViewBase* view, ZDrawList*, const ZMat3&, const ZVec3&) {
  if (view) DrawPass(view, dynamic_cast<ZCAMERA*>(view->GetCurrentCamera()));
}

bool ZOnScreenDisplay::CustomDraw(ZViewDrawContext* context, ZGEOM* camera) {
  if (context) DrawPass(context->GetView(), dynamic_cast<ZCAMERA*>(camera), context);
  return false;
}

s32 ZOnScreenDisplay::GetShownCrossHair() const {
  if (m_disableCrossHair != 0.0f || !(m_mode & ModeCrossHairBit) || m_wheelOpen) return 0;
  return m_crossHair;
}

ZGEOM* ZOnScreenDisplay::GetCrossHairGeom(s32 kind) const {
  return kind > 0 && kind < CrossHairKinds ? GeomOf(m_crossHairRefs[kind]) : nullptr;
}

void ZOnScreenDisplay::DrawPass(ZViewBase* view, ZCAMERA* camera, ZViewDrawContext* context) {
  if (!m_widgets || !view) return;
  if (m_mode != m_lastDrawMode) {
    if (m_widgets->bloodOverlays) m_widgets->bloodOverlays->Invalidate();
    m_lastDrawMode = m_mode;
  }
  switch (m_mode) {
    case ModeOff:
      return;
    case ModeMap:
      return DrawMapView(view, camera);
    case ModeText:
      return DrawTextView(view, camera);
    default:
      if (DrawsPlayViewFor(camera)) DrawPlayView(view, camera, context);
      return;
  }
}

// Map and text modes belong to the game windows: only their camera shows them.
bool ZOnScreenDisplay::DrawsForCamera(ZCAMERA* camera) const {
  return camera && RefOf(camera) == m_windowCameraRef;
}

// Drawn there too, play would show twice over a level, and its crosshair in front of the windows.
bool ZOnScreenDisplay::DrawsPlayViewFor(ZCAMERA* camera) const {
  const u32 ref = RefOf(camera);
  return !ref || ref != m_windowCameraRef || ref == m_playCameraRef;
}

void ZOnScreenDisplay::DrawMapView(ZViewBase* view, ZCAMERA* camera) {
  if (!DrawsForCamera(camera)) return;
  auto* mapCamera = dynamic_cast<ZCAMERA*>(GetMapCamera());
  // A map window fits its camera as it opens, and the camera takes the new projection only as it is
  // drawn, which may come after the icons were placed: they follow the camera's projection too.
  const IconProjection projection = IconProjectionOf(mapCamera, m_screen[0], m_screen[1]);
  if (!(projection == m_mapProjection)) {
    m_mapProjection = projection;
    m_mapIconsChanged = true;
  }
  if (ProjectMapIcons(mapCamera, m_screen[0], m_screen[1]))
    for (size_t i = 0; i < m_widgets->mapIcons.size() && i < size_t(MapIcons); ++i)
      ShowMapIconWidget(m_widgets->mapIcons[i].get(), GetMapIconPlacement(int(i)), m_textures);
  for (auto& icon : m_widgets->mapIcons) icon->Draw(view, camera);
  m_widgets->mapText->Draw(view, camera);
}

void ZOnScreenDisplay::DrawTextView(ZViewBase* view, ZCAMERA* camera) {
  if (!DrawsForCamera(camera)) return;
  m_widgets->mapText->Draw(view, camera);
  LayOutBloodOverlays(view);
  if (m_widgets->bloodOverlays) m_widgets->bloodOverlays->Draw(view, camera);
}

void ZOnScreenDisplay::DrawPlayView(ZViewBase* view, ZCAMERA* camera, ZViewDrawContext* context) {
  // The object camera may be published after the display started.
  if (!m_objectCameraRef) m_objectCameraRef = RefOf(FindPublished(ZLWCameraClass::PublishedName));
  if (auto* objectCamera = dynamic_cast<ZLWCameraClass*>(GeomOf(m_objectCameraRef))) objectCamera->SetFlag(0);
  if (SequenceHoldsScreen()) return;
  UpdateWheelIcons();
  NoticeCameraChange(camera);
  AddCrossHairAndWheel(context, camera);
  FillIconListWidgets(view, camera);
  LayOutBloodOverlays(view);
  DrawWidgets(view, camera);
}

// A cut sequence that has taken the screen counts itself on the render window until it gives the
// game camera back; the display of play has nothing to show over its shots meanwhile.
bool ZOnScreenDisplay::SequenceHoldsScreen() {
  ZRenderDraw* window = FirstRenderWindow();
  return window && window->CutSequenceCount() > 0;
}

void ZOnScreenDisplay::AddCrossHairAndWheel(ZViewDrawContext* context, ZCAMERA* camera) {
  if (!context || !camera) return;
  const HudView hud = HudViewOf(camera, m_screen[0], m_screen[1]);
  const s32 kind = CrossHairToDraw(m_mode, m_wheelOpen != 0, m_disableCrossHair != 0.0f, m_crossHair);
  if (ZGEOM* crossHair = GetCrossHairGeom(kind); crossHair && crossHair->GetNode()) {
    const ZVec3 half = crossHair->GetNode()->GetBoundSize();
    AddInFront(context, camera, crossHair,
               CrossHairPosition(kind, CrossHairView(context->GetView(), camera), m_crossHairOffset[0],
                                 m_crossHairOffset[1], half));
  }
  if (!m_wheelOpen && !m_wheelClosing) return;
  const ZVec3 at = WheelPiecePosition(hud, m_multiplayer && m_playerCount == 2);
  for (s32 segment = 0; segment < WheelSegments; ++segment)
    AddInFront(context, camera, WheelPieceGeom(segment, segment == m_wheelSegment), at);
}

// A player's screen is his view: in a split screen's half or quarter the crosshair keeps the pixels
// it has on the whole screen, where the window's width would shrink it with the view.
ZOnScreenDisplay::HudView ZOnScreenDisplay::CrossHairView(ZViewBase* view, ZCAMERA* camera) const {
  const ZViewport port = view ? view->GetViewport() : ZViewport{};
  const float width = float(port.right - port.left), height = float(port.bottom - port.top);
  if (width > 0.0f && height > 0.0f) return HudViewOf(camera, width, height);
  return HudViewOf(camera, m_screen[0], m_screen[1]);
}

// The camera's own frame, not the display's: the display is attached to its camera for drawing but
// stands wherever the scene put it, which moves with no camera.
void ZOnScreenDisplay::AddInFront(ZViewDrawContext* context, ZCAMERA* camera, ZGEOM* geom,
                                  const ZVec3& local) {
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  if (!node) return;
  ZMat3 mat;
  ZVec3 origin{};
  camera->GetWorldMatPos(&mat, &origin);
  context->AddGeom(node, mat, origin + mat.LocalToParent(local), HudDrawOrder);
}

ZGEOM* ZOnScreenDisplay::WheelPieceGeom(s32 segment, bool highlighted) const {
  // The pieces' references in the order the properties list them.
  static constexpr const char* PropertyOrder[WheelPieceRefs] = {
      "wiTop_0",        "wiTop_1",         "wiTopRight_0",    "wiTopRight_1", "wiRight_0",
      "wiRight_1",      "wiBottomRight_0", "wiBottomRight_1", "wiBottom_0",   "wiBottom_1",
      "wiBottomLeft_0", "wiBottomLeft_1",  "wiLeft_0",        "wiLeft_1",     "wiTopLeft_0",
      "wiTopLeft_1",    "wiMiddle_0",      "wiMiddle_1"};
  const char* name = WheelPieceName(segment, highlighted);
  for (int i = 0; name && i < WheelPieceRefs; ++i)
    if (std::strcmp(PropertyOrder[i], name) == 0) return GeomOf(m_wheelPieceRefs[i]);
  return nullptr;
}

// A frame in which nothing the widgets draw changed hands the view what the last one drew.
void ZOnScreenDisplay::DrawWidgets(ZViewBase* view, ZCAMERA* camera) {
  ZOSDDrawCache::Stand stand{view, camera, m_lastProjection};
  ZOSDWidget::LayoutSize(view, &stand.width, &stand.height);
  m_drawCache.Draw({&m_widgets->always, &m_widgets->split, &m_widgets->play}, stand);
}

// The wheel bit of the mode hides the wheel's icons but those the open or closing wheel shows. Each
// icon's visibility is set once, so a still wheel changes nothing.
void ZOnScreenDisplay::UpdateWheelIcons() {
  WheelIconInputs inputs{m_mode & ModeWheelBit, m_wheelOpen, m_wheelClosing,
                         m_multiplayer,         {},          ZOSDSpriteList::ChangeCount()};
  std::copy(std::begin(m_inventory), std::end(m_inventory), inputs.inventory.begin());
  if (inputs == m_wheelIconsSetFrom) return;
  std::array<bool, WheelIcons> shown{};
  for (size_t i = 0; i < shown.size(); ++i)
    shown[i] = !(m_mode & ModeWheelBit) && m_widgets->wheelIcons[i]->IsVisible();
  if (m_wheelOpen || m_wheelClosing) ShowWheelIcons(shown);
  for (size_t i = 0; i < shown.size(); ++i) m_widgets->wheelIcons[i]->SetVisible(shown[i]);
  inputs.changes = ZOSDSpriteList::ChangeCount();
  m_wheelIconsSetFrom = inputs;
}

// The icons of the items the hero carries, at their segments' places around the centre.
void ZOnScreenDisplay::ShowWheelIcons(std::array<bool, WheelIcons>& shown) {
  enum : int {
    C4,
    Molotov,
    FirstAid,
    Grenade,
    Binocular,
    Wrench,
    PrimaryAmmo,
    SecondaryAmmo,
    SecondaryKind,
    PrimaryKind
  };
  struct Place {
    int icon;  // index of the wheel icon widget; -1 none
    int x, y, splitX, splitY;
  };
  // Wheel icon widgets: wrench, molotov, medic, magnum, beretta, binocular, grenade, C4, then the
  // primary kinds 1-6.
  const s32* n = m_inventory;
  const int primary = n[PrimaryKind] >= 1 && n[PrimaryKind] <= 6 ? 7 + n[PrimaryKind] : -1;
  const int secondary = n[SecondaryKind] == 1 ? 3 : n[SecondaryKind] == 3 ? 4 : -1;
  const Place places[] = {
      {n[Molotov] ? 1 : -1, 110, 0, 60, 0},
      {n[Wrench] ? 0 : -1, 84, -78, 42, -40},
      {primary, 0, -110, 0, -60},
      {n[C4] ? 7 : -1, -80, -80, -40, -40},
      {n[Grenade] ? 6 : -1, -110, 0, -60, 0},
      {n[Binocular] ? 5 : -1, -80, 80, -40, 40},
      {secondary, 0, 110, 0, 60},
      {n[FirstAid] ? 2 : -1, 80, 80, 40, 40},
  };
  for (const Place& place : places) {
    if (place.icon < 0) continue;
    ZOSDIcon* icon = m_widgets->wheelIcons[size_t(place.icon)].get();
    icon->SetAnchor(3, 3, m_multiplayer ? place.splitX : place.x, m_multiplayer ? place.splitY : place.y,
                    ZOSDIcon::All);
    shown[size_t(place.icon)] = true;
  }
}

// A new camera, or a new projection (the view sets it up from the field of view before the display
// draws), is told to every widget: what each lays out through the camera follows it.
void ZOnScreenDisplay::NoticeCameraChange(ZCAMERA* camera) {
  const u32 ref = RefOf(camera);
  const ZOSDIcon::CameraProjection projection = ZOSDIcon::ProjectionOf(camera);
  if (ref == m_lastCameraRef && projection == m_lastProjection) return;
  m_lastCameraRef = ref;
  m_lastProjection = projection;
  BindOrderMarkers(camera);
  for (const auto* list : {&m_widgets->always, &m_widgets->split, &m_widgets->play})
    for (ZOSDWidget* widget : *list) widget->CameraChanged();
  for (auto& icon : m_widgets->mapIcons) icon->CameraChanged();
}

// Bit for bit: the same bits project to the same pixels (a float compare would also take -0 for 0).
bool ZOnScreenDisplay::SameIcons(const IconLists& a, const IconLists& b) {
  static_assert(sizeof(ProjectedIcon) == sizeof(ZVec3) + sizeof(float) + sizeof(u32), "no padding");
  for (size_t kind = 0; kind < a.size(); ++kind) {
    if (a[kind].size() != b[kind].size()) return false;
    if (!a[kind].empty() &&
        std::memcmp(a[kind].data(), b[kind].data(), a[kind].size() * sizeof(ProjectedIcon)))
      return false;
  }
  return true;
}

// Icons behind the camera are left out of this frame; a list shows at most its capacity. They are
// placed in the pixels of the view they are drawn in, and each list is laid out and carried onto
// the camera's plane as it is filled, so the draw finds it ready. While neither the camera, the view
// nor the icons changed the lists are left as they were filled.
void ZOnScreenDisplay::FillIconListWidgets(ZViewBase* view, ZCAMERA* camera) {
  float width = 0.0f, height = 0.0f;
  ZOSDWidget::LayoutSize(view, &width, &height);
  if (width <= 0.0f || height <= 0.0f) width = m_screen[0], height = m_screen[1];
  const IconProjection projection = IconProjectionOf(camera, width, height);
  const bool sameIcons = !m_iconsTouched || SameIcons(m_icons, m_filledIcons);
  m_iconsTouched = false;
  if (m_iconListsFilled && projection == m_filledProjection && sameIcons) return;
  m_iconListsFilled = true;
  m_filledProjection = projection;
  if (!sameIcons) m_filledIcons = m_icons;
  ProjectIconLists(camera, width, height);
  for (s32 kind = 1; kind < ProjectedIconKinds; ++kind) {
    ZOSDIcon* list = m_widgets->iconLists[size_t(kind)].get();
    const std::vector<ScreenIcon>& icons = m_screenIcons[size_t(kind)];
    list->PlaceAll(view, camera, icons.data(), int(icons.size()));
    list->SetVisible(list->GetShownCount() > 0);
  }
}
