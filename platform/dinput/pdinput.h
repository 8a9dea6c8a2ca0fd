// Stand-in for the DirectInput 8 device layer the engine's input system was written against:
// enumeration of keyboards, mice and game controllers, devices with data formats, cooperative
// levels, acquisition, buffered keyboard data and mouse and joystick state blocks. Backed by SDL2
// (keyboard and mouse events, game controllers and joysticks); synthetic devices and input can be
// added for tests and tools (pdinputfeed.h).
#pragma once

#include <cstdint>

struct PWindow;

// Results: negative values are failures, 0 and positive values success.
using PDIResult = std::int32_t;
enum : PDIResult {
  PDI_OK = 0,
  PDI_BUFFEROVERFLOW = 1,  // success, but buffered data was lost
  PDIERR_GENERIC = -1,
  PDIERR_INVALIDPARAM = -2,
  PDIERR_INPUTLOST = -3,        // the device was taken away (focus lost, unplugged); acquire again
  PDIERR_NOTACQUIRED = -4,      // the operation needs an acquired device
  PDIERR_OTHERAPPHASPRIO = -5,  // the window is not in the foreground
  PDIERR_UNPLUGGED = -6,
  PDIERR_DEVICENOTREG = -7,    // no such device
  PDIERR_NOTINITIALIZED = -8,  // no data format set yet
};
inline bool PDIFailed(PDIResult result) { return result < 0; }

// Device types: the type in the low byte, the subtype in the second, and the HID flag.
enum : std::uint32_t {
  PDI8DEVTYPE_DEVICE = 0x11,
  PDI8DEVTYPE_MOUSE = 0x12,
  PDI8DEVTYPE_KEYBOARD = 0x13,
  PDI8DEVTYPE_JOYSTICK = 0x14,
  PDI8DEVTYPE_GAMEPAD = 0x15,
  PDI8DEVTYPE_DRIVING = 0x16,
  PDI8DEVTYPE_FLIGHT = 0x17,
  PDI8DEVTYPE_1STPERSON = 0x18,
  PDI8DEVTYPE_DEVICECTRL = 0x19,
  PDI8DEVTYPE_SCREENPOINTER = 0x1A,
  PDI8DEVTYPE_REMOTE = 0x1B,
  PDI8DEVTYPE_SUPPLEMENTAL = 0x1C,
};
enum : std::uint32_t {
  PDI8DEVTYPEGAMEPAD_LIMITED = 1,
  PDI8DEVTYPEGAMEPAD_STANDARD = 2,
  PDI8DEVTYPEGAMEPAD_TILT = 3,
  PDI8DEVTYPEJOYSTICK_STANDARD = 2,
  PDI8DEVTYPEKEYBOARD_PCENH = 4,
  PDI8DEVTYPEMOUSE_TRADITIONAL = 2,
};
constexpr std::uint32_t PDIDEVTYPE_HID = 0x00010000;
constexpr std::uint32_t PDIMakeDevType(std::uint32_t type, std::uint32_t subtype, bool hid) {
  return (type & 0xFF) | (subtype & 0xFF) << 8 | (hid ? PDIDEVTYPE_HID : 0);
}
constexpr std::uint32_t PDIDevTypeOf(std::uint32_t devType) { return devType & 0xFF; }
constexpr std::uint32_t PDIDevSubtypeOf(std::uint32_t devType) { return (devType >> 8) & 0xFF; }

// Cooperative levels.
enum : std::uint32_t {
  PDISCL_EXCLUSIVE = 0x01,
  PDISCL_NONEXCLUSIVE = 0x02,
  PDISCL_FOREGROUND = 0x04,
  PDISCL_BACKGROUND = 0x08,
};

// The version the engine asks for.
constexpr std::uint32_t PDIRECTINPUT_VERSION = 0x0800;

// Identifies one device instance for the run.
struct PDIGuid {
  std::uint32_t data[4];
  bool operator==(const PDIGuid& other) const {
    return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
           data[3] == other.data[3];
  }
};

struct PDIDeviceInstance {
  PDIGuid instance;
  std::uint32_t devType;
  char productName[260];
};

// Answers true to go on with the enumeration.
using PDIEnumDevicesCallback = bool (*)(const PDIDeviceInstance* device, void* context);

// The layouts GetDeviceState fills.
enum PDIDataFormat { PDIFORMAT_NONE, PDIFORMAT_KEYBOARD, PDIFORMAT_MOUSE, PDIFORMAT_JOYSTICK2 };

// One buffered keyboard record: the key's DirectInput code in ofs, bit 7 of data set for a press.
struct PDIDeviceObjectData {
  std::uint32_t ofs;
  std::uint32_t data;
  std::uint32_t timeStamp;  // milliseconds
  std::uint32_t sequence;
};

// Relative mouse movement since the previous read, the wheel in steps of 120 per notch (positive
// away from the user), and the buttons (bit 7 set while held): left, right, middle, fourth.
struct PDIMouseState {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
  std::uint8_t buttons[4];
};

// Joystick state: axes in the range set for each (0..65535 until set), point-of-view hats in
// hundredths of a degree clockwise from up (0xFFFFFFFF centred), buttons (bit 7 set while held).
struct PDIJoyState2 {
  std::int32_t x, y, z;
  std::int32_t rx, ry, rz;
  std::int32_t slider[2];
  std::uint32_t pov[4];
  std::uint8_t buttons[128];
};

// Axis identifiers of a joystick, in the order raw joystick axes are given them.
enum PDIAxis {
  PDIAXIS_X,
  PDIAXIS_Y,
  PDIAXIS_Z,
  PDIAXIS_RZ,
  PDIAXIS_RX,
  PDIAXIS_RY,
  PDIAXIS_SLIDER0,
  PDIAXIS_SLIDER1,
  PDIAXIS_COUNT
};

struct PDIDevCaps {
  std::uint32_t devType;
  std::uint32_t axes;
  std::uint32_t buttons;
  std::uint32_t povs;
};

// Answers true to go on with the enumeration.
using PDIEnumAxesCallback = bool (*)(int axis, void* context);

class PDIDeviceHub;
struct PDIHubDevice;

class PDirectInputDevice8 {
 public:
  PDirectInputDevice8(PDIDeviceHub* hub, PDIHubDevice* device);
  PDirectInputDevice8(const PDirectInputDevice8&) = delete;
  PDirectInputDevice8& operator=(const PDirectInputDevice8&) = delete;

  PDIResult SetDataFormat(PDIDataFormat format);
  PDIResult SetCooperativeLevel(PWindow* window, std::uint32_t flags);
  // Records kept for GetDeviceData (keyboards); 0 turns buffering off.
  PDIResult SetBufferSize(std::uint32_t records);
  // Range of one joystick axis, by identifier.
  PDIResult SetAxisRange(int axis, std::int32_t minimum, std::int32_t maximum);
  PDIResult EnumAxes(PDIEnumAxesCallback callback, void* context);
  PDIResult GetCapabilities(PDIDevCaps* caps);
  PDIResult Acquire();
  PDIResult Unacquire();
  PDIResult Poll();
  // Fills the state block of the data format; size must be that block's size.
  PDIResult GetDeviceState(std::uint32_t size, void* data);
  // Takes up to *count buffered records, oldest first; *count becomes the number taken.
  PDIResult GetDeviceData(PDIDeviceObjectData* records, std::uint32_t* count);
  // The two vibration motors of a game controller, 0..1 each: low drives the large (left) motor,
  // high the small (right) one. The levels hold for a short while (RumbleHoldMilliseconds) unless
  // set again, so a program that stops sending them stops the motors. PDIERR_GENERIC for a device
  // without motors.
  PDIResult SetRumble(float low, float high);
  static constexpr std::uint32_t RumbleHoldMilliseconds = 250;
  // Unacquires and frees the device.
  void Release();

  // What the hub hands to acquired devices.
  void OnKey(unsigned directCode, bool down, std::uint32_t milliseconds);
  void OnMouseMotion(int dx, int dy, int wheel);
  void OnDeviceGone(PDIHubDevice* device);
  PDIHubDevice* GetHubDevice() const { return m_device; }
  // Whether the device is still attached: false once it was unplugged, for good (a device plugged
  // in again is a new instance).
  bool IsAttached();

 private:
  ~PDirectInputDevice8();
  // OK when data can be read; a foreground device whose window lost the foreground, or whose device
  // went away, loses its acquisition.
  PDIResult ReadyToRead();
  void ReadJoystick(PDIJoyState2* state);
  void ReadMapped(int* raw, PDIJoyState2* state);
  void ReadRawJoystick(int* raw, PDIJoyState2* state);

  PDIDeviceHub* m_hub;
  PDIHubDevice* m_device;  // null once the device is gone
  PDIDataFormat m_format = PDIFORMAT_NONE;
  PWindow* m_window = nullptr;
  std::uint32_t m_cooperation = 0;
  bool m_acquired = false;
  bool m_overflow = false;
  std::uint32_t m_bufferSize = 0;
  std::uint32_t m_sequence = 0;
  // Keyboard records waiting: a ring larger than the buffer, so nothing is lost between reads.
  static constexpr std::uint32_t QueueCapacity = 256;
  PDIDeviceObjectData m_queue[QueueCapacity];
  std::uint32_t m_queueStart = 0;
  std::uint32_t m_queueCount = 0;
  int m_motion[3] = {};
  std::int32_t m_rangeMin[PDIAXIS_COUNT];
  std::int32_t m_rangeMax[PDIAXIS_COUNT];
  void* m_controller = nullptr;  // SDL game controller (mapped) or joystick opened for the device
  bool m_mapped = false;
};

class PDirectInput8 {
 public:
  PDirectInput8();
  PDirectInput8(const PDirectInput8&) = delete;
  PDirectInput8& operator=(const PDirectInput8&) = delete;

  // Every attached device; devClass 0 and flags 0 ask for all of them.
  PDIResult EnumDevices(std::uint32_t devClass, PDIEnumDevicesCallback callback, void* context,
                        std::uint32_t flags);
  PDIResult CreateDevice(const PDIGuid& instance, PDirectInputDevice8** device);
  // How many devices were attached or detached so far (where Windows sends a device-change
  // message): a program enumerates again when the count moves.
  std::uint32_t GetDeviceChangeCount() const;
  void Release();

 private:
  ~PDirectInput8();
};

// Creates the interface; fails for a version other than PDIRECTINPUT_VERSION.
PDIResult PDirectInput8Create(void* instance, std::uint32_t version, PDirectInput8** out);
