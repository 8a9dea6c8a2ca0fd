#include "engine/system/zcontrolshortcut.h"

#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "platform/win/pwinkeys.h"

bool ControlShortcut(ZSysInterface* system, int key) {
  if (!system || !system->KeyDown(VK_CONTROL) || !system->KeyPressed(key)) return false;
  if (ZInputActions* actions = system->GetInputActions()) {
    for (const char* control : {"K_LCONTROL", "K_RCONTROL"})
      actions->WithdrawPress(actions->NodeIndexFromName(control));
  }
  return true;
}

bool ControlShortcutWaiting(ZSysInterface* system, int key) {
  const ZKeyRecord* control = system ? system->GetKeyRecord(VK_CONTROL) : nullptr;
  const ZKeyRecord* pressed = system ? system->GetKeyRecord(key) : nullptr;
  return control && pressed && (control->flags & KEYREC_DOWN) && (pressed->flags & KEYREC_PRESSED);
}
