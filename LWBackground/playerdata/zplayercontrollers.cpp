/*
 * Picks each local player's input device from the split-screen value or, outside split screen, the
 * system interface's controller flag.
 */
#include "LWBackground/zplayercontrollers.h"

#include "LWBackground/cprofilestore.h"
#include "engine/system/zsysinterface.h"

bool ZPlayerControllers::SplitScreen() { return CProfileStore::GetLong("Multiplayer", 0) != 0; }

s32 ZPlayerControllers::ControllerOf(s32 player) { return player >= 2 && player <= 4 ? player - 1 : 0; }

bool ZPlayerControllers::UsesGameController(s32 player) {
  if (SplitScreen()) return ControllerOf(player) != 0;
  // Without a system interface the answer is false.
  return SysInterface && SysInterface->GetDeviceFlag(DEVICEFLAG_CONTROLLER);
}
