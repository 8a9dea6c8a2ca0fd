// The DirectInput stand-in over synthetic devices: enumeration, acquisition and focus, buffered
// keyboard data, mouse and joystick state.
#include "platform/dinput/pdinput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dinput/pdinputfeed.h"
#include "platform/win/pwinwindow.h"

namespace {

// The last argument is true for the pad alone, and the enumeration test then finds PDIDEVTYPE_HID
// in its type.
constexpr std::uint32_t KeyboardType = PDIMakeDevType(PDI8DEVTYPE_KEYBOARD, PDI8DEVTYPEKEYBOARD_PCENH, false);
constexpr std::uint32_t MouseType = PDIMakeDevType(PDI8DEVTYPE_MOUSE, PDI8DEVTYPEMOUSE_TRADITIONAL, false);
constexpr std::uint32_t PadType = PDIMakeDevType(PDI8DEVTYPE_GAMEPAD, PDI8DEVTYPEGAMEPAD_STANDARD, true);

// Holds its own copy of the name and identifier, so an entry can still be used after the callback
// has returned or the device has been removed.
struct Found {
  PDIGuid guid;
  std::uint32_t type;
  std::string name;
};

// The context must point to a vector of Found. Returning true asks for the next device; false
// would end the enumeration early.
bool Collect(const PDIDeviceInstance* device, void* context) {
  static_cast<std::vector<Found>*>(context)->push_back(
      {device->instance, device->devType, device->productName});
  return true;
}

// The virtual devices, the system device switch and the forced foreground lie outside the fixture
// and are shared by the tests, so construction sets them and destruction puts them back. A test
// adds its devices or switches system devices on, calls Start, and then opens what it needs.
class DInputTest : public ::testing::Test {
 protected:
  DInputTest() {
    // With system devices off, enumeration yields just the synthetic ones, so the tests can count
    // them. The foreground is forced because Open passes no window whose focus could be asked for.
    PlatformDInputUseSystemDevices(false);
    PlatformDInputForceForeground(1);
  }
  ~DInputTest() override {
    // Devices go before the interface that created them. The input pointer is still null if Start
    // did not succeed.
    for (PDirectInputDevice8* device : devices) device->Release();
    if (input) input->Release();
    PlatformDInputRemoveAllVirtualDevices();
    PlatformDInputForceForeground(-1);
    PlatformDInputUseSystemDevices(true);
  }

  std::vector<Found> Enumerate() {
    std::vector<Found> found;
    // Class 0 sets no limit on the kind of device. Start must have run, since input is used here.
    EXPECT_EQ(input->EnumDevices(0, Collect, &found, 0), PDI_OK);
    return found;
  }

  // Creates the device of the synthetic device with that product name, set up with a format.
  PDirectInputDevice8* Open(const std::string& name, PDIDataFormat format, std::uint32_t cooperation) {
    // Takes the first device of that name and stops short of acquiring it, so that a test can
    // still set a buffer size or axis ranges first.
    for (const Found& found : Enumerate()) {
      if (found.name != name) continue;
      PDirectInputDevice8* device = nullptr;
      EXPECT_EQ(input->CreateDevice(found.guid, &device), PDI_OK);
      EXPECT_EQ(device->SetDataFormat(format), PDI_OK);
      EXPECT_EQ(device->SetCooperativeLevel(nullptr, cooperation), PDI_OK);
      // The fixture now holds the reference and releases it in its destructor; tests must not
      // release it themselves.
      devices.push_back(device);
      return device;
    }
    // A fatal assertion can't be used in a function that returns a value, so the failure is
    // recorded and the caller gets null.
    ADD_FAILURE() << "no device " << name;
    return nullptr;
  }

  void Start() { ASSERT_EQ(PDirectInput8Create(nullptr, PDIRECTINPUT_VERSION, &input), PDI_OK); }

  PDirectInput8* input = nullptr;
  std::vector<PDirectInputDevice8*> devices;
};

}  // namespace

TEST_F(DInputTest, EnumeratesSyntheticDevicesWithTypesAndNames) {
  PlatformDInputAddVirtualDevice(KeyboardType, "Board", 0, 0);
  PlatformDInputAddVirtualDevice(PadType, "Pad", 4, 16);
  Start();
  std::vector<Found> found = Enumerate();
  // The checks below rely on devices being listed in the order they were added.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "Board");
  EXPECT_EQ(found[0].type, KeyboardType);
  EXPECT_EQ(found[1].name, "Pad");
  EXPECT_TRUE(found[1].type & PDIDEVTYPE_HID);
  EXPECT_FALSE(found[0].guid == found[1].guid);

  // A class limits the enumeration; an unplugged device is no longer found or created.
  std::vector<Found> keyboards;
  input->EnumDevices(PDI8DEVTYPE_KEYBOARD, Collect, &keyboards, 0);
  EXPECT_EQ(keyboards.size(), 1u);
  // Removal takes effect on the interface already created. The entries in found keep their
  // identifiers, which lets the next check ask for a device that has gone.
  PlatformDInputRemoveAllVirtualDevices();
  EXPECT_TRUE(Enumerate().empty());
  PDirectInputDevice8* device = nullptr;
  EXPECT_EQ(input->CreateDevice(found[0].guid, &device), PDIERR_DEVICENOTREG);
  PDirectInput8* other = nullptr;
  // A version other than PDIRECTINPUT_VERSION is refused and the output pointer stays null, so
  // there is nothing to release.
  EXPECT_EQ(PDirectInput8Create(nullptr, 0x0700, &other), PDIERR_INVALIDPARAM);
  EXPECT_EQ(other, nullptr);
}

TEST_F(DInputTest, MachineDevicesWithoutADisplayAreOnlyControllers) {
  // Headless, the machine offers no keyboard or mouse (no window system) and creating the
  // interface still works.
  PlatformDInputUseSystemDevices(true);
  // The loop below also passes on an empty list, so the result doesn't depend on a controller
  // being plugged in.
  Start();
  for (const Found& found : Enumerate()) {
    EXPECT_NE(PDIDevTypeOf(found.type), std::uint32_t(PDI8DEVTYPE_KEYBOARD));
    EXPECT_NE(PDIDevTypeOf(found.type), std::uint32_t(PDI8DEVTYPE_MOUSE));
  }
}

TEST_F(DInputTest, KeyboardBuffersEventsOnlyWhileAcquired) {
  PlatformDInputAddVirtualDevice(KeyboardType, "Board", 0, 0);
  Start();
  PDirectInputDevice8* keyboard = Open("Board", PDIFORMAT_KEYBOARD, PDISCL_NONEXCLUSIVE | PDISCL_FOREGROUND);
  ASSERT_EQ(keyboard->SetBufferSize(20), PDI_OK);
  PDIDeviceObjectData records[20];
  // The count works both ways: it carries the room in the array in and the number of records out.
  // It is therefore set to 20 again before each later read.
  std::uint32_t count = 20;
  EXPECT_EQ(keyboard->GetDeviceData(records, &count), PDIERR_NOTACQUIRED);

  PlatformDInputFeedKey(0x1E, true);  // before acquisition: not collected
  ASSERT_EQ(keyboard->Acquire(), PDI_OK);
  PlatformDInputFeedKey(0x1F, true);
  PlatformDInputFeedKey(0x1F, false);
  count = 20;
  ASSERT_EQ(keyboard->GetDeviceData(records, &count), PDI_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(records[0].ofs, 0x1Fu);
  // Bit 0x80 tells a press from a release; ofs carries the key code.
  EXPECT_EQ(records[0].data & 0x80, 0x80u);
  EXPECT_EQ(records[1].ofs, 0x1Fu);
  EXPECT_EQ(records[1].data & 0x80, 0u);
  EXPECT_LT(records[0].sequence, records[1].sequence);

  // More events than one read takes wait for the next read.
  for (int i = 0; i < 25; ++i) PlatformDInputFeedKey(0x10, i % 2 == 0);
  // All 25 events are kept although the buffer size was set to 20: the first read fills the array
  // with 20 and the second gets the remaining 5.
  count = 20;
  keyboard->GetDeviceData(records, &count);
  EXPECT_EQ(count, 20u);
  count = 20;
  keyboard->GetDeviceData(records, &count);
  EXPECT_EQ(count, 5u);
}

TEST_F(DInputTest, LosingTheForegroundTakesTheDeviceAway) {
  PlatformDInputAddVirtualDevice(KeyboardType, "Board", 0, 0);
  Start();
  PDirectInputDevice8* keyboard = Open("Board", PDIFORMAT_KEYBOARD, PDISCL_NONEXCLUSIVE | PDISCL_FOREGROUND);
  keyboard->SetBufferSize(20);
  ASSERT_EQ(keyboard->Acquire(), PDI_OK);
  PlatformDInputForceForeground(0);
  PDIDeviceObjectData records[20];
  std::uint32_t count = 20;
  // The loss is reported once. That call also ends the acquisition, so the same read then answers
  // that the device isn't acquired, and Acquire is refused until the foreground returns.
  EXPECT_EQ(keyboard->GetDeviceData(records, &count), PDIERR_INPUTLOST);
  EXPECT_EQ(keyboard->GetDeviceData(records, &count), PDIERR_NOTACQUIRED);
  EXPECT_EQ(keyboard->Acquire(), PDIERR_OTHERAPPHASPRIO);
  PlatformDInputForceForeground(1);
  EXPECT_EQ(keyboard->Acquire(), PDI_OK);
  count = 20;
  EXPECT_EQ(keyboard->GetDeviceData(records, &count), PDI_OK);
  // Acquiring again starts with an empty buffer.
  EXPECT_EQ(count, 0u);
}

TEST_F(DInputTest, SdlKeysArriveAsDirectInputCodesAndAltGrAsControlPlusAlt) {
  PlatformDInputAddVirtualDevice(KeyboardType, "Board", 0, 0);
  Start();
  PDirectInputDevice8* keyboard = Open("Board", PDIFORMAT_KEYBOARD, PDISCL_NONEXCLUSIVE | PDISCL_FOREGROUND);
  keyboard->SetBufferSize(20);
  keyboard->Acquire();
  PlatformDInputFeedSdlKey(SDL_SCANCODE_UP, SDLK_UP, true);            // extended: 0x48 + 0x80
  PlatformDInputFeedSdlKey(SDL_SCANCODE_RALT, SDLK_RALT, true);        // plain right Alt
  PlatformDInputFeedSdlKey(SDL_SCANCODE_RALT, SDLK_MODE, true);        // AltGr
  PlatformDInputFeedSdlKey(SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, true);  // dropped
  PDIDeviceObjectData records[20];
  std::uint32_t count = 20;
  keyboard->GetDeviceData(records, &count);
  // Four feeds give four records: one for Up, one for the plain right Alt, two for AltGr and none
  // for the unknown key.
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(records[0].ofs, 0xC8u);
  EXPECT_EQ(records[1].ofs, 0xB8u);
  // AltGr shares its scancode with right Alt and is told apart by the SDLK_MODE key symbol.
  // Control (0x1D) comes first, then right Alt (0xB8), the pair Windows keyboards report.
  EXPECT_EQ(records[2].ofs, 0x1Du);
  EXPECT_EQ(records[3].ofs, 0xB8u);
}

TEST_F(DInputTest, MouseReportsMovementSinceTheLastReadWheelStepsAndButtons) {
  PlatformDInputAddVirtualDevice(MouseType, "Rodent", 0, 0);
  Start();
  PDirectInputDevice8* mouse = Open("Rodent", PDIFORMAT_MOUSE, PDISCL_EXCLUSIVE | PDISCL_FOREGROUND);
  ASSERT_EQ(mouse->Acquire(), PDI_OK);
  PlatformDInputFeedMouseMotion(3, -4);
  PlatformDInputFeedMouseMotion(2, 1);
  PlatformDInputFeedMouseWheel(-2);
  PlatformDInputFeedMouseButton(1, true);
  PDIMouseState state;
  ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), PDI_OK);
  // Movements add up between reads: 3 + 2 = 5 and -4 + 1 = -3. Each wheel step counts 120, so -2
  // steps give -240.
  EXPECT_EQ(state.x, 5);
  EXPECT_EQ(state.y, -3);
  EXPECT_EQ(state.z, -240);
  EXPECT_EQ(state.buttons[0], 0);
  EXPECT_EQ(state.buttons[1], 0x80);
  // Reading resets the movement and the wheel, while a held button stays down until its release is
  // fed.
  ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), PDI_OK);
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.z, 0);
  EXPECT_EQ(state.buttons[1], 0x80);
  PlatformDInputFeedMouseButton(1, false);
  // The size must match the format's state structure; 3 bytes are refused.
  EXPECT_EQ(mouse->GetDeviceState(3, &state), PDIERR_INVALIDPARAM);
}

TEST_F(DInputTest, JoystickAxesScaleToTheirRangeAndUnpluggingLosesTheDevice) {
  int pad = PlatformDInputAddVirtualDevice(PadType, "Pad", 4, 16);
  Start();
  PDirectInputDevice8* joystick = Open("Pad", PDIFORMAT_JOYSTICK2, PDISCL_EXCLUSIVE | PDISCL_FOREGROUND);
  PDIDevCaps caps;
  ASSERT_EQ(joystick->GetCapabilities(&caps), PDI_OK);
  EXPECT_EQ(caps.axes, 4u);
  EXPECT_EQ(caps.buttons, 16u);
  std::vector<int> axes;
  // The lambda captures nothing, so the vector reaches it through the context pointer, as in
  // Collect.
  joystick->EnumAxes(
      [](int axis, void* context) {
        static_cast<std::vector<int>*>(context)->push_back(axis);
        return true;
      },
      &axes);
  EXPECT_EQ(axes, (std::vector<int>{PDIAXIS_X, PDIAXIS_Y, PDIAXIS_Z, PDIAXIS_RZ}));
  for (int axis : axes) ASSERT_EQ(joystick->SetAxisRange(axis, -999, 999), PDI_OK);
  // The minimum must lie below the maximum. The refused call leaves the range set just above in
  // force, as the value read for x shows.
  EXPECT_EQ(joystick->SetAxisRange(PDIAXIS_X, 5, 5), PDIERR_INVALIDPARAM);

  // Raw values use SDL's span of -32768 to 32767, whatever range the device was given.
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_X, -32768);
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Y, 32767);
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_Z, 0);
  PlatformDInputSetVirtualAxis(pad, PDIAXIS_RZ, 16384);
  PlatformDInputSetVirtualButton(pad, 3, true);
  ASSERT_EQ(joystick->Acquire(), PDI_OK);
  ASSERT_EQ(joystick->Poll(), PDI_OK);
  PDIJoyState2 state;
  ASSERT_EQ(joystick->GetDeviceState(sizeof state, &state), PDI_OK);
  // The ends of the raw span land exactly on the ends of the range. 16384 is about half of the
  // positive side, near 499.5, and rounds to 500.
  EXPECT_EQ(state.x, -999);
  EXPECT_EQ(state.y, 999);
  EXPECT_EQ(state.z, 0);
  EXPECT_EQ(state.rz, 500);
  EXPECT_EQ(state.rx, 32768);  // an axis left at the default range rests in its middle
  EXPECT_EQ(state.buttons[3], 0x80);
  EXPECT_EQ(state.buttons[2], 0);
  // A hat at rest reads as all ones, because 0 is the direction up.
  EXPECT_EQ(state.pov[0], 0xFFFFFFFFu);

  PlatformDInputRemoveVirtualDevice(pad);
  // The device object outlives the unplugged pad and answers with errors; the fixture still
  // releases it at the end.
  EXPECT_EQ(joystick->Poll(), PDIERR_INPUTLOST);
  EXPECT_EQ(joystick->Acquire(), PDIERR_UNPLUGGED);
  EXPECT_EQ(joystick->GetCapabilities(&caps), PDIERR_INPUTLOST);
}

TEST_F(DInputTest, AnSdlControllerPluggedInWhileRunningIsMappedAndItsPullingLosesIt) {
  PlatformDInputUseSystemDevices(true);
  Start();
  // Changes are compared with this starting count, so controllers already present don't matter.
  const std::uint32_t changes = input->GetDeviceChangeCount();
  // SDL's own virtual controller, with the layout of its controller database.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
  ASSERT_GE(index, 0) << SDL_GetError();
  // A device index can shift as joysticks come and go, while the instance ID stays with the
  // joystick.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  EXPECT_EQ(input->GetDeviceChangeCount(), changes + 1);
  PDirectInputDevice8* pad =
      Open(SDL_GameControllerNameForIndex(index), PDIFORMAT_JOYSTICK2, PDISCL_EXCLUSIVE | PDISCL_FOREGROUND);
  ASSERT_NE(pad, nullptr);
  PDIDevCaps caps;
  ASSERT_EQ(pad->GetCapabilities(&caps), PDI_OK);
  EXPECT_EQ(PDIDevTypeOf(caps.devType), std::uint32_t(PDI8DEVTYPE_GAMEPAD));
  // Sixteen, not the fifteen it was attached with: the count belongs to the engine's button
  // layout, in which the left trigger, an axis to SDL, is a button too.
  EXPECT_EQ(caps.buttons, 16u);
  // SDL finds only opened joysticks by instance ID, so a result here shows that creating the
  // device opened it.
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(joystick, nullptr);
  // The database's "a" (the bottom face button) and the left trigger, in the engine's button order.
  SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(joystick, 4, 32767);
  ASSERT_EQ(pad->Acquire(), PDI_OK);
  ASSERT_EQ(pad->Poll(), PDI_OK);
  PDIJoyState2 state;
  ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), PDI_OK);
  // SDL button 0 arrives as button 2 and axis 4 as button 4. Button 0 staying up shows that raw
  // numbers aren't passed through.
  EXPECT_EQ(state.buttons[2], 0x80);
  EXPECT_EQ(state.buttons[4], 0x80);
  EXPECT_EQ(state.buttons[0], 0);
  EXPECT_TRUE(pad->IsAttached());

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  // Plugging in and pulling out each count as one change.
  EXPECT_EQ(input->GetDeviceChangeCount(), changes + 2);
  EXPECT_FALSE(pad->IsAttached());
  EXPECT_EQ(pad->Poll(), PDIERR_INPUTLOST);
  for (const Found& found : Enumerate())
    EXPECT_NE(PDIDevTypeOf(found.type), std::uint32_t(PDI8DEVTYPE_GAMEPAD));
}

// A window class needs a procedure; this one answers each message with 0 and does nothing else.
PLResult QuietWindowProc(PWindow*, unsigned, PWParam, PLParam) { return 0; }

// Headless the game's window counts as focused, though no offscreen window ever holds SDL's keyboard
// focus: a controller's stick and buttons still reach the game (SDL drops the input of a program
// whose windows all lie behind others).
TEST_F(DInputTest, WithAHeadlessWindowOpenAPluggedControllersInputStillArrives) {
  PlatformDInputUseSystemDevices(true);
  Start();
  // The class must be registered before a window can be created from it.
  ASSERT_TRUE(PlatformRegisterWindowClass("DInputTestClass", QuietWindowProc));
  PWindow* window = PlatformCreateWindow("DInputTestClass", "pad", 0, 0, 64, 48);
  ASSERT_NE(window, nullptr);
  const int id = PlatformDInputPlugSdlController();
  ASSERT_GE(id, 0) << SDL_GetError();
  PDirectInputDevice8* pad =
      Open("Virtual Controller", PDIFORMAT_JOYSTICK2, PDISCL_EXCLUSIVE | PDISCL_FOREGROUND);
  ASSERT_NE(pad, nullptr);
  ASSERT_EQ(pad->SetAxisRange(PDIAXIS_Y, -999, 999), PDI_OK);
  EXPECT_TRUE(PlatformDInputSetSdlControllerControl(id, "lefty", -32768));
  EXPECT_TRUE(PlatformDInputSetSdlControllerControl(id, "a", 1));
  ASSERT_EQ(pad->Acquire(), PDI_OK);
  ASSERT_EQ(pad->Poll(), PDI_OK);
  PDIJoyState2 state;
  ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), PDI_OK);
  // The stick pushed fully up is raw -32768, which maps to the lower end of the range set for Y.
  EXPECT_EQ(state.y, -999);
  EXPECT_EQ(state.buttons[2], 0x80);
  EXPECT_TRUE(PlatformDInputPullSdlController(id));
  // The window goes before its class, since Windows won't unregister a class that still has
  // windows.
  PlatformDestroyWindow(window);
  PlatformUnregisterWindowClass("DInputTestClass");
}

// The input script's hand on a plugged controller: each control is moved by the name SDL's
// controller database gives it, wherever the database binds it on the joystick (a button, an axis,
// a direction of the hat); a name that is no control, or a joystick not plugged, moves nothing.
TEST_F(DInputTest, AControlOfAPluggedSdlControllerIsMovedByItsName) {
  PlatformDInputUseSystemDevices(true);
  Start();
  const int id = PlatformDInputPlugSdlController();
  ASSERT_GE(id, 0) << SDL_GetError();
  PDirectInputDevice8* pad =
      Open("Virtual Controller", PDIFORMAT_JOYSTICK2, PDISCL_EXCLUSIVE | PDISCL_FOREGROUND);
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(PlatformDInputIsSdlControllerControl("dpup"));
  EXPECT_TRUE(PlatformDInputIsSdlControllerControl("righttrigger"));
  EXPECT_FALSE(PlatformDInputIsSdlControllerControl("wheel"));
  // Buttons and hat directions take 1 or 0, while a trigger takes a raw axis value up to 32767.
  EXPECT_TRUE(PlatformDInputSetSdlControllerControl(id, "a", 1));
  EXPECT_TRUE(PlatformDInputSetSdlControllerControl(id, "dpup", 1));
  EXPECT_TRUE(PlatformDInputSetSdlControllerControl(id, "lefttrigger", 32767));
  EXPECT_FALSE(PlatformDInputSetSdlControllerControl(id, "wheel", 1));
  // The offset makes an ID that belongs to no plugged joystick.
  EXPECT_FALSE(PlatformDInputSetSdlControllerControl(id + 100, "a", 1));
  ASSERT_EQ(pad->Acquire(), PDI_OK);
  ASSERT_EQ(pad->Poll(), PDI_OK);
  PDIJoyState2 state;
  ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), PDI_OK);
  // In the engine's button order: a, the left trigger, the pad's up.
  EXPECT_EQ(state.buttons[2], 0x80);
  EXPECT_EQ(state.buttons[4], 0x80);
  EXPECT_EQ(state.buttons[12], 0x80);
  // The neighbouring button stays up, so pushing the hat up sets no more than its own direction.
  EXPECT_EQ(state.buttons[13], 0);
  EXPECT_TRUE(PlatformDInputSetSdlControllerControl(id, "dpup", 0));
  // The release shows in the state only after another Poll.
  ASSERT_EQ(pad->Poll(), PDI_OK);
  ASSERT_EQ(pad->GetDeviceState(sizeof state, &state), PDI_OK);
  EXPECT_EQ(state.buttons[12], 0);
  EXPECT_TRUE(PlatformDInputPullSdlController(id));
}

TEST_F(DInputTest, FormatsMustFitTheDevice) {
  PlatformDInputAddVirtualDevice(KeyboardType, "Board", 0, 0);
  Start();
  std::vector<Found> found = Enumerate();
  PDirectInputDevice8* device = nullptr;
  // Created directly because Open would already set the format and cooperation level, and this
  // test needs a device without them.
  ASSERT_EQ(input->CreateDevice(found[0].guid, &device), PDI_OK);
  devices.push_back(device);
  // Without a data format the device can't be acquired.
  EXPECT_EQ(device->Acquire(), PDIERR_NOTINITIALIZED);
  // A keyboard can't deliver joystick state, and the two cooperation flags below exclude each
  // other.
  EXPECT_EQ(device->SetDataFormat(PDIFORMAT_JOYSTICK2), PDIERR_INVALIDPARAM);
  EXPECT_EQ(device->SetCooperativeLevel(nullptr, PDISCL_EXCLUSIVE | PDISCL_NONEXCLUSIVE),
            PDIERR_INVALIDPARAM);
  // The refused calls do no lasting harm: the fitting format is still accepted.
  EXPECT_EQ(device->SetDataFormat(PDIFORMAT_KEYBOARD), PDI_OK);
}
