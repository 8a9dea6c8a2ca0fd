// Keyboard stand-ins: SDL scan codes mapped to the virtual-key codes and PC scan codes the engine
// indexes its key records by, key names, the character a key gives, asynchronous key state.
#pragma once

// Virtual-key codes the engine refers to by name.
enum : unsigned {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,  // Page Up
  VK_NEXT = 0x22,   // Page Down
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_F1 = 0x70,
  VK_F12 = 0x7B,
};

struct PKeyCode {
  unsigned virtualKey;  // 0 when the key has none
  unsigned scanCode;    // PC set-1 scan code without the 0xE0 prefix
  bool extended;        // sent with the 0xE0 prefix
};

// The codes of an SDL scan code; false for keys the table does not know.
bool PlatformKeyFromSdlScancode(int sdlScancode, PKeyCode* out);
// The DirectInput-style key code: the scan code, plus 0x80 for extended keys.
unsigned PlatformKeyDirectCode(const PKeyCode& key);
// The SDL scan code of the first key with this virtual-key code, or of this DirectInput-style
// code; 0 (unknown) when there is none.
int PlatformSdlScancodeFromVirtualKey(unsigned virtualKey);
int PlatformSdlScancodeFromDirectCode(unsigned directCode);

// The key's name for the current layout (UTF-8), or "" when it has none.
const char* PlatformKeyNameFromDirectCode(unsigned directCode);
// The character the key gives with the current modifier state, 0 when none.
int PlatformKeyToChar(unsigned virtualKey);
// Whether the key is held right now, asked of the keyboard state rather than the messages.
bool PlatformAsyncKeyDown(unsigned virtualKey);
