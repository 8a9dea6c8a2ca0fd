// CBaseWindow: life cycle, messages, GUI events, keys, open and close, saved state.
#include "LWGui/cbasewindow.h"

#include <cstring>

#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWBackground/zonscreendisplay.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/camera/zcamera.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsextend/zctrliklnkobj.h"
#include "engine/geomsextend/zplayer.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwindow.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"
#include "engine/zwindows/zwinsounds.h"

namespace {

// Just under 5: the fade reaches full alpha a hair after its 0.2 seconds.
float FadeRate() {
  // This is the float one step below 5.0, whose bits are 0x40A00000; copying the bits gives
  // exactly that value.
  const u32 bits = 0x409FFFFF;
  float rate = 0.0f;
  std::memcpy(&rate, &bits, sizeof(rate));
  return rate;
}

// Names of the player objects of players 1-4 in a multiplayer level.
constexpr char DigitOfPlayer[] = "1234";

}  // namespace

CBaseWindow::CBaseWindow()
    : m_fadeRate(FadeRate()),
      m_msgSetWindowStatus(EngineMessageId("SetWindowStatus")),
      m_msgGetTopCommand(EngineMessageId("GetTopCommand")) {}

// Collaborators ---------------------------------------------------------------------------------------

ZLWLevelController* CBaseWindow::LevelController() {
  // Null before the game data exists or while it holds no level controller, so callers must test
  // the result.
  ZLWGameData* data = ZLWGameData::Get();
  return data ? data->levelController : nullptr;
}

CWindowCoordinator* CBaseWindow::Coordinator() {
  ZLWLevelController* controller = LevelController();
  return controller ? controller->GetWindowCoordinator() : nullptr;
}

bool CBaseWindow::InMultiplayer() {
  ZLWLevelController* controller = LevelController();
  // Without a level controller the window behaves as in single player.
  return controller && controller->IsMultiplayer();
}

float CBaseWindow::Now() { return ZWINDOWS::ClockSeconds(); }

ZGEOM* CBaseWindow::GetWindow() const { return GetOwnerAs<ZWINDOW>(); }
// The window keeps references and turns them into objects at each use. The result can be null, and
// callers test for that.
ZGEOM* CBaseWindow::GetTopBar() const { return ZGEOM::GeomOf(m_topBarRef); }
ZGEOM* CBaseWindow::GetBottomBar() const { return ZGEOM::GeomOf(m_bottomBarRef); }
ZWINGROUP* CBaseWindow::GetOverlay() const { return AsWinGroup(ZGEOM::GeomOf(m_overlayRef)); }
ZCONTROL* CBaseWindow::GetBackButton() const { return AsControl(ZGEOM::GeomOf(m_backButtonRef)); }
ZGEOM* CBaseWindow::GetPlayerObject() const { return ZGEOM::GeomOf(m_playerObjectRef); }
ZOnScreenDisplay* CBaseWindow::GetHud() const {
  return dynamic_cast<ZOnScreenDisplay*>(ZGEOM::GeomOf(m_hudRef));
}

ZWINDOWS* CBaseWindow::GetWindowSystem() {
  auto* window = GetOwnerAs<ZWINDOW>();
  return window ? window->GetSystem() : nullptr;
}

void CBaseWindow::SendFromWindow(ZGEOM* target, u16 message) {
  ZGEOM* window = GetWindow();
  // Id 0 counts as no message, as it does in OnMessage, so nothing is sent for it.
  if (window && target && message) window->SendMessage(target, message, 0);
}

// Set-up ----------------------------------------------------------------------------------------------

void CBaseWindow::OnInit() {
  if (ZGEOM* window = GetWindow()) window->SetHidden(true);
  SetStatusLayout(STATUS_CLOSED, true);
  // Switching on registers the frame call with the window system; switching off again leaves this
  // window idle. With no window on the stack, the second call also disables the frame call and
  // hides the pointer.
  EnableFrameUpdates(true);
  EnableFrameUpdates(false);
  Activate();
}

// Looks up the objects the window works with and stores their references. It runs at set-up and
// again after a load, because SaveState does not write these references. The overlay must come
// before the back button, which is searched for inside it first, and the button must be found
// before its neighbours can be linked.
void CBaseWindow::Activate() {
  ZGEOM* window = GetWindow();
  if (!window) return;
  m_helpGroupName = "HelpGroup3";
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  auto* group = static_cast<ZGROUP*>(window);
  if (ZGEOM* overlay = group->FindChild("Overlay")) {
    m_overlayRef = ZGEOM::RefOf(overlay);
    // Centres the layout on the screen: a screen 200 pixels wider than the layout puts the overlay
    // at x = 100, and a narrower one gives a negative x.
    m_overlayRest = {(width - LayoutWidth) / 2.0f, (height - LayoutHeight) / 2.0f, 2.0f};
    overlay->SetPos(m_overlayRest);
  }
  FindBackButton(window);
  LinkBackButton();
  ZWINDOWS* system = GetWindowSystem();
  if (auto* scanLines = dynamic_cast<ZGROUP*>(system ? system->FindChild("ScanLines") : nullptr)) {
    m_topBarRef = ZGEOM::RefOf(scanLines->FindChild("Top"));
    m_bottomBarRef = ZGEOM::RefOf(scanLines->FindChild("Buttom"));
  }
  // The difference is cut to a whole number before it is halved, so 101 spare pixels count as 50.
  m_barRestY = int(height - LayoutHeight) / 2 + BarRestOffset;
  FindPlayerObject(system);
}

void CBaseWindow::FindBackButton(ZGEOM* window) {
  ZGEOM* button = nullptr;
  if (auto* overlay = GetOverlay()) button = overlay->FindChild("PCBackButton");
  if (!button) {
    // A button outside the overlay does not move with the centred layout, so it is placed against
    // the screen's lower left corner instead.
    button = static_cast<ZGROUP*>(window)->FindChild("PCBackButton");
    float width = 0.0f, height = 0.0f;
    ZWINDOWS::ScreenSize(&width, &height);
    if (button) button->SetPos({60.0f, height - 60.0f, 0.0f});
  }
  ZCONTROL* back = AsControl(button);
  m_backButtonRef = ZGEOM::RefOf(back);
  // The controls chained from the back button line up after each other.
  int guard = 0;
  // A chain may end, return to the back button or loop among later controls. The first two cases
  // end at the break below; the guard stops the third after 64 steps.
  for (ZCONTROL* control = back; control && guard < 64; ++guard) {
    ZCONTROL* next = control->GetNeighbour(2);
    if (!next || next == back) break;
    Align(ZGEOM::RefOf(control), ZGEOM::RefOf(next));
    control = next;
  }
}

void CBaseWindow::FindPlayerObject(ZWINDOWS* system) {
  m_player = 1;
  m_playerObjectRef = 0;
  if (!InMultiplayer()) {
    // In single player the object is the first one, and m_player stays 1.
    m_playerObjectRef = VanguardGroundRef(0);
    return;
  }
  const char* name = system ? system->GetName() : nullptr;
  const size_t length = name ? strlen(name) : 0;
  // The last character of the window system's name selects the player: a name ending in "3" gives
  // player 3 and the object at index 2. Any other ending leaves player 1 without an object.
  const char* digit = length ? strchr(DigitOfPlayer, name[length - 1]) : nullptr;
  if (!digit || !*digit) return;
  const int player = int(digit - DigitOfPlayer) + 1;
  m_playerObjectRef = VanguardGroundRef(player - 1);
  // Without its player object the window speaks for player 1.
  if (GetPlayerObject()) m_player = player;
}

void CBaseWindow::LinkBackButton() {
  ZCONTROL* back = GetBackButton();
  if (!back) return;
  // Makes the links run both ways: the neighbour in direction 3 gets the back button in direction
  // 4, and the reverse, so keyboard movement can return to it.
  if (ZCONTROL* above = back->GetNeighbour(3)) above->SetNeighbour(back, 4);
  if (ZCONTROL* below = back->GetNeighbour(4)) below->SetNeighbour(back, 3);
}

void CBaseWindow::EnableFrameUpdates(bool on) {
  ZWINDOWS* system = GetWindowSystem();
  if (on) {
    UpdateTimer(EVENT_FRAME);
    if (system) {
      // The flag keeps the call running while the game is paused, when a menu still has to animate
      // and close.
      system->AddClassCall(EVENT_FRAME | EVENT_RUNWHILEPAUSED, 0);
      // A routine that only watches the level each frame (the weapon stock, a level's sewer menu)
      // opens no window: the mouse turns the view then, and an arrow would stand over the play.
      if (!system->GetWindowStack().empty()) system->ShowPointer(true);
    }
    return;
  }
  // This routine's own timer stops in either case, but the class call belongs to the window system
  // and stays on while a window is on the stack. Disabling it earlier would stop the frame work of
  // the windows still open.
  ClearTimerFlags(EVENT_FRAME, false);
  if (system && system->GetWindowStack().empty()) {
    system->DisableClassCall(EVENT_FRAME);
    system->ShowPointer(false);
  }
}

// Messages --------------------------------------------------------------------------------------------

int CBaseWindow::OnMessage(u16 message, uword data) {
  if (message == u16(WinEventMessage)) {
    ZWinEvent* event = ZMsgRecord<ZWinEvent>::From(data);
    // The answer to an event travels back in its record, not in the return value, which is 0 for
    // each message.
    if (event && DispatchEvent(event)) event->handled = 1;
    return 0;
  }
  // Returning here keeps message 0 from matching a name whose id is itself 0.
  if (message == 0) return 0;
  if (message == m_msgSetWindowStatus) {
    OnWindowStatus(data);
  } else if (message == EngineMessageId("Msg_CloseAllWindows")) {
    OnCloseAllWindows();
  } else if (message == EngineMessageId("Msg_OpenWindow")) {
    if (ZWINDOWS* system = GetWindowSystem()) system->PushWindow(GetWindow());
  } else if (message == EngineMessageId("Msg_WindowBusy")) {
    // The sender passes a record to be filled in; without one the question goes unanswered.
    if (bool* busy = ZMsgRecord<bool>::From(data)) *busy = m_busy;
  } else if (message == EngineMessageId("Msg_CanWindowPop")) {
    if (bool* canPop = ZMsgRecord<bool>::From(data)) *canPop = m_canPop;
  }
  return 0;
}

void CBaseWindow::OnWindowStatus(uword data) {
  if (const s32* status = ZMsgRecord<s32>::From(data)) m_status = *status;
}

bool CBaseWindow::PlayerLiesDead() const {
  auto* player = dynamic_cast<ZCTRLIKLNKOBJ*>(GetPlayerObject());
  if (!player || !player->IsDead()) return false;
  ZLWLevelController* controller = LevelController();
  // Death counts in an ordinary single-player level, and also when there is no level controller to
  // ask. In multiplayer and in menu levels it does not hold the windows open.
  return !(controller && (controller->IsMultiplayer() || controller->IsMenuLevel()));
}

void CBaseWindow::OnCloseAllWindows() {
  // While the player lies dead the request is dropped, so the windows on screen at that moment
  // stay.
  if (PlayerLiesDead()) return;
  StartCloseAll();
  OnBack();
}

bool CBaseWindow::DispatchEvent(ZWinEvent* event) {
  const u32 id = event->value1, parameter = event->value2;
  switch (event->type) {
    case WINEVENT_COMMAND:
      return OnCommand(id);
    case WINEVENT_POINTERMOVE:
      return OnPointerMove(id, parameter);
    case WINEVENT_KEYDOWN:
      // OnKey sees a first press only if OnKeyDown did not take it. Repeats go straight to OnKey,
      // so a held key does not trigger OnKeyDown again.
      return OnKeyDown(id) || OnKey(id);
    case WINEVENT_KEYREPEAT:
      return OnKey(id);
    case WINEVENT_KEYUP:
      return OnKeyUp(id);
    case WINEVENT_FOCUSGAINED:
      return OnFocusGained(id);
    case WINEVENT_FOCUSLOST:
      return OnFocusLost(id);
    case WINEVENT_CLICK:
      return OnClick(id, parameter);
    case WINEVENT_SHOW:
      return Open(id, parameter != 0);
    case WINEVENT_HIDE:
      return Close(id, parameter != 0);
    case WINEVENT_VALUECHANGED:
      return OnValueChanged(id, parameter);
    case WINEVENT_FOCUSCHANGED:
      return OnFocusChanged(id, parameter);
    default:
      return false;
  }
}

bool CBaseWindow::OnCommand(u32 id) {
  if (id == CommandSelect) {
    // OnKey's result is ignored: the command counts as handled even if a busy window did nothing
    // with it.
    OnKey(KeySelect);
    return true;
  }
  if (id == CommandBack) {
    OnKey(KeyBack);
    return true;
  }
  return false;
}

// Returns false on each path, so a key handled here is still reported as unhandled. A busy window
// ignores both keys, which keeps a second press from interfering with a running transition.
bool CBaseWindow::OnKey(u32 key) {
  if (m_busy) return false;
  if (key == KeyBack) {
    if (!m_canPop) return false;
    ZWinSounds::Play(ZWinSounds::SOUND_HIDE);
    OnBack();
    // With both bars present the window is asked to close through RequestClose; without them it is
    // popped from the stack at once.
    if (GetTopBar() && GetBottomBar()) {
      RequestClose(0);
    } else if (ZWINDOWS* system = GetWindowSystem()) {
      system->PopWindow();
    }
  } else if (key == KeySelect) {
    OnSelect();
  }
  return false;
}

// Open and close --------------------------------------------------------------------------------------

void CBaseWindow::SetFocusPulse(bool on) {
  if (ZWINDOWS* system = GetWindowSystem()) system->SetFocusPulse(on);
}

void CBaseWindow::TellHeroes(const char* message) {
  ZLWGameData* data = ZLWGameData::Get();
  if (!data) return;
  const u16 id = EngineMessageId(message);
  // Empty player slots need no test here, since SendFromWindow skips a null target.
  for (int i = 0; i < ZLWGameData::Players; ++i) SendFromWindow(data->GetHero(i), id);
}

bool CBaseWindow::Open(u32, bool show) {
  ZWINDOWS* system = GetWindowSystem();
  AlignAll();
  if (InMultiplayer()) SetupMultiplayerHeader();
  // The display must be found before GetHud is used below to save and change its mode.
  FindScreenHud();
  SetFocusPulse(false);
  if (ZRenderDraw* screen = FirstRenderWindow()) screen->SetMenuFlag(1);
  if (show) {
    m_isOpen = true;
    AlignAll();
    if (ZOnScreenDisplay* hud = GetHud()) {
      // The mode is saved before it is replaced, because Close hands this value back to the
      // display.
      m_savedHudMode = s32(hud->GetMode());
      hud->SetMode(ZOnScreenDisplay::ModeText);
      // The display's text and map modes draw in the camera of the windows over it.
      if (system) hud->SetWindowCamera(system->GetCamera());
    }
    HideOtherHuds();
    // A stack of one means this is the first window, so the heroes are not told again when another
    // opens over it. Close sends the opposite message when the stack is empty.
    if (system && system->GetWindowStack().size() == 1) TellHeroes("Msg_EnableInGameMenu");
    OnOpened();
    m_nextWindow = 0;
  }
  if (CWindowCoordinator* coordinator = Coordinator()) coordinator->currentWindow = ZGEOM::RefOf(GetWindow());
  ShowDemoOrBackground(true);
  EnableFrameUpdates(true);
  StartOpen();
  if (system) system->ShowPointer(true);
  RefreshHelp(true);
  return false;
}

bool CBaseWindow::Close(u32, bool hide) {
  ZWINDOWS* system = GetWindowSystem();
  if (system) system->ShowPointer(false);
  // Without hide the window keeps its visibility, its open flag and the display's text mode; the
  // steps after this block run either way.
  if (hide) {
    m_isOpen = false;
    if (ZGEOM* window = GetWindow()) window->SetHidden(true);
    if (ZOnScreenDisplay* hud = GetHud()) hud->SetMode(u32(m_savedHudMode));
    RestoreOtherHuds();
    m_status = STATUS_CLOSED;
  }
  EnableFrameUpdates(false);
  // Only when no window is left do the heroes, the game and the sound resume. Closing a window
  // that lies over another therefore keeps the game paused.
  if (system && system->GetWindowStack().empty()) {
    TellHeroes("Msg_DisableInGameMenu");
    if (CWindowCoordinator* coordinator = Coordinator()) coordinator->currentWindow = 0;
    if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(false);
    if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(false);
    RefreshHelp(false);
  }
  ShowDemoOrBackground(false);
  return false;
}

void CBaseWindow::ShowDemoOrBackground(bool on) {
  ZLWLevelController* controller = LevelController();
  if (controller && controller->IsDemoMode()) {
    ZWINDOWS* system = GetWindowSystem();
    auto* pictures = dynamic_cast<ZGROUP*>(system ? system->FindChild("BackGroundPictures") : nullptr);
    ZGEOM* window = GetWindow();
    // The window's name chooses between the two demo pictures; a window without a name gets the
    // general one.
    const bool pressStart = window && window->GetName() && !strcmp(window->GetName(), "DemoPressStartScreen");
    ZGEOM* picture = pictures ? pictures->FindChild(pressStart ? "DemoPressStart" : "Demo") : nullptr;
    if (!picture) return;
    if (on) {
      picture->Activate();
      float width = 0.0f, height = 0.0f;
      ZWINDOWS::ScreenSize(&width, &height);
      // Centres the picture but keeps its own depth: on an 800 x 600 screen it goes to (400, 300).
      picture->SetPos({width / 2.0f, height / 2.0f, picture->GetNode()->GetPos().z});
    }
    picture->SetHidden(!on);
    return;
  }
  if (ZGEOM* background = ZGEOM::GeomOf(m_backgroundRef)) background->SetHidden(!on);
}

// Saved state -----------------------------------------------------------------------------------------

bool CBaseWindow::SaveState(ZSaveGame* writer) {
  ZRoutineBase::SaveState(writer);
  // LoadState must read these values in the same order and with the same sizes; the two flags are
  // written as single bytes.
  writer->Write(m_nextWindow)->Write(m_transitionStart);
  writer->Write(u8(m_levelChangePending))->Write(u8(m_busy));
  writer->Write(m_savedHudMode)->Write(m_status);
  return true;
}

bool CBaseWindow::LoadState(ZLoadGame* reader) {
  ZRoutineBase::LoadState(reader);
  // The flags are read into bytes first and then compared with zero, so any nonzero byte becomes
  // true.
  u8 levelChange = 0, busy = 0;
  reader->Read(&m_nextWindow);
  reader->Read(&m_transitionStart);
  reader->Read(&levelChange);
  reader->Read(&busy);
  reader->Read(&m_savedHudMode);
  reader->Read(&m_status);
  m_levelChangePending = levelChange != 0;
  m_busy = busy != 0;
  return true;
}

void CBaseWindow::PostLoad(int pass) {
  ZRoutineBase::PostLoad(pass);
  // The references are rebuilt in the first pass only, after the base class has done its part of
  // that pass.
  if (pass == 0) Activate();
}
