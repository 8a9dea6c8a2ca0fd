/*
 * Keeps one process-wide list of input devices and carries input to the device objects opened on
 * them. The first interface installs an SDL event watch, and the last one removes it; the watch
 * turns SDL events into the same Feed calls that the synthetic functions use. Keys and mouse
 * motion are pushed to the registered devices, while mouse buttons and synthetic axes and buttons
 * are stored in the hub, to be read under its lock. That lock is not recursive, so helpers such as
 * FindVirtual, NewDevice and Disconnect leave it to their caller. A device that goes away is first
 * marked and announced, and its record is freed afterwards.
 */
#include "platform/dinput/pdinputhub.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/dinput/pdinputfeed.h"
#include "platform/win/pwin.h"
#include "platform/win/pwinkeys.h"
#include "platform/win/pwinwindow.h"

namespace {

// Guid tags by source, so that a guid names its device for the whole run.
constexpr std::uint32_t GuidTag[] = {0x4B424431, 0x4D4F5531, 0x47435031, 0x4A4F5931, 0x56495231};

constexpr unsigned DirectCodeLeftControl = 0x1D;
// DirectInput gives extended keys the base scan code plus 0x80: Alt is 0x38, so right Alt is 0xB8.
constexpr unsigned DirectCodeRightAlt = 0xB8;
// DirectInput counts 120 per wheel notch, so two notches away from the user arrive as 240.
constexpr int WheelStep = 120;

// SDL calls a watch as an event is queued, on the thread that queues it, so input arrives without
// the program polling. The hub functions called here take the lock themselves, so it must not be
// held on the way in.
int EventWatch(void* userData, SDL_Event* event) {
  auto* hub = static_cast<PDIDeviceHub*>(userData);
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Held keys repeat as messages, not as device data.
      if (!event->key.repeat)
        hub->FeedSdlKey(event->key.keysym.scancode, event->key.keysym.sym, event->type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      hub->FeedMouse(event->motion.xrel, event->motion.yrel, 0);
      break;
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports its movement with the opposite sign; negating it keeps positive as
      // away from the user.
      int notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
      hub->FeedMouse(0, 0, notches * WheelStep);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      static const int Buttons[] = {-1, 0, 2, 1, 3};  // SDL's left, middle, right, first extra
      // SDL numbers its buttons from 1, so entry 0 is unused, and button 3 (right) becomes 1 while
      // button 2 (middle) stays 2. Numbers from 5 up lie past the table and are dropped.
      int button = event->button.button < 5 ? Buttons[event->button.button] : -1;
      if (button >= 0) hub->FeedMouseButton(button, event->type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    // For an added joystick SDL's event carries a device index, for a removed one an instance id.
    // Only the latter can be matched against the hub's records, so only the removal passes it on.
    case SDL_JOYDEVICEADDED:
      hub->JoystickAdded();
      break;
    case SDL_JOYDEVICEREMOVED:
      hub->JoystickRemoved(event->jdevice.which);
      break;
    default:
      break;
  }
  // SDL ignores the result of an event watch; the event stays in the queue either way.
  return 0;
}

// Takes SDL's device index, not an instance id. A joystick with a controller mapping is a gamepad
// whatever type it reports; the reported type decides only for unmapped ones, and anything
// unlisted stays a plain joystick.
std::uint32_t SdlJoystickDevType(int index) {
  std::uint32_t type = PDI8DEVTYPE_JOYSTICK;
  if (SDL_IsGameController(index)) {
    type = PDI8DEVTYPE_GAMEPAD;
  } else {
    switch (SDL_JoystickGetDeviceType(index)) {
      case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
        type = PDI8DEVTYPE_GAMEPAD;
        break;
      case SDL_JOYSTICK_TYPE_WHEEL:
        type = PDI8DEVTYPE_DRIVING;
        break;
      case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
      case SDL_JOYSTICK_TYPE_THROTTLE:
        type = PDI8DEVTYPE_FLIGHT;
        break;
      default:
        break;
    }
  }
  // Controllers are HID devices of the standard subtype, as their drivers report them.
  return PDIMakeDevType(type, PDI8DEVTYPEGAMEPAD_STANDARD, true);
}

}  // namespace

PDIDeviceHub& PDIDeviceHub::Get() {
  static PDIDeviceHub hub;
  return hub;
}

// Interfaces are counted, and only the step from 0 to 1 starts anything.
void PDIDeviceHub::AddInterface() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_interfaces++ > 0) return;
  // The setting is read for controllers only here, so it must be made before the first interface;
  // Enumerate reads it again for the keyboard and mouse. The result is kept so that
  // RemoveInterface quits the subsystem only if this start succeeded, which keeps SDL's own count
  // balanced.
  if (m_useSystemDevices) m_sdlControllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  SDL_AddEventWatch(EventWatch, this);
}

void PDIDeviceHub::RemoveInterface() {
  std::lock_guard<std::mutex> guard(m_lock);
  // A call without a matching AddInterface is ignored, so the count cannot fall below 0.
  if (m_interfaces == 0 || --m_interfaces > 0) return;
  SDL_DelEventWatch(EventWatch, this);
  if (m_sdlControllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  m_sdlControllers = false;
  // Devices of the machine are found afresh by the next interface.
  for (auto& device : m_devices) {
    // Disconnect comes before the erase, while the record that open devices are told about still
    // exists.
    if (device->source != PDIHubDevice::Virtual) Disconnect(device.get());
  }
  // Synthetic devices outlive the interfaces; they leave only through RemoveVirtual or
  // RemoveAllVirtual.
  std::erase_if(m_devices, [](const auto& device) { return device->source != PDIHubDevice::Virtual; });
  // The hub is a static object, gone only after the memory system has reported what is left at
  // exit: an idle hub keeps none of its blocks.
  if (m_devices.empty()) decltype(m_devices)().swap(m_devices);
}

// Call with the lock held. Records are held by unique_ptr, so the returned pointer stays valid
// when the vector grows, until the record itself is erased.
PDIHubDevice* PDIDeviceHub::NewDevice(PDIHubDevice::Source source, int id, std::uint32_t devType,
                                      const char* name) {
  auto device = std::make_unique<PDIHubDevice>();
  device->source = source;
  device->id = id;
  device->devType = devType;
  device->name = name ? name : "";
  // The tag is picked by the source's value, so GuidTag must keep the order of the Source enum.
  // The id tells devices of one source apart: the synthetic device 3 gets {0x56495231, 3, 0, 0}.
  device->guid = {{GuidTag[source], std::uint32_t(id), 0, 0}};
  m_devices.push_back(std::move(device));
  return m_devices.back().get();
}

// Finds the one keyboard or mouse record, or makes it on first demand. Any source other than
// SystemKeyboard ends up as a mouse, so pass only these two. The lock must be held.
PDIHubDevice* PDIDeviceHub::SystemDevice(PDIHubDevice::Source source) {
  for (auto& device : m_devices) {
    if (device->source == source) return device.get();
  }
  if (source == PDIHubDevice::SystemKeyboard)
    return NewDevice(source, 0, PDIMakeDevType(PDI8DEVTYPE_KEYBOARD, PDI8DEVTYPEKEYBOARD_PCENH, false),
                     "Keyboard");
  return NewDevice(source, 0, PDIMakeDevType(PDI8DEVTYPE_MOUSE, PDI8DEVTYPEMOUSE_TRADITIONAL, false),
                   "Mouse");
}

void PDIDeviceHub::AddSdlJoysticks(std::vector<PDIHubDevice*>* out) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    // Device indices shift as joysticks come and go, so records are keyed by the instance id,
    // which SDL does not give out again after a replug. A negative id means the index is no longer
    // valid.
    int instance = SDL_JoystickGetDeviceInstanceID(index);
    if (instance < 0) continue;
    bool mapped = SDL_IsGameController(index);
    auto source = mapped ? PDIHubDevice::SdlController : PDIHubDevice::SdlJoystick;
    PDIHubDevice* found = nullptr;
    for (auto& device : m_devices) {
      if (device->source == source && device->id == instance) found = device.get();
    }
    // A joystick seen before keeps its record, and with it the guid and the pointer handed out
    // earlier.
    if (!found) {
      const char* name = mapped ? SDL_GameControllerNameForIndex(index) : SDL_JoystickNameForIndex(index);
      found = NewDevice(source, instance, SdlJoystickDevType(index), name ? name : "Joystick");
    }
    // JoystickRemoved leaves the record in the list, so one that SDL still counts but has reported
    // gone is held back here.
    if (found->connected) out->push_back(found);
  }
}

// Also creates the records of the machine's devices, so Find knows a keyboard, mouse or joystick
// only after an enumeration has met it. The pointers belong to the hub and end with their records.
std::vector<PDIHubDevice*> PDIDeviceHub::Enumerate() {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<PDIHubDevice*> out;
  // The keyboard and the mouse exist once there is a window system to deliver their events.
  if (m_useSystemDevices && SDL_WasInit(SDL_INIT_VIDEO)) {
    out.push_back(SystemDevice(PDIHubDevice::SystemKeyboard));
    out.push_back(SystemDevice(PDIHubDevice::SystemMouse));
  }
  if (m_sdlControllers) AddSdlJoysticks(&out);
  for (auto& device : m_devices) {
    if (device->source == PDIHubDevice::Virtual && device->connected) out.push_back(device.get());
  }
  return out;
}

// Answers null for an unplugged device even while its record is still kept.
PDIHubDevice* PDIDeviceHub::Find(const PDIGuid& guid) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& device : m_devices) {
    if (device->guid == guid && device->connected) return device.get();
  }
  return nullptr;
}

// The hub does not own the device, and input is delivered through this pointer, so the device must
// unregister before it is destroyed.
void PDIDeviceHub::Register(PDirectInputDevice8* device) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_open.push_back(device);
}

void PDIDeviceHub::Unregister(PDirectInputDevice8* device) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::erase(m_open, device);
  // Swapping with an empty vector gives the storage back, which clearing would not;
  // RemoveInterface does the same for the records.
  if (m_open.empty()) decltype(m_open)().swap(m_open);
}

bool PDIDeviceHub::IsForeground(PWindow* window) {
  // A forced state wins over the window: 1 answers true, 0 answers false, and -1 falls through to
  // the focus check.
  if (m_forceForeground >= 0) return m_forceForeground != 0;
  // Without a display the window counts as focused.
  if (!window || !PlatformHasDisplay()) return true;
  SDL_Window* sdlWindow = SDL_GetWindowFromID(PlatformGetWindowEventId(window));
  // An id that SDL has no window for counts as the background.
  return sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int PDIDeviceHub::AddVirtual(std::uint32_t devType, const char* name, int axes, int buttons) {
  // The limits are the sizes of the axis and buttonDown arrays in PDIHubDevice. Identifiers start
  // at 1, which leaves 0 free to mean refusal.
  if (axes < 0 || axes > PDIAXIS_COUNT || buttons < 0 || buttons > 128) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  PDIHubDevice* device = NewDevice(PDIHubDevice::Virtual, m_nextVirtual++, devType, name);
  device->axes = axes;
  device->buttons = buttons;
  // The counter is atomic, so DeviceChanges can be polled without the lock.
  ++m_changes;
  return device->id;
}

// Call with the lock held, and keep it for as long as the pointer is used, since RemoveVirtual
// frees the record.
PDIHubDevice* PDIDeviceHub::FindVirtual(int id) {
  for (auto& device : m_devices) {
    if (device->source == PDIHubDevice::Virtual && device->id == id) return device.get();
  }
  return nullptr;
}

// Needs the lock. The change is counted once per device, but the open devices are told on each
// call: a joystick that was pulled out earlier is announced again when the last interface goes.
void PDIDeviceHub::Disconnect(PDIHubDevice* device) {
  if (device->connected) ++m_changes;
  device->connected = false;
  for (PDirectInputDevice8* open : m_open) open->OnDeviceGone(device);
}

void PDIDeviceHub::RemoveVirtual(int id) {
  std::lock_guard<std::mutex> guard(m_lock);
  PDIHubDevice* device = FindVirtual(id);
  if (!device) return;
  Disconnect(device);
  // The match is by address, so the record has to stay in the list until this point.
  std::erase_if(m_devices, [device](const auto& d) { return d.get() == device; });
}

void PDIDeviceHub::RemoveAllVirtual() {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& device : m_devices) {
    if (device->source == PDIHubDevice::Virtual) Disconnect(device.get());
  }
  std::erase_if(m_devices, [](const auto& device) { return device->source == PDIHubDevice::Virtual; });
}

// Only the atomic counter changes, so no lock is needed; the record is made by the next Enumerate.
void PDIDeviceHub::JoystickAdded() { ++m_changes; }

void PDIDeviceHub::JoystickRemoved(int instanceId) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& device : m_devices) {
    bool sdl = device->source == PDIHubDevice::SdlController || device->source == PDIHubDevice::SdlJoystick;
    // The record is marked but not erased, so pointers to it hold until the last interface is
    // removed.
    if (sdl && device->id == instanceId) Disconnect(device.get());
  }
}

void PDIDeviceHub::FeedKey(unsigned directCode, bool down) {
  std::lock_guard<std::mutex> guard(m_lock);
  // One time stamp is taken for the event, so each open device records the same moment.
  std::uint32_t now = SDL_GetTicks();
  for (PDirectInputDevice8* device : m_open) device->OnKey(directCode, down, now);
}

// Takes no lock of its own, because FeedKey does and a second lock on the same thread would hang.
void PDIDeviceHub::FeedSdlKey(int sdlScancode, int sdlKeycode, bool down) {
  PKeyCode key;
  if (!PlatformKeyFromSdlScancode(sdlScancode, &key)) return;
  unsigned code = PlatformKeyDirectCode(key);
  // AltGr reaches programs as left Control followed by right Alt, in both directions.
  if (code == DirectCodeRightAlt && sdlKeycode == SDLK_MODE) FeedKey(DirectCodeLeftControl, down);
  FeedKey(code, down);
}

// The wheel is given in steps of 120, not in notches; callers multiply by WheelStep first.
void PDIDeviceHub::FeedMouse(int dx, int dy, int wheel) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (PDirectInputDevice8* device : m_open) device->OnMouseMotion(dx, dy, wheel);
}

void PDIDeviceHub::FeedMouseButton(int button, bool down) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Buttons are kept as state in the hub instead of being pushed; MouseButtonDownLocked reads
  // them. Numbers outside 0 to 3 are ignored.
  if (button >= 0 && button < 4) m_mouseButtons[button] = down;
}

// Synthetic feed ---------------------------------------------------------------------------------

void PlatformDInputUseSystemDevices(bool use) { PDIDeviceHub::Get().UseSystemDevices(use); }

void PlatformDInputForceForeground(int state) { PDIDeviceHub::Get().ForceForeground(state); }

int PlatformDInputAddVirtualDevice(std::uint32_t devType, const char* productName, int axes, int buttons) {
  return PDIDeviceHub::Get().AddVirtual(devType, productName, axes, buttons);
}

void PlatformDInputRemoveVirtualDevice(int id) { PDIDeviceHub::Get().RemoveVirtual(id); }

void PlatformDInputRemoveAllVirtualDevices() { PDIDeviceHub::Get().RemoveAllVirtual(); }

void PlatformDInputSetVirtualAxis(int id, int axis, int value) {
  PDIDeviceHub& hub = PDIDeviceHub::Get();
  std::lock_guard<std::mutex> guard(hub.Lock());
  PDIHubDevice* device = hub.FindVirtual(id);
  // The check is against the array's size, not the axis count the device was added with. Values
  // are clamped, so 40000 is stored as 32767, and an unknown id is ignored.
  if (device && axis >= 0 && axis < PDIAXIS_COUNT) device->axis[axis] = std::clamp(value, -32768, 32767);
}

void PlatformDInputSetVirtualButton(int id, int button, bool down) {
  PDIDeviceHub& hub = PDIDeviceHub::Get();
  std::lock_guard<std::mutex> guard(hub.Lock());
  PDIHubDevice* device = hub.FindVirtual(id);
  if (device && button >= 0 && button < 128) device->buttonDown[button] = down;
}

int PlatformDInputPlugSdlController() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return -1;
  constexpr int Axes = 6, Buttons = 15, Hats = 1;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, Axes, Buttons, Hats);
  // The index can shift when other joysticks change, so the caller gets the instance id, which
  // PlatformDInputPullSdlController looks up again.
  return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

bool PlatformDInputPullSdlController(int instanceId) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    // The second test keeps a real joystick with a matching id from being detached.
    if (SDL_JoystickGetDeviceInstanceID(index) == instanceId && SDL_JoystickIsVirtual(index))
      return SDL_JoystickDetachVirtual(index) == 0;
  }
  return false;
}

bool PlatformDInputIsSdlControllerControl(const char* name) {
  return SDL_GameControllerGetButtonFromString(name) != SDL_CONTROLLER_BUTTON_INVALID ||
         SDL_GameControllerGetAxisFromString(name) != SDL_CONTROLLER_AXIS_INVALID;
}

namespace {

// Moves the joystick's input that the controller's mapping binds to the control.
bool MoveBoundInput(SDL_Joystick* joystick, const SDL_GameControllerButtonBind& bind, int value) {
  switch (bind.bindType) {
    case SDL_CONTROLLER_BINDTYPE_BUTTON:
      return SDL_JoystickSetVirtualButton(joystick, bind.value.button, value ? SDL_PRESSED : SDL_RELEASED) ==
             0;
    case SDL_CONTROLLER_BINDTYPE_AXIS:
      // The clamp comes before the narrowing: 40000 cast straight to Sint16 would turn into
      // -25536.
      return SDL_JoystickSetVirtualAxis(joystick, bind.value.axis,
                                        Sint16(std::clamp(value, -32768, 32767))) == 0;
    case SDL_CONTROLLER_BINDTYPE_HAT: {
      // A direction of the hat joins those held already.
      const int hat = bind.value.hat.hat, mask = bind.value.hat.hat_mask;
      const Uint8 held = SDL_JoystickGetHat(joystick, hat);
      // With up (1) held, pressing right (2) gives 3; releasing up then leaves 2. Setting the mask
      // alone would let go of the other direction.
      return SDL_JoystickSetVirtualHat(joystick, hat, Uint8(value ? held | mask : held & ~mask)) == 0;
    }
    default:
      return false;
  }
}

}  // namespace

bool PlatformDInputSetSdlControllerControl(int instanceId, const char* name, int value) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) != instanceId || !SDL_JoystickIsVirtual(index)) continue;
    // The controller is opened for the change (the game may hold it open too): its mapping tells
    // which of the joystick's buttons, axes or hat directions the control is.
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (!controller) return false;
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name);
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name);
    bool moved = false;
    // Button names are tried before axis names; a name that is neither leaves moved false.
    if (button != SDL_CONTROLLER_BUTTON_INVALID) {
      moved = MoveBoundInput(SDL_GameControllerGetJoystick(controller),
                             SDL_GameControllerGetBindForButton(controller, button), value);
    } else if (axis != SDL_CONTROLLER_AXIS_INVALID) {
      moved = MoveBoundInput(SDL_GameControllerGetJoystick(controller),
                             SDL_GameControllerGetBindForAxis(controller, axis), value);
    }
    // SDL counts the opens of a controller, so this ends only the open made above and leaves a
    // handle held by the game working.
    SDL_GameControllerClose(controller);
    return moved;
  }
  return false;
}

bool PlatformDInputGetVirtualRumble(int id, float* low, float* high) {
  PDIDeviceHub& hub = PDIDeviceHub::Get();
  std::lock_guard<std::mutex> guard(hub.Lock());
  PDIHubDevice* device = hub.FindVirtual(id);
  // For an unknown id low and high are left as they were; otherwise both are written, so neither
  // may be null.
  if (!device) return false;
  *low = device->rumble[0];
  *high = device->rumble[1];
  return true;
}

void PlatformDInputFeedKey(unsigned directCode, bool down) { PDIDeviceHub::Get().FeedKey(directCode, down); }

void PlatformDInputFeedSdlKey(int sdlScancode, int sdlKeycode, bool down) {
  PDIDeviceHub::Get().FeedSdlKey(sdlScancode, sdlKeycode, down);
}

void PlatformDInputFeedMouseMotion(int dx, int dy) { PDIDeviceHub::Get().FeedMouse(dx, dy, 0); }

// Scaled as EventWatch scales SDL's wheel, so one notch arrives as 120 from either path.
void PlatformDInputFeedMouseWheel(int notches) { PDIDeviceHub::Get().FeedMouse(0, 0, notches * WheelStep); }

void PlatformDInputFeedMouseButton(int button, bool down) {
  PDIDeviceHub::Get().FeedMouseButton(button, down);
}
