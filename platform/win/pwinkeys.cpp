/*
 * Translates keys between SDL scan codes, virtual-key codes and direct codes, all from one
 * constant table. Lookups scan it from the top and the first match wins, so row order decides what
 * a shared virtual-key code means. Names and characters first turn a code back into an SDL scan
 * code, which SDL then resolves under the current layout. Held keys are read from SDL's keyboard
 * state, and nothing is kept here between calls.
 */
#include "platform/win/pwinkeys.h"

#include <SDL.h>

namespace {

// One physical key. The pair of scanCode and extended is unique in the table, while virtualKey is
// not: 0x0D, 0x10, 0x11 and 0x12 each appear twice.
struct KeyRow {
  SDL_Scancode sdl;
  unsigned virtualKey;
  // Below 0x80 in every row, which leaves that bit free for the extended flag in
  // PlatformKeyDirectCode.
  unsigned scanCode;
  bool extended;
};

// The left and right modifier keys share the generic virtual-key code, as key messages carry it;
// the scan code and extended bit tell them apart.
constexpr KeyRow KeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x01, false},
    {SDL_SCANCODE_1, '1', 0x02, false},
    {SDL_SCANCODE_2, '2', 0x03, false},
    {SDL_SCANCODE_3, '3', 0x04, false},
    {SDL_SCANCODE_4, '4', 0x05, false},
    {SDL_SCANCODE_5, '5', 0x06, false},
    {SDL_SCANCODE_6, '6', 0x07, false},
    {SDL_SCANCODE_7, '7', 0x08, false},
    {SDL_SCANCODE_8, '8', 0x09, false},
    {SDL_SCANCODE_9, '9', 0x0A, false},
    {SDL_SCANCODE_0, '0', 0x0B, false},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x09, 0x0F, false},
    {SDL_SCANCODE_Q, 'Q', 0x10, false},
    {SDL_SCANCODE_W, 'W', 0x11, false},
    {SDL_SCANCODE_E, 'E', 0x12, false},
    {SDL_SCANCODE_R, 'R', 0x13, false},
    {SDL_SCANCODE_T, 'T', 0x14, false},
    {SDL_SCANCODE_Y, 'Y', 0x15, false},
    {SDL_SCANCODE_U, 'U', 0x16, false},
    {SDL_SCANCODE_I, 'I', 0x17, false},
    {SDL_SCANCODE_O, 'O', 0x18, false},
    {SDL_SCANCODE_P, 'P', 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B, false},
    {SDL_SCANCODE_RETURN, 0x0D, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x11, 0x1D, false},
    {SDL_SCANCODE_A, 'A', 0x1E, false},
    {SDL_SCANCODE_S, 'S', 0x1F, false},
    {SDL_SCANCODE_D, 'D', 0x20, false},
    {SDL_SCANCODE_F, 'F', 0x21, false},
    {SDL_SCANCODE_G, 'G', 0x22, false},
    {SDL_SCANCODE_H, 'H', 0x23, false},
    {SDL_SCANCODE_J, 'J', 0x24, false},
    {SDL_SCANCODE_K, 'K', 0x25, false},
    {SDL_SCANCODE_L, 'L', 0x26, false},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29, false},
    {SDL_SCANCODE_LSHIFT, 0x10, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B, false},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false},
    {SDL_SCANCODE_X, 'X', 0x2D, false},
    {SDL_SCANCODE_C, 'C', 0x2E, false},
    {SDL_SCANCODE_V, 'V', 0x2F, false},
    {SDL_SCANCODE_B, 'B', 0x30, false},
    {SDL_SCANCODE_N, 'N', 0x31, false},
    {SDL_SCANCODE_M, 'M', 0x32, false},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34, false},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35, false},
    {SDL_SCANCODE_RSHIFT, 0x10, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37, false},
    {SDL_SCANCODE_LALT, 0x12, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x20, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A, false},
    {SDL_SCANCODE_F1, 0x70, 0x3B, false},
    {SDL_SCANCODE_F2, 0x71, 0x3C, false},
    {SDL_SCANCODE_F3, 0x72, 0x3D, false},
    {SDL_SCANCODE_F4, 0x73, 0x3E, false},
    {SDL_SCANCODE_F5, 0x74, 0x3F, false},
    {SDL_SCANCODE_F6, 0x75, 0x40, false},
    {SDL_SCANCODE_F7, 0x76, 0x41, false},
    {SDL_SCANCODE_F8, 0x77, 0x42, false},
    {SDL_SCANCODE_F9, 0x78, 0x43, false},
    {SDL_SCANCODE_F10, 0x79, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46, false},
    {SDL_SCANCODE_KP_7, 0x67, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x68, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x69, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A, false},
    {SDL_SCANCODE_KP_4, 0x64, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x65, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x66, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E, false},
    {SDL_SCANCODE_KP_1, 0x61, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x62, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x63, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x60, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, false},
    {SDL_SCANCODE_F11, 0x7A, 0x57, false},
    {SDL_SCANCODE_F12, 0x7B, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C, true},
    {SDL_SCANCODE_RCTRL, 0x11, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x37, true},
    {SDL_SCANCODE_RALT, 0x12, 0x38, true},
    {SDL_SCANCODE_PAUSE, 0x13, 0x45, true},
    {SDL_SCANCODE_HOME, 0x24, 0x47, true},
    {SDL_SCANCODE_UP, 0x26, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x21, 0x49, true},
    {SDL_SCANCODE_LEFT, 0x25, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x27, 0x4D, true},
    {SDL_SCANCODE_END, 0x23, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x28, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, 0x22, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x2D, 0x52, true},
    {SDL_SCANCODE_DELETE, 0x2E, 0x53, true},
    {SDL_SCANCODE_LGUI, 0x5B, 0x5B, true},
    {SDL_SCANCODE_RGUI, 0x5C, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0x5D, true},
};

// Returns a pointer into the constant table, valid for the life of the program, or null when no
// row matches. Moving right Shift above left Shift would change what a lookup of 0x10 finds.
template <class Match>
const KeyRow* FindRow(Match match) {
  for (const KeyRow& row : KeyTable) {
    if (match(row)) return &row;
  }
  return nullptr;
}

}  // namespace

// Leaves *out untouched when the key has no row, so check the result before reading it.
bool PlatformKeyFromSdlScancode(int sdlScancode, PKeyCode* out) {
  const KeyRow* row = FindRow([&](const KeyRow& r) { return r.sdl == sdlScancode; });
  if (!row) return false;
  *out = {row->virtualKey, row->scanCode, row->extended};
  return true;
}

// Right Ctrl, for example, is 0x1D and extended, giving 0x9D, while left Ctrl stays 0x1D.
unsigned PlatformKeyDirectCode(const PKeyCode& key) { return key.scanCode | (key.extended ? 0x80u : 0u); }

int PlatformSdlScancodeFromVirtualKey(unsigned virtualKey) {
  const KeyRow* row = FindRow([&](const KeyRow& r) { return r.virtualKey == virtualKey; });
  return row ? int(row->sdl) : int(SDL_SCANCODE_UNKNOWN);
}

int PlatformSdlScancodeFromDirectCode(unsigned directCode) {
  const KeyRow* row = FindRow([&](const KeyRow& r) {
    // Building each row's code with the same function keeps both directions in step: 0xC8 finds Up
    // (0x48, extended) and 0x48 finds keypad 8.
    return PlatformKeyDirectCode({r.virtualKey, r.scanCode, r.extended}) == directCode;
  });
  return row ? int(row->sdl) : int(SDL_SCANCODE_UNKNOWN);
}

// The text belongs to SDL and is only sure to last until the next SDL_GetKeyName call, so copy it
// to keep it.
const char* PlatformKeyNameFromDirectCode(unsigned directCode) {
  int scancode = PlatformSdlScancodeFromDirectCode(directCode);
  if (scancode == SDL_SCANCODE_UNKNOWN) return "";
  // The key's name under the current layout; SDL answers in UTF-8.
  return SDL_GetKeyName(SDL_GetKeyFromScancode(SDL_Scancode(scancode)));
}

int PlatformKeyToChar(unsigned virtualKey) {
  int scancode = PlatformSdlScancodeFromVirtualKey(virtualKey);
  if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
  // SDL gives arrows, function keys and keypad keys codes with bit 30 set, far above 0x7F, so the
  // range test below turns them into 0. Return, Tab, Backspace and Escape pass as control
  // characters.
  SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
  // Keys that give a character have it as their key code; delete gives none.
  if (key <= 0 || key >= 0x7F) return 0;
  SDL_Keymod mods = SDL_GetModState();
  // Shift and Caps Lock cancel out: with both on, 'a' stays 'a'; with just one, 97 - 32 gives 65,
  // 'A'.
  bool upper = ((mods & KMOD_SHIFT) != 0) != ((mods & KMOD_CAPS) != 0);
  if (upper && key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return int(key);
}

bool PlatformAsyncKeyDown(unsigned virtualKey) {
  int count = 0;
  // SDL owns this array and refreshes it as events are pumped. Nothing is pumped here, so a loop
  // waiting on a key has to see to that itself.
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (!state) return false;
  // Both keys of a left/right pair answer for their shared code.
  for (const KeyRow& row : KeyTable) {
    // The count check keeps the index inside SDL's array. A released key does not end the search:
    // with only right Shift held, 0x10 passes the left row and succeeds on the right one.
    if (row.virtualKey == virtualKey && int(row.sdl) < count && state[row.sdl]) return true;
  }
  return false;
}
