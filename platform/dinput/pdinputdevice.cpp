// The devices of the DirectInput stand-in, and the interface that enumerates and creates them.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/dinput/pdinput.h"
#include "platform/dinput/pdinputhub.h"

namespace {

constexpr std::int32_t DefaultRangeMax = 65535;
constexpr std::uint32_t PovCentred = 0xFFFFFFFFu;
constexpr std::uint8_t Held = 0x80;
// About half of the 0 to 32767 that SDL reports for a trigger.
constexpr int TriggerPressed = 16384;
// A mapped controller's buttons in the order of the engine's controller nodes: the four face
// buttons (top, right, bottom, left), the triggers, the shoulder buttons, back, the stick
// buttons, start and the pad directions (up, right, down, left).
constexpr int TriggerLeft = -1;
// The trigger markers are negative because SDL's real buttons count from 0, so the two cannot be
// confused in the table.
constexpr int TriggerRight = -2;
// The position in this table is the button's index in PDIJoyState2: A is button 2, the left
// trigger 4 and pad up 12.
constexpr int PadButtons[] = {
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_X,
    TriggerLeft,
    TriggerRight,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
};
constexpr int PadButtonCount = int(sizeof PadButtons / sizeof PadButtons[0]);
// The mapped controller's sticks: left x and y, right x and y.
constexpr SDL_GameControllerAxis PadAxes[] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY,
                                              SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY};
constexpr int PadAxisCount = 4;

bool IsController(const PDIHubDevice* device) {
  if (!device) return false;
  if (device->source == PDIHubDevice::SdlController || device->source == PDIHubDevice::SdlJoystick)
    return true;
  // A virtual device has no SDL source to tell its kind, so whatever is neither keyboard nor mouse
  // counts as a controller.
  std::uint32_t type = PDIDevTypeOf(device->devType);
  return device->source == PDIHubDevice::Virtual && type != PDI8DEVTYPE_KEYBOARD && type != PDI8DEVTYPE_MOUSE;
}

// SDL opens devices by index, but an index can shift when devices come and go. The lasting
// instance id is therefore looked up at the moment of opening; -1 means the device is no longer
// listed.
int DeviceIndexOf(int instanceId) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == instanceId) return index;
  }
  return -1;
}

// A raw value of -32768..32767 in the axis's range.
std::int32_t ScaleAxis(int raw, std::int32_t minimum, std::int32_t maximum) {
  // Computed in double because the difference of two 32-bit limits can overflow an int. In the
  // range -1000 to 1000, raw -32768 gives -1000, raw 0 gives 0 and raw 32767 gives 1000.
  double span = double(maximum) - double(minimum);
  return std::int32_t(double(minimum) + std::floor((double(raw) + 32768.0) * span / 65535.0 + 0.5));
}

std::uint32_t PovFromHat(Uint8 hat) {
  // Indexed by SDL's hat bits: up 1, right 2, down 4, left 8. Up and right make 3, which is 4500;
  // left and up make 9, which is 31500. Opposite directions held together read as centred, as do
  // values past the end of the table.
  static const std::uint32_t Directions[] = {PovCentred, 0,          9000,       4500,  18000,
                                             PovCentred, 13500,      PovCentred, 27000, 31500,
                                             PovCentred, PovCentred, 22500};
  return hat < sizeof Directions / sizeof Directions[0] ? Directions[hat] : PovCentred;
}

std::int32_t* AxisSlot(PDIJoyState2* state, int axis) {
  // Follows the order of PDIAxis, in which rz comes before rx, so the fourth raw axis lands in rz.
  // The axis must be below PDIAXIS_COUNT.
  std::int32_t* slots[PDIAXIS_COUNT] = {&state->x,  &state->y,  &state->z,         &state->rz,
                                        &state->rx, &state->ry, &state->slider[0], &state->slider[1]};
  return slots[axis];
}

}  // namespace

// Device ------------------------------------------------------------------------------------------

PDirectInputDevice8::PDirectInputDevice8(PDIDeviceHub* hub, PDIHubDevice* device)
    : m_hub(hub), m_device(device) {
  for (int axis = 0; axis < PDIAXIS_COUNT; ++axis) {
    m_rangeMin[axis] = 0;
    m_rangeMax[axis] = DefaultRangeMax;
  }
  bool sdl = device->source == PDIHubDevice::SdlController || device->source == PDIHubDevice::SdlJoystick;
  // Stays -1 for a virtual, keyboard or mouse device and for a controller that has just left;
  // nothing is opened then.
  int index = sdl ? DeviceIndexOf(device->id) : -1;
  if (device->source == PDIHubDevice::SdlController && index >= 0) {
    m_controller = SDL_GameControllerOpen(index);
    m_mapped = true;
    // The counts are written to the hub's record, where EnumAxes, GetCapabilities and the read
    // methods find them.
    device->axes = PadAxisCount;
    device->buttons = PadButtonCount;
  } else if (device->source == PDIHubDevice::SdlJoystick && index >= 0) {
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    m_controller = joystick;
    if (joystick) {
      // Limited to the arrays of PDIJoyState2 and to the known axes, so that the read loops can
      // run to these counts without a check of their own.
      device->axes = std::min(SDL_JoystickNumAxes(joystick), int(PDIAXIS_COUNT));
      device->buttons = std::min(SDL_JoystickNumButtons(joystick), 128);
      device->povs = std::min(SDL_JoystickNumHats(joystick), 4);
    }
  }
  // Comes last, so the hub is given an object whose ranges and controller are already set.
  hub->Register(this);
}

PDirectInputDevice8::~PDirectInputDevice8() {
  // Leaves the hub before the controller is closed, so the hub does not keep a pointer to a
  // half-destroyed object.
  m_hub->Unregister(this);
  if (!m_controller) return;
  // The pointer is untyped; m_mapped tells which SDL type it holds and so which close function
  // fits.
  if (m_mapped) {
    SDL_GameControllerClose(static_cast<SDL_GameController*>(m_controller));
  } else {
    SDL_JoystickClose(static_cast<SDL_Joystick*>(m_controller));
  }
}

void PDirectInputDevice8::Release() {
  // Unacquire takes and drops the hub's lock by itself, so the lock is free again when the
  // destructor runs. The caller's pointer is invalid afterwards.
  Unacquire();
  delete this;
}

PDIResult PDirectInputDevice8::SetDataFormat(PDIDataFormat format) {
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  if (!m_device) return PDIERR_INPUTLOST;
  if (m_acquired) return PDIERR_GENERIC;  // the format of an acquired device stays
  std::uint32_t type = PDIDevTypeOf(m_device->devType);
  // Each format goes with one kind of device: a mouse refuses the keyboard layout, and the
  // joystick layout needs a controller.
  bool fits = (format == PDIFORMAT_KEYBOARD && type == PDI8DEVTYPE_KEYBOARD) ||
              (format == PDIFORMAT_MOUSE && type == PDI8DEVTYPE_MOUSE) ||
              (format == PDIFORMAT_JOYSTICK2 && IsController(m_device));
  if (!fits) return PDIERR_INVALIDPARAM;
  m_format = format;
  return PDI_OK;
}

PDIResult PDirectInputDevice8::SetCooperativeLevel(PWindow* window, std::uint32_t flags) {
  bool exclusive = (flags & PDISCL_EXCLUSIVE) != 0, nonExclusive = (flags & PDISCL_NONEXCLUSIVE) != 0;
  bool foreground = (flags & PDISCL_FOREGROUND) != 0, background = (flags & PDISCL_BACKGROUND) != 0;
  // Exactly one flag of each pair must be set. Non-exclusive with foreground (0x06) passes; 0x02
  // alone or 0x07 is refused, and the earlier level stays in force.
  if (exclusive == nonExclusive || foreground == background) return PDIERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  m_window = window;
  m_cooperation = flags;
  return PDI_OK;
}

PDIResult PDirectInputDevice8::SetBufferSize(std::uint32_t records) {
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  if (m_acquired) return PDIERR_GENERIC;
  // Later code only asks whether this is zero; the ring holds up to QueueCapacity records whatever
  // the number.
  m_bufferSize = records;
  return PDI_OK;
}

PDIResult PDirectInputDevice8::SetAxisRange(int axis, std::int32_t minimum, std::int32_t maximum) {
  // The minimum must lie below the maximum, which keeps the span in ScaleAxis positive.
  if (axis < 0 || axis >= PDIAXIS_COUNT || minimum >= maximum) return PDIERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  m_rangeMin[axis] = minimum;
  m_rangeMax[axis] = maximum;
  return PDI_OK;
}

PDIResult PDirectInputDevice8::EnumAxes(PDIEnumAxesCallback callback, void* context) {
  // The count is copied under the lock and the callback runs without it. A callback may therefore
  // call SetAxisRange on this device, which takes the same lock and would otherwise hang.
  int axes;
  {
    std::lock_guard<std::mutex> guard(m_hub->Lock());
    if (!m_device) return PDIERR_INPUTLOST;
    // Keyboards and mice report no axes here: the call succeeds without reaching the callback.
    axes = IsController(m_device) ? m_device->axes : 0;
  }
  for (int axis = 0; axis < axes; ++axis) {
    if (!callback(axis, context)) break;
  }
  return PDI_OK;
}

PDIResult PDirectInputDevice8::GetCapabilities(PDIDevCaps* caps) {
  if (!caps) return PDIERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  if (!m_device) return PDIERR_INPUTLOST;
  *caps = {m_device->devType, std::uint32_t(m_device->axes), std::uint32_t(m_device->buttons),
           std::uint32_t(m_device->povs)};
  // A mouse has fixed figures that match PDIMouseState: x, y and wheel, and four buttons.
  if (PDIDevTypeOf(m_device->devType) == PDI8DEVTYPE_MOUSE) *caps = {m_device->devType, 3, 4, 0};
  return PDI_OK;
}

PDIResult PDirectInputDevice8::Acquire() {
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  // A device needs a data format first, then must be attached, and a foreground device needs its
  // window in front. A failure leaves the acquisition state as it was.
  if (m_format == PDIFORMAT_NONE) return PDIERR_NOTINITIALIZED;
  if (!m_device || !m_device->connected) return PDIERR_UNPLUGGED;
  if ((m_cooperation & PDISCL_FOREGROUND) && !m_hub->IsForeground(m_window)) return PDIERR_OTHERAPPHASPRIO;
  // Acquiring twice is harmless to waiting data: it returns before the queue and motion are
  // cleared.
  if (m_acquired) return PDI_OK;
  // Data is collected only while acquired: nothing from before counts.
  m_acquired = true;
  // The start index can stay where it is, since an empty ring may begin at any slot. The sequence
  // number also runs on across acquisitions.
  m_queueCount = 0;
  m_overflow = false;
  m_motion[0] = m_motion[1] = m_motion[2] = 0;
  return PDI_OK;
}

PDIResult PDirectInputDevice8::Unacquire() {
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  m_acquired = false;
  return PDI_OK;
}

// Takes no lock, so callers hold the hub's lock around it. After OK, m_device is not null for as
// long as that lock is held, which ReadJoystick relies on.
PDIResult PDirectInputDevice8::ReadyToRead() {
  if (m_format == PDIFORMAT_NONE) return PDIERR_NOTINITIALIZED;
  if (!m_acquired) return PDIERR_NOTACQUIRED;
  bool lost = !m_device || !m_device->connected;
  if (!lost && (m_cooperation & PDISCL_FOREGROUND)) lost = !m_hub->IsForeground(m_window);
  if (lost) {
    // Loss is reported once as PDIERR_INPUTLOST; later reads answer PDIERR_NOTACQUIRED until
    // Acquire succeeds again.
    m_acquired = false;
    return PDIERR_INPUTLOST;
  }
  return PDI_OK;
}

PDIResult PDirectInputDevice8::Poll() {
  {
    std::lock_guard<std::mutex> guard(m_hub->Lock());
    PDIResult ready = ReadyToRead();
    if (PDIFailed(ready)) return ready;
  }
  // Outside the lock: an update may report a removed device through the event watch.
  if (m_controller) SDL_JoystickUpdate();
  return PDI_OK;
}

PDIResult PDirectInputDevice8::GetDeviceState(std::uint32_t size, void* data) {
  if (!data) return PDIERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  PDIResult ready = ReadyToRead();
  if (PDIFailed(ready)) return ready;
  if (m_format == PDIFORMAT_MOUSE && size == sizeof(PDIMouseState)) {
    auto* state = static_cast<PDIMouseState*>(data);
    state->x = m_motion[0];
    state->y = m_motion[1];
    state->z = m_motion[2];
    // Movement is relative to the previous read, so reading uses it up. The buttons below are the
    // state at this moment instead.
    m_motion[0] = m_motion[1] = m_motion[2] = 0;
    for (int button = 0; button < 4; ++button)
      state->buttons[button] = m_hub->MouseButtonDownLocked(button) ? Held : 0;
    return PDI_OK;
  }
  if (m_format == PDIFORMAT_JOYSTICK2 && size == sizeof(PDIJoyState2)) {
    ReadJoystick(static_cast<PDIJoyState2*>(data));
    return PDI_OK;
  }
  // Reached when the size does not match the format, and for keyboards, whose keys come through
  // GetDeviceData.
  return PDIERR_INVALIDPARAM;
}

PDIResult PDirectInputDevice8::GetDeviceData(PDIDeviceObjectData* records, std::uint32_t* count) {
  if (!records || !count) return PDIERR_INVALIDPARAM;
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  PDIResult ready = ReadyToRead();
  if (PDIFailed(ready)) return ready;
  if (m_format != PDIFORMAT_KEYBOARD || m_bufferSize == 0) return PDIERR_INVALIDPARAM;
  std::uint32_t taken = 0;
  // Stops at the caller's room or at an empty ring; records that do not fit wait for the next
  // call. The start wraps from 255 to 0.
  while (taken < *count && m_queueCount > 0) {
    records[taken++] = m_queue[m_queueStart];
    m_queueStart = (m_queueStart + 1) % QueueCapacity;
    --m_queueCount;
  }
  *count = taken;
  // An overflow is a success code, so the records just taken are valid. It is reported once and
  // then forgotten.
  PDIResult result = m_overflow ? PDI_BUFFEROVERFLOW : PDI_OK;
  m_overflow = false;
  return result;
}

PDIResult PDirectInputDevice8::SetRumble(float low, float high) {
  // Maps 0 to 1 onto SDL's 16-bit motor levels with rounding: 0.5 gives 32768 and 1 gives 65535.
  // Values outside are clamped first, as they would not fit the type.
  auto level = [](float value) { return Uint16(std::clamp(value, 0.0f, 1.0f) * 65535.0f + 0.5f); };
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  if (!m_device) return PDIERR_INPUTLOST;
  // A virtual controller just stores the levels in its hub record; no hold time runs there.
  if (m_device->source == PDIHubDevice::Virtual) {
    if (!IsController(m_device)) return PDIERR_GENERIC;
    m_device->rumble[0] = std::clamp(low, 0.0f, 1.0f);
    m_device->rumble[1] = std::clamp(high, 0.0f, 1.0f);
    return PDI_OK;
  }
  // Stays a failure when no SDL device is open, as for a keyboard or mouse.
  int result = -1;
  if (m_controller && m_mapped) {
    result = SDL_GameControllerRumble(static_cast<SDL_GameController*>(m_controller), level(low), level(high),
                                      RumbleHoldMilliseconds);
  } else if (m_controller) {
    result = SDL_JoystickRumble(static_cast<SDL_Joystick*>(m_controller), level(low), level(high),
                                RumbleHoldMilliseconds);
  }
  return result == 0 ? PDI_OK : PDIERR_GENERIC;
}

void PDirectInputDevice8::OnKey(unsigned directCode, bool down, std::uint32_t milliseconds) {
  if (!m_acquired || m_format != PDIFORMAT_KEYBOARD || m_bufferSize == 0) return;
  // A full ring drops the new record and keeps the older ones. The sequence number does not
  // advance for a dropped key.
  if (m_queueCount == QueueCapacity) {
    m_overflow = true;
    return;
  }
  // The slot after the last waiting record, wrapped: start 250 with 10 waiting writes slot 260 %
  // 256 = 4.
  m_queue[(m_queueStart + m_queueCount++) % QueueCapacity] = {directCode, down ? Held : 0u, milliseconds,
                                                              ++m_sequence};
}

void PDirectInputDevice8::OnMouseMotion(int dx, int dy, int wheel) {
  if (!m_acquired || m_format != PDIFORMAT_MOUSE) return;
  // Adds up because several movements can arrive between two reads.
  m_motion[0] += dx;
  m_motion[1] += dy;
  m_motion[2] += wheel;
}

bool PDirectInputDevice8::IsAttached() {
  std::lock_guard<std::mutex> guard(m_hub->Lock());
  return m_device && m_device->connected;
}

void PDirectInputDevice8::OnDeviceGone(PDIHubDevice* device) {
  // The hub's record is only let go, not freed. The SDL handle stays open until the destructor
  // closes it.
  if (m_device == device) m_device = nullptr;
}

void PDirectInputDevice8::ReadJoystick(PDIJoyState2* state) {
  memset(state, 0, sizeof *state);
  for (std::uint32_t& pov : state->pov) pov = PovCentred;
  // Raw values are centred on 0 for all sources; the scaling at the end brings them into the
  // caller's ranges.
  int raw[PDIAXIS_COUNT] = {};
  if (m_device->source == PDIHubDevice::Virtual) {
    for (int axis = 0; axis < m_device->axes; ++axis) raw[axis] = m_device->axis[axis];
    for (int button = 0; button < m_device->buttons; ++button)
      state->buttons[button] = m_device->buttonDown[button] ? Held : 0;
  } else if (m_controller && m_mapped) {
    ReadMapped(raw, state);
  } else if (m_controller) {
    ReadRawJoystick(raw, state);
  }
  // Axes the device does not have rest in the middle of their range.
  for (int axis = 0; axis < PDIAXIS_COUNT; ++axis)
    *AxisSlot(state, axis) = ScaleAxis(raw[axis], m_rangeMin[axis], m_rangeMax[axis]);
}

void PDirectInputDevice8::ReadMapped(int* raw, PDIJoyState2* state) {
  auto* controller = static_cast<SDL_GameController*>(m_controller);
  // Through AxisSlot the left stick becomes x and y, and the right stick z and rz.
  for (int axis = 0; axis < PadAxisCount; ++axis)
    raw[axis] = SDL_GameControllerGetAxis(controller, PadAxes[axis]);
  for (int button = 0; button < PadButtonCount; ++button) {
    bool down;
    // SDL reports triggers as axes, so they become buttons by a threshold. The pad directions are
    // buttons too, which leaves the hats centred for a mapped controller.
    if (PadButtons[button] == TriggerLeft) {
      down = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= TriggerPressed;
    } else if (PadButtons[button] == TriggerRight) {
      down = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= TriggerPressed;
    } else {
      down = SDL_GameControllerGetButton(controller, SDL_GameControllerButton(PadButtons[button])) != 0;
    }
    state->buttons[button] = down ? Held : 0;
  }
}

void PDirectInputDevice8::ReadRawJoystick(int* raw, PDIJoyState2* state) {
  auto* joystick = static_cast<SDL_Joystick*>(m_controller);
  // Uses the counts the constructor limited, so raw and the state arrays are not overrun.
  for (int axis = 0; axis < m_device->axes; ++axis) raw[axis] = SDL_JoystickGetAxis(joystick, axis);
  for (int button = 0; button < m_device->buttons; ++button)
    state->buttons[button] = SDL_JoystickGetButton(joystick, button) ? Held : 0;
  for (int hat = 0; hat < m_device->povs; ++hat)
    state->pov[hat] = PovFromHat(SDL_JoystickGetHat(joystick, hat));
}

// Interface ---------------------------------------------------------------------------------------

PDirectInput8::PDirectInput8() { PDIDeviceHub::Get().AddInterface(); }

PDirectInput8::~PDirectInput8() { PDIDeviceHub::Get().RemoveInterface(); }

void PDirectInput8::Release() { delete this; }

PDIResult PDirectInput8::EnumDevices(std::uint32_t devClass, PDIEnumDevicesCallback callback, void* context,
                                     std::uint32_t flags) {
  (void)flags;
  if (!callback) return PDIERR_INVALIDPARAM;
  for (PDIHubDevice* device : PDIDeviceHub::Get().Enumerate()) {
    // Only the type byte is compared, so devClass is a plain type such as PDI8DEVTYPE_KEYBOARD,
    // without subtype or HID flag.
    if (devClass != 0 && PDIDevTypeOf(device->devType) != devClass) continue;
    PDIDeviceInstance instance{};
    instance.instance = device->guid;
    instance.devType = device->devType;
    // A name longer than 259 characters is cut, and the result is always terminated.
    snprintf(instance.productName, sizeof instance.productName, "%s", device->name.c_str());
    // The instance is a local of this loop, so a callback that wants to keep it must copy it.
    if (!callback(&instance, context)) break;
  }
  return PDI_OK;
}

std::uint32_t PDirectInput8::GetDeviceChangeCount() const { return PDIDeviceHub::Get().DeviceChanges(); }

PDIResult PDirectInput8::CreateDevice(const PDIGuid& instance, PDirectInputDevice8** device) {
  if (!device) return PDIERR_INVALIDPARAM;
  *device = nullptr;
  PDIDeviceHub& hub = PDIDeviceHub::Get();
  PDIHubDevice* found = hub.Find(instance);
  // The output was set to null above, so a failed call does not leave the caller an old pointer.
  if (!found) return PDIERR_DEVICENOTREG;
  *device = new (std::nothrow) PDirectInputDevice8(&hub, found);
  // The non-throwing new turns a lack of memory into an error result.
  return *device ? PDI_OK : PDIERR_GENERIC;
}

PDIResult PDirectInput8Create(void* instance, std::uint32_t version, PDirectInput8** out) {
  (void)instance;
  if (!out) return PDIERR_INVALIDPARAM;
  *out = nullptr;
  // Only the exact version is accepted; a newer one is refused as well.
  if (version != PDIRECTINPUT_VERSION) return PDIERR_INVALIDPARAM;
  *out = new (std::nothrow) PDirectInput8();
  return *out ? PDI_OK : PDIERR_GENERIC;
}
