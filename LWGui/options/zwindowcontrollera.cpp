/*
 * Keeps four switches per player in step with buttons, console variables and the stored profile.
 * Values go in and out through CControllerSettings, so the window itself holds only the copies
 * taken in OnOpened, which OnBack applies again. OnStart fills the defaults once, guarded by
 * ControlsReadKey, and Activate reapplies stored values only after that. Three console variables
 * are polled by timer and frame and set player 0, while the buttons act on m_playerIndex, which
 * comes from the layout or from a DataSelected message.
 */
#include "LWGui/zwindowcontrollera.h"

#include <cmath>
#include <cstdio>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "LWGui/optionwindows.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zwindows.h"

namespace {

using Switch = CControllerSettings::Switch;

// The console variables and the switch each sets for player 0.
struct ConsoleSwitch {
  const char* name;
  Switch which;
};
// The position in this table also picks the entry in m_consoleValues and m_consoleCommands. Rumble
// has no variable.
constexpr ConsoleSwitch ConsoleSwitches[3] = {{"InvertV", CControllerSettings::SWITCH_INVERTVERTICAL},
                                              {"InvertH", CControllerSettings::SWITCH_INVERTHORIZONTAL},
                                              {"CamAutoLevel", CControllerSettings::SWITCH_AUTOLEVEL}};

// The buttons' names under "Menu/Controls", by switch.
constexpr const char* ButtonNames[CControllerSettings::SwitchCount] = {"InvertV", "InvertH", "Rumble",
                                                                       "AutoLevel"};

}  // namespace

ZWINDOW_ControllerA::ZWINDOW_ControllerA() {
  m_msgDataSelected = EngineMessageId("DataSelected");
  EngineMessageId("Msg_InvertVertical");
  EngineMessageId("Msg_InvertHorizontal");
  for (int i = 0; i < 3; ++i) {
    // Each command is given the address of its float in this object, so it must not outlive the
    // window; the destructor sees to that.
    m_consoleCommands[i] =
        new CConsoleCommandFloat(ConsoleSwitches[i].name, "(0, 1)", &m_consoleValues[i], SwitchRange);
    if (SysInterface) SysInterface->RegisterConsoleCommand(m_consoleCommands[i]);
  }
}

ZWINDOW_ControllerA::~ZWINDOW_ControllerA() {
  for (CConsoleCommandFloat*& command : m_consoleCommands) {
    // Unregistering comes before the delete, or SysInterface would be left with a pointer to freed
    // memory.
    if (SysInterface) SysInterface->UnregisterConsoleCommand(command);
    delete command;
    command = nullptr;
  }
}

void ZWINDOW_ControllerA::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The order of the reads is the order in the layout data and not that of the switches: AutoLevel
  // comes last, after the next window.
  m_buttonRefs[CControllerSettings::SWITCH_INVERTVERTICAL] = u32(reader->GetInt());
  m_buttonRefs[CControllerSettings::SWITCH_INVERTHORIZONTAL] = u32(reader->GetInt());
  m_buttonRefs[CControllerSettings::SWITCH_RUMBLE] = u32(reader->GetInt());
  const s32 player = reader->GetInt();
  // Per-player values and heroes exist for four players only.
  m_playerIndex = CControllerSettings::IsPlayer(player) ? player : 0;
  m_nextWindowRef = u32(reader->GetInt());
  m_buttonRefs[CControllerSettings::SWITCH_AUTOLEVEL] = u32(reader->GetInt());
}

float ZWINDOW_ControllerA::GetConsoleValue(Switch which) const {
  for (int i = 0; i < 3; ++i)
    if (ConsoleSwitches[i].which == which) return m_consoleValues[i];
  return NoConsoleValue;
}

void ZWINDOW_ControllerA::Setup() {
  ShowBackground("Options");
  SetHelpGroup("HelpGroup12");
}

void ZWINDOW_ControllerA::OnInit() {
  CBaseWindow::OnInit();
  Setup();
}

void ZWINDOW_ControllerA::FillDefaults(int player) {
  CConfiguration* configuration = UserConfiguration();
  // A switch given among the options is kept.
  const auto fill = [player](Switch which, bool byDefault) {
    CControllerSettings::ApplySwitch(which, player, CControllerSettings::GetSwitch(which, player, byDefault));
  };
  // Without a configuration the look counts as not inverted.
  fill(CControllerSettings::SWITCH_INVERTVERTICAL, configuration && configuration->GetInvertMouse());
  fill(CControllerSettings::SWITCH_INVERTHORIZONTAL,
       configuration && configuration->GetInvertMouseLeftRight());
  fill(CControllerSettings::SWITCH_AUTOLEVEL, true);
  fill(CControllerSettings::SWITCH_RUMBLE, true);
}

void ZWINDOW_ControllerA::Reapply(int player, std::initializer_list<Switch> order) {
  for (Switch which : order)
    CControllerSettings::ApplySwitch(which, player, CControllerSettings::GetSwitch(which, player));
}

void ZWINDOW_ControllerA::OnStart() {
  const bool multiplayer = InMultiplayer();
  // The flag lives in the profile store, not in the window, so one window's fill serves the later
  // ones. It is set after the fill.
  if (CProfileStore::GetLong(CControllerSettings::ControlsReadKey, 0) == 0) {
    ZLWLevelController* level = LevelController();
    if (level && level->IsMenuLevel()) {
      for (int player = 0; player < CControllerSettings::Players; ++player) FillDefaults(player);
    } else {
      FillDefaults(m_playerIndex);
    }
    CProfileStore::PutLong(CControllerSettings::ControlsReadKey, 1);
  }
  const auto order = {CControllerSettings::SWITCH_INVERTVERTICAL,
                      CControllerSettings::SWITCH_INVERTHORIZONTAL, CControllerSettings::SWITCH_RUMBLE,
                      CControllerSettings::SWITCH_AUTOLEVEL};
  // In multiplayer the switches of all players are applied, otherwise only those of this window's
  // player.
  if (multiplayer) {
    for (int player = 0; player < CControllerSettings::Players; ++player) Reapply(player, order);
    LayoutBars();
  } else {
    Reapply(m_playerIndex, order);
    // The timer takes typed console values as well as the frame.
    UpdateTimer(EVENT_TIMER);
  }
  if (CWindowCoordinator* coordinator = Coordinator())
    coordinator->controllerWindowA = ZGEOM::RefOf(GetWindow());
}

void ZWINDOW_ControllerA::Activate() {
  CBaseWindow::Activate();
  Setup();
  // Before the defaults are filled nothing is stored: applying the absent values would overwrite the
  // configuration's inverted mouse with false before it is read.
  if (CProfileStore::GetLong(CControllerSettings::ControlsReadKey, 0) != 0)
    Reapply(m_playerIndex,
            {CControllerSettings::SWITCH_AUTOLEVEL, CControllerSettings::SWITCH_INVERTVERTICAL,
             CControllerSettings::SWITCH_INVERTHORIZONTAL, CControllerSettings::SWITCH_RUMBLE});
  if (CWindowCoordinator* coordinator = Coordinator())
    coordinator->controllerWindowA = ZGEOM::RefOf(GetWindow());
}

void ZWINDOW_ControllerA::OnFrameUpdate() {
  CBaseWindow::OnFrameUpdate();
  ApplyConsoleValues();
}

void ZWINDOW_ControllerA::ApplyConsoleValues() {
  for (int i = 0; i < 3; ++i) {
    float& value = m_consoleValues[i];
    // The value -1 means nothing was typed. Otherwise the fraction is dropped before the test: 0.7
    // switches off, 1 switches on.
    if (value == NoConsoleValue) continue;
    // Compared as a float: a typed value of any size is no integer conversion.
    CControllerSettings::ApplySwitch(ConsoleSwitches[i].which, 0, std::trunc(value) != 0.0f);
    // Without this reset the typed value would be applied again at each poll and undo what the
    // buttons set for player 0.
    value = NoConsoleValue;
    RefreshTexts();
  }
}

int ZWINDOW_ControllerA::OnMessage(u16 message, uword data) {
  // An id of 0 is no message, so a window whose id was not obtained does not react to message 0.
  if (message != 0 && message == m_msgDataSelected) {
    const s32* player = ZMsgRecord<s32>::From(data);
    // An index outside the players would reach past the per-player values, so it is ignored and
    // the old player stays.
    if (player && CControllerSettings::IsPlayer(*player)) m_playerIndex = *player;
  }
  return CBaseWindow::OnMessage(message, data);
}

bool ZWINDOW_ControllerA::OnCommand(u32 id) {
  if (IsBusy()) return false;
  if (id == CommandNext) {
    // The next window is told the player before this one asks to close, so it knows whose values
    // to show when it opens.
    if (ZGEOM* next = ZGEOM::GeomOf(m_nextWindowRef)) {
      s32 player = m_playerIndex;
      ZMsgRecord<s32> record(&player);
      next->SendMessage(next, m_msgDataSelected, record.Data());
    }
    RequestClose(m_nextWindowRef);
  } else {
    // Any other button counts as the right key, which negates the switch that has the focus.
    OnKey(WINKEY_RIGHT);
  }
  return CBaseWindow::OnCommand(id);
}

bool ZWINDOW_ControllerA::OnKey(u32 key) {
  if (IsBusy()) return false;
  const bool sideways = key == WINKEY_LEFT || key == WINKEY_RIGHT;
  if (sideways) {
    ZWINDOWS* system = GetWindowSystem();
    ZGEOM* focus = system ? system->GetFocus() : nullptr;
    for (int i = 0; focus && i < CControllerSettings::SwitchCount; ++i) {
      // The loop index is both the place in m_buttonRefs and the switch's value, so the refs must
      // stay ordered by the enumeration.
      if (ZGEOM::RefOf(focus) != m_buttonRefs[i]) continue;
      const auto which = Switch(i);
      CControllerSettings::ApplySwitch(which, m_playerIndex,
                                       !CControllerSettings::GetSwitch(which, m_playerIndex));
      RefreshTexts();
      return true;
    }
    RefreshTexts();
  }
  return CBaseWindow::OnKey(key);
}

bool ZWINDOW_ControllerA::Open(u32 id, bool show) {
  // The base class's result is dropped; the texts and the header are filled after it, for the
  // player set by then.
  CBaseWindow::Open(id, show);
  RefreshTexts();
  CControllerSettings::ShowPlayerHeader(GetOverlay(), "ControllerPlayer", m_playerIndex);
  return false;
}

// Changes were applied as they were made, so accepting has nothing left to store.
void ZWINDOW_ControllerA::OnSelect() { RequestClose(0); }

void ZWINDOW_ControllerA::OnBack() {
  for (int i = 0; i < CControllerSettings::SwitchCount; ++i)
    CControllerSettings::ApplySwitch(Switch(i), m_playerIndex, m_kept[i]);
  RefreshTexts();
}

void ZWINDOW_ControllerA::OnOpened() {
  for (int i = 0; i < CControllerSettings::SwitchCount; ++i)
    m_kept[i] = CControllerSettings::GetSwitch(Switch(i), m_playerIndex);
}

void ZWINDOW_ControllerA::RefreshTexts() {
  constexpr const char* Section = "Menu/HelpText";
  for (int i = 0; i < CControllerSettings::SwitchCount; ++i) {
    const bool on = CControllerSettings::GetSwitch(Switch(i), m_playerIndex);
    // Rumble reads On or Off, the other switches Yes or No, each looked up as a localized text.
    const char* value = i == CControllerSettings::SWITCH_RUMBLE ? (on ? "On" : "Off") : (on ? "Yes" : "No");
    char text[256];
    snprintf(text, sizeof text, "%s: %s", LocalizedText("Menu/Controls", ButtonNames[i]),
             LocalizedText(Section, value));
    SetButtonText(m_buttonRefs[i], text);
  }
}
