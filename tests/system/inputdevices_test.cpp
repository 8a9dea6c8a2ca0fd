// The input system over synthetic devices: enumeration, keyboard records, controllers and the
// mouse pointer.
#include "engine/system/zinputgamecontroller.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zvec3.h"
#include "tests/system/inputfixture.h"

namespace {

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST_F(InputTest, EnumerationKeepsTwoKeyboardsThreeMiceAndSixteenControllers) {
  for (int i = 0; i < 3; ++i)
    PlatformDInputAddVirtualDevice(KeyboardDevType, ("Board" + std::to_string(i)).c_str(), 0, 0);
  for (int i = 0; i < 4; ++i) PlatformDInputAddVirtualDevice(MouseDevType, "Rodent", 0, 0);
  PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_GAMEPAD, PDI8DEVTYPEGAMEPAD_LIMITED, true),
                                 "Limited", 2, 8);
  for (int i = 0; i < 16; ++i) PlatformDInputAddVirtualDevice(PadDevType, "Pad", 4, 16);
  PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_GAMEPAD, PDI8DEVTYPEGAMEPAD_TILT, true), "Tilt",
                                 0, 0);
  PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_JOYSTICK, 1, false), "Stick", 2, 4);
  PlatformDInputAddVirtualDevice(PDIMakeDevType(PDI8DEVTYPE_DRIVING, 1, false), "Wheel", 2, 4);
  StartInput();

  EXPECT_EQ(input->GetKeyboardCount(), 2);
  EXPECT_EQ(input->GetMouseCount(), 3);
  EXPECT_EQ(input->GetGameControllerCount(), 16);
  EXPECT_STREQ(input->GetKeyboard(1)->GetName(), "Board1");
  EXPECT_STREQ(input->GetGameController(0)->GetName(), "Limited");
  EXPECT_EQ(input->GetKeyboard(2), nullptr);
  EXPECT_EQ(CountOf(log.text(), "SysInput: Found input-device \"Keyboard\"."), 3);
  EXPECT_EQ(CountOf(log.text(), "SysInput: Found input-device \"Mouse\"."), 4);
  EXPECT_TRUE(log.Contains("SysInput: Found HID input-device \"DI8DEVTYPEGAMEPAD_LIMITED\"."));
  EXPECT_TRUE(log.Contains("SysInput: Found HID input-device \"DI8DEVTYPEGAMEPAD_TILT\". Not supported."));
  EXPECT_TRUE(log.Contains("SysInput: Found unknown input-device Stick. Ignoring!"));
  EXPECT_TRUE(log.Contains("SysInput: Found input-device \"Driving wheel\". Not supported"));
  // Standard HID pads are taken without a word.
  EXPECT_EQ(CountOf(log.text(), "SysInput:"), 3 + 4 + 1 + 1 + 1 + 1);
}

TEST_F(InputTest, WithoutDevicesEverythingReadsAsReleased) {
  StartInput();
  system->CreateInputActions();
  input->AcquireAll();
  Frame();
  input->UnacquireAll();
  ZVec3 pointer{};
  EXPECT_EQ(input->GetPointerState(&pointer), nullptr);
  EXPECT_FALSE(input->StartVibration(0, 1));
  EXPECT_FALSE(input->HasVibration(0));
  EXPECT_EQ(input->GetMouseState(0), nullptr);
  EXPECT_EQ(system->GetInputActions()->GetNodeValue(0), 0);
}

TEST_F(InputTest, KeyEventsSetTheFurtherInputRecords) {
  StartStandard();
  ZKeyRecord* record = system->GetInputRecord(DIK_A);
  Key(DIK_A, true);
  SysInput->Update();
  EXPECT_EQ(record->flags & (KEYREC_DOWN | KEYREC_PRESSED | KEYREC_LATCHED | KEYREC_DOUBLE),
            KEYREC_DOWN | KEYREC_PRESSED | KEYREC_LATCHED);
  EXPECT_FLOAT_EQ(record->time, float(system->m_engineTime) / 1024.0f);
  system->EndFrameInput();  // a frame saw the press
  Key(DIK_A, false);
  system->m_engineTime += 100;
  SysInput->Update();
  EXPECT_EQ(record->flags & (KEYREC_DOWN | KEYREC_PRESSED), 0);
  EXPECT_TRUE(record->flags & KEYREC_LATCHED);  // the latch stays until it is read

  // A second press within 256 ticks of the last change is a double tap; a slower one is not.
  Key(DIK_A, true);
  system->m_engineTime += 100;
  SysInput->Update();
  EXPECT_TRUE(record->flags & KEYREC_DOUBLE);
  Key(DIK_A, false);
  SysInput->Update();
  Key(DIK_A, true);
  system->m_engineTime += 300;
  SysInput->Update();
  EXPECT_FALSE(record->flags & KEYREC_DOUBLE);
}

// A buffered keyboard reports every press: one that is let go before the frame reads the keys is
// still seen by that frame, with the keys held as it went down, and gone after it.
TEST_F(InputTest, ATapQuickerThanAFrameIsSeenByTheFrameWithTheKeysHeldAsItWasPressed) {
  StartStandard();
  ZKeyRecord* a = system->GetInputRecord(DIK_A);
  ZKeyRecord* control = system->GetInputRecord(DIK_LCONTROL);
  Key(DIK_A, true);
  Key(DIK_A, false);
  SysInput->Update();
  EXPECT_EQ(a->flags & (KEYREC_DOWN | KEYREC_PRESSED), KEYREC_DOWN | KEYREC_PRESSED) << "the quick tap";
  system->EndFrameInput();
  EXPECT_EQ(a->flags & (KEYREC_DOWN | KEYREC_PRESSED), 0);

  // Control held over frames; A tapped and Control let go between two frames.
  Key(DIK_LCONTROL, true);
  Frame();
  Key(DIK_A, true);
  Key(DIK_A, false);
  Key(DIK_LCONTROL, false);
  SysInput->Update();
  EXPECT_TRUE(control->flags & KEYREC_DOWN) << "Control was down as A went down";
  EXPECT_TRUE(a->flags & KEYREC_PRESSED);
  system->EndFrameInput();
  EXPECT_FALSE(control->flags & KEYREC_DOWN);
  EXPECT_FALSE(a->flags & KEYREC_DOWN);

  // A key held over frames and let go alone is up at once.
  Key(DIK_LCONTROL, true);
  Frame();
  Key(DIK_LCONTROL, false);
  SysInput->Update();
  EXPECT_FALSE(control->flags & KEYREC_DOWN);
}

TEST_F(InputTest, AltGrInOnePollIsRightAltAlone) {
  StartStandard();
  Key(DIK_LCONTROL, true);
  Key(DIK_RALT, true);
  SysInput->Update();
  EXPECT_TRUE(system->InputDown(DIK_RALT));
  EXPECT_FALSE(system->InputDown(DIK_LCONTROL));
  // Pressed one after the other, they are both keys.
  Key(DIK_LCONTROL, false);
  Key(DIK_RALT, false);
  SysInput->Update();
  Key(DIK_LCONTROL, true);
  SysInput->Update();
  Key(DIK_RALT, true);
  SysInput->Update();
  EXPECT_TRUE(system->InputDown(DIK_LCONTROL));
  EXPECT_TRUE(system->InputDown(DIK_RALT));
}

TEST_F(InputTest, KeyboardFollowsFocus) {
  StartStandard();
  input->UnacquireAll();
  Key(DIK_A, true);
  SysInput->Update();
  EXPECT_FALSE(system->InputDown(DIK_A));

  // Focus lost while acquired: the read fails, the device cannot be taken back until focus
  // returns, and nothing typed in between arrives.
  input->AcquireAll();
  PlatformDInputForceForeground(0);
  SysInput->Update();
  Key(DIK_B, true);
  SysInput->Update();
  EXPECT_FALSE(system->InputDown(DIK_B));
  PlatformDInputForceForeground(1);
  input->AcquireAll();
  Key(DIK_C, true);
  SysInput->Update();
  EXPECT_TRUE(system->InputDown(DIK_C));
}

TEST_F(InputTest, ControllerSticksHaveARadialDeadZone) {
  StartStandard();
  ZInputGameController* controller = input->GetGameController(0);
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->IsEnabled());
  EXPECT_EQ(controller->GetStickCount(), 2);
  EXPECT_EQ(controller->GetButtonCount(), 16);
  struct Case {
    int x, y;
    float expectX, expectY;
  };
  const Case cases[] = {
      {8192, 0, 0.0f, 0.0f},  // a quarter: inside the dead zone
      {0, -8192, 0.0f, 0.0f},
      {32767, 0, 1.0f, 0.0f},  // full deflection reads 1
      {0, -32768, 0.0f, -1.0f},
      {32767, 32767, 0.70710677f, 0.70710677f},  // the corner is limited to the circle
      {16384, 0, (0.5f - 0.3f) / 0.7f, 0.0f},    // half: rescaled past the dead zone
  };
  for (const Case& c : cases) {
    PlatformDInputSetVirtualAxis(pad, PDIAXIS_X, c.x);
    PlatformDInputSetVirtualAxis(pad, PDIAXIS_Y, c.y);
    SysInput->Update();
    EXPECT_NEAR(controller->GetAxisX(0), c.expectX, 0.003f) << c.x << "," << c.y;
    EXPECT_NEAR(controller->GetAxisY(0), c.expectY, 0.003f) << c.x << "," << c.y;
  }
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Z, 32767);
  PlatformDInputSetVirtualButton(pad, 15, true);
  SysInput->Update();
  EXPECT_NEAR(controller->GetAxisX(1), 1.0f, 0.003f);
  EXPECT_EQ(controller->GetButton(15), 1.0f);
  // Sticks and buttons beyond the controller's read 0.
  EXPECT_EQ(controller->GetAxisX(2), 0.0f);
  EXPECT_EQ(controller->GetAxisY(2), 0.0f);
  EXPECT_EQ(controller->GetButton(16), 0.0f);
  EXPECT_EQ(controller->GetButton(17), 0.0f);
}

TEST_F(InputTest, TheControllerMaskAndTheActiveControllerFollowTheOpenControllers) {
  PlatformDInputAddVirtualDevice(KeyboardDevType, "Board", 0, 0);
  PlatformDInputAddVirtualDevice(PadDevType, "First", 4, 16);
  const int second = PlatformDInputAddVirtualDevice(PadDevType, "Second", 4, 16);
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
  StartInput();
  input->AcquireAll();
  EXPECT_EQ(input->GetConnectedControllers(), 0x3u);
  EXPECT_EQ(input->GetActiveController(), 0);
  PlatformDInputSetVirtualButton(second, 3, true);
  SysInput->Update();
  EXPECT_EQ(input->GetActiveController(), 1);
  PlatformDInputSetVirtualButton(second, 3, false);
  SysInput->Update();
  EXPECT_EQ(input->GetActiveController(), 1) << "without input the last one stays";
  input->ReleaseController(1);
  EXPECT_EQ(input->GetConnectedControllers(), 0x3u);
}

TEST_F(InputTest, ControllersPluggedInAndPulledOutWhileRunningAreFollowed) {
  PlatformDInputAddVirtualDevice(KeyboardDevType, "Board", 0, 0);
  const int first = PlatformDInputAddVirtualDevice(PadDevType, "First", 4, 16);
  system->SetDeviceFlag(DEVICEFLAG_CONTROLLER, true);
  StartInput();
  input->AcquireAll();
  PlatformDInputSetVirtualButton(first, 2, true);
  SysInput->Update();
  ASSERT_EQ(input->GetGameController(0)->GetButton(2), 1.0f);

  // Pulled with a button held: the number stays, the mask loses it, nothing stays pressed.
  PlatformDInputRemoveVirtualDevice(first);
  SysInput->Update();
  EXPECT_EQ(input->GetGameControllerCount(), 1);
  EXPECT_EQ(input->GetConnectedControllers(), 0u);
  EXPECT_EQ(input->GetGameController(0)->GetButton(2), 0.0f);

  // Plugged back in, it takes its old number; another one plugged in gets the next.
  const int again = PlatformDInputAddVirtualDevice(PadDevType, "Again", 4, 16);
  SysInput->Update();
  EXPECT_EQ(input->GetConnectedControllers(), 0x1u);
  EXPECT_STREQ(input->GetGameController(0)->GetName(), "Again");
  PlatformDInputAddVirtualDevice(PadDevType, "Second", 4, 16);
  SysInput->Update();
  EXPECT_EQ(input->GetConnectedControllers(), 0x3u);
  EXPECT_STREQ(input->GetGameController(1)->GetName(), "Second");
  PlatformDInputSetVirtualButton(again, 5, true);
  SysInput->Update();
  EXPECT_EQ(input->GetGameController(0)->GetButton(5), 1.0f);
  EXPECT_EQ(input->GetGameControllerCount(), 2);
}

TEST_F(InputTest, WithoutControllersTheMaskIsEmpty) {
  PlatformDInputAddVirtualDevice(KeyboardDevType, "Board", 0, 0);
  StartInput();
  EXPECT_EQ(input->GetConnectedControllers(), 0u);
}

TEST_F(InputTest, GamepadModeSwapsTheSecondStickAndRotatesThreeButtons) {
  StartStandard();
  input->SetModeWord(INPUTMODE_GAMEPAD);
  ZInputGameController* controller = input->GetGameController(0);
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Z, 32767);  // stick 2 x
  PlatformDInputSetVirtualButton(pad, 9, true);
  SysInput->Update();
  EXPECT_NEAR(controller->GetAxisX(1), 0.0f, 0.003f);
  EXPECT_NEAR(controller->GetAxisY(1), 1.0f, 0.003f);
  EXPECT_EQ(controller->GetButton(9), 0.0f);
  EXPECT_EQ(controller->GetButton(10), 0.0f);
  EXPECT_EQ(controller->GetButton(11), 1.0f);  // old 9
  PlatformDInputSetVirtualButton(pad, 9, false);
  PlatformDInputSetVirtualButton(pad, 10, true);
  SysInput->Update();
  EXPECT_EQ(controller->GetButton(9), 1.0f);  // old 10
}

TEST_F(InputTest, PointerStaysInsideTheRenderWindow) {
  StartStandard();
  new SizedWindow();  // the system interface deletes its window objects
  ZVec3 pointer{};
  PlatformDInputFeedMouseMotion(100, 50);
  SysInput->Update();
  ASSERT_NE(input->GetPointer(&pointer), nullptr);
  EXPECT_EQ(pointer.x, 100.0f);
  EXPECT_EQ(pointer.y, 50.0f);
  EXPECT_EQ(system->GetMouseMovement()[0], 100.0f);
  EXPECT_EQ(system->m_mousePosition[1], 50.0f);

  const int moves[][2] = {{5000, 5000}, {-9000, -9000}, {320, 240}};
  const float expected[][2] = {{0.5f, 0.5f}, {-0.5f, -0.5f}, {0.0f, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    PlatformDInputFeedMouseMotion(moves[i][0], moves[i][1]);
    PlatformDInputFeedMouseWheel(1);
    SysInput->Update();
    ASSERT_NE(input->GetPointerState(&pointer), nullptr);
    EXPECT_EQ(pointer.x, expected[i][0]);
    EXPECT_EQ(pointer.y, expected[i][1]);
    EXPECT_EQ(pointer.z, 120.0f);
    input->GetPointer(&pointer);
    EXPECT_TRUE(pointer.x >= 0.0f && pointer.x <= 640.0f && pointer.y >= 0.0f && pointer.y <= 480.0f);
  }
}

TEST_F(InputTest, MouseButtonsDriveTheKeyRecords) {
  StartStandard();
  PlatformDInputFeedMouseButton(0, true);
  SysInput->Update();
  EXPECT_TRUE(system->KeyDown(1));
  EXPECT_TRUE(system->InputDown(253));
  EXPECT_FALSE(system->KeyDown(2));
  PlatformDInputFeedMouseButton(0, false);
  SysInput->Update();
  EXPECT_FALSE(system->KeyDown(1));
  EXPECT_FALSE(system->InputDown(253));
}

TEST_F(InputTest, AMouseThatIsNoLongerReadStopsMovingThePointer) {
  StartStandard();
  new SizedWindow();
  PlatformDInputFeedMouseMotion(10, 10);
  SysInput->Update();
  system->SetDeviceFlag(DEVICEFLAG_MOUSE, false);
  input->ApplyDeviceEnables();
  SysInput->Update();
  SysInput->Update();
  ZVec3 pointer{};
  input->GetPointer(&pointer);
  EXPECT_EQ(pointer.x, 10.0f);
  EXPECT_EQ(pointer.y, 10.0f);
}

TEST_F(InputTest, OptionsSwitchTheDeviceKinds) {
  PlatformDInputAddVirtualDevice(MouseDevType, "Rodent", 0, 0);
  PlatformDInputAddVirtualDevice(PadDevType, "Pad", 4, 16);
  StartInput();
  EXPECT_FALSE(input->GetMouse(0)->IsEnabled());
  EXPECT_FALSE(input->GetGameController(0)->IsEnabled());
  system->ProcessIniFile("-o UseGameController -o UseDirectInputMouse");
  system->ReadOptions();
  EXPECT_TRUE(system->GetDeviceFlag(DEVICEFLAG_CONTROLLER));
  EXPECT_TRUE(input->GetMouse(0)->IsEnabled());
  EXPECT_TRUE(input->GetGameController(0)->IsEnabled());
}

// What is typed while the console is open is the console's, also once it has shut; a key held as it
// opened and let go while it was open is up afterwards, and a key pressed as it slides shut is the
// game's.
TEST_F(InputTest, TheKeyboardIsNotGameInputWhileTheConsoleIsOpen) {
  ZConsole console;
  StartStandard();
  system->SetConsole(&console);
  Key(DIK_W, true);
  Frame();
  ASSERT_TRUE(system->InputDown(DIK_W));
  console.Toggle();
  Key(DIK_A, true);
  SysInput->Update();
  EXPECT_FALSE(system->InputDown(DIK_A));
  Key(DIK_A, false);
  Key(DIK_S, true);
  Key(DIK_S, false);
  Key(DIK_W, false);
  Frame();
  console.Toggle();
  Frame();
  for (unsigned key : {DIK_A, DIK_S, DIK_W}) {
    EXPECT_FALSE(system->InputDown(key)) << key;
    EXPECT_FALSE(system->GetInputRecord(int(key))->flags & KEYREC_PRESSED) << key;
  }
  Key(DIK_C, true);
  Frame();
  EXPECT_TRUE(system->InputDown(DIK_C));
  system->SetConsole(nullptr);
}
