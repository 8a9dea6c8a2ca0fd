/*
 * Shows one sub-zone at a time and lets the player start it, read its objectives or go back.
 * SetMap comes first and fills in the titles, the map model, the camera and the hero's icon; Open
 * then picks the button row and draws the icons from that state. Messages can also bar the start
 * or ask for a briefing, which the frame update speaks after a short delay. Closing with hide
 * lifts the bar and fades the briefing, while closing without it leaves both as they are.
 */
#include "LWGui/zsubzonemap.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwactor.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "LWGui/zspeechsound.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/camera/zcamera.h"
#include "engine/enginedata/sceneref.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeomsound.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwingroup.h"

namespace {

constexpr const char* SubZoneTitleSection = "Menu/GoToAnotherZone/SubZoneTitle";
constexpr const char* ZoneSubTitleSection = "Menu/GoToAnotherZone/ZoneSubTitle";
// Mission labels: centred horizontally, hanging from the top.
constexpr u8 LabelAlign = 0x14;
// The speech group's bit in the sound module's mask of fading groups.
constexpr int SpeechFadeBit = 4;
// The briefing's group and volume, and those while the speech group fades out.
constexpr int BriefingGroup = 2;
constexpr float BriefingVolume = 70.0f;
constexpr int FadingBriefingGroup = 3;
constexpr float FadingBriefingVolume = 90.0f;

// Without a controller the answer is "NA", so callers have a text to compare instead of a null.
const char* LevelZone(ZLWLevelController* controller) {
  return controller ? controller->GetLevelName() : "NA";
}

// A ref that resolves to no geom is passed over, so callers need not check for elements absent
// from the scene.
void SetHidden(u32 ref, bool hidden) {
  if (ZGEOM* geom = ZGEOM::GeomOf(ref)) geom->SetHidden(hidden);
}

// Without a level controller no sub-zone counts as complete.
bool IsZoneComplete(ZLWLevelController* controller, const char* code) {
  return controller && controller->GetProfile()->GetMissions()->IsZoneComplete(code);
}

// The last direct child of the group of exactly the name.
ZGEOM* FindLastChild(ZGEOM* group, const char* name) {
  ZGEOM* found = nullptr;
  ZBaseGeom* node = group ? group->GetNode() : nullptr;
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    ZGEOM* object = child->GetOwner();
    if (object && !std::strcmp(object->GetShownName(), name)) found = object;
  }
  return found;
}

}  // namespace

// Set-up ----------------------------------------------------------------------------------------------

void ZSubZoneMap::ReadRoutineProperties(ZGEOM* owner, DBREAD* reader) {
  // The base map reads its own properties from the stream first; the two rows follow in the order
  // of the list below.
  CBaseMap::ReadRoutineProperties(owner, reader);
  for (u32* ref : {&m_viewOnlyRowRef, &m_noMapRowRef}) {
    // A value of any other type is left unread and the ref keeps what it had.
    if (reader->PeekType() == DBLK_GEOMREF || reader->PeekType() == DBLK_LONG) *ref = u32(reader->GetInt());
  }
}

bool ZSubZoneMap::InHubC08R() {
  ZLWLevelController* controller = LevelController();
  return controller && !std::strcmp(controller->GetLevelName(), "C08R") &&
         !controller->GetIdentity().remappedC09R;
}

bool ZSubZoneMap::InHubC05R() { return !std::strcmp(LevelZone(LevelController()), "C05R"); }

void ZSubZoneMap::OnInit() {
  CBaseMap::OnInit();
  // The zone map finds the window it opens for a chosen sub-zone by this name.
  PublishWindow("SubZoneMap");
  // In these hubs the sub-zone map stands in for the zone map.
  if (InHubC05R() || InHubC08R()) PublishWindow("ZoneMap");
}

void ZSubZoneMap::OnStart() {
  FindMapElements();
  FindSubZoneElements();
}

void ZSubZoneMap::Activate() {
  CBaseMap::Activate();
  // In the two hubs this lookup also runs SetMap again, so a reactivated window is back on the
  // hub's fixed sub-zone.
  if (IsReactivated()) FindSubZoneElements();
}

void ZSubZoneMap::FindSubZoneElements() {
  m_objectivesRef = LiveSceneRef("Objectives");
  // In these hubs this window is itself published as the zone map, so its sub-zone is set here and
  // not by a message from another map.
  if (InHubC08R()) SetMap("C08A");
  if (InHubC05R()) SetMap("C05A");
  m_noMapTextRef = LiveSceneRef("NoMapAvailible");
  // Hidden until ShowPageElements finds that the sub-zone has no map.
  SetHidden(m_noMapTextRef, true);
  m_autoSaveRef = LiveSceneRef("AutoSaveWindow");
  if (CWindowCoordinator* coordinator = Coordinator()) coordinator->mapWindow = ZGEOM::RefOf(GetWindow());
}

// The sub-zone -------------------------------------------------------------------------------------------

void ZSubZoneMap::SetMap(const char* code) {
  // Four characters and the terminator fill the buffer exactly; a longer code is cut, not overrun.
  std::snprintf(m_subZone, sizeof m_subZone, "%s", code);
  ZLWLevelController* controller = LevelController();
  // The start is only ever barred here, not allowed again: a bar set earlier by "Msg_DontLoadMap"
  // survives a change of sub-zone until Close with hide lifts it.
  if (IsZoneComplete(controller, m_subZone) || !std::strcmp(m_subZone, LevelZone(controller)))
    m_canStart = false;
  SetTitleText(Localized(SubZoneTitleSection, m_subZone));
  char area[4];
  // The subtitle belongs to the area, the first three characters: "C02B" gives "C02".
  std::snprintf(area, sizeof area, "%.3s", m_subZone);
  SetSubTitleText(Localized(ZoneSubTitleSection, area));
  m_noMap = !std::strcmp(m_subZone, "C06A") || !std::strcmp(m_subZone, "C09A");
  // The model and hero icon refs keep the values of the sub-zone before; Open tests m_noMap and
  // does not draw from them.
  if (m_noMap) return;
  ZCAMERA* camera = GetZoneCamera();
  // The map models are looked up under the zone camera's parent, by the sub-zone's code as name.
  ZGEOM* model = FindChild(camera ? camera->GetParent() : nullptr, m_subZone);
  m_mapModelRef = ZGEOM::RefOf(model);
  ZVec3 scratch;
  FitCameraToGeom(camera, model, MapMargin(), &scratch, ZoneCameraFov);
  FindHeroIcon(model, m_subZone);
  // PlaceHeroIcon uses the icon without a check of its own, so it must not run when the model has
  // none.
  if (GetHeroIcon()) PlaceHeroIcon(m_subZone);
}

void ZSubZoneMap::FindHeroIcon(ZGEOM* model, const char* code) {
  ZGEOM* icon = FindLastChild(model, "Hero");
  // Stored before the check, so that a model without an icon does not leave the former sub-zone's
  // icon to be moved.
  m_heroIconRef = ZGEOM::RefOf(icon);
  if (!icon) {
    SysCom->SetSource(ZSRC)->Printf("Warning: No Hero Icon found on map for subzone %s", code);
    return;
  }
  // The icon animates while the game is paused under the map.
  if (ZGEOM* window = GetWindow()) window->SendMessage(icon, EngineMessageId("Msg_RunWhenPaused"), 0);
}

// In the sub-zone he plays the hero stands where he is; elsewhere at the sewer entrance he will come
// out of, and nowhere when the profile has none for the sub-zone.
void ZSubZoneMap::PlaceHeroIcon(const char* code) {
  ZGEOM* icon = GetHeroIcon();
  ZLWLevelController* controller = LevelController();
  ZVec3 position = {0.0f, 0.0f, 0.0f};
  ZMat3 orientation;
  orientation.SetIdentity();
  ZGEOM* player = GetPlayerObject();
  // A hub is excluded even if its name matches, and then the sewer entrance decides as for any
  // other sub-zone.
  if (controller && !controller->IsHub() && !std::strcmp(code, controller->GetLevelName()) && player) {
    player->GetWorldMatPos(&orientation, &position);
  } else {
    s32 state = ZSewerControl::StateNoEntrance;
    if (controller) controller->GetProfile()->GetSewers()->GetEntrance(code, &state, &position, &orientation);
    // States from StateFresh to StateNone, both included, hide the icon; any other state uses the
    // position and orientation filled in above.
    if (state >= ZSewerControl::StateFresh && state <= ZSewerControl::StateNone) {
      icon->SetHidden(true);
      return;
    }
  }
  // The source's own height is dropped, so the icon stays above the model however high the hero or
  // the entrance lies.
  icon->SetPos({position.x, IconHeight, position.z});
  // The icon faces against the first row of the orientation, flattened to the ground plane. The
  // identity, with first row (1, 0, 0), gives (-1, 0, 0).
  ZVec3 direction = {-orientation.r[0].x, 0.0f, -orientation.r[0].z};
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  // A row pointing straight up or down has no length on the ground; the test avoids dividing by
  // zero.
  if (length != 0.0f) direction = {direction.x / length, 0.0f, direction.z / length};
  ZMat3 turned;
  Mat3FromDirection(turned, &direction, nullptr);
  icon->SetMat(turned);
}

// Messages and commands ---------------------------------------------------------------------------------

int ZSubZoneMap::OnMessage(u16 message, uword data) {
  // Handed on before any comparison, so that message 0 cannot match one of the ids looked up by
  // name below.
  if (message == 0) return CBaseMap::OnMessage(message, data);
  if (message == EngineMessageId("Msg_DontLoadMap")) {
    // Holds for the coming Open and later ones, until the window is closed with hide.
    m_canStart = false;
  } else if (message == EngineMessageId("Msg_SetMap")) {
    // Only a zone code of exactly four characters is taken.
    const char* code = ZMsgRecord<const char>::From(data);
    // The bounded length reads at most five characters. "C02B" counts 4 and is taken; "C02" counts
    // 3 and "C02RB" counts 5, and both are refused.
    if (code && strnlen(code, ZoneCodeSize) == ZoneCodeSize - 1)
      SetMap(code);
    else
      SysCom->SetSource(ZSRC)->Printf("ZSubZoneMap::Command, Msg_SetMap corrupted data");
  } else if (message == EngineMessageId("Msg_OpenWindow")) {
    SetMap(LevelZone(LevelController()));
    m_canStart = false;
    // Pushed after the sub-zone and the start flag are set, because Open chooses the button row
    // and the icons from them.
    if (ZWINDOWS* system = GetWindowSystem()) system->PushWindow(GetWindow());
    if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(true);
    if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(true);
  } else if (message == EngineMessageId("Msg_Brief")) {
    // This just marks the briefing as wanted. PlayMapBriefing speaks it from the frame update, and
    // Open withdraws it for a completed sub-zone.
    m_briefPending = true;
  } else {
    return CBaseMap::OnMessage(message, data);
  }
  return 0;
}

bool ZSubZoneMap::OnCommand(u32 id) {
  // A command that arrives while the window is busy is dropped, not kept for later.
  if (IsBusy()) return false;
  if (id == CommandStart) {
    Start();
    return true;
  }
  if (id == CommandObjectives) {
    ToObjectives();
    return true;
  }
  return CBaseMap::OnCommand(id);
}

void ZSubZoneMap::Start() {
  // The button row normally hides the start button in this case; the test also covers a direct
  // call.
  if (!m_canStart) return;
  ZLWLevelController* controller = LevelController();
  if (controller && controller->IsHub()) {
    // In C08R every sub-zone starts with the area's cut-sequence scene.
    GoToLevel(InHubC08R() ? "MC09" : m_subZone);
  } else {
    // The next level is set before either way out, the auto-save window or the direct store and
    // leave.
    if (controller) controller->SetNextLevel(m_subZone);
    StopMapBriefing();
    // With auto-save on, this method neither stores the profile nor leaves the level itself; it
    // passes the auto-save window to RequestClose. Otherwise the profile is stored first and the
    // level left after it.
    if (IsAutoSaveEnabled()) {
      RequestClose(m_autoSaveRef);
    } else {
      if (controller) controller->GetProfile()->Store(false);
      LeaveForNextLevel();
    }
  }
  // The map leaves without a closing transition.
  OnCloseFinished();
  SetStatus(STATUS_CLOSED);
}

void ZSubZoneMap::ToObjectives() {
  ZGEOM* objectives = ZGEOM::GeomOf(m_objectivesRef);
  ZGEOM* window = GetWindow();
  if (!objectives || !window) return;
  ZMsgRecord<const char> record(m_subZone);
  // The code is sent before the page is pushed, since the page builds its lines for that sub-zone
  // when it opens.
  window->SendMessage(objectives, EngineMessageId("Msg_SetMap"), record.Data());
  if (ZWINDOWS* system = GetWindowSystem()) system->PushWindow(objectives);
}

// Open and close ----------------------------------------------------------------------------------------

bool ZSubZoneMap::Open(u32 id, bool show) {
  CBaseMap::Open(id, show);
  if (!HasMap()) return false;
  // The row is chosen from m_canStart and m_noMap, which SetMap and the messages have settled by
  // now.
  LayoutButtonRows();
  ShowPageElements();
  EnableCamera(m_zoneCamRef);
  CentreNoMapText();
  if (m_noMap) {
    if (ZOnScreenDisplay* hud = GetHud()) hud->SetMode(ZOnScreenDisplay::ModeText);
  } else {
    DrawSubZoneMap();
  }
  if (show) OnShown();
  // Must follow OnShown, which in a hub marks a briefing as wanted at each showing; a completed
  // sub-zone gets none.
  if (IsZoneComplete(LevelController(), m_subZone)) m_briefPending = false;
  SetHidden(m_numbersRef, false);
  return false;
}

// The three rows stand at the same place; the one shown says what the player may do.
void ZSubZoneMap::LayoutButtonRows() {
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  // On a 640 by 480 screen the rows stand at (60, 440), or at triple width at TripleMargin * 640
  // across and 465 down.
  const ZVec3 at = IsTripleWidth() ? ZVec3{TripleMargin * width, height - 15.0f, 0.0f}
                                   : ZVec3{60.0f, height - 40.0f, 0.0f};
  for (u32 ref : {m_buttonRowRef, m_viewOnlyRowRef, m_noMapRowRef}) {
    ZWINGROUP* row = AsWinGroup(ZGEOM::GeomOf(ref));
    if (!row) continue;
    CentreRow(row, false);
    // The row keeps its own depth; just its place on the screen is changed.
    row->SetPos({at.x, at.y, row->GetNode()->GetPos().z});
    row->SetHidden(true);
  }
  // The start is asked first: a sub-zone without a map that may be started shows the start row,
  // not the no-map row.
  const u32 shown = m_canStart ? m_buttonRowRef : m_noMap ? m_noMapRowRef : m_viewOnlyRowRef;
  ZGEOM* row = ZGEOM::GeomOf(shown);
  if (!row) return;
  row->SetHidden(false);
  ZGEOM* back = FindChild(row, "Back");
  if (ZWINDOWS* system = GetWindowSystem(); system && back) system->SetFocus(back);
}

void ZSubZoneMap::ShowPageElements() {
  // The bars appear on the page without a map, the grid and the page number on the page with one.
  SetHidden(m_barsRef, !m_noMap);
  SetHidden(m_gridMeshRef, m_noMap);
  SetHidden(m_infoTextRef, m_noMap);
  if (ZCHAROBJ* info = AsCharObj(ZGEOM::GeomOf(m_infoTextRef))) {
    char text[128];
    std::snprintf(text, sizeof text, "%s 1/2", Localized("Menu/HelpText", "Page"));
    info->SetText(text);
  }
  SetHidden(m_noMapTextRef, !m_noMap);
}

// The text stands in the middle of the screen, whatever its parent's place.
void ZSubZoneMap::CentreNoMapText() {
  ZGEOM* text = ZGEOM::GeomOf(m_noMapTextRef);
  ZGEOM* parent = text ? text->GetParent() : nullptr;
  if (!text) return;
  // Positions are relative to the parent, so its place is taken off. On a 640 by 480 screen with
  // the parent at (100, 50) the text goes to (220, 190).
  const ZVec3 at = parent ? parent->GetNode()->GetPos() : ZVec3{0.0f, 0.0f, 0.0f};
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  text->SetPos({width / 2.0f - at.x, height / 2.0f - at.y, 0.0f});
}

void ZSubZoneMap::OnShown() {
  ZLWLevelController* controller = LevelController();
  if (controller && controller->IsHub()) {
    if (ZSoundDllBase* sound = EngineSoundModule()) sound->StopSoundObjects(-2);
    // A briefing running in the hub is stopped once, by the first map that opens over it.
    if (m_stopBriefingPending) {
      m_stopBriefingPending = false;
      StopBriefing();
    }
    // In a hub every showing asks for the briefing; elsewhere it takes a "Msg_Brief".
    m_briefPending = true;
  }
  // PlayMapBriefing measures its delay from here, so a return to the window without show does not
  // restart it.
  m_openTime = Now();
}

bool ZSubZoneMap::Close(u32 id, bool hide) {
  CBaseMap::Close(id, hide);
  // Without hide the start flag and a briefing being spoken are left alone, so the same sub-zone
  // can be opened again in the same state.
  if (hide) {
    m_canStart = true;
    StopMapBriefing();
  }
  SetHidden(m_noMapTextRef, true);
  // A briefing that has not begun is dropped even without hide.
  m_briefPending = false;
  DisableCamera(m_zoneCamRef);
  return false;
}

// The display's icons -------------------------------------------------------------------------------------

void ZSubZoneMap::DrawSubZoneMap() {
  AddMissionIcons();
  // The followers' positions belong to the level being played, so they make sense on that level's
  // map alone.
  if (!std::strcmp(m_subZone, LevelZone(LevelController()))) AddSquadIcons();
  if (!CProfileStore::GetLong("DEMO2A")) AddSewerIcons();
}

void ZSubZoneMap::AddMissionIcons() {
  ZLWLevelController* controller = LevelController();
  ZGEOM* model = GetMapModel();
  if (!controller || !model) return;
  // Emptied first, so that the loop below has no missions if nothing is filled in.
  CZoneMissionList list = {};
  controller->GetProfile()->GetZoneMissionList(m_subZone, &list);
  // In C05A a mission counts as done by its own value alone.
  const bool allCount = list.allDone && std::strcmp(m_subZone, "C05A") != 0;
  // The X is replaced by the area's digit: "C02B" looks its labels up in "C02RB/MapLabels".
  char section[] = "C0XRB/MapLabels";
  section[2] = m_subZone[2];
  for (int i = 0; i < list.count && i < CZoneMissionList::Capacity; ++i) {
    ZGEOM* icon = FindChild(model, GetIconName(list.markers[i]));
    if (!icon) continue;
    const ZVec3 position = WorldPositionOf(icon);
    ZCHAROBJ* label = nullptr;
    // Once the objective lines are used up no text is looked up, but the mission still gets its
    // icon.
    const char* text = GetUsedLines() < GetLineCount() ? Localized(section, list.names[i]) : nullptr;
    // A mission without a label text of its own gets none.
    if (text && list.names[i] && std::strcmp(text, list.names[i]) != 0) {
      label = NextObjectiveLine();
      if (label) {
        label->SetText(text);
        label->SetHidden(false);
        label->SetAlign(LabelAlign);
      }
    }
    AddMapIcon(list.markers[i], position, list.values[i] != 0 || allCount, 1, label);
  }
}

// Each follower's icon is placed through the hero's icon, so that it stands at the icons' height in
// the model's frame.
void ZSubZoneMap::AddSquadIcons() {
  auto* hero = dynamic_cast<ZLWHERO*>(GetPlayerObject());
  ZGEOM* icon = GetHeroIcon();
  if (!hero || !icon) return;
  const ZVec3 home = icon->GetNode()->GetPos();
  for (int i = 0; i < hero->GetFollowerCount(); ++i) {
    ZLWActor* follower = hero->GetFollower(i);
    if (!follower) continue;
    const ZVec3 at = WorldPositionOf(follower);
    icon->SetPos({at.x, IconHeight, at.z});
    const s32 status = follower->GetSquadStatus();
    // A status outside 1 to 5, such as 0, gives NoMapIcon.
    const s32 type = status >= 1 && status <= 4 ? SquadIcon : status == 5 ? WoundedIcon : NoMapIcon;
    AddMapIcon(type, WorldPositionOf(icon), false, 1, nullptr);
  }
  // The hero's icon served as a probe in the loop; without this it would stay at the last
  // follower's place.
  icon->SetPos(home);
}

void ZSubZoneMap::AddSewerIcons() {
  ZGEOM* model = GetMapModel();
  // The names are fixed and each is optional, so a model may hold any number of them up to five.
  for (const char* name : {"IconSewer", "IconSewer_02", "IconSewer_03", "IconSewer_04", "IconSewer_05"}) {
    if (ZGEOM* icon = FindChild(model, name)) AddMapIcon(SewerIcon, WorldPositionOf(icon), false, 1, nullptr);
  }
}

// Frames and the briefing ---------------------------------------------------------------------------------

void ZSubZoneMap::OnFrameUpdate() {
  CBaseWindow::OnFrameUpdate();
  // Repeated each frame once the layout is settled, so the text stays in the middle if its parent
  // moves.
  if (!IsLayoutPending() && m_noMap) CentreNoMapText();
  PlayMapBriefing();
}

void ZSubZoneMap::PlayMapBriefing() {
  // Opened at 10.0 seconds, the window speaks from 10.5 on.
  if (!m_briefPending || Now() - m_openTime < BriefingDelay) return;
  // Cleared before the lookups, so a sub-zone without a recorded briefing is tried once and not at
  // every frame.
  m_briefPending = false;
  // "C02B" speaks section "C02RB/MapBriefing", key "C02B_MapBriefing_01".
  char section[] = "C0XRB/MapBriefing";
  char key[] = "C0XX_MapBriefing_01";
  section[2] = key[2] = m_subZone[2];
  key[3] = m_subZone[3];
  const u32 wave = FindLocalizedSound(section, key);
  ZGEOM* player = GetPlayerObject();
  ZSoundDllBase* module = EngineSoundModule();
  // Each of the three is needed: the sound to play, the player who carries it and the module that
  // tells the fading groups.
  if (!wave || !player || !module) return;
  m_briefingSound = player->AddSound3D(nullptr, {0.0f, 0.0f, 0.0f}, wave, SOUNDKIND_QUIET, 0, 0);
  // While speech is fading the briefing goes to another group at a higher volume, 90 instead of
  // 70.
  const bool speechFading = (module->GetFadeGroups() & SpeechFadeBit) != 0;
  ZSpeechSound::Mark(m_briefingSound, speechFading ? FadingBriefingGroup : BriefingGroup,
                     speechFading ? FadingBriefingVolume : BriefingVolume);
}

void ZSubZoneMap::StopMapBriefing() { ZSpeechSound::FadeOut(m_briefingSound, Now()); }
