/*
 * Keeps one player's control setting in step between the profile store, the hero's camera helper
 * and the texts on screen. Start-up, activation, stepping and backing out all go through
 * OnKeyPress, which writes the store first and the camera second. The texts are rebuilt from the
 * stored value and not from a member, so RefreshTexts has to run after the write. The player index
 * decides whose value all of this touches, and a message can change it.
 */
#include "LWGui/ccontroller.h"

#include <cstdio>
#include <cstring>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/zcamhelper.h"
#include "LWGui/ccontrollersettings.h"
#include "LWGui/optionwindows.h"
#include "engine/enginedata/vanguardground.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/cconsolecommand.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zcontrol.h"
#include "engine/zwindows/zwingroup.h"

CController::CController() {
  m_msgDataSelected = EngineMessageId("DataSelected");
  // The command receives the address of a member, so it must not outlive this window.
  m_consoleCommand = new CConsoleCommandFloat("Controls", "(0, 1)", &m_consoleValue, SwitchRange);
  if (SysInterface) SysInterface->RegisterConsoleCommand(m_consoleCommand);
}

CController::~CController() {
  // Unregistering comes before the delete, so that the system interface is not left with a pointer
  // to a freed command.
  if (SysInterface) SysInterface->UnregisterConsoleCommand(m_consoleCommand);
  delete m_consoleCommand;
}

void CController::ReadRoutineProperties(ZGEOM*, DBREAD* reader) {
  // The three values are read in sequence; changing the order of the reads would assign them to
  // the wrong fields.
  m_buttonRef = u32(reader->GetInt());
  m_textGroupRef = u32(reader->GetInt());
  const s32 player = reader->GetInt();
  m_playerIndex = CControllerSettings::IsPlayer(player) ? player : 0;
}

void CController::Setup() {
  ShowBackground("Options");
  SetHelpGroup("HelpGroup11");
  // The group is kept as its GeomRef; only a toolkit group counts.
  if (!AsWinGroup(ZGEOM::GeomOf(m_textGroupRef))) m_textGroupRef = 0;
}

void CController::OnInit() {
  CBaseWindow::OnInit();
  Setup();
  ShowBackground("Options");
}

void CController::RegisterWithCoordinator() {
  if (CWindowCoordinator* coordinator = Coordinator())
    coordinator->controllerWindow = ZGEOM::RefOf(GetWindow());
}

void CController::OnStart() {
  if (InMultiplayer()) {
    // OnKeyPress works on the member index, so the loop borrows it for each player in turn and
    // then puts the window's own index back.
    const int own = m_playerIndex;
    for (int player = 0; player < CControllerSettings::Players; ++player) {
      m_playerIndex = player;
      OnKeyPress(CControllerSettings::GetControlSetting(player));
    }
    m_playerIndex = own;
  } else {
    // Outside multiplayer player 0 is forced, even if the routine's properties named another
    // index.
    m_playerIndex = 0;
    OnKeyPress(CControllerSettings::GetControlSetting(0));
  }
  RegisterWithCoordinator();
}

void CController::Activate() {
  CBaseWindow::Activate();
  Setup();
  OnKeyPress(CControllerSettings::GetControlSetting(m_playerIndex));
  RegisterWithCoordinator();
}

void CController::OnKeyPress(s32 setting) {
  CConfiguration* configuration = UserConfiguration();
  // Returning before the store is written leaves both the stored setting and the camera mode as
  // they were.
  if (configuration && configuration->GetUseMouse()) return;
  if (!CControllerSettings::IsPlayer(m_playerIndex)) return;
  char key[32];
  CControllerSettings::KeyOf(key, sizeof key, "ControlSettingP", m_playerIndex);
  // The value is stored before the hero is looked up, so a choice made while no hero exists is
  // still there for the next OnStart or Activate.
  CProfileStore::PutLong(key, setting);
  ZGEOM* hero = VanguardGround(m_playerIndex);
  if (!hero) return;
  ZCamHelper* helper = CControllerSettings::CamHelperOf(hero);
  if (!helper) return;
  switch (setting) {
    case 0:
      helper->SetControlMode(ZCamHelper::ControlAim);
      break;
    case 1:
      helper->SetControlMode(ZCamHelper::ControlClassic);
      break;
    case 2:
      helper->SetControlMode(ZCamHelper::ControlAutoStrafe);
      break;
    default:
      SysCom->SetSource(ZSRC)->Printf("%s", "CController::OnKeyPress, unsupported controller setting.");
      break;
  }
}

char CController::SettingLetter(s32 setting) {
  switch (setting) {
    case 0:
      return 'B';
    case 1:
      return 'A';
    case 2:
      return 'C';
    default:
      return 'X';
  }
}

int CController::OnMessage(u16 message, uword data) {
  // The test for 0 keeps an unset message id from matching message 0. An index outside 0-3 leaves
  // the current player in place, and the base class gets the message in either case.
  if (message != 0 && message == m_msgDataSelected) {
    const s32* player = ZMsgRecord<s32>::From(data);
    if (player && CControllerSettings::IsPlayer(*player)) m_playerIndex = *player;
  }
  return CBaseWindow::OnMessage(message, data);
}

bool CController::OnCommand(u32 id) {
  if (IsBusy()) return false;
  // The button acts as the right key, and the command still goes on to the base class.
  if (id == CommandStep) OnKey(WINKEY_RIGHT);
  return CBaseWindow::OnCommand(id);
}

bool CController::OnKey(u32 key) {
  if (IsBusy()) return false;
  if (key != WINKEY_LEFT && key != WINKEY_RIGHT) return CBaseWindow::OnKey(key);
  const s32 stored = CControllerSettings::GetControlSetting(m_playerIndex);
  // With the mouse in use OnKeyPress stores nothing, so the texts come out unchanged, yet the key
  // counts as handled.
  OnKeyPress(key == WINKEY_LEFT ? StepDown(0, stored, SettingCount) : StepUp(0, stored, SettingCount));
  RefreshTexts();
  return true;
}

bool CController::Open(u32 id, bool show) {
  CBaseWindow::Open(id, show);
  RefreshTexts();
  CControllerSettings::ShowPlayerHeader(GetOverlay(), "ControlModePlayer", m_playerIndex);
  return false;
}

void CController::OnSelect() { RequestClose(0); }

// Steps take effect at once, so cancelling means applying the kept value again, to the store as
// well as the camera.
void CController::OnBack() { OnKeyPress(m_kept); }

void CController::OnOpened() { m_kept = CControllerSettings::GetControlSetting(m_playerIndex); }

void CController::RefreshTexts() {
  const char letter = SettingLetter(CControllerSettings::GetControlSetting(m_playerIndex));
  // The key "HelpText/ControlMode<letter>_PS2" under "Menu".
  char helpKey[] = "ControlModeX_PS2";
  // sizeof counts the terminator, 12 for "ControlMode", so index 11 is the X. Setting 0 turns the
  // key into "ControlModeB_PS2".
  helpKey[sizeof "ControlMode" - 1] = letter;
  char text[256];
  snprintf(text, sizeof text, "%s: %s", LocalizedText("Menu/Buttons", "ControlSetup"),
           LocalizedText("Menu/HelpText", helpKey));
  SetButtonText(m_buttonRef, text);

  char section[] = "Menu/ControlModeXPS2";
  section[sizeof "Menu/ControlMode" - 1] = letter;
  ZWINGROUP* group = AsWinGroup(ZGEOM::GeomOf(m_textGroupRef));
  ZBaseGeom* node = group ? group->GetNode() : nullptr;
  // The walk ends at the first control, so only texts placed before it among the children are
  // filled in.
  for (ZBaseGeom* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    ZGEOM* object = child->GetOwner();
    if (AsControl(object)) break;
    auto* line = dynamic_cast<ZCHAROBJ*>(object);
    if (!line) continue;
    const char* name = line->GetName() && *line->GetName() ? line->GetName() : "<NONAME>";
    const char* localized = LocalizedText(section, name);
    // A result equal to the name counts as no text for this letter; the line is then blanked so
    // that the previous setting's description does not stay visible.
    if (std::strcmp(localized, name) != 0) {
      line->SetText(localized);
      line->SetLineSpacing(-5);
    } else {
      line->SetText(" ");
    }
  }
}
