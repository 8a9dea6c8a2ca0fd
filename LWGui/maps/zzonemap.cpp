/*
 * Lets the player pick a sub-zone of the current area from a map. Loading pairs each button of the
 * area's group with a plain and a done icon in the map model by name, and these entries drive
 * everything after it. Open places the markers and asks for new pointer rectangles, which are
 * computed at the next draw of the zone view; until then the frame update leaves pointer and focus
 * alone. Pointer and keys both act through the window system's focus, and choosing sends the
 * focused button's code to the sub-zone map before opening it.
 */
#include "LWGui/zzonemap.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "LWBackground/zlwlevelcontroller.h"
#include "LWGui/zmaphelper.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindow.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroup.h"
#include "engine/zwindows/zwinsounds.h"

namespace {

constexpr const char* ZoneTitleSection = "Menu/GoToAnotherZone/ZoneTitle";
constexpr const char* ZoneSubTitleSection = "Menu/GoToAnotherZone/ZoneSubTitle";
constexpr const char* SubZoneTitleSection = "Menu/GoToAnotherZone/SubZoneTitle";
constexpr const char* DonePrefix = "IconCompleted_";
// Objective labels: centred horizontally, hanging from the top.
constexpr u8 LabelAlign = 0x14;

// The level's zone code ("NA" outside the game levels and without a level controller).
const char* LevelZone(ZLWLevelController* controller) {
  return controller ? controller->GetLevelName() : "NA";
}

// The first three characters of the level's zone code.
void AreaOf(ZLWLevelController* controller, char (&area)[4]) {
  // "C02B" gives "C02"; "NA" is shorter and stays whole.
  std::snprintf(area, sizeof area, "%.3s", LevelZone(controller));
}

// Calls f for each direct child of the geom.
template <class F>
void ForEachChild(ZGEOM* geom, F f) {
  ZBaseGeom* node = geom ? geom->GetNode() : nullptr;
  // The next sibling is read after f has run, so f must not take the child out of the group.
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (ZGEOM* object = child->GetOwner()) f(object);
  }
}

}  // namespace

// Set-up ----------------------------------------------------------------------------------------------

void ZZoneMap::OnInit() {
  CBaseMap::OnInit();
  ZLWLevelController* controller = LevelController();
  // Without a controller this is "NA", which equals neither hub, so the controller is not used
  // below when it is null.
  const char* zone = LevelZone(controller);
  // In these hubs the sub-zone map stands in for the zone map.
  const bool subZoneHub =
      !std::strcmp(zone, "C05R") || (!std::strcmp(zone, "C08R") && !controller->GetIdentity().remappedC09R);
  ZEngineDataBase* database = EngineDataBase();
  if (subZoneHub || !database) return;
  // Stored as a geom ref under a global name, through which other windows can find this one.
  database->GetSceneCom()->SetLongTyped("ZoneMap", s32(ZGEOM::RefOf(GetWindow())), COMTYPE_GEOMREF);
}

void ZZoneMap::OnStart() {
  FindMapElements();
  LoadZone();
}

void ZZoneMap::Activate() {
  CBaseMap::Activate();
  // A first activation does nothing more here; OnStart does the first load.
  if (IsReactivated()) LoadZone();
}

void ZZoneMap::LoadZone() {
  SetHelpGroup("HelpGroup9");
  char area[4];
  AreaOf(LevelController(), area);
  SetTitleText(Localized(ZoneTitleSection, area));
  SetSubTitleText(Localized(ZoneSubTitleSection, area));
  // The titles above are set even for a window without a map.
  if (!HasMap()) return;
  HideLooseChildren();
  // Cleared before the early return below, so that no entry of an earlier load outlives it.
  for (Entry& entry : m_entries) entry = Entry();
  m_areaButtonsRef = 0;
  if (!std::strcmp(area, "NA") || !std::strcmp(area, "C00")) return;
  // The group of buttons bears the area's three characters as its name, as does the model in
  // FindIcons.
  ZGEOM* buttons = FindChild(GetWindow(), area);
  TakeButtons(buttons);
  // Has to follow TakeButtons, since the icons are looked up by the names of the buttons taken.
  FindIcons(area);
  m_areaButtonsRef = ZGEOM::RefOf(buttons);
  // Done on the first load alone, because it overwrites fractions with pixels. A second pass would
  // scale again: 0.5 on a 640 wide screen becomes 320, then 204800.
  if (!IsReactivated()) PlaceButtons(buttons);
  ZEngineDataBase* database = EngineDataBase();
  s32 subZoneMap = 0;
  // The sub-zone map publishes itself under this name; if it is not found the ref stays 0.
  if (database) database->GetSceneCom()->GetLongValue("SubZoneMap", &subZoneMap);
  m_subZoneMapRef = u32(subZoneMap);
  if (!RegisterWithMapHelper(MapTypeZone)) return;
  LinkBackToFirstButton();
}

// The zone camera's group shows only its models (groups), the background and the paper. Its
// cameras and its map helper stay: a hidden helper would not be reached by the camera's walk.
void ZZoneMap::HideLooseChildren() {
  ZCAMERA* camera = GetZoneCamera();
  ForEachChild(camera ? camera->GetParent() : nullptr, [](ZGEOM* child) {
    if (!child->IsGroup() && !dynamic_cast<ZCAMERA*>(child) && !dynamic_cast<ZMapHelper*>(child))
      child->SetHidden(true);
  });
  // The loop above may just have hidden these two if they lie in the same group.
  if (ZGEOM* background = ZGEOM::GeomOf(m_backgroundRef)) background->SetHidden(false);
  if (ZGEOM* paper = ZGEOM::GeomOf(m_paperOverlayRef)) paper->SetHidden(false);
}

// The controls of the area's group are the sub-zone buttons, in child order.
void ZZoneMap::TakeButtons(ZGEOM* area) {
  int count = 0;
  ForEachChild(area, [&](ZGEOM* child) {
    // Entries fill from the front without gaps; controls beyond MaxSubZones are left out.
    if (count < MaxSubZones && AsControl(child)) m_entries[count++].button = ZGEOM::RefOf(child);
  });
  auto* window = dynamic_cast<ZWINDOW*>(GetWindow());
  // The first button becomes the default focus, and with no buttons the window's default is left
  // as it was.
  if (window && count) window->SetDefaultFocus(ZGEOM::GeomOf(m_entries[0].button));
}

void ZZoneMap::FindIcons(const char* area) {
  ZCAMERA* camera = GetZoneCamera();
  ZGEOM* model = FindChild(camera ? camera->GetParent() : nullptr, area);
  m_mapModelRef = ZGEOM::RefOf(model);
  for (Entry& entry : m_entries) {
    ZGEOM* button = ZGEOM::GeomOf(entry.button);
    if (!button) continue;
    // Button and icon share the sub-zone's code as name; the done icon adds the prefix, as in
    // "IconCompleted_C02B".
    entry.icon = ZGEOM::RefOf(FindChild(model, button->GetShownName()));
    // The prefix takes 14 characters, which leaves 49 for the button's name; a longer one is cut.
    char doneName[64];
    std::snprintf(doneName, sizeof doneName, "%s%s", DonePrefix, button->GetShownName());
    entry.doneIcon = ZGEOM::RefOf(FindChild(model, doneName));
    if (!entry.doneIcon)
      SysCom->SetSource(ZSRC)->Printf("ZZoneMap::LoadInit(), did not find icon: %s.", doneName);
  }
}

// The buttons' positions in the scene are fractions of the screen.
void ZZoneMap::PlaceButtons(ZGEOM* area) {
  if (!area) return;
  area->Activate();
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  ForEachChild(area, [&](ZGEOM* child) {
    if (!AsControl(child)) return;
    const ZVec3 at = child->GetNode()->GetPos();
    // Rounded down to whole pixels: 0.33 of a 640 wide screen is 211.2 and becomes 211. The depth
    // is set to 0.
    child->SetPos({std::floor(width * at.x), std::floor(height * at.y), 0.0f});
  });
}

// Down from the first sub-zone reaches the back button, up from the back button the first sub-zone.
void ZZoneMap::LinkBackToFirstButton() {
  ZCONTROL* back = AsControl(FindChild(ZGEOM::GeomOf(m_buttonRowRef), "Back"));
  ZCONTROL* first = AsControl(ZGEOM::GeomOf(m_entries[0].button));
  if (!back || !first) return;
  back->SetNeighbour(first, 3);
  first->SetNeighbour(back, 4);
}

int ZZoneMap::GetEntryCount() const {
  int count = 0;
  for (const Entry& entry : m_entries) count += entry.button ? 1 : 0;
  return count;
}

// Gives the index of the entry the button belongs to, or -1 for null and for controls that are not
// sub-zone buttons, such as the back button.
int ZZoneMap::EntryOf(ZGEOM* button) const {
  if (!button) return -1;
  const u32 ref = ZGEOM::RefOf(button);
  for (int i = 0; i < MaxSubZones; ++i) {
    // Unused entries hold 0, so the first test keeps them from matching a ref of 0.
    if (m_entries[i].button && m_entries[i].button == ref) return i;
  }
  return -1;
}

// Open and close ----------------------------------------------------------------------------------------

bool ZZoneMap::Open(u32 id, bool show) {
  CBaseMap::Open(id, show);
  if (!HasMap()) return false;
  // The rectangles depend on the camera as fitted below, so they are left to the next draw of the
  // zone view.
  if (show) m_rectsPending = true;
  EnableCamera(m_zoneCamRef);
  ZVec3 scratch;
  FitCameraToGeom(GetZoneCamera(), GetMapModel(), MapMargin(), &scratch, ZoneCameraFov);
  AddSubZoneMarkers();
  for (u32 ref : {m_barsRef, m_infoTextRef})
    if (ZGEOM* geom = ZGEOM::GeomOf(ref)) geom->SetHidden(true);
  for (u32 ref : {m_gridMeshRef, m_numbersRef, m_areaButtonsRef})
    if (ZGEOM* geom = ZGEOM::GeomOf(ref)) geom->SetHidden(false);
  FocusOnOpen(show);
  // Added at every Open and removed at every Close, with or without show and hide, so the two stay
  // in pairs.
  if (ZWINDOWS* system = GetWindowSystem())
    system->AddListener(WINEVENT_POINTERMOVE, 0, GetWindow(), ListenerPriority, false);
  return false;
}

void ZZoneMap::AddSubZoneMarkers() {
  ZLWLevelController* controller = LevelController();
  const CSaveMissions* missions = controller ? controller->GetProfile()->GetMissions() : nullptr;
  for (const Entry& entry : m_entries) {
    ZGEOM* icon = ZGEOM::GeomOf(entry.icon);
    ZGEOM* doneIcon = ZGEOM::GeomOf(entry.doneIcon);
    // Both icons are needed: the plain one carries the sub-zone's code, the done one the marker's
    // place.
    if (!icon || !doneIcon) continue;
    const bool done = missions && missions->IsZoneComplete(icon->GetShownName());
    ZCHAROBJ* label = NextObjectiveLine();
    // When no objective line is left the marker is still added, without a label.
    if (label) {
      label->SetText(Localized(SubZoneTitleSection, icon->GetShownName()));
      label->SetHidden(false);
      label->SetAlign(LabelAlign);
    }
    AddMapIcon(0, WorldPositionOf(doneIcon), done, 1, label);
  }
}

void ZZoneMap::FocusOnOpen(bool show) {
  ZWINDOWS* system = GetWindowSystem();
  if (!system) return;
  // A fresh showing starts on the button of the sub-zone being played; if none bears its name the
  // focus stays where it is. A return restores the focus remembered before.
  if (show) {
    const char* zone = LevelZone(LevelController());
    for (const Entry& entry : m_entries) {
      ZGEOM* button = ZGEOM::GeomOf(entry.button);
      if (button && !std::strcmp(button->GetShownName(), zone)) system->SetFocus(button);
    }
  } else if (ZGEOM* remembered = ZGEOM::GeomOf(m_rememberedFocusRef)) {
    system->SetFocus(remembered);
  } else {
    m_rememberedFocusRef = ZGEOM::RefOf(system->GetFocus());
  }
  // Called here because the frame update skips it while the rectangles are pending.
  ShowFocusedIcon();
}

bool ZZoneMap::Close(u32 id, bool hide) {
  CBaseMap::Close(id, hide);
  DisableCamera(m_zoneCamRef);
  if (ZGEOM* buttons = ZGEOM::GeomOf(m_areaButtonsRef)) buttons->SetHidden(true);
  if (ZWINDOWS* system = GetWindowSystem()) system->RemoveListener(WINEVENT_POINTERMOVE, 0, GetWindow());
  // Kept on a close without hide, so the last sub-zone is still known when the window comes back.
  if (hide) m_hoverSubZoneRef = 0;
  return false;
}

// Frames --------------------------------------------------------------------------------------------------

void ZZoneMap::OnFrameUpdate() {
  CBaseWindow::OnFrameUpdate();
  // The order below matters: the pointer may move the focus, FollowFocus then records the change,
  // and the icons show it in the same frame.
  if (GetStatus() != STATUS_OPEN || m_rectsPending) return;
  HoverWithPointer();
  FollowFocus();
  ShowFocusedIcon();
}

// Where rectangles overlap the button lying deepest wins, the first of equal depth. (Placed buttons
// all lie at depth 0: a rule that asked for a depth above 0 would never let the pointer choose.)
void ZZoneMap::HoverWithPointer() {
  ZWINDOWS* system = GetWindowSystem();
  if (!system) return;
  float mouse[2];
  system->GetMousePos(mouse);
  // A resting pointer does not take part, so it cannot pull the focus back from a button chosen by
  // key.
  if (mouse[0] == m_lastMouse[0] && mouse[1] == m_lastMouse[1]) return;
  m_lastMouse[0] = mouse[0];
  m_lastMouse[1] = mouse[1];
  const Entry* best = nullptr;
  for (const Entry& entry : m_entries) {
    if (!ZGEOM::GeomOf(entry.button)) continue;
    // The edges count as outside: with x from 100 to 140, a pointer at 100 misses and one at 101
    // hits.
    const bool inside = entry.rectMin.x < mouse[0] && mouse[0] < entry.rectMax.x &&
                        entry.rectMin.y < mouse[1] && mouse[1] < entry.rectMax.y;
    if (inside && (!best || entry.rectMin.z > best->rectMin.z)) best = &entry;
  }
  if (best) system->SetFocus(ZGEOM::GeomOf(best->button));
}

void ZZoneMap::FollowFocus() {
  ZWINDOWS* system = GetWindowSystem();
  ZGEOM* focus = system ? system->GetFocus() : nullptr;
  const u32 focusRef = ZGEOM::RefOf(focus);
  // Just a change of focus goes further, so the scroll sound plays once per move and not at every
  // frame.
  if (focusRef == m_rememberedFocusRef) return;
  m_focusOnSubZone = EntryOf(focus) >= 0;
  if (m_focusOnSubZone) {
    // Not cleared when the focus goes to another control, so it names the last sub-zone focused.
    m_hoverSubZoneRef = focusRef;
    ZWinSounds::Play(ZWinSounds::SOUND_SCROLL);
  }
  m_rememberedFocusRef = focusRef;
}

void ZZoneMap::ShowFocusedIcon() {
  ZWINDOWS* system = GetWindowSystem();
  const u32 focus = system ? ZGEOM::RefOf(system->GetFocus()) : 0;
  for (const Entry& entry : m_entries) {
    // Just the focused sub-zone's plain icon is visible; with no focus, or with the focus on the
    // back button, all are hidden.
    if (ZGEOM* icon = ZGEOM::GeomOf(entry.icon)) icon->SetHidden(!(focus && entry.button == focus));
  }
}

void ZZoneMap::OnMapViewDraw(ZViewDrawContext* view, s32 mapType) {
  CBaseMap::OnMapViewDraw(view, mapType);
  if (mapType == MapTypeZone && m_rectsPending) ComputeRects();
}

void ZZoneMap::ComputeRects() {
  ZCAMERA* camera = GetZoneCamera();
  for (Entry& entry : m_entries) {
    ZGEOM* icon = ZGEOM::GeomOf(entry.icon);
    if (!icon) continue;
    const ZVec3 at = WorldPositionOf(icon);
    // The bound size is applied to both sides of the centre, which gives two opposite corners to
    // project.
    const ZVec3& half = icon->GetNode()->GetBoundSize();
    const ZVec3 a = ProjectToScreen(camera, at - half);
    const ZVec3 b = ProjectToScreen(camera, at + half);
    ZGEOM* button = ZGEOM::GeomOf(entry.button);
    // Projection can swap the corners on either axis, so each is sorted. The z of rectMin is no
    // screen value but the button's depth, which HoverWithPointer compares.
    entry.rectMin = {std::fmin(a.x, b.x), std::fmin(a.y, b.y), button ? button->GetNode()->GetPos().z : 0.0f};
    entry.rectMax = {std::fmax(a.x, b.x), std::fmax(a.y, b.y), 0.0f};
  }
  m_rectsPending = false;
}

// Choosing ------------------------------------------------------------------------------------------------

bool ZZoneMap::GoToSubZone() {
  ZWINDOWS* system = GetWindowSystem();
  ZGEOM* focus = system ? system->GetFocus() : nullptr;
  // A null focus also gives -1, so past this line both the window system and the focus exist.
  if (EntryOf(focus) < 0) return false;
  ZGEOM* subZoneMap = ZGEOM::GeomOf(m_subZoneMapRef);
  const char* code = focus->GetShownName();
  ZMsgRecord<const char> record(code);
  if (ZGEOM* window = GetWindow(); window && subZoneMap) {
    // The code goes first, then the wish for a briefing, and the window is pushed last, so that
    // its Open finds both and can drop the briefing of a completed sub-zone.
    window->SendMessage(subZoneMap, EngineMessageId("Msg_SetMap"), record.Data());
    window->SendMessage(subZoneMap, EngineMessageId("Msg_Brief"), 0);
  }
  if (subZoneMap) system->PushWindow(subZoneMap);
  // True once a sub-zone button had the focus, even if there is no sub-zone map to open.
  return true;
}

bool ZZoneMap::OnCommand(u32 id) {
  if (IsBusy()) return false;
  // With a sub-zone button focused any command opens that sub-zone, whatever its id; the base map
  // sees commands from the other controls.
  if (GoToSubZone()) return true;
  return CBaseMap::OnCommand(id);
}

bool ZZoneMap::OnKey(u32 key) {
  // The flag comes from FollowFocus, so it tells where the focus was at the last frame update that
  // ran it; GoToSubZone checks the present focus again.
  if (key == 1 && m_focusOnSubZone) return GoToSubZone();
  return CBaseMap::OnKey(key);
}
