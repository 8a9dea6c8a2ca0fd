// CBaseMap: life cycle, the lookup of the map's elements, open and close, keys and messages, map
// icons, objective lines and the window handles the map helpers keep.
#include "LWGui/cbasemap.h"

#include <cstring>

#include "LWBackground/zgameosd.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWGui/zmaphelper.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zliveset.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroup.h"
#include "engine/zwindows/zwinsounds.h"

namespace {

// The map windows alive now: a handle resolves to a map only while its window is among them.
ZLiveSet<CBaseMap>& LiveMaps() {
  // Built on the first call, so the set exists by the time the first map's constructor adds itself
  // to it.
  static ZLiveSet<CBaseMap> live;
  return live;
}

// A reference that resolves to nothing is skipped, so callers can pass the references of optional
// elements without a test.
void SetHiddenRef(u32 ref, bool hidden) {
  if (ZGEOM* geom = ZGEOM::GeomOf(ref)) geom->SetHidden(hidden);
}

// Map icon types 0-12 and the model children that carry them.
constexpr const char* IconNames[] = {
    "IconPrimaryTarget", "IconPrimaryTarget_02", "IconPrimaryTarget_03", "IconPrimaryTarget_04",
    "IconPoint",         "IconBlowup",           "IconBlowup_02",        "IconBlowup_03",
    "IconBlowup_04",     "IconBlowup_05",        "IconPrisoners",        "IconPrisoners_02",
    "IconPrisoners_03"};

}  // namespace

// Registering here and deregistering in the destructor covers subclasses too, as both run for the
// base part of each map window.
CBaseMap::CBaseMap() { LiveMaps().Add(this); }

CBaseMap::~CBaseMap() { LiveMaps().Remove(this); }

// ZMapHelper::CustomDraw relies on the null result to pass over a slot whose window has been
// destroyed.
CBaseMap* CBaseMap::FromHandle(REF handle) { return LiveMaps().FromHandle(handle); }

// Without SysMem the handle is 0, which ZMapHelper::Register does not store because 0 marks a free
// slot.
REF CBaseMap::GetHandle() { return SysMem ? SysMem->RefOf(this) : 0; }

// The key doubles as the fallback text, so a missing entry shows up as its key. A null key skips
// the lookup and comes back as null.
const char* CBaseMap::Localized(const char* section, const char* key) {
  ZEngineDataBase* database = EngineDataBase();
  const char* text = database && key ? database->GetLocaleText(section, key) : nullptr;
  return text ? text : key;
}

// The reference is resolved and its type checked on each call, so the result is null once the
// object is gone or when it is no camera.
ZCAMERA* CBaseMap::GetZoneCamera() const { return dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_zoneCamRef)); }
ZCAMERA* CBaseMap::GetTextCamera() const { return dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_textCamRef)); }
ZCAMERA* CBaseMap::GetOverlayCamera() const { return dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_overlayCamRef)); }
ZCAMERA* CBaseMap::GetBackgroundCamera() const {
  return dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(m_backgroundCamRef));
}

// The bound is m_lineCount, not the array size: slots past it may still hold references from an
// earlier FindObjectiveLines, which resets the count but not the array.
ZCHAROBJ* CBaseMap::GetObjectiveLine(int index) const {
  if (index < 0 || index >= m_lineCount) return nullptr;
  return AsCharObj(ZGEOM::GeomOf(m_objectiveLineRefs[index]));
}

ZCAMERA* CBaseMap::GetGameCamera() const {
  auto* hero = dynamic_cast<ZLWHERO*>(GetPlayerObject());
  return hero ? dynamic_cast<ZCAMERA*>(hero->GetCameraGeom()) : nullptr;
}

// A null group or name gives null, so lookups can be chained onto a reference that may not
// resolve. Grandchildren are not searched.
ZGEOM* CBaseMap::FindChild(ZGEOM* group, const char* name) {
  ZBaseGeom* node = group && name ? group->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    ZGEOM* object = child->GetOwner();
    if (object && std::strcmp(object->GetShownName(), name) == 0) return object;
  }
  return nullptr;
}

// The map is switched off before the logging test. FindMapElements sets m_hasMap again on each
// run, so a second failure after a load must still clear it, though it logs nothing more.
void CBaseMap::ReportMissing(const char* what) {
  m_hasMap = false;
  if (m_errorLogged) return;
  m_errorLogged = true;
  ZGEOM* window = GetWindow();
  SysCom->SetSource(ZSRC)->Printf("ERROR: CBaseMap, window %s has no %s; it opens without its map.",
                                  window ? window->GetShownName() : "<NONE>", what);
}

// Set-up ----------------------------------------------------------------------------------------------

void CBaseMap::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // A property of another type is left unread, and the button row stays as it was.
  if (reader->PeekType() == DBLK_GEOMREF || reader->PeekType() == DBLK_LONG)
    m_buttonRowRef = u32(reader->GetInt());
}

// The flag makes an Activate that arrives during the base set-up stop after its base part; the
// element lookup then waits for OnStart.
void CBaseMap::OnInit() {
  m_initialising = true;
  CBaseWindow::OnInit();
  m_initialising = false;
}

// Outside OnInit the references are looked up afresh, because those kept from before the load may
// no longer fit the scene.
void CBaseMap::Activate() {
  CBaseWindow::Activate();
  if (m_initialising) return;
  m_reactivated = true;
  FindMapElements();
}

// Runs from OnStart and again from Activate, so each step overwrites or resets what an earlier run
// stored.
void CBaseMap::FindMapElements() {
  SetHelpGroup(nullptr);
  m_titleRef = LiveSceneRef("Title");
  m_subTitleRef = LiveSceneRef("SubTitle");
  m_infoTextRef = LiveSceneRef("InfoText");
  m_objectiveTextRef = LiveSceneRef("Objective");
  m_paperOverlayRef = LiveSceneRef("PaperOverlayGroup");
  m_paperOverlayWideRef = LiveSceneRef("PaperOverlayGroupWide");
  ZGEOM* paper = ZGEOM::GeomOf(m_paperOverlayRef);
  m_barsRef = ZGEOM::RefOf(FindChild(paper, "Bars"));
  m_gridMeshRef = ZGEOM::RefOf(FindChild(paper, "Grid_Mesh"));
  m_numbersRef = ZGEOM::RefOf(FindChild(paper, "Tal"));
  // The text stays hidden until a page wants it; ZObjectives shows it in ShowPageTexts.
  SetHiddenRef(m_objectiveTextRef, true);
  // Assumed true until ReportMissing clears it, so this has to come before the lookups that may
  // report.
  m_hasMap = true;
  FindCameras();
  // The lines below use the cameras and their parents without null tests; only a FindCameras that
  // reported nothing allows that.
  if (!m_hasMap) return;
  FindObjectiveLines();
  ZGEOM* backgroundGroup = GetBackgroundCamera()->GetParent();
  m_backgroundRef = ZGEOM::RefOf(FindChild(backgroundGroup, "Background"));
  m_backgroundWideRef = ZGEOM::RefOf(FindChild(backgroundGroup, "BackgroundWide"));
  m_headerRef = ZGEOM::RefOf(FindChild(ZGEOM::GeomOf(m_backgroundRef), "header"));
  // A focus that still resolves is kept, whether a subclass chose it or an earlier run did.
  if (!ZGEOM::GeomOf(m_focusGeomRef)) m_focusGeomRef = m_headerRef;
  // Without the helper no OnMapViewDraw would arrive, and the title column would not be placed.
  if (!RegisterWithMapHelper(MapTypeText)) return;
  LayoutCameras();
}

// Checks each camera together with the group above it, since layout and child lookups start from
// that group. The search ends at the first failure, leaving the later references as they were.
void CBaseMap::FindCameras() {
  static constexpr const char* Names[] = {"ZoneCam", "TextCam", "OverlayCam", "BackgroundCam"};
  u32* refs[] = {&m_zoneCamRef, &m_textCamRef, &m_overlayCamRef, &m_backgroundCamRef};
  for (int i = 0; i < 4; ++i) {
    *refs[i] = LiveSceneRef(Names[i]);
    auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(*refs[i]));
    ZGEOM* group = camera ? camera->GetParent() : nullptr;
    if (!group || !group->IsGroup()) {
      ReportMissing(camera ? "group above a camera" : "camera");
      return;
    }
  }
}

// Takes the plain children of "Objectives" in sibling order, which becomes the order
// NextObjectiveLine hands them out. Nested groups are skipped and take no slot; with ten plain
// children the first eight are kept.
void CBaseMap::FindObjectiveLines() {
  m_lineCount = 0;
  ZGEOM* objectives = FindChild(GetTextCamera()->GetParent(), "Objectives");
  ZBaseGeom* node = objectives && objectives->IsGroup() ? objectives->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child && m_lineCount < MaxObjectiveLines;
       child = child->GetNextSibling()) {
    ZGEOM* object = child->GetOwner();
    if (!object || object->IsGroup()) continue;
    m_objectiveLineRefs[m_lineCount++] = ZGEOM::RefOf(object);
  }
}

// Any type other than MapTypeText looks under the zone camera. A missing helper also turns the map
// off through ReportMissing, for either type.
bool CBaseMap::RegisterWithMapHelper(s32 type) {
  ZCAMERA* camera = type == MapTypeText ? GetTextCamera() : GetZoneCamera();
  auto* helper = dynamic_cast<ZMapHelper*>(FindChild(camera ? camera->GetParent() : nullptr, "MapHelper"));
  if (!helper) {
    ReportMissing("MapHelper");
    return false;
  }
  helper->Register(GetHandle(), type);
  return true;
}

// Messages, keys and commands -------------------------------------------------------------------------

int CBaseMap::OnMessage(u16 message, uword data) {
  // Message 0 is ruled out first, so it cannot match should the name lookup give 0. A closed
  // window still consumes the message but pops nothing.
  if (message != 0 && message == EngineMessageId("Msg_CloseAllWindows")) {
    if (IsOpen()) PopAllWindows();
    return 0;
  }
  return CBaseWindow::OnMessage(message, data);
}

bool CBaseMap::OnKey(u32 key) {
  if (key != KeyBack) return CBaseWindow::OnKey(key);
  if (ZWINDOWS* system = GetWindowSystem()) system->PopWindow();
  return false;
}

// The busy test comes first, so even the back command is dropped while the window is busy.
bool CBaseMap::OnCommand(u32 id) {
  if (IsBusy()) return false;
  if (id != CommandBack) return CBaseWindow::OnCommand(id);
  if (ZWINDOWS* system = GetWindowSystem()) system->PopWindow();
  return true;
}

// Open and close ----------------------------------------------------------------------------------------

bool CBaseMap::Open(u32 id, bool show) {
  // The base part runs with or without a map; a window without one stops right after it, and Close
  // does the same.
  CBaseWindow::Open(id, show);
  if (!m_hasMap) return false;
  // Repeated at each opening because the margins follow the current screen options. It also turns
  // the cameras' rendering off, so SwitchMapCameras has to come later.
  LayoutCameras();
  // Leaves the title column to the next OnMapViewDraw of the text camera, where the projection it
  // needs is available.
  m_layoutPending = true;
  ZOnScreenDisplay* hud = GetHud();
  if (hud && IsWideScreenOption()) hud->SetMapLayoutFlag(1);
  ShowBars(false);
  // A map opens at once: no transition.
  SetStatus(STATUS_OPEN);
  OnOpenFinished();
  ShowMapOpened();
  SwitchMapCameras(true);
  if (hud) {
    hud->ClearMapIcons();
    hud->SetMode(ZOnScreenDisplay::ModeMap);
  }
  ZWINDOWS* system = GetWindowSystem();
  if (ZGEOM* cameras = system ? system->FindChild("GoToAnotherZoneCams") : nullptr) cameras->SetHidden(false);
  PlaceButtonRow();
  SetFadeAlpha(255);
  // Done last, so the lines start out empty and a subclass can add its own once this method has
  // returned.
  ClearObjectiveLines();
  return false;
}

// A line whose text is empty is passed over and stays as it is, hidden if Close hid it before. The
// texts must therefore be set before Open.
void CBaseMap::ShowMapOpened() {
  const struct {
    u32 ref;
    const std::string& text;
  } texts[] = {{m_titleRef, m_titleText}, {m_subTitleRef, m_subTitleText}};
  for (const auto& entry : texts) {
    ZCHAROBJ* line = AsCharObj(ZGEOM::GeomOf(entry.ref));
    if (!line || entry.text.empty()) continue;
    line->SetText(entry.text.c_str());
    line->SetHidden(false);
  }
  SetHiddenRef(m_mapModelRef, false);
}

// The game camera gives way to the map's background, text and overlay cameras, and back.
void CBaseMap::SwitchMapCameras(bool on) {
  if (ZCAMERA* game = GetGameCamera()) on ? game->DisableRendering() : game->EnableRendering();
  // The zone camera is not switched here: LayoutCameras leaves it off and hands it to the player's
  // display.
  for (u32 ref : {m_backgroundCamRef, m_textCamRef, m_overlayCamRef})
    on ? EnableCamera(ref) : DisableCamera(ref);
}

void CBaseMap::PlaceButtonRow() {
  ZWINGROUP* row = AsWinGroup(ZGEOM::GeomOf(m_buttonRowRef));
  if (!row) return;
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  CentreRow(row, true);
  // The depth is read back because SetPos replaces all three coordinates.
  const float z = row->GetNode()->GetPos().z;
  // On a 5760 by 1080 triple-width screen the row goes to x 0.37 * 5760 = 2131.2 and y 1065; other
  // layouts use x 60 and y 1040 at that height.
  row->SetPos(IsTripleWidth() ? ZVec3{TripleMargin * width, height - 15.0f, z}
                              : ZVec3{60.0f, height - 40.0f, z});
  row->SetHidden(false);
}

bool CBaseMap::Close(u32 id, bool hide) {
  if (!m_hasMap) return CBaseWindow::Close(id, hide);
  SetStatusLayout(STATUS_CLOSED, true);
  CBaseWindow::Close(id, hide);
  ShowBars(true);
  // Hidden here so that the next Open shows only those elements it has something for.
  for (u32 ref : {m_titleRef, m_subTitleRef, m_objectiveTextRef, m_mapModelRef}) SetHiddenRef(ref, true);
  SwitchMapCameras(false);
  ZOnScreenDisplay* hud = GetHud();
  if (hud) hud->ClearMapIcons();
  ClearObjectiveLines();
  // Cleared without asking for the wide-screen option, which may have changed since Open set the
  // flag.
  if (hud) hud->SetMapLayoutFlag(0);
  ZWinSounds::Play(ZWinSounds::SOUND_HIDE);
  return false;
}

void CBaseMap::EnableCamera(u32 ref) {
  if (auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(ref))) camera->EnableRendering();
}

void CBaseMap::DisableCamera(u32 ref) {
  if (auto* camera = dynamic_cast<ZCAMERA*>(ZGEOM::GeomOf(ref))) camera->DisableRendering();
}

// Map icons and objective lines -------------------------------------------------------------------------

s32 CBaseMap::DisplayIconKind(s32 type, bool done) {
  // Types with a done variant use two neighbouring kinds, the done one being higher by one: type 7
  // gives 6 when open and 7 when done, type 11 gives 4 or 5.
  const s32 d = done ? 1 : 0;
  if (type >= 0 && type <= 3) return d;
  if (type >= 5 && type <= 9) return 6 + d;
  if (type >= 10 && type <= 12) return 4 + d;
  // These types have a single kind, so done makes no difference. NoMapIcon (19) falls through to
  // -1, which AddMapIcon drops.
  switch (type) {
    case 4:
      return 2;
    case 13:
      return 3;
    case 14:
      return 8;
    case 15:
      return 10;
    case 16:
      return 11;
    case 17:
      return 9;
    case 18:
      return 12;
    default:
      return -1;
  }
}

const char* CBaseMap::GetIconName(s32 type) {
  // The table's own length is the bound, so a name appended to it becomes reachable without a
  // change here.
  return type >= 0 && type < s32(std::size(IconNames)) ? IconNames[type] : nullptr;
}

void CBaseMap::AddMapIcon(s32 type, const ZVec3& position, bool done, u8 project, ZGEOM* label) {
  const s32 kind = DisplayIconKind(type, done);
  ZOnScreenDisplay* hud = GetHud();
  if (kind < 0 || !hud) return;
  hud->AddMapIcon(position, kind, project, ZGEOM::RefOf(label));
}

// The counter moves on even when the slot's object is gone or is no text, so null does not only
// mean that the lines have run out.
ZCHAROBJ* CBaseMap::NextObjectiveLine() {
  if (m_usedLines >= m_lineCount) return nullptr;
  return AsCharObj(ZGEOM::GeomOf(m_objectiveLineRefs[m_usedLines++]));
}

// Goes over all the lines found, not just the used ones, and makes NextObjectiveLine start from
// the first again.
void CBaseMap::ClearObjectiveLines() {
  for (int i = 0; i < m_lineCount; ++i) {
    ZCHAROBJ* line = AsCharObj(ZGEOM::GeomOf(m_objectiveLineRefs[i]));
    if (!line) continue;
    line->SetHidden(true);
    line->SetText("");
  }
  m_usedLines = 0;
}

void CBaseMap::StopBriefing() {
  ZLWGameData* data = ZLWGameData::Get();
  if (ZGameOSD* osd = data ? data->GetGameOSD(0) : nullptr) osd->ShowDialogText(nullptr, " ", 0.0f);
  // Sent whether or not the dialog text could be cleared; the two steps do not depend on each
  // other.
  SendFromWindow(ZGEOM::GeomOf(LiveSceneRef("rOSD")), EngineMessageId("Msg_StopBriefing"));
}
