/*
 * Runs many different menus from one window class: a mode number read from the scene decides what
 * happens at start, on each frame, on open and close and on a focus change. The properties take
 * effect in SetUp, which Activate calls. The focus targets are the buttons AlignAll gathers into a
 * column; the link targets are the windows they lead to or, in the selector, the pictures shown
 * for them. A "DataSelected" message stores a link that the next Open turns into focus. OnCommand
 * sorts the commands, whose helpers close towards another window, change the level or act on the
 * hero.
 */
#include "LWGui/zwindowlinkmenu.h"

#include <cstdio>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwhero.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zcontrolplaces.h"
#include "engine/zwindows/zwindow.h"
#include "engine/zwindows/zwindows.h"

namespace {

constexpr const char* PressStartMapName = "PressStart";
constexpr float ListenPriority = 10.0f;
// The demo end: the hero can no longer be hurt or seen, the music and effects fade.
constexpr const char* DemoEndWindowName = "SubzoneCompletedDemo";
constexpr int DemoEndFadeGroups = 5;
constexpr float DemoEndFadeSeconds = 4.0f;
constexpr u32 AllHideReasons = 0xFFFFFFFF;
// The sub-zone value of an area's last sub-zone.
constexpr s32 LastSubZone = -3;
constexpr s32 PressStartStartupParam = 0;
constexpr s32 ModeThreeStartupParam = 5;

// The third action names the first two as its parts, so PressStartFired has to ask about that one
// alone. The null entry ends the table.
const ZInputActionDesc PressStartActions[] = {
    {ZWINDOW_LinkMenu::StartGameKeyAction, ACTIVATION_PRESS, "K_RETURN", "0", "0", nullptr, 0},
    {ZWINDOW_LinkMenu::StartGamePadAction, ACTIVATION_PRESS, "GC1_START", "0", "0", nullptr, 0},
    {ZWINDOW_LinkMenu::StartGameAction, ACTIVATION_PRESS, "0", "0", "StartGameKey+StartGamePad", nullptr,
     ACTIONDESC_GROUP},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class PressStartReceiver : public ZActionMapReceiver {
 public:
  const ZInputActionDesc* GetActionTable() override { return PressStartActions; }
  bool StartsEnabled() override { return true; }
};

// Lives as long as the program, so the pointer handed to AddActionMap stays valid after the menu
// that registered it is gone.
PressStartReceiver g_pressStartReceiver;

// "DEMO9A" does not count as a running demo here, neither for the demo's end state nor for the hub
// button.
bool DemoRunning() { return CProfileStore::GetLong("DEMO2A") != 0 || CProfileStore::GetLong("DEMO7A") != 0; }

const char* CurrentZone(ZLWLevelController* controller) {
  return controller ? controller->GetLevelName() : "NA";
}

// The geom must be resolved already; for the column, CollectButtons sees to that.
bool IsInactive(ZGEOM* geom) { return geom->GetNode()->Has(ZBaseGeom::Inactive); }

// Zero stands for "no control", but it is also the command of the first link.
u32 CommandOf(ZGEOM* geom) {
  ZCONTROL* control = AsControl(geom);
  return control ? u32(control->GetValue()) : 0;
}

// Text that does not fit is cut and still terminated. Null becomes an empty string, which for the
// published name means that SetUp publishes nothing.
void CopyText(char* out, const char* text) {
  snprintf(out, ZWINDOW_LinkMenu::TextSize, "%s", text ? text : "");
}

}  // namespace

// Set-up ------------------------------------------------------------------------------------------------

void ZWINDOW_LinkMenu::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The reads follow the order of the stored properties; moving one would shift every value after
  // it.
  for (u32& ref : m_focusTargets) ref = u32(reader->GetInt());
  for (u32& ref : m_linkTargets) ref = u32(reader->GetInt());
  m_dataSelectedTarget = u32(reader->GetInt());
  CopyText(m_backgroundName, reader->GetString());
  CopyText(m_publishedName, reader->GetString());
  m_canPop = reader->GetInt();
  m_helpGroupKind = reader->GetInt();
  m_mode = reader->GetInt();
}

void ZWINDOW_LinkMenu::CopyFrom(ZEventBase* other) {
  // Only the properties are taken over: the selection, the action map and the column stay each
  // menu's own. A source of another class skips this and still reaches the base.
  if (auto* menu = dynamic_cast<ZWINDOW_LinkMenu*>(other)) {
    memcpy(m_focusTargets, menu->m_focusTargets, sizeof m_focusTargets);
    memcpy(m_linkTargets, menu->m_linkTargets, sizeof m_linkTargets);
    m_dataSelectedTarget = menu->m_dataSelectedTarget;
    memcpy(m_backgroundName, menu->m_backgroundName, sizeof m_backgroundName);
    memcpy(m_publishedName, menu->m_publishedName, sizeof m_publishedName);
    m_canPop = menu->m_canPop;
    m_helpGroupKind = menu->m_helpGroupKind;
    m_mode = menu->m_mode;
  }
  CBaseWindow::CopyFrom(other);
}

void ZWINDOW_LinkMenu::OnInit() {
  // The base's init ends in Activate, which sets the menu up.
  CBaseWindow::OnInit();
}

void ZWINDOW_LinkMenu::Activate() {
  CBaseWindow::Activate();
  // Runs at every activation and not just the first, so SetUp has to bear being repeated.
  SetUp();
  if (m_mode == ModeInGameMenu) RegisterInGameMenu();
}

void ZWINDOW_LinkMenu::SetUp() {
  SetCanPop(m_canPop != 0);
  if (!m_canPop) {
    // The button goes out of use together with the pop, so it does not offer a way back that
    // CommandBack would ignore.
    if (ZCONTROL* back = GetBackButton()) back->Deactivate();
  }
  static constexpr const char* HelpGroups[] = {"HelpGroup1", "HelpGroup2", "HelpGroup3", "HelpGroup4",
                                               "HelpGroup5"};
  // The kind counts from 1: 3 takes index 2, "HelpGroup3". Anything outside 1 to 5 leaves the
  // window without a help group.
  SetHelpGroup(m_helpGroupKind >= 1 && m_helpGroupKind <= 5 ? HelpGroups[m_helpGroupKind - 1] : nullptr);
  SetStatusLayout(STATUS_CLOSED, true);
  // -1 means no link is selected, so an activation forgets an earlier "DataSelected".
  m_selectedLink = -1;
  ShowBackground(m_backgroundName);
  if (m_publishedName[0]) PublishWindow(m_publishedName);
}

void ZWINDOW_LinkMenu::RegisterInGameMenu() {
  if (CWindowCoordinator* coordinator = Coordinator()) coordinator->menuWindow = ZGEOM::RefOf(GetWindow());
}

void ZWINDOW_LinkMenu::OnStart() {
  // Repeats the step of Activate, so a coordinator that was not there yet at that time still
  // learns of the menu.
  if (m_mode == ModeInGameMenu) RegisterInGameMenu();
  if (m_mode == ModeFirstWindow) {
    // The first window pushes itself from OnFrameUpdate, so without frame updates it would not
    // appear.
    EnableFrameUpdates(true);
    LayoutBars();
  }
}

// Frames ------------------------------------------------------------------------------------------------

void ZWINDOW_LinkMenu::OnFrameUpdate() {
  CBaseWindow::OnFrameUpdate();
  if (m_mode == ModeFirstWindow) {
    if (ZWINDOWS* system = GetWindowSystem()) system->PushWindow(GetWindow());
    // Makes the push happen once; later frames treat the window as a plain menu.
    m_mode = ModePlain;
  }
  if (IsBusy()) return;
  if (m_mode == ModePressStart && PressStartFired()) {
    // Let go before the close is requested: with the pointer null, PressStartFired stays false on
    // the frames until the window is gone.
    ReleasePressStart();
    RequestClose(m_linkTargets[0]);
  } else if (m_mode == ModePlayers && IsOpen()) {
    UpdatePlayerButtons();
  }
}

bool ZWINDOW_LinkMenu::PressStartFired() {
  ZInputActions* actions = EngineInputActions();
  // The kept pointer is used only while the input system still lists that same map under the name.
  // This check has to come before the pointer is followed, since a map released elsewhere would
  // leave it stale.
  if (!actions || !m_pressStartMap || actions->FindActionMap(PressStartMapName) != m_pressStartMap)
    return false;
  ZInputActionBase* start = m_pressStartMap->FindAction(StartGameAction);
  return start && actions->IsActive(start);
}

void ZWINDOW_LinkMenu::ReleasePressStart() {
  ZInputActions* actions = EngineInputActions();
  // A map that is no longer the registered one is forgotten without a release. Either way the
  // pointer ends up null, which lets the next Open add a map again.
  if (actions && m_pressStartMap && actions->FindActionMap(PressStartMapName) == m_pressStartMap)
    actions->ReleaseActionMap(m_pressStartMap);
  m_pressStartMap = nullptr;
}

bool ZWINDOW_LinkMenu::UpdatePlayerButtons() {
  const u32 connected = SysInput ? SysInput->GetConnectedControllers() : 0;
  // With no controller connected, or no input system, there is no player to choose and the window
  // closes. False tells Open to leave the focus alone.
  if (connected == 0) {
    RequestClose(0);
    return false;
  }
  // Only changes of state are applied: enabling again would take the focused button's look away.
  for (int i = 0; i < PlayerCount; ++i) {
    ZCONTROL* button = AsControl(ZGEOM::GeomOf(m_focusTargets[i]));
    if (!button) continue;
    // Bit i belongs to button i: a mask of binary 101 turns the first and third buttons on and the
    // second off.
    const bool on = (connected >> i) & 1u;
    if (on && button->IsDisabled()) button->Enable();
    if (!on && !button->IsDisabled()) button->Disable();
  }
  return true;
}

// Relies on UpdatePlayerButtons having just brought the disabled states up to date. When no button
// is enabled the focus stays where it is.
void ZWINDOW_LinkMenu::FocusFirstPlayerButton() {
  ZWINDOWS* system = GetWindowSystem();
  for (int i = 0; system && i < PlayerCount; ++i) {
    ZCONTROL* button = AsControl(ZGEOM::GeomOf(m_focusTargets[i]));
    if (button && !button->IsDisabled()) {
      system->SetFocus(button);
      return;
    }
  }
}

// Messages ----------------------------------------------------------------------------------------------

int ZWINDOW_LinkMenu::OnMessage(u16 message, uword data) {
  // The test against 0 keeps message 0 from matching should the name's id be 0.
  if (message != 0 && message == EngineMessageId("DataSelected")) {
    // A number sent without a record, like one outside the six links, selects nothing.
    if (const s32* index = ZMsgRecord<s32>::From(data)) {
      // Only stored here; the focus moves in Open, so the sender has to send this before the
      // window opens.
      m_selectedLink = *index >= 0 && *index < LinkCount ? *index : -1;
      return 1;
    }
    return 0;
  }
  return CBaseWindow::OnMessage(message, data);
}

// Open and close ----------------------------------------------------------------------------------------

bool ZWINDOW_LinkMenu::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  if (!show) return false;
  ZWINDOWS* system = GetWindowSystem();
  if (m_selectedLink != -1) {
    if (ZGEOM* focus = ZGEOM::GeomOf(m_focusTargets[m_selectedLink]); focus && system)
      system->SetFocus(focus);
    // The focus listener is added further down, so on opening the focus set above does not reach
    // OnFocusChanged and the picture has to be shown by hand.
    if (m_mode == ModeSelector) ShowLinkPicture(m_selectedLink);
  }
  ShowDemoEndState();
  switch (m_mode) {
    // A map still held from an earlier open is kept, so opening again does not register a second
    // one.
    case ModePressStart:
      if (ZInputActions* actions = EngineInputActions(); actions && !m_pressStartMap)
        m_pressStartMap = actions->AddActionMap(&g_pressStartReceiver, PressStartMapName);
      ZEngineDataBase::SetStartupParam(PressStartStartupParam);
      break;
    case ModeStartupFive:
      ZEngineDataBase::SetStartupParam(ModeThreeStartupParam);
      break;
    case ModeSelector:
      // Close removes this listener again with the same event and window; the two must stay
      // matched.
      if (system) system->AddListener(WINEVENT_FOCUSCHANGED, 0, GetWindow(), ListenPriority, false);
      break;
    case ModePlayers:
      // A false result means the window has already asked to close, so no button is given the
      // focus.
      if (UpdatePlayerButtons()) FocusFirstPlayerButton();
      break;
    default:
      break;
  }
  return false;
}

void ZWINDOW_LinkMenu::ShowDemoEndState() {
  ZGEOM* window = GetWindow();
  // The demo's end is recognised by the window's name, not by its mode, so Open asks for it in
  // every mode. The name is tested for null before it is compared.
  if (!DemoRunning() || !window || !window->GetName() || strcmp(window->GetName(), DemoEndWindowName) != 0)
    return;
  if (auto* hero = dynamic_cast<ZLWHERO*>(GetPlayerObject())) hero->SetWeaponHidden(true, AllHideReasons);
  for (const char* cheat : {"CompletedGodMode", "CompletedInvisible"}) {
    // A value that is already 1 is not written again, so opening the window twice changes nothing
    // more.
    if (CProfileStore::GetLong(cheat) != 1) CProfileStore::PutLong(cheat, 1);
  }
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->FadeOutGroups(DemoEndFadeGroups, DemoEndFadeSeconds);
}

bool ZWINDOW_LinkMenu::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  if (m_mode == ModeSelector) {
    if (ZWINDOWS* system = GetWindowSystem()) system->RemoveListener(WINEVENT_FOCUSCHANGED, 0, GetWindow());
  }
  return false;
}

bool ZWINDOW_LinkMenu::OnFocusChanged(u32, u32 next) {
  if (m_mode != ModeSelector) return false;
  // A button's value doubles as the index of its picture. Focus on something that is no control
  // keeps the picture shown so far.
  if (ZCONTROL* button = AsControl(ZGEOM::GeomOf(next))) ShowLinkPicture(button->GetValue());
  return false;
}

void ZWINDOW_LinkMenu::ShowLinkPicture(int index) {
  // All are hidden before one is shown, so at most one picture is visible and an index outside the
  // links leaves none.
  for (u32 ref : m_linkTargets) {
    if (ZGEOM* picture = ZGEOM::GeomOf(ref)) picture->SetHidden(true);
  }
  if (index < 0 || index >= LinkCount) return;
  if (ZGEOM* picture = ZGEOM::GeomOf(m_linkTargets[index])) picture->SetHidden(false);
}

void ZWINDOW_LinkMenu::RequestClose(u32 nextWindow) {
  ZWINDOWS* system = GetWindowSystem();
  // When this is the only window on the stack, closing it would uncover nothing, so the game menu
  // replaces whatever window the caller asked for, including none.
  if (m_mode == ModeBackToGameMenu && system && system->GetWindowStack().size() == 1)
    nextWindow = FindNamedRef("rGameMenu");
  CBaseWindow::RequestClose(nextWindow);
}

// The button column -------------------------------------------------------------------------------------

void ZWINDOW_LinkMenu::AlignAll() {
  CBaseWindow::AlignAll();
  u32 buttons[LinkCount];
  int count = CollectButtons(buttons);
  // A lone button is not tested for being inactive or a quick-load link, so this step cannot take
  // the only choice away. The hub test below still applies to it.
  if (count > 1) count = DropUnusable(buttons, count);
  count = DropHubButton(buttons, count);
  memcpy(m_column, buttons, sizeof(u32) * size_t(count));
  m_columnCount = count;
  if (count > 1) LinkColumn(buttons, count);
  FocusWithinColumn(buttons, count);
}

// Stops at the first reference that does not resolve: with the third one missing, the count is 2
// even if a fourth exists. The helpers after it rely on every collected entry resolving.
int ZWINDOW_LinkMenu::CollectButtons(u32* buttons) {
  int count = 0;
  while (count < LinkCount && ZGEOM::GeomOf(m_focusTargets[count])) {
    buttons[count] = m_focusTargets[count];
    ++count;
  }
  return count;
}

int ZWINDOW_LinkMenu::DropUnusable(u32* buttons, int count) {
  // Asked once for the whole column: in a level without a quick save, the links to loading one are
  // dropped like inactive buttons.
  const bool quickSave = HasLevelQuickSave();
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    ZGEOM* button = ZGEOM::GeomOf(buttons[i]);
    const u32 command = CommandOf(button);
    const bool quickLoadLink = command >= QuickLoadLinkBase && command <= QuickLoadLinkLast;
    if (IsInactive(button) || (!quickSave && quickLoadLink)) {
      button->SetHidden(true);
      continue;
    }
    // Packs the list in place, which works because kept never runs ahead of i: of three buttons
    // with the second inactive, the first and third remain and 2 is returned.
    buttons[kept++] = buttons[i];
  }
  return kept;
}

int ZWINDOW_LinkMenu::DropHubButton(u32* buttons, int count) {
  const char* zone = CurrentZone(LevelController());
  // A level of no area (a scene started on its own runs as "NA") has no hub to go back to either: the
  // button would lead nowhere.
  const bool noHub = DemoRunning() || !strcmp(zone, "C01A") || !strcmp(zone, "C06A") ||
                     !strcmp(zone, "C09A") || ZoneNumber(zone) == 0;
  // The rest of the column is returned untouched when the zone has a hub.
  if (!noHub) return count;
  for (int i = 0; i < count; ++i) {
    ZGEOM* button = ZGEOM::GeomOf(buttons[i]);
    if (CommandOf(button) != CommandHub) continue;
    button->SetHidden(true);
    // Closes the gap: with four buttons and the hub at index 1, two entries move down and 3 is
    // returned.
    memmove(buttons + i, buttons + i + 1, sizeof(u32) * size_t(count - i - 1));
    return count - 1;
  }
  return count;
}

void ZWINDOW_LinkMenu::LinkColumn(const u32* buttons, int count) {
  ZCONTROL* controls[LinkCount] = {};
  for (int i = 0; i < count; ++i) {
    controls[i] = AsControl(ZGEOM::GeomOf(buttons[i]));
    if (!controls[i]) continue;
    controls[i]->SetHidden(false);
    // Aligned to the button kept before it and not to its neighbour in the properties, so a
    // dropped button leaves no hole in the column.
    if (i > 0) AlignNow(buttons[i - 1], buttons[i]);
  }
  // The arrows follow the buttons' places once they are aligned.
  ZControlPlaces::LinkByPlace(controls, count);
}

// Also a column left with one button: a focus on a dropped button would leave nothing to choose.
void ZWINDOW_LinkMenu::FocusWithinColumn(const u32* buttons, int count) {
  auto* window = dynamic_cast<ZWINDOW*>(GetWindow());
  if (!window || count == 0) return;
  bool holdsDefault = false;
  for (int i = 0; i < count; ++i)
    holdsDefault = holdsDefault || ZGEOM::GeomOf(buttons[i]) == window->GetDefaultFocus();
  // A default that is still in the column stays; the first button takes over only when the default
  // was dropped.
  if (!holdsDefault) window->SetDefaultFocus(ZGEOM::GeomOf(buttons[0]));
  // An open window may have handed a dropped button the focus as it showed; hiding the button let
  // the focus go.
  ZWINDOWS* system = GetWindowSystem();
  if (system && IsOpen() && !system->GetFocus()) system->SetFocus(window->GetDefaultFocus());
}

// Commands ----------------------------------------------------------------------------------------------

bool ZWINDOW_LinkMenu::OnCommand(u32 id) {
  // Commands count only while the window is open; one that arrives in another status is dropped.
  if (GetStatus() != STATUS_OPEN) return false;
  ZLWLevelController* controller = LevelController();
  // The id is unsigned, so this one comparison bounds the index for ChooseLink.
  if (id < LinkCount) {
    ChooseLink(id);
  } else if (id == CommandMainMenu) {
    // The fixed demo leaves through the controller instead of loading the menu scene.
    if (controller && controller->GetDemoNumber() == FixedDemo)
      controller->QuitLevel();
    else
      GoToLevel("MENU");
  } else if (id == CommandRetry) {
    Retry();
  } else if (id == CommandQuickLoad) {
    RequestClose(FindNamedRef("QuickLoadWindow"));
  } else if (id == CommandHub) {
    GoToHub();
  } else if (id == CommandQuit) {
    Quit();
  } else if (id == CommandDemo2A) {
    StartDemo("DEMO2A", "C02A");
  } else if (id == CommandDemo7A) {
    StartDemo("DEMO7A", "C07A");
  } else if (id == CommandResurrect) {
    Resurrect();
  } else if (id == CommandNothing) {
  } else if (id == CommandProfileInMemory) {
    AcceptActiveController();
    // Stored before the level is left, as are the accepted controller's settings above.
    CProfileStore::PutLong(CPlayerProfile::InMemoryKey, 1);
    LeaveForNextLevel();
  } else if (id == CommandBack) {
    if (GetCanPop()) RequestClose(0);
  } else if (id >= CommandSubZoneMapFirst && id <= CommandSubZoneMapLast) {
    OpenSubZoneMap(id);
  } else if (id >= QuickLoadLinkBase && id <= QuickLoadLinkLast) {
    CloseToLink(id - QuickLoadLinkBase);
  } else {
    CBaseWindow::OnCommand(id);
  }
  return false;
}

// The target hears the index before this window closes, so a link menu at the other end has its
// selection stored by the time it opens.
void ZWINDOW_LinkMenu::ChooseLink(u32 index) {
  ZGEOM* window = GetWindow();
  if (ZGEOM* target = ZGEOM::GeomOf(m_dataSelectedTarget); target && window) {
    s32 chosen = s32(index);
    ZMsgRecord<s32> record(&chosen);
    window->SendMessage(target, EngineMessageId("DataSelected"), record.Data());
  }
  // In the selector the link targets are pictures and not windows, so there is nothing to open and
  // it closes with no next window.
  if (m_mode == ModeSelector)
    RequestClose(0);
  else
    CloseToLink(index);
}

// A link whose window does not resolve leaves this menu open.
void ZWINDOW_LinkMenu::CloseToLink(u32 index) {
  // Only six links exist: a command past them names no window.
  if (index >= LinkCount || !ZGEOM::GeomOf(m_linkTargets[index])) return;
  RequestClose(m_linkTargets[index]);
}

void ZWINDOW_LinkMenu::RestoreProfileBackup() {
  ZLWLevelController* controller = LevelController();
  // Without a backup marked as initialised the profile stays as it is.
  if (!controller || !CProfileStore::GetFlag(CPlayerProfile::BackupInitializedKey)) return;
  // Fetch and Store are given opposite flags, so what is read from one copy of the profile is
  // written to the other.
  controller->GetProfile()->Fetch(true);
  controller->GetProfile()->Store(false);
}

void ZWINDOW_LinkMenu::Retry() {
  // Comes before the level change, so the repeated level starts from the restored profile.
  RestoreProfileBackup();
  ZLWLevelController* controller = LevelController();
  // The identity's flag takes precedence over the current zone name.
  GoToLevel(controller && controller->GetIdentity().remappedC09R ? "C09R" : CurrentZone(controller));
}

void ZWINDOW_LinkMenu::GoToHub() {
  RestoreProfileBackup();
  ZLWLevelController* controller = LevelController();
  char zone[ZLWLevelIdentity::NameSize] = {};
  snprintf(zone, sizeof zone, "%s", CurrentZone(controller));
  // Characters 2 and 3 are rewritten below, so a shorter name has no hub to derive.
  if (strlen(zone) < 4) return;
  // From the last area the way back leads to the final hub, except out of its last sub-zone.
  const bool lastSubZone = zone[3] == 'A' && controller && controller->GetSubZoneValue() == LastSubZone;
  // "C03B" becomes "C03R" and "C08B" becomes "C09R". "C08A" with the last sub-zone's value keeps
  // its 8 and becomes "C08R".
  if (zone[2] == '8' && !lastSubZone) zone[2] = '9';
  zone[3] = 'R';
  GoToLevel(zone);
}

void ZWINDOW_LinkMenu::Quit() {
  ZLWLevelController* controller = LevelController();
  // Once the demo's end screen is up, the fixed demo quits like any other game, by the pops below.
  if (controller && controller->GetDemoNumber() == FixedDemo && !controller->IsDemoEndScreen()) {
    controller->QuitLevel();
    return;
  }
  ZEngineDataBase* database = EngineDataBase();
  // The depth is read once, so there is one pop for each scene counted at the start, whatever a
  // pop does to the depth. Without a database the loop does not run.
  for (s32 depth = database ? database->GetSceneStackDepth() : 0; depth > 0; --depth)
    database->PopSceneRequest();
}

void ZWINDOW_LinkMenu::StartDemo(const char* flag, const char* zone) {
  // This is the flag DemoRunning reads in the menus of the level that follows, so it is set before
  // the jump.
  CProfileStore::PutLong(flag, 1);
  CProfileStore::PutFlag(CPlayerProfile::InitializedKey, false);
  AcceptActiveController();
  SetAutoSaveEnabled(false);
  GoToLevel(zone);
}

void ZWINDOW_LinkMenu::Resurrect() {
  ZGEOM* window = GetWindow();
  // The music message and the hero's return are independent: a missing controller or window skips
  // only the message.
  if (ZGEOM* controller = ZLWGameData::FindNamed(ZLWLevelController::PublishedName); controller && window)
    window->SendMessage(controller, EngineMessageId("Msg_Music_Resurrect"), 0);
  if (auto* hero = dynamic_cast<ZLWHERO*>(GetPlayerObject())) hero->Resurrect();
}

void ZWINDOW_LinkMenu::OpenSubZoneMap(u32 id) {
  ZLWLevelController* controller = LevelController();
  const char* zone = CurrentZone(controller);
  const bool hub = controller && controller->IsHub();
  // In a hub other than "C08R" the command acts as a link instead, numbered from the first map
  // command: the first one opens link 0.
  if (hub && strcmp(zone, "C08R") != 0) {
    CloseToLink(id - CommandSubZoneMapFirst);
    return;
  }
  const u32 mapRef = FindNamedRef("SubZoneMap");
  ZGEOM* map = ZGEOM::GeomOf(mapRef);
  ZGEOM* window = GetWindow();
  if (map && window) {
    char code[ZLWLevelIdentity::NameSize] = {};
    // "C08R" has the map of "C08A" shown in its place; a zone that is no hub shows its own.
    snprintf(code, sizeof code, "%s", hub ? "C08A" : zone);
    ZMsgRecord<const char> record(code);
    // Both messages go out before the close is requested, so the map window knows its zone before
    // it is opened.
    window->SendMessage(map, EngineMessageId("Msg_SetMap"), record.Data());
    window->SendMessage(map, EngineMessageId("Msg_DontLoadMap"), 0);
  }
  RequestClose(mapRef);
}
