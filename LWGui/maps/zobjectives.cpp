/*
 * Runs the objectives page, which lists a zone's missions under a summary and closes with a legend
 * of map symbols. Msg_SetMap delivers the zone code, and SetMap turns it into title, subtitle and
 * summary; this has to happen before Open, which shows those texts and measures the summary. Open
 * then fills the page from top to bottom through the shared m_cursor: PlaceSummary sets it, and
 * AddMissionLines and AddLegend move it down with each AddLine. The lines come from the base map's
 * limited pool, so missions take theirs before the legend. Close puts the normal paper back for
 * the next opening.
 */
#include "LWGui/zobjectives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zlineobj.h"
#include "engine/zwindows/zwindows.h"

namespace {

constexpr const char* HelpSection = "Menu/HelpText";
// Mission lines: left aligned, vertically centred on the icon.
constexpr u8 LineAlign = 0x41;
constexpr s32 LineGap = -6;
// The text of a line starts this far right of its icon.
constexpr float TextIndent = 30.0f;
// The wide paper's background margin.
constexpr float WideBackgroundMargin = 0.09f;
constexpr float BackgroundShift = -0.08f;
// The summary starts this far right of the margin; the first line comes this far below each of its
// text lines, and this much more.
constexpr float SummaryIndent = 20.0f;
constexpr float SummaryLineHeight = 22.0f;
constexpr float SummaryGap = 10.0f;
constexpr float WrapReserve = 50.0f;

struct LegendEntry {
  const char* key;
  s32 iconType;
};
// The order matters: AddLegend takes entries from the front, so a count of one shows the hero
// alone.
constexpr LegendEntry Legend[] = {{"Hero", 18}, {"LarkspurWardenPos", 17}, {"WoundedLarkspurWardenPos", 16}};

const char* LevelZone(ZLWLevelController* controller) {
  return controller ? controller->GetLevelName() : "NA";
}

void SetHidden(u32 ref, bool hidden) {
  if (ZGEOM* geom = ZGEOM::GeomOf(ref)) geom->SetHidden(hidden);
}

}  // namespace

// Set-up ----------------------------------------------------------------------------------------------

void ZObjectives::OnInit() {
  CBaseMap::OnInit();
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped("Objectives", s32(ZGEOM::RefOf(GetWindow())), COMTYPE_GEOMREF);
}

// The page lookups search below m_backgroundRef, which FindMapElements has to set first.
void ZObjectives::OnStart() {
  FindMapElements();
  FindPageElements();
}

// During OnInit the base leaves the reactivated flag alone, so the page lookups wait for OnStart;
// after a load they run here.
void ZObjectives::Activate() {
  CBaseMap::Activate();
  if (IsReactivated()) FindPageElements();
}

void ZObjectives::FindPageElements() {
  const u32 window = ZGEOM::RefOf(GetWindow());
  // Published again because this also runs after a load, when OnInit's entry may be out of date.
  if (ZEngineDataBase* database = EngineDataBase())
    database->GetSceneCom()->SetLongTyped("Objectives", s32(window), COMTYPE_GEOMREF);
  if (CWindowCoordinator* coordinator = Coordinator()) coordinator->objectivesWindow = window;
  // FindMapElements clears the help group, so the page's own can only be set after it.
  SetHelpGroup("HelpGroup8");
  m_textAnchorRef = ZGEOM::RefOf(FindChild(ZGEOM::GeomOf(m_backgroundRef), "text"));
  m_backRef = ZGEOM::RefOf(FindChild(ZGEOM::GeomOf(m_buttonRowRef), "Back"));
  SetHidden(m_backgroundWideRef, true);
  SetHidden(m_paperOverlayWideRef, true);
}

// Messages and keys ------------------------------------------------------------------------------------

int ZObjectives::OnMessage(u16 message, uword data) {
  if (message == 0 || message != EngineMessageId("Msg_SetMap")) return CBaseMap::OnMessage(message, data);
  // Only a zone code of exactly four characters is taken.
  const char* code = ZMsgRecord<const char>::From(data);
  // strnlen reads at most ZoneCodeSize bytes, so an overlong code is refused without being read to
  // its end. The message counts as handled either way.
  if (code && strnlen(code, ZoneCodeSize) == ZoneCodeSize - 1) SetMap(code);
  return 0;
}

void ZObjectives::SetMap(const char* code) {
  std::snprintf(m_zone, sizeof m_zone, "%s", code);
  SetTitleText(Localized("Menu/GoToAnotherZone/SubZoneTitle", m_zone));
  // The area is the zone code without its last letter: "C02A" gives "C02".
  char area[4];
  std::snprintf(area, sizeof area, "%.3s", m_zone);
  SetSubTitleText(Localized("Menu/GoToAnotherZone/ZoneSubTitle", area));
  // The summary lies in the briefing texts of the level's hub ("C02A" gives "C02RB/Briefing").
  const char* level = LevelZone(LevelController());
  char section[32];
  std::snprintf(section, sizeof section, "%sB/Briefing", level);
  // Index 3 holds the level's letter: "C02AB/Briefing" becomes "C02RB/Briefing".
  if (std::strlen(section) > 3) section[3] = 'R';
  char key[32];
  std::snprintf(key, sizeof key, "%s_Summary", m_zone);
  ZCHAROBJ* summary = AsCharObj(ZGEOM::GeomOf(m_objectiveTextRef));
  if (!summary) return;
  if (!std::strcmp(level, "C01A")) {
    summary->SetText(" ");
    return;
  }
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  // The same margin that Open passes to PlaceSummary. At 1280 pixels and 0.125 the summary wraps
  // at 0.75 * 1280 = 960.
  const float margin = IsTripleWidth() ? TripleMargin : NormalMargin;
  if (auto* wrapped = dynamic_cast<ZLINEOBJ*>(summary))
    wrapped->SetWrapWidth(s32((1.0f - 2.0f * margin) * width));
  summary->SetText(Localized(section, key));
}

bool ZObjectives::OnKey(u32 key) {
  // Left and right leave the page just as back does. Other keys go straight to CBaseWindow, since
  // the back key CBaseMap would handle is already taken here.
  if (key != WINKEY_LEFT && key != WINKEY_RIGHT && key != KeyBack) return CBaseWindow::OnKey(key);
  if (ZWINDOWS* system = GetWindowSystem()) system->PopWindow();
  return false;
}

// Open and close ----------------------------------------------------------------------------------------

bool ZObjectives::Open(u32 id, bool show) {
  // The base clears the icons and objective lines, so the page can add its own only after this
  // call.
  CBaseMap::Open(id, show);
  if (!HasMap()) return false;
  m_openedWithShow = show;
  ShowPageTexts();
  // Has to come before PlaceSummary, which projects through the background camera that this call
  // may refit.
  float margin = UseWidePaper();
  if (IsTripleWidth()) margin = TripleMargin;
  PlaceSummary(margin);
  AddMissionLines();
  AddLegend();
  SetHidden(m_gridMeshRef, true);
  SetHidden(m_barsRef, false);
  if (ZOnScreenDisplay* hud = GetHud()) hud->SetMode(ZOnScreenDisplay::ModeMap);
  ZWINDOWS* system = GetWindowSystem();
  if (ZGEOM* back = ZGEOM::GeomOf(m_backRef); back && system) system->SetFocus(back);
  return false;
}

void ZObjectives::ShowPageTexts() {
  SetHidden(m_infoTextRef, false);
  SetHidden(m_objectiveTextRef, false);
  SetHidden(m_numbersRef, true);
  if (ZCHAROBJ* info = AsCharObj(ZGEOM::GeomOf(m_infoTextRef))) {
    char text[128];
    std::snprintf(text, sizeof text, "%s 2/2", Localized(HelpSection, "Page"));
    info->SetText(text);
  }
}

// With the wide-screen option the page lies on the wide paper; the margin of the lines stays normal.
float ZObjectives::UseWidePaper() {
  // Without the option the fit made by LayoutCameras for the normal paper still holds.
  if (!IsWideScreenOption()) return NormalMargin;
  ZVec3 scratch;
  FitCameraToGeom(GetOverlayCamera(), FindChild(ZGEOM::GeomOf(m_paperOverlayWideRef), "Bars"), NormalMargin,
                  &scratch, 0.0f);
  ZCAMERA* background = GetBackgroundCamera();
  FitCameraToGeom(background, ZGEOM::GeomOf(m_backgroundWideRef), WideBackgroundMargin, &m_backgroundExtent,
                  0.0f);
  SetHidden(m_backgroundRef, true);
  SetHidden(m_paperOverlayRef, true);
  SetHidden(m_backgroundWideRef, false);
  SetHidden(m_paperOverlayWideRef, false);
  // The fit above sets the camera's position anew, so the shift must follow it and does not add up
  // over several openings.
  ShiftCamera(background, BackgroundShift * m_backgroundExtent.z);
  return NormalMargin;
}

void ZObjectives::PlaceSummary(float margin) {
  ZCHAROBJ* summary = AsCharObj(ZGEOM::GeomOf(m_objectiveTextRef));
  const char* text = summary && summary->GetText() ? summary->GetText() : "";
  // Rows are counted by line breaks: two breaks make three rows and move the cursor down by 3 * 22
  // + 10 = 76.
  const int rows = 1 + int(std::count(text, text + std::strlen(text), '\n'));
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  ZGEOM* anchor = ZGEOM::GeomOf(m_textAnchorRef);
  m_cursor =
      anchor ? ProjectToScreen(GetBackgroundCamera(), WorldPositionOf(anchor)) : ZVec3{0.0f, 0.0f, 0.0f};
  m_cursor.z = 0.0f;
  // Only the height of the projected anchor is used; x comes from the margin.
  m_cursor.x = margin * width;
  if (summary) summary->SetPos(m_cursor);
  m_cursor.x += SummaryIndent;
  m_cursor.y += float(rows) * SummaryLineHeight + SummaryGap;
  m_lineSpacing = MissionSpacing;
  // At 1280 pixels and margin 0.125 this leaves 1280 - (320 + 50) = 910.
  m_wrapWidth = width - (2.0f * margin * width + WrapReserve);
}

void ZObjectives::AddMissionLines() {
  ZLWLevelController* controller = LevelController();
  // An empty zone means that no valid code has arrived yet, so there is nothing to list.
  if (!controller || !m_zone[0]) return;
  CZoneMissionList list = {};
  controller->GetProfile()->GetZoneMissionList(m_zone, &list);
  // The missions' texts lie in the area hub's targets ("C0XRB/Targets").
  char section[] = "C0XRB/Targets";
  // The area's digit completes the section: zone "C03B" gives "C03RB/Targets".
  section[2] = m_zone[2];
  // In C05A a mission counts as done by its own value alone.
  const bool allCount = list.allDone && std::strcmp(m_zone, "C05A") != 0;
  for (int i = 0; i < list.count && i < CZoneMissionList::Capacity; ++i) {
    // A mission without a map icon gets no line either.
    if (list.markers[i] == NoMapIcon) continue;
    AddLine(list.markers[i], list.values[i] != 0 || allCount, Localized(section, list.names[i]));
  }
}

void ZObjectives::AddLegend() {
  ZLWLevelController* controller = LevelController();
  const char* level = LevelZone(controller);
  // The third character is the area's digit: "C02A" passes, while "C05A" gets no legend.
  if (!controller || std::strlen(level) < 4 || level[2] >= '4') return;
  int entries = std::strcmp(level, "C01A") ? 3 : 1;
  // In a hub the sewer entrance's state replaces the count above: a state from StateFresh to
  // StateNone gives no legend, any other just the hero. The position and orientation go unused.
  if (controller->IsHub()) {
    s32 state = ZSewerControl::StateNone;
    ZVec3 position = {0.0f, 0.0f, 0.0f};
    ZMat3 orientation;
    controller->GetProfile()->GetSewers()->GetEntrance(m_zone, &state, &position, &orientation);
    entries = state >= ZSewerControl::StateFresh && state <= ZSewerControl::StateNone ? 0 : 1;
  }
  m_lineSpacing = LegendSpacing;
  for (int i = 0; i < entries; ++i) AddLine(Legend[i].iconType, false, Localized(HelpSection, Legend[i].key));
}

void ZObjectives::AddLine(s32 iconType, bool done, const char* text) {
  // Tested before the icon is added, so that no icon is left standing without a line.
  if (GetUsedLines() >= GetLineCount()) return;
  // Project is 0 because the cursor already holds screen pixels, not a world point.
  AddMapIcon(iconType, m_cursor, done, 0, nullptr);
  ZCHAROBJ* line = NextObjectiveLine();
  if (line) {
    if (auto* wrapped = dynamic_cast<ZLINEOBJ*>(line)) wrapped->SetWrapWidth(s32(m_wrapWidth));
    line->SetLineSpacing(LineGap);
    line->SetText(text);
    line->SetHidden(false);
    line->SetPos({m_cursor.x + TextIndent, m_cursor.y, 0.0f});
    line->SetAlign(LineAlign);
  }
  // Moves on even without a text object, as the icon already fills this row.
  m_cursor.y += float(m_lineSpacing);
}

bool ZObjectives::Close(u32 id, bool hide) {
  CBaseMap::Close(id, hide);
  if (!HasMap()) return false;
  if (ZOnScreenDisplay* hud = GetHud()) hud->ClearMapIcons();
  // Undoes both UseWidePaper and the grid hiding in Open, whichever layout was in use.
  for (u32 ref : {m_gridMeshRef, m_backgroundRef, m_paperOverlayRef}) SetHidden(ref, false);
  for (u32 ref : {m_backgroundWideRef, m_paperOverlayWideRef}) SetHidden(ref, true);
  return false;
}

void ZObjectives::OnMapViewDraw(ZViewDrawContext* view, s32 mapType) {
  if (!IsOpen()) return;
  if (!IsWideScreenOption()) {
    CBaseMap::OnMapViewDraw(view, mapType);
    return;
  }
  // The wide layout keeps the normal margin here, in line with UseWidePaper, where the base would
  // take 0.23. PlaceTitleColumn clears the pending flag, so this happens once per Open.
  if (mapType == MapTypeText && IsLayoutPending()) PlaceTitleColumn(NormalMargin);
}
