// Shared set-up of the input tests: the system interface on a fake clock, and the input system
// over synthetic devices of the platform's device layer, driven frame by frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/system/_wintel/zsysinputwintel.h"
#include "engine/system/zinputactions.h"
#include "platform/dinput/pdinput.h"
#include "platform/dinput/pdinputfeed.h"
#include "tests/system/systemfixture.h"

constexpr std::uint32_t KeyboardDevType =
    PDIMakeDevType(PDI8DEVTYPE_KEYBOARD, PDI8DEVTYPEKEYBOARD_PCENH, false);
constexpr std::uint32_t MouseDevType = PDIMakeDevType(PDI8DEVTYPE_MOUSE, PDI8DEVTYPEMOUSE_TRADITIONAL, false);
constexpr std::uint32_t PadDevType = PDIMakeDevType(PDI8DEVTYPE_GAMEPAD, PDI8DEVTYPEGAMEPAD_STANDARD, true);

// DirectInput key codes used by the tests.
enum : unsigned {
  DIK_A = 0x1E,
  DIK_B = 0x30,
  DIK_C = 0x2E,
  DIK_S = 0x1F,
  DIK_W = 0x11,
  DIK_SPACE = 0x39,
  DIK_LCONTROL = 0x1D,
  DIK_LSHIFT = 0x2A,
  DIK_F9 = 0x43,
  DIK_RALT = 0xB8,
};

class InputTestSystem : public TestSystem {
 public:
  using ZSysInterfaceWintel::m_clockTime;
  using ZSysInterfaceWintel::m_mousePosition;
  // Key names by scan code for the tests that need a layout's names; others as the platform says.
  std::map<int, std::string> keyNames;
  zstring GetKeyName(int scanCode) override;
};

// A window object with a drawing area and debug-text rows.
class SizedWindow : public RecordingWindowObject {
 public:
  bool GetClientSize(int* width, int* height) override;
  int GetTextRows() override { return 30; }
  void PrintAt(int x, int y, const char* text) override;
  std::vector<std::string> printed;
};

// An action map's owner with a table the test gives.
class TableReceiver : public ZActionMapReceiver {
 public:
  explicit TableReceiver(std::vector<ZInputActionDesc> table, bool enabled = true);
  const ZInputActionDesc* GetActionTable() override { return m_table.data(); }
  bool StartsEnabled() override { return m_enabled; }

 private:
  std::vector<ZInputActionDesc> m_table;
  bool m_enabled;
};

class InputTest : public ::testing::Test {
 protected:
  static constexpr s32 TicksPerFrame = 17;

  InputTest();
  ~InputTest() override;

  // The input system over the synthetic devices added so far.
  void StartInput();
  // A keyboard, a mouse and a pad, the input system and the input actions.
  void StartStandard();
  // One frame: the clock moves, the devices and then the actions are updated, and the frame ends.
  void Frame(s32 ticks = TicksPerFrame);
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  void Key(unsigned directCode, bool down) { PlatformDInputFeedKey(directCode, down); }
  ZActionMap* AddMap(const char* name, std::vector<ZInputActionDesc> table, bool enabled = true);
  bool Active(const char* name) { return system->GetInputActions()->IsActiveByName(name); }

  FakeClock clock;
  LogCapture log;
  CoreEnvironment core;
  ZSysFile* files = nullptr;
  InputTestSystem* system = nullptr;
  ZSysInputWintel* input = nullptr;
  ZInputActions* actions = nullptr;
  int pad = 0;
  std::vector<TableReceiver*> receivers;
};
