#include "engine/system/zcontrolshortcut.h"

#include "engine/system/zinputactions.h"
#include "engine/system/zsysinterface.h"
#include "platform/win/pwinkeys.h"

namespace {

// The keyboard node of each shortcut's key.
constexpr struct {
  int key;
  const char* node;
} KeyNodes[] = {{'S', "K_S"}, {'L', "K_L"}, {VK_F12, "K_F12"}};

const char* KeyNode(int key) {
  for (const auto& entry : KeyNodes)
    if (entry.key == key) return entry.node;
  return nullptr;
}

}  // namespace

bool ControlShortcut(ZSysInterface* system, int key) {
  if (!system || !system->KeyDown(VK_CONTROL) || !system->KeyPressed(key)) return false;
  if (ZInputActions* actions = system->GetInputActions()) {
    for (const char* node : {"K_LCONTROL", "K_RCONTROL", KeyNode(key)}) {
      if (node) actions->WithdrawPress(actions->NodeIndexFromName(node));
    }
  }
  return true;
}

bool ControlShortcutWaiting(ZSysInterface* system, int key) {
  const ZKeyRecord* control = system ? system->GetKeyRecord(VK_CONTROL) : nullptr;
  const ZKeyRecord* pressed = system ? system->GetKeyRecord(key) : nullptr;
  return control && pressed && (control->flags & KEYREC_DOWN) && (pressed->flags & KEYREC_PRESSED);
}
