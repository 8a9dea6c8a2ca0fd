/*
 * Runs the input system on synthetic devices and a hand-driven clock, so that a test decides what
 * each frame sees. The standard start adds the devices and sets their flags before the input
 * system is created, then acquires them and makes the actions. Teardown destroys these objects and
 * hands the platform layer back to the system's own devices.
 */
#include "tests/system/inputfixture.h"

zstring InputTestSystem::GetKeyName(int scanCode) {
  auto name = keyNames.find(scanCode);
  if (name != keyNames.end()) return zstring(name->second.c_str());
  return ZSysInterfaceWintel::GetKeyName(scanCode);
}

bool SizedWindow::GetClientSize(int* width, int* height) {
  *width = 640;
  *height = 480;
  return true;
}

void SizedWindow::PrintAt(int x, int y, const char* text) {
  printed.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + text);
}

TableReceiver::TableReceiver(std::vector<ZInputActionDesc> table, bool enabled)
    : m_table(std::move(table)), m_enabled(enabled) {
  // The receiver hands its table out as a bare pointer without a count, so a row of nulls marks
  // the end.
  m_table.push_back({nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0});
}

InputTest::InputTest() {
  PlatformDInputUseSystemDevices(false);
  PlatformDInputForceForeground(1);
  files = new ZSysFile();
  system = new InputTestSystem();
  // A clock well past zero, so that the first press is not mistaken for a quick second one.
  system->m_clockTime = 10000;
  system->m_engineTime = 10000;
}

InputTest::~InputTest() {
  // The action maps were added with raw receiver pointers, so they go before the receivers do.
  system->DeleteInputActions();
  for (TableReceiver* receiver : receivers) delete receiver;
  delete input;
  delete system;
  delete files;
  PlatformDInputRemoveAllVirtualDevices();
  PlatformDInputForceForeground(-1);
  PlatformDInputUseSystemDevices(true);
}

void InputTest::StartInput() { input = new ZSysInputWintel(); }

void InputTest::StartStandard() {
  PlatformDInputAddVirtualDevice(KeyboardDevType, "Board", 0, 0);
  PlatformDInputAddVirtualDevice(MouseDevType, "Rodent", 0, 0);
  pad = PlatformDInputAddVirtualDevice(PadDevType, "Pad", 4, 16);
  system->SetDeviceFlag(DEVICEFLAG_MOUSE, true);
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
  StartInput();
  // As at the engine's start.
  input->AcquireAll();
  system->CreateInputActions();
  actions = system->GetInputActions();
}

void InputTest::Frame(s32 ticks) {
  // Both clocks move before the update, so key changes read in this frame carry its time.
  system->m_clockTime += ticks;
  system->m_engineTime += ticks;
  SysInput->Update();
  // A test that calls StartInput alone has no actions yet.
  if (system->GetInputActions()) system->GetInputActions()->Update();
  system->EndFrameInput();
}

ZActionMap* InputTest::AddMap(const char* name, std::vector<ZInputActionDesc> table, bool enabled) {
  receivers.push_back(new TableReceiver(std::move(table), enabled));
  return system->GetInputActions()->AddActionMap(receivers.back(), name);
}
