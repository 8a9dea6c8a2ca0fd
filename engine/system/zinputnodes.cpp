/*
 * Ties together the ways an input is known: its text name, its code, and its index over all lists
 * laid end to end. ComputeInputNodeBases gives each list its base during static initialisation,
 * and an index is then base plus position. InputNodeAt turns an index back into an entry, and the
 * name and display text lookups build on it. The text of a key takes a longer path: its code is
 * mapped back to a scan code, SysInterface is asked for the name, and the answer is brought to
 * UTF-8.
 */
#include "engine/system/zinputnodes.h"

#include "engine/system/zsysinterface.h"

namespace {

const ZInputNode KeysInput[] = {
    {"K_ESCAPE", 0x01, "Escape"},
    {"K_1", 0x02, "1"},
    {"K_2", 0x03, "2"},
    {"K_3", 0x04, "3"},
    {"K_4", 0x05, "4"},
    {"K_5", 0x06, "5"},
    {"K_6", 0x07, "6"},
    {"K_7", 0x08, "7"},
    {"K_8", 0x09, "8"},
    {"K_9", 0x0A, "9"},
    {"K_0", 0x0B, "0"},
    {"K_MINUS", 0x0C, "-"},
    {"K_EQUAL", 0x0D, "="},
    {"K_BACK", 0x0E, "Backspace"},
    {"K_TAB", 0x0F, "Tab"},
    {"K_Q", 0x10, "Q"},
    {"K_W", 0x11, "W"},
    {"K_E", 0x12, "E"},
    {"K_R", 0x13, "R"},
    {"K_T", 0x14, "T"},
    {"K_Y", 0x15, "Y"},
    {"K_U", 0x16, "U"},
    {"K_I", 0x17, "I"},
    {"K_O", 0x18, "O"},
    {"K_P", 0x19, "P"},
    {"K_AA", 0x1A, "Danish AA"},
    {"???", 0x1B, nullptr},
    {"K_RETURN", 0x1C, "Return"},
    {"K_LCONTROL", 0x1D, "Control"},
    {"K_A", 0x1E, "A"},
    {"K_S", 0x1F, "S"},
    {"K_D", 0x20, "D"},
    {"K_F", 0x21, "F"},
    {"K_G", 0x22, "G"},
    {"K_H", 0x23, "H"},
    {"K_J", 0x24, "J"},
    {"K_K", 0x25, "K"},
    {"K_L", 0x26, "L"},
    {"K_AE", 0x27, "Danish AE"},
    {"K_OE", 0x28, "Danish OE"},
    {"???", 0x29, nullptr},
    {"K_LSHIFT", 0x2A, "Left Shift"},
    {"K_APOSTROPH", 0x2B, "'"},
    {"K_Z", 0x2C, "Z"},
    {"K_X", 0x2D, "X"},
    {"K_C", 0x2E, "C"},
    {"K_V", 0x2F, "V"},
    {"K_B", 0x30, "B"},
    {"K_N", 0x31, "N"},
    {"K_M", 0x32, "M"},
    {"K_COMMA", 0x33, ","},
    {"K_PERIOD", 0x34, "."},
    {"K_DIVIDE", 0x35, nullptr},
    {"K_RSHIFT", 0x36, "Right shift"},
    {"K_MULTIPLY", 0x37, "Num *"},
    {"K_LALT", 0x38, "Left Alt"},
    {"K_SPACE", 0x39, "Space"},
    {"K_CAPITAL", 0x3A, nullptr},
    {"K_F1", 0x3B, "F1"},
    {"K_F2", 0x3C, "F2"},
    {"K_F3", 0x3D, "F3"},
    {"K_F4", 0x3E, "F4"},
    {"K_F5", 0x3F, "F5"},
    {"K_F6", 0x40, "F6"},
    {"K_F7", 0x41, "F7"},
    {"K_F8", 0x42, "F8"},
    {"K_F9", 0x43, "F9"},
    {"K_F10", 0x44, "F10"},
    {"K_NUMLOCK", 0x45, "Num lock"},
    {"K_SCROLL", 0x46, "Scroll"},
    {"K_NUMPAD7", 0x47, "Num 7"},
    {"K_NUMPAD8", 0x48, "Num 8"},
    {"K_NUMPAD9", 0x49, "Num 9"},
    {"K_SUBTRACT", 0x4A, "Num -"},
    {"K_NUMPAD4", 0x4B, "Num 4"},
    {"K_NUMPAD5", 0x4C, "Num 5"},
    {"K_NUMPAD6", 0x4D, "Num 6"},
    {"K_ADD", 0x4E, "Num +"},
    {"K_NUMPAD1", 0x4F, "Num 1"},
    {"K_NUMPAD2", 0x50, "Num 2"},
    {"K_NUMPAD3", 0x51, "Num 3"},
    {"K_NUMPAD0", 0x52, "Num 0"},
    {"K_DECIMAL", 0x53, "Num ,"},
    {"K_SNAPSHOT", 0x54, nullptr},
    {"???", 0x55, nullptr},
    {"K_LESS", 0x56, "<"},
    {"K_F11", 0x57, "F11"},
    {"K_F12", 0x58, "F12"},
    {"???", 0x59, nullptr},
    {"???", 0x5A, nullptr},
    {"???", 0x5B, nullptr},
    {"???", 0x5C, nullptr},
    {"???", 0x5D, nullptr},
    {"???", 0x5F, nullptr},
    {"???", 0x60, nullptr},
    {"???", 0x61, nullptr},
    {"???", 0x62, nullptr},
    {"K_HELP", 0x63, nullptr},
    {"K_F13", 0x64, "F13"},
    {"K_F14", 0x65, "F14"},
    {"K_F15", 0x66, "F15"},
    {"K_F16", 0x67, "F16"},
    {"K_F17", 0x68, "F17"},
    {"K_F18", 0x69, "F18"},
    {"K_F19", 0x6A, "F19"},
    {"K_F20", 0x6B, "F20"},
    {"K_F21", 0x6C, "F21"},
    {"K_F22", 0x6D, "F22"},
    {"K_F23", 0x6E, "F23"},
    {"???", 0x6F, nullptr},
    {"???", 0x70, nullptr},
    {"???", 0x71, nullptr},
    {"???", 0x72, nullptr},
    {"???", 0x73, nullptr},
    {"???", 0x74, nullptr},
    {"???", 0x75, nullptr},
    {"K_F24", 0x76, "F24"},
    {"???", 0x77, nullptr},
    {"???", 0x78, nullptr},
    {"???", 0x79, nullptr},
    {"???", 0x7A, nullptr},
    {"???", 0x7B, nullptr},
    {"???", 0x7C, nullptr},
    {"???", 0x7D, nullptr},
    {"???", 0x7E, nullptr},
    {"???", 0x7F, nullptr},
    {"???", 0x80, nullptr},
    {"K_NUMRETURN", 0x9C, "Num return"},
    {"K_RCONTROL", 0x9D, "Right ctrl"},
    {"K_NUMDEL", 0xB3, "Numpad del or comma"},
    {"K_NUMDIVIDE", 0xB5, "Num /"},
    {"K_RALT", 0xB8, "Right Alt"},
    {"K_PAUSE", 0xC5, "Pause"},
    {"K_HOME", 0xC7, "Home"},
    {"K_UP", 0xC8, "Up"},
    {"K_PRIOR", 0xC9, "Pg up"},
    {"K_LEFT", 0xCB, "Left"},
    {"K_RIGHT", 0xCD, "Right"},
    {"K_END", 0xCF, "End"},
    {"K_DOWN", 0xD0, "Down"},
    {"K_NEXT", 0xD1, "Pg down"},
    {"K_INSERT", 0xD2, "Insert"},
    {"K_DELETE", 0xD3, "Delete"},
    {"K_RMENU", 0xDC, nullptr},
    {"K_SELECT", 0xFC, nullptr},
    {"K_CLEAR", 0x14C, nullptr},
    {nullptr, 0, nullptr},
};

// ReadMouseNodes writes its values by position from the MOUSENODE_ constants, so the order here
// has to agree with them. In this list the code equals the position.
const ZInputNode MouseInput[] = {
    {"M_LBUTTON", 0, "Mouse left button"},
    {"M_RBUTTON", 1, "Mouse right button"},
    {"M_MBUTTON", 2, "Mouse middle button"},
    {"M_BUTTON4", 3, "Mouse button 4"},
    {"M_BUTTON5", 4, "Mouse button 5"},
    {"M_WHEEL_UP", 5, "Mouse wheel up"},
    {"M_WHEEL_DOWN", 6, "Mouse wheel down"},
    {"M_UP", 7, "Mouse up"},
    {"M_DOWN", 8, "Mouse down"},
    {"M_RIGHT", 9, "Mouse right"},
    {"M_LEFT", 10, "Mouse left"},
    {nullptr, 0, nullptr},
};

// The face buttons show glyphs of the game font (private-use characters, as UTF-8).
const ZInputNode GameControllerInput[] = {
    {"GC1_AXIS1_UP", 0, "left analog up"},
    {"GC1_AXIS1_DOWN", 1, "left analog down"},
    {"GC1_AXIS1_LEFT", 2, "left analog left"},
    {"GC1_AXIS1_RIGHT", 3, "left analog right"},
    {"GC1_AXIS2_UP", 4, "right analog up"},
    {"GC1_AXIS2_DOWN", 5, "right analog down"},
    {"GC1_AXIS2_LEFT", 6, "right analog left"},
    {"GC1_AXIS2_RIGHT", 7, "right analog right"},
    {"GC1_TRIANGLE", 8, "\xEE\x80\x86"},
    {"GC1_CIRCLE", 9, "\xEE\x80\x84"},
    {"GC1_CROSS", 10, "\xEE\x80\x87"},
    {"GC1_SQUARE", 11, "\xEE\x80\x85"},
    {"GC1_LEFT2", 12, "L2"},
    {"GC1_RIGHT2", 13, "R2"},
    {"GC1_LEFT1", 14, "L1"},
    {"GC1_RIGHT1", 15, "R1"},
    {"GC1_SELECT", 16, "SelectButton"},
    {"GC1_ABUTLEFT", 17, "L3"},
    {"GC1_ABUTRIGHT", 18, "R3"},
    {"GC1_START", 19, "start"},
    {"GC1_UP", 20, "up"},
    {"GC1_RIGHT", 21, "right"},
    {"GC1_DOWN", 22, "down"},
    {"GC1_LEFT", 23, "left"},
    {nullptr, 0, nullptr},
};

// The four controller lists share one layout of 24 nodes and a closing entry, because
// ReadControllerNodes fills them all by position: 0 to 7 are the directions of the two sticks,
// four to a stick. A node added to one list has to be added to the others and to
// ControllerNodeCount.
const ZInputNode GameControllerInput2[] = {
    {"GC2_AXIS1_UP", 0, "left analog up"},
    {"GC2_AXIS1_DOWN", 1, "left analog down"},
    {"GC2_AXIS1_LEFT", 2, "left analog left"},
    {"GC2_AXIS1_RIGHT", 3, "left analog right"},
    {"GC2_AXIS2_UP", 4, "right analog up"},
    {"GC2_AXIS2_DOWN", 5, "right analog down"},
    {"GC2_AXIS2_LEFT", 6, "right analog left"},
    {"GC2_AXIS2_RIGHT", 7, "right analog right"},
    {"GC2_TRIANGLE", 8, "\xEE\x80\x83"},
    {"GC2_CIRCLE", 9, "\xEE\x80\x80"},
    {"GC2_CROSS", 10, "\xEE\x80\x82"},
    {"GC2_SQUARE", 11, "\xEE\x80\x81"},
    {"GC2_LEFT2", 12, "L2"},
    {"GC2_RIGHT2", 13, "R2"},
    {"GC2_LEFT1", 14, "L1"},
    {"GC2_RIGHT1", 15, "R1"},
    {"GC2_SELECT", 16, "SelectButton"},
    {"GC2_ABUTLEFT", 17, "L3"},
    {"GC2_ABUTRIGHT", 18, "R3"},
    {"GC2_START", 19, "start"},
    {"GC2_UP", 20, "up"},
    {"GC2_RIGHT", 21, "right"},
    {"GC2_DOWN", 22, "down"},
    {"GC2_LEFT", 23, "left"},
    {nullptr, 0, nullptr},
};

const ZInputNode GameControllerInput3[] = {
    {"GC3_AXIS1_UP", 0, "left analog up"},
    {"GC3_AXIS1_DOWN", 1, "left analog down"},
    {"GC3_AXIS1_LEFT", 2, "left analog left"},
    {"GC3_AXIS1_RIGHT", 3, "left analog right"},
    {"GC3_AXIS2_UP", 4, "right analog up"},
    {"GC3_AXIS2_DOWN", 5, "right analog down"},
    {"GC3_AXIS2_LEFT", 6, "right analog left"},
    {"GC3_AXIS2_RIGHT", 7, "right analog right"},
    {"GC3_TRIANGLE", 8, "\xEE\x80\x83"},
    {"GC3_CIRCLE", 9, "\xEE\x80\x80"},
    {"GC3_CROSS", 10, "\xEE\x80\x82"},
    {"GC3_SQUARE", 11, "\xEE\x80\x81"},
    {"GC3_LEFT2", 12, "L2"},
    {"GC3_RIGHT2", 13, "R2"},
    {"GC3_LEFT1", 14, "L1"},
    {"GC3_RIGHT1", 15, "R1"},
    {"GC3_SELECT", 16, "select"},
    {"GC3_ABUTLEFT", 17, "L3"},
    {"GC3_ABUTRIGHT", 18, "R3"},
    {"GC3_START", 19, "SelectButton"},
    {"GC3_UP", 20, "up"},
    {"GC3_RIGHT", 21, "right"},
    {"GC3_DOWN", 22, "down"},
    {"GC3_LEFT", 23, "left"},
    {nullptr, 0, nullptr},
};

const ZInputNode GameControllerInput4[] = {
    {"GC4_AXIS1_UP", 0, "left analog up"},
    {"GC4_AXIS1_DOWN", 1, "left analog down"},
    {"GC4_AXIS1_LEFT", 2, "left analog left"},
    {"GC4_AXIS1_RIGHT", 3, "left analog right"},
    {"GC4_AXIS2_UP", 4, "right analog up"},
    {"GC4_AXIS2_DOWN", 5, "right analog down"},
    {"GC4_AXIS2_LEFT", 6, "right analog left"},
    {"GC4_AXIS2_RIGHT", 7, "right analog right"},
    {"GC4_TRIANGLE", 8, "\xEE\x80\x83"},
    {"GC4_CIRCLE", 9, "\xEE\x80\x80"},
    {"GC4_CROSS", 10, "\xEE\x80\x82"},
    {"GC4_SQUARE", 11, "\xEE\x80\x81"},
    {"GC4_LEFT2", 12, "L2"},
    {"GC4_RIGHT2", 13, "R2"},
    {"GC4_LEFT1", 14, "L1"},
    {"GC4_RIGHT1", 15, "R1"},
    {"GC4_SELECT", 16, "SelectButton"},
    {"GC4_ABUTLEFT", 17, "L3"},
    {"GC4_ABUTRIGHT", 18, "R3"},
    {"GC4_START", 19, "start"},
    {"GC4_UP", 20, "up"},
    {"GC4_RIGHT", 21, "right"},
    {"GC4_DOWN", 22, "down"},
    {"GC4_LEFT", 23, "left"},
    {nullptr, 0, nullptr},
};

// Counts the closing entry too: the mouse list has 11 nodes and a count of 12.
template <size_t N>
constexpr s32 CountOf(const ZInputNode (&)[N]) {
  return s32(N);
}

// The INPUTLIST_ constants index this table, so its order has to follow them, and the four
// controller lists have to stay side by side because ReadControllerNodes adds the controller
// number to INPUTLIST_CONTROLLER1. The bases are filled in by ComputeInputNodeBases; the last
// entry, without nodes, ends the loops over the lists.
ZInputNodeList NodeLists[] = {
    {"KeysInputList", KeysInput, CountOf(KeysInput), 0},
    {"MouseInputList", MouseInput, CountOf(MouseInput), 0},
    {"GameControllerInputList", GameControllerInput, CountOf(GameControllerInput), 0},
    {"GameControllerInputList2", GameControllerInput2, CountOf(GameControllerInput2), 0},
    {"GameControllerInputList3", GameControllerInput3, CountOf(GameControllerInput3), 0},
    {"GameControllerInputList4", GameControllerInput4, CountOf(GameControllerInput4), 0},
    {nullptr, nullptr, 0, 0},
};

// Windows extended scan codes and the DirectInput key codes they stand for; ends with a zero pair.
const s32 ScanCodeRemap[][2] = {
    {0x11C, 0x9C}, {0x11D, 0x9D}, {0x135, 0xB5},  {0x138, 0xDC}, {0x148, 0xC8}, {0x14B, 0xCB},
    {0x14D, 0xCD}, {0x150, 0xD0}, {0x146, 0x146}, {0x147, 0xC7}, {0x149, 0xC9}, {0x14C, 0x14C},
    {0x14F, 0xCF}, {0x152, 0xD2}, {0x153, 0xD3},  {0x151, 0xD1}, {0, 0},
};

// The remap table pairs 0x138 with 0xDC, so UnmapInputScanCode finds nothing for 0xB8 and returns
// it as it is. InputNodeDisplayName uses these two constants to bridge that gap.
constexpr s32 DirectCodeRightAlt = 0xB8;
constexpr s32 ScanCodeRightAlt = 0x138;

// Windows-1252 characters 0x80 to 0x9F (0 where the code page has none); the others are Latin-1.
const u16 Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A key name of one byte above 0x7F is a Windows-1252 character (no UTF-8 text is one such byte).
zstring KeyNameAsUtf8(const zstring& name) {
  // For an empty name this reads the terminator, and the length check then returns the name
  // unchanged.
  u8 c = u8(name.c_str()[0]);
  if (name.length() != 1 || c < 0x80) return name;
  // From 0xA0 up the byte is its own code point, so 0xD1 stays U+00D1. Below that the table
  // decides: 0x8A is entry 10, U+0160.
  u32 codePoint = c < 0xA0 ? Cp1252High[c - 0x80] : c;
  // A byte the code page leaves open, such as 0x81, has no character to show and gives an empty
  // name.
  if (!codePoint) return zstring();
  char text[8] = {};
  Utf8EncodeChar(text, codePoint);
  return zstring(text);
}

// The lists' bases are fixed by their counts; they are right from the start, so node names resolve
// to the same indices before and after the input actions exist.
const int TotalNodeCount = ComputeInputNodeBases();

}  // namespace

ZInputNodeList* InputNodeLists = NodeLists;

// Each base is the sum of the counts before it, closing entries included. The 147 key entries put
// the mouse at 147 and its 12 put the first controller at 159; the others follow at 184, 209 and
// 234, and the total is 259. Running it again gives the same bases.
int ComputeInputNodeBases() {
  int base = 0;
  for (ZInputNodeList* list = NodeLists; list->nodes; ++list) {
    list->baseIndex = base;
    base += list->count;
  }
  return base;
}

// The total includes the closing entry of each list, so it bounds the indices but is more than the
// number of real inputs.
int GetInputNodeCount() { return TotalNodeCount; }

const ZInputNode* GetInputNodeList(int index) {
  return index >= 0 && index < INPUTLIST_COUNT ? NodeLists[index].nodes : nullptr;
}

s32 FindInputNodeByName(const char* name) {
  if (!name) return -1;
  for (const ZInputNodeList* list = NodeLists; list->nodes; ++list) {
    for (const ZInputNode* node = list->nodes; node->name; ++node) {
      if (StrCmpNoCase(node->name, name) == 0) return node->code;
    }
  }
  return -1;
}

// Index 150 less the mouse base of 147 is position 3, M_BUTTON4. Index 158 is the mouse list's
// closing entry: the result is not null but its name is, so callers have to check both. The two
// outputs are left untouched when nothing is found.
const ZInputNode* InputNodeAt(int index, int* listOut, int* positionOut) {
  if (index < 0) return nullptr;
  for (int list = 0; NodeLists[list].nodes; ++list) {
    int position = index - NodeLists[list].baseIndex;
    if (position < 0 || position >= NodeLists[list].count) continue;
    if (listOut) *listOut = list;
    if (positionOut) *positionOut = position;
    return &NodeLists[list].nodes[position];
  }
  return nullptr;
}

// Gives null for an index outside the lists and also for a closing entry.
const char* InputNodeNameFromIndex(int index) {
  const ZInputNode* node = InputNodeAt(index);
  return node ? node->name : nullptr;
}

// The early return takes the table's first scan code, 0x11C, as the smallest, so a smaller one has
// to be put in front. Above it, 0x148 becomes 0xC8, and a code without a pair comes back
// unchanged. With keyboardFlag set nothing is mapped.
s32 RemapInputScanCode(s32 code, bool keyboardFlag) {
  if (keyboardFlag || code < ScanCodeRemap[0][0]) return code;
  for (const auto& pair : ScanCodeRemap) {
    if (pair[0] == code && pair[0] != 0) return pair[1];
  }
  return code;
}

// The way back through the same table: 0xC8 gives 0x148, while 0x1E has no pair and stays 0x1E.
// The test of pair[0] keeps the closing zero pair from counting as a match.
s32 UnmapInputScanCode(s32 code) {
  for (const auto& pair : ScanCodeRemap) {
    if (pair[1] == code && pair[0] != 0) return pair[0];
  }
  return code;
}

// For the mouse and controllers the text is the table's own display name. For a key that name is
// not used: the text comes from SysInterface, and without it the result is empty.
zstring InputNodeDisplayName(int index) {
  int list = 0;
  const ZInputNode* node = InputNodeAt(index, &list);
  if (!node) return zstring();
  if (list != INPUTLIST_KEYS) return zstring(node->displayName ? node->displayName : "");
  if (!node->name || !SysInterface) return zstring();
  // The list holds DirectInput codes while the name is looked up by scan code, so the code is
  // mapped back first.
  s32 code = UnmapInputScanCode(node->code);
  if (code == DirectCodeRightAlt && SysInterface->GetDeviceFlag(DEVICEFLAG_KEYBOARD)) code = ScanCodeRightAlt;
  return KeyNameAsUtf8(SysInterface->GetKeyName(code));
}
