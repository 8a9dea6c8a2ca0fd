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
  if (!system) return false;
  // The key's press is taken every frame, Control held or not: a press stays until it is read, so one
  // left from long ago (S walking back) would otherwise make a shortcut of the next Control (crouch).
  const bool pressed = system->KeyPressed(key);
  if (!pressed || !system->KeyDown(VK_CONTROL)) return false;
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
