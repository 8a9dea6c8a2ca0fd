#include "LWBackground/cwindowcoordinator.h"

#include "LWBackground/zlwgamedata.h"
#include "LWBackground/zlwlevelcontroller.h"
#include "engine/audio/soundengine/zsounddllbase.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/ccutsequencelist.h"
#include "engine/geomsbase/zmsgrecord.h"
#include "engine/geomsbase/zroom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwindows.h"

namespace {

bool InMultiplayer() {
  ZLWGameData* data = ZLWGameData::Get();
  return data && data->levelController && data->levelController->IsMultiplayer();
}

bool ValidPlayer(s32 player) { return player >= 1 && player <= CWindowCoordinator::MaxPlayers; }

// Sends the message with the data from the window to itself.
void SendToSelf(u32 window, const char* message, uword data) {
  if (ZGEOM* geom = ZGEOM::GeomOf(window)) geom->SendMessage(geom, EngineMessageId(message), data);
}

// Asks the window the question with a reply that starts as given.
bool Ask(u32 window, const char* message, bool start) {
  bool answer = start;
  ZMsgRecord<bool> reply(&answer);
  SendToSelf(window, message, reply.Data());
  return answer;
}

}  // namespace

void CWindowCoordinator::SendOpenWindow(u32 window) { SendToSelf(window, "Msg_OpenWindow", 0); }

void CWindowCoordinator::SendCloseAllWindows(u32 window, s32 player) {
  ZMsgRecord<s32> record(&player);
  SendToSelf(window, "Msg_CloseAllWindows", record.Data());
}

bool CWindowCoordinator::IsWindowBusy(u32 window) { return Ask(window, "Msg_WindowBusy", true); }

bool CWindowCoordinator::CanWindowPop(u32 window) { return Ask(window, "Msg_CanWindowPop", false); }

void CWindowCoordinator::SetActionMapOf(s32 map, u32 window) {
  auto* group = AsWinGroup(ZGEOM::GeomOf(window));
  if (ZWINDOWS* system = group ? group->GetSystem() : nullptr) system->SetActionMap(map);
}

void CWindowCoordinator::Pause(bool paused) {
  if (ZEngineDataBase* database = EngineDataBase()) database->SetPaused(paused);
  if (ZSoundDllBase* sound = EngineSoundModule()) sound->Pause(paused);
}

void CWindowCoordinator::SelectPlayer(s32 player) {
  s32 index = player - 1;
  ZMsgRecord<s32> record(&index);
  // A controller window not yet registered has nothing to be told.
  if (controllerWindowA) SendToSelf(controllerWindowA, "DataSelected", record.Data());
  if (controllerWindow) SendToSelf(controllerWindow, "DataSelected", record.Data());
  SetActionMapOf(player, menuWindow);
}

bool CWindowCoordinator::MayClose(s32 player) const {
  return currentWindow == controllerDialogWindow || player == menuPlayer || currentWindow == mapWindow ||
         !InMultiplayer();
}

bool CWindowCoordinator::OpenMenu(s32 player) {
  if (!ValidPlayer(player) || roundOver) return currentWindow != 0;
  if (sewerMenuUp && currentWindow != controllerDialogWindow) return currentWindow != 0;
  // The Escape that skips a cut sequence opens no menu over the play it hands back.
  if (!currentWindow && CCutSequenceList::HoldsTheHero()) return false;
  Pause(true);
  if (!currentWindow) {
    if (InMultiplayer()) SelectPlayer(player);
    menuPlayer = player;
    SendOpenWindow(menuWindow);
  } else if (MayClose(player) && !IsWindowBusy(currentWindow) && CanWindowPop(currentWindow)) {
    SendCloseAllWindows(currentWindow, player);
  }
  // A request that left no window up (no menu registered, a window that did not open) must not
  // leave the game paused without a menu to unpause it.
  if (!currentWindow) Pause(false);
  return currentWindow != 0;
}

bool CWindowCoordinator::OpenMap(s32 player) {
  if (!ValidPlayer(player) || roundOver || !mapWindow) return currentWindow != 0;
  if (!currentWindow) {
    ZEngineDataBase* database = EngineDataBase();
    ZGEOM* root = database ? database->GetRootGroup() : nullptr;
    if (ZGEOM* careTaker = ZLWGameData::FindNamed("CareTaker_2A"); careTaker && root)
      root->SendMessage(careTaker, EngineMessageId("OpenedMap"), 0);
    SendOpenWindow(mapWindow);
    menuPlayer = player;
    return currentWindow != 0;
  }
  if (currentWindow == mapWindow || currentWindow == objectivesWindow) SendCloseAllWindows(currentWindow, 0);
  return currentWindow != 0;
}
