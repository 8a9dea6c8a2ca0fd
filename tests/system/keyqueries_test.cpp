// Key records and key queries, and the key messages that synthetic SDL events become.
#include <SDL.h>

#include "platform/win/pwinkeys.h"
#include "tests/system/systemfixture.h"

namespace {

// What the render window does with key messages: the key record of the virtual-key code goes
// down and, unless the key repeats, is pressed.
class KeyRecordingWindow : public RecordingWindowObject {
 public:
  // The record is updated before the message goes on to the base class, so the base still logs it
  // and its result is what the caller gets.
  PLResult WindowProc(PWindow* window, unsigned message, PWParam wParam, PLParam lParam) override {
    // The low byte of wParam is the virtual-key code. The mask keeps the index within 0 to 255,
    // the range KeyQueriesOutsideTheTablesAnswerFalse treats as inside the key table.
    ZKeyRecord* record = SysInterface->GetKeyRecord(int(wParam & 0xFF));
    if (message == WM_KEYDOWN) {
      record->flags |= KEYREC_DOWN;
      // SDL's repeat flag arrives as a set bit in lParam. A held key therefore refreshes
      // KEYREC_DOWN but cannot count as a second press.
      if (!(lParam & KeyLParamRepeatBit)) record->flags |= KEYREC_PRESSED;
    } else if (message == WM_KEYUP) {
      // Releasing the key clears the down bit and leaves KEYREC_PRESSED alone, so a short tap
      // between two reads can still be seen. The cast is needed because ~ widens its operand to
      // int.
      record->flags &= u8(~KEYREC_DOWN);
    }
    return RecordingWindowObject::WindowProc(window, message, wParam, lParam);
  }
};

using Query = bool (ZSysInterface::*)(int);

// One row ties a query to the table it reads and the bits that drive it, so a single loop can test
// them all alike.
struct QueryCase {
  const char* name;
  // A pointer to member, called as (system->*c.query)(index).
  Query query;
  bool keyTable;  // key records, else the further input records
  // The state bit the query reports, and which it clears when it consumes.
  u8 bit;
  // Set in the record beside the state bit, this makes reading the state also clear it.
  u8 consumeBit;
  bool needsDebugOptions;
};

// Double taps have rows for the debug queries alone; down and pressed are covered in plain and
// debug form for both tables.
const QueryCase QueryCases[] = {
    {"KeyDown", &ZSysInterface::KeyDown, true, KEYREC_DOWN, KEYREC_CONSUME_DOWN, false},
    {"KeyPressed", &ZSysInterface::KeyPressed, true, KEYREC_PRESSED, KEYREC_CONSUME_PRESSED, false},
    {"DebugKeyDown", &ZSysInterface::DebugKeyDown, true, KEYREC_DOWN, KEYREC_CONSUME_DOWN, true},
    {"DebugKeyPressed", &ZSysInterface::DebugKeyPressed, true, KEYREC_PRESSED, KEYREC_CONSUME_PRESSED, true},
    {"DebugKeyDoubleTap", &ZSysInterface::DebugKeyDoubleTap, true, KEYREC_DOUBLE, KEYREC_CONSUME_DOUBLE,
     true},
    {"InputDown", &ZSysInterface::InputDown, false, KEYREC_DOWN, KEYREC_CONSUME_DOWN, false},
    {"InputPressed", &ZSysInterface::InputPressed, false, KEYREC_PRESSED, KEYREC_CONSUME_PRESSED, false},
    {"DebugInputDown", &ZSysInterface::DebugInputDown, false, KEYREC_DOWN, KEYREC_CONSUME_DOWN, true},
    {"DebugInputPressed", &ZSysInterface::DebugInputPressed, false, KEYREC_PRESSED, KEYREC_CONSUME_PRESSED,
     true},
    {"DebugInputDoubleTap", &ZSysInterface::DebugInputDoubleTap, false, KEYREC_DOUBLE, KEYREC_CONSUME_DOUBLE,
     true},
};

}  // namespace

// The records are dirtied first, the last input record (511) included, so a reset that stops short
// of the table's end is caught. Flags are compared whole: 0xFF must become exactly 0x0C, with no
// held or pressed bit left over.
TEST_F(SystemTest, ResetInputStateMakesPressAndDoubleTapConsumable) {
  system->GetKeyRecord(5)->flags = 0xFF;
  system->GetInputRecord(511)->time = 3.0f;
  system->ResetInputState();
  for (int i = 0; i < KeyRecordCount; ++i) ASSERT_EQ(system->GetKeyRecord(i)->flags, 0x0C);
  for (int i = 0; i < InputRecordCount; ++i) ASSERT_EQ(system->GetInputRecord(i)->flags, 0x0C);
  EXPECT_EQ(system->GetInputRecord(511)->time, 0.0f);
}

// Runs ten queries with debug options off and on, and with the consume bit clear and set: 40
// combinations, each with its own trace so that a failure names its case.
TEST_F(SystemTest, KeyQueriesReadAndConsumeTheirBits) {
  system->ToggleDebugKeys();  // debug keys allowed once debug options are on
  for (const QueryCase& c : QueryCases) {
    for (int debug = 0; debug < 2; ++debug) {
      for (int consume = 0; consume < 2; ++consume) {
        SCOPED_TRACE(std::string(c.name) + (debug ? " debug" : "") + (consume ? " consuming" : ""));
        system->m_debugOptions = debug ? 1.0f : 0.0f;
        // The two tables are indexed differently: 0x41 is the virtual-key code of A, 0x1E its scan
        // code.
        ZKeyRecord* record = c.keyTable ? system->GetKeyRecord(0x41) : system->GetInputRecord(0x1E);
        // Overwrites whatever the previous combination left, so no case depends on the one before
        // it.
        record->flags = u8(c.bit | (consume ? c.consumeBit : 0));
        bool answers = !c.needsDebugOptions || debug;
        EXPECT_EQ((system->*c.query)(c.keyTable ? 0x41 : 0x1E), answers);
        // Consuming happens whether or not debug options allow the answer.
        EXPECT_EQ((record->flags & c.bit) != 0, !consume);
        // A second read shows what the first one did to the record. With DebugKeyDown, debug on
        // and consuming, the answers are true and then false; without the consume bit both are
        // true.
        EXPECT_EQ((system->*c.query)(c.keyTable ? 0x41 : 0x1E), answers && !consume);
      }
    }
  }
}

// The indexes sit just outside each table: -1 and 256 around 0 to 255, and 512 after the last
// input record, 511.
TEST_F(SystemTest, KeyQueriesOutsideTheTablesAnswerFalse) {
  for (int index : {-1, 256, 100000}) {
    EXPECT_FALSE(system->KeyDown(index));
    EXPECT_FALSE(system->KeyPressed(index));
  }
  EXPECT_FALSE(system->InputDown(512));
  EXPECT_TRUE(system->GetInputRecord(511) != nullptr);
}

// The down bit stays set throughout and no consume bit is given, so each false answer comes from a
// closed gate and not from the record.
TEST_F(SystemTest, DebugKeysNeedDebugOptionsAndPermission) {
  ZKeyRecord* record = system->GetKeyRecord('K');
  record->flags = KEYREC_DOWN;
  EXPECT_FALSE(system->DebugKeyDown('K'));  // no debug options
  system->m_debugOptions = 1.0f;
  EXPECT_FALSE(system->DebugKeysAllowed('K'));
  EXPECT_FALSE(system->DebugKeyDown('K'));  // debug keys not switched on
  system->ToggleDebugKeys();
  EXPECT_TRUE(system->DebugKeyDown('K'));
}

TEST_F(SystemTest, KeyMessagesFromSdlEvents) {
  auto* window = new RecordingWindowObject();
  PumpAll();
  // Messages from the window's creation are pumped and dropped, so the list compared below starts
  // with the first pushed key.
  window->messages.clear();
  PushKey(SDL_SCANCODE_A, true, false);
  PushKey(SDL_SCANCODE_A, true, true);
  PushKey(SDL_SCANCODE_A, false, false);
  PushKey(SDL_SCANCODE_RCTRL, true, false);
  PushKey(SDL_SCANCODE_F12, true, false);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = PlatformGetWindowEventId(MainWindow());
  // The two bytes C3 A9 decode to 0xE9, which fits one byte and becomes a WM_CHAR; the euro sign,
  // U+20AC, yields no message at all.
  strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC");  // "a", e acute, and a euro sign that does not fit
  SDL_PushEvent(&text);
  PumpAll();

  struct Expected {
    unsigned message;
    PWParam wParam;
    PLParam lParam;
  };
  // lParam is laid out as Windows does it: repeat count in the low word, scan code in bits 16 to
  // 23, bit 24 for extended keys, bit 30 for a key already down, bit 31 for a release. Right
  // Control gives 0x011D0001, scan code 0x1D plus the extended bit, under the plain VK_CONTROL.
  const Expected expected[] = {
      {WM_KEYDOWN, 'A', 0x001E0001},
      {WM_KEYDOWN, 'A', 0x401E0001},
      {WM_KEYUP, 'A', PLParam(0xC01E0001)},
      {WM_KEYDOWN, VK_CONTROL, 0x011D0001},
      {WM_KEYDOWN, VK_F12, 0x00580001},
      {WM_CHAR, 'a', 1},
      {WM_CHAR, 0xE9, 1},
  };
  // Must stop the test on a mismatch, since the loop indexes the messages by the expected count.
  ASSERT_EQ(window->messages.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(window->messages[i].window, MainWindow());
    EXPECT_EQ(window->messages[i].message, expected[i].message);
    EXPECT_EQ(window->messages[i].wParam, expected[i].wParam);
    EXPECT_EQ(window->messages[i].lParam, expected[i].lParam);
  }
}

TEST_F(SystemTest, KeyQueriesFedFromSynthesisedKeys) {
  // Messages reach the object through the system, so it must exist before the first key is pushed.
  new KeyRecordingWindow();
  PumpAll();
  PushKey(SDL_SCANCODE_SPACE, true, false);
  PumpAll();
  EXPECT_TRUE(system->KeyDown(VK_SPACE));
  EXPECT_TRUE(system->KeyPressed(VK_SPACE));
  EXPECT_FALSE(system->KeyPressed(VK_SPACE));  // pressed once, read once
  PushKey(SDL_SCANCODE_SPACE, true, true);     // auto-repeat: held, not pressed again
  PumpAll();
  EXPECT_FALSE(system->KeyPressed(VK_SPACE));
  EXPECT_TRUE(system->KeyDown(VK_SPACE));
  PushKey(SDL_SCANCODE_SPACE, false, false);
  PumpAll();
  EXPECT_FALSE(system->KeyDown(VK_SPACE));
}

// GetKeyName takes scan codes, with 253 to 255 for the mouse buttons, while KeyToAscii takes
// virtual-key codes. Letters come back in lower case, and a key without a character gives 0.
TEST_F(SystemTest, KeyNamesAndCharacters) {
  EXPECT_STREQ(system->GetKeyName(253).c_str(), "Mouse 1");
  EXPECT_STREQ(system->GetKeyName(254).c_str(), "Mouse 2");
  EXPECT_STREQ(system->GetKeyName(255).c_str(), "Mouse 3");
  EXPECT_STREQ(system->GetKeyName(0x1E).c_str(), "A");
  EXPECT_STREQ(system->GetKeyName(0x39).c_str(), "Space");
  EXPECT_STREQ(system->GetKeyName(0x00).c_str(), "");
  EXPECT_EQ(system->KeyToAscii('A'), 'a');
  EXPECT_EQ(system->KeyToAscii(VK_RETURN), '\r');
  EXPECT_EQ(system->KeyToAscii(VK_F1), 0);
  EXPECT_FALSE(system->AsyncKeyDown(VK_SPACE));
}

// Extended keys carry 0x80 in their direct code: right Control is 0x1D + 0x80 = 0x9D. Pause (0xC5)
// and Num Lock (0x45) differ by that bit alone, so mixing them up is an easy mistake.
TEST(PlatformKeys, ScanCodesAndDirectCodes) {
  PKeyCode key;
  ASSERT_TRUE(PlatformKeyFromSdlScancode(SDL_SCANCODE_RCTRL, &key));
  EXPECT_EQ(PlatformKeyDirectCode(key), 0x9Du);
  ASSERT_TRUE(PlatformKeyFromSdlScancode(SDL_SCANCODE_PAUSE, &key));
  EXPECT_EQ(PlatformKeyDirectCode(key), 0xC5u);
  ASSERT_TRUE(PlatformKeyFromSdlScancode(SDL_SCANCODE_NUMLOCKCLEAR, &key));
  EXPECT_EQ(PlatformKeyDirectCode(key), 0x45u);
  EXPECT_EQ(PlatformSdlScancodeFromDirectCode(0xC8), SDL_SCANCODE_UP);
  EXPECT_EQ(PlatformSdlScancodeFromVirtualKey(VK_ESCAPE), SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(PlatformKeyFromSdlScancode(SDL_SCANCODE_UNKNOWN, &key));
}
