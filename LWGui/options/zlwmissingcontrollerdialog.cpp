/*
 * Compares the connected controllers with those the players use and turns a lost one into a
 * pausing dialog that names the players concerned. OnStart gives a player slot its controller
 * number or NotWatched; the frame update then moves the slot from seen to missing and sets
 * m_changed, which stays set until the text is rebuilt. Msg_CloseAllWindows leads to Dismiss,
 * which clears the player's flag and then pops the window or rewrites the text for those still
 * missing. The arrays count players from 0, messages and texts from 1.
 */
#include "LWGui/zlwmissingcontrollerdialog.h"

#include <cstdio>

#include "LWBackground/cprofilestore.h"
#include "LWBackground/cwindowcoordinator.h"
#include "LWBackground/zplayercontrollers.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zformatfromdata.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

namespace {

// Whether controller c is in the mask; a number no mask bit stands for is never connected.
bool Connected(u32 mask, s32 c) { return c >= 0 && c < 32 && ((mask >> c) & 1u) != 0; }

// Without system input the mask is empty, so no controller can become newly seen.
u32 ConnectedControllers() { return SysInput ? SysInput->GetConnectedControllers() : 0; }

}  // namespace

// Set-up ----------------------------------------------------------------------------------------------

void ZWINDOW_ZLWMissingControllerDialog::OnInit() {
  CBaseWindow::OnInit();
  ZWINGROUP* overlay = GetOverlay();
  auto* square = dynamic_cast<ZWINOBJ*>(overlay ? overlay->FindChild("BlackSquare") : nullptr);
  if (!square) return;
  float width = 0.0f, height = 0.0f;
  ZWINDOWS::ScreenSize(&width, &height);
  // The added one makes up for the fraction the integer division drops: 1920 by 1080 gives 121 by
  // 68, where 1080 / 16 alone would stop at 67.
  square->SetSize(float(int(width) / 16 + 1), float(int(height) / 16 + 1));
  const ZVec3 at = overlay->GetNode()->GetPos();
  // The negated x and y cancel the overlay's own offset, which the square inherits as its child.
  square->SetPos({-at.x, -at.y, at.z});
}

void ZWINDOW_ZLWMissingControllerDialog::OnStart() {
  if (InMultiplayer()) {
    for (int i = 0; i < Players; ++i) {
      char name[32];
      snprintf(name, sizeof name, "MP_Player%dActive", i);
      // An active player watches the controller he plays with; player 1 plays with the keyboard.
      const s32 controller = ZPlayerControllers::ControllerOf(i + 1);
      if (CProfileStore::GetFlag(name)) {
        // ControllerOf counts from 1 and gives 0 for a player without a controller, while the mask
        // counts from 0: a result of 3 is stored as 2.
        m_expected[i] = controller ? controller - 1 : NotWatched;
        continue;
      }
      m_expected[i] = NotWatched;
      if (SysInput) SysInput->ReleaseController(i);
    }
  } else {
    // Controller 0 becomes the active one unless a choice was made before; this comes before the
    // chosen controller is read below.
    if (SysInput && !CProfileStore::GetFlag("ActiveControllerChosen")) SysInput->SetActiveController(0);
    m_expected[0] = SysInput ? SysInput->GetChosenController() : 0;
  }
  // Watching starts with the level: the first pulled controller must bring the dialog up.
  UpdateTimer(EVENT_FRAME);
  Register();
}

void ZWINDOW_ZLWMissingControllerDialog::Activate() {
  CBaseWindow::Activate();
  // The single player plays with the active controller; a split-screen match keeps its players'.
  if (SysInput && !InMultiplayer()) m_expected[0] = SysInput->GetActiveController();
  Register();
}

void ZWINDOW_ZLWMissingControllerDialog::Register() {
  if (CWindowCoordinator* coordinator = Coordinator())
    coordinator->controllerDialogWindow = ZGEOM::RefOf(GetWindow());
  ZWINGROUP* overlay = GetOverlay();
  m_messageRef = ZGEOM::RefOf(AsCharObj(overlay ? overlay->FindChild("Message") : nullptr));
}

ZCHAROBJ* ZWINDOW_ZLWMissingControllerDialog::GetMessage() const {
  return AsCharObj(ZGEOM::GeomOf(m_messageRef));
}

// Watching --------------------------------------------------------------------------------------------

void ZWINDOW_ZLWMissingControllerDialog::OnFrameUpdate() {
  const u32 mask = ConnectedControllers();
  for (int i = 0; i < Players; ++i) {
    // A slot already missing is passed over, so a controller that comes back does not clear the
    // flag; that is left to Dismiss.
    if (m_expected[i] == NotWatched || m_missing[i]) continue;
    if (Connected(mask, m_expected[i])) {
      m_seen[i] = true;
      continue;
    }
    if (!m_seen[i]) continue;
    m_missing[i] = true;
    m_changed = true;
  }
  // The flag outlives this frame: when the coordinator holds the dialog back below, the next
  // update arrives here again and retries.
  if (!m_changed) return;
  CWindowCoordinator* coordinator = Coordinator();
  if (coordinator && (coordinator->roundOver || coordinator->sewerMenuUp)) return;
  RebuildText();
  // A second loss while the dialog is up changes the text alone; the window must not be pushed
  // twice.
  if (IsOpen()) return;
  if (ZWINDOWS* system = GetWindowSystem()) system->PushWindow(GetWindow());
}

void ZWINDOW_ZLWMissingControllerDialog::RebuildText() {
  // Cleared here for both callers, otherwise the frame update would rebuild the text again on its
  // next run.
  m_changed = false;
  zstring text;
  const char* format = LocalizedText("Menu/HelpText", "ControllerMissing");
  for (int i = 0; i < Players; ++i) {
    if (!m_missing[i]) continue;
    char line[LineSize];
    // The format is localized data, so its argument goes through ZFormatFromData, bounded by the
    // line buffer. Slot 0 is shown as player 1.
    ZFormatFromData(line, sizeof line, format, {s32(i + 1)});
    text += line;
    text += "\n\n";
  }
  if (ZCHAROBJ* message = GetMessage()) message->SetText(text.c_str());
}

// Messages --------------------------------------------------------------------------------------------

int ZWINDOW_ZLWMissingControllerDialog::OnMessage(u16 message, uword data) {
  if (message == 0 || message != EngineMessageId("Msg_CloseAllWindows"))
    return CBaseWindow::OnMessage(message, data);
  const s32* player = ZMsgRecord<s32>::From(data);
  // The range check protects the array index player - 1 in Dismiss.
  if (player && *player >= 1 && *player <= Players) Dismiss(*player);
  return 0;
}

void ZWINDOW_ZLWMissingControllerDialog::Dismiss(s32 player) {
  ZWINDOWS* system = GetWindowSystem();
  if (InMultiplayer()) {
    if (!m_missing[player - 1]) return;
    // m_seen stays set here, so a controller that is still absent is flagged again by the next
    // frame update.
    m_missing[player - 1] = false;
    bool anyMissing = false;
    for (bool missing : m_missing) anyMissing = anyMissing || missing;
    if (!anyMissing) {
      if (system) system->PopWindow();
    } else {
      RebuildText();
    }
    return;
  }
  // The answering controller is accepted first, since the next line takes the active controller as
  // the one to watch from now on.
  AcceptActiveController();
  if (SysInput) m_expected[0] = SysInput->GetActiveController();
  m_missing[0] = false;
  // The controller may be a different one now, so it has to be seen connected before it can count
  // as missing.
  m_seen[0] = false;
  if (system) system->PopWindow();
}

// Open and close --------------------------------------------------------------------------------------

bool ZWINDOW_ZLWMissingControllerDialog::Open(u32 id, bool show) {
  SetStatus(STATUS_OPEN);
  CBaseWindow::Open(id, show);
  SetFadeAlpha(FullAlpha);
  if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(true);
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(true);
  return true;
}

bool ZWINDOW_ZLWMissingControllerDialog::Close(u32 id, bool hide) {
  CBaseWindow::Close(id, hide);
  UpdateTimer(EVENT_FRAME);
  return false;
}
