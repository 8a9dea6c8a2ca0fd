/*
 * Reads a joystick or gamepad through DirectInput into the axis and button values of the base
 * class. Init creates the device, sets it up and acquires it, and enables the controller only when
 * all of that has worked. Update then polls once per call and hands the state to TakeState, which
 * scales, applies the dead zone and maps the buttons. Rumble goes the other way, straight from the
 * motor setters to the device.
 */
#include "engine/system/_wintel/wintelgamecontroller.h"

#include <utility>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinput.h"
#include "engine/system/zsysinterface.h"

namespace {

// Fits the range set by SetAxisRange: a full throw of 999 becomes 1, and 500 becomes about 0.5.
constexpr float AxisScale = 0.001001001f;  // 1/999

// The text goes through "%s", so a percent sign in it is not taken as a format.
void Log(const char* text) { SysCom->SetSource(ZSRC)->Printf("%s", text); }

// The state of a controller at rest: sticks centred, nothing pressed.
PDIJoyState2 Released() {
  PDIJoyState2 state = {};
  // DirectInput reports a centred hat as all bits set; 0 would mean that it is pushed up.
  for (std::uint32_t& pov : state.pov) pov = 0xFFFFFFFFu;
  return state;
}

bool SetAxisRange(int axis, void* context) {
  auto* device = static_cast<PDirectInputDevice8*>(context);
  return !PDIFailed(
      device->SetAxisRange(axis, -WintelGameController::AxisRange, WintelGameController::AxisRange));
}

}  // namespace

WintelGameController::WintelGameController(const PDIGuid& instance) : m_link(instance) {}

// Safe after an explicit Release too, since the link clears its device pointer.
WintelGameController::~WintelGameController() { m_link.Release(); }

bool WintelGameController::Init(void* directInput) {
  ZInputGameController::Init(directInput);
  if (PDIFailed(m_link.Create(directInput))) {
    Log("DirectInput: Error EnumDevices");
    return false;
  }
  if (!m_link.GetDevice()) {
    Log("DirectInput: Error no gamecontroller has been found");
    return false;
  }
  // The setup must come before acquiring: DirectInput does not accept a data format or cooperative
  // level for a device that is already acquired.
  if (!SetUpDevice(m_link.GetDevice())) return false;
  m_link.Acquire();
  if (!m_link.IsAcquired()) {
    Log("ZSysInputWintel: Failed to acquire game controller");
    return false;
  }
  SetEnabled(true);
  return true;
}

bool WintelGameController::SetUpDevice(PDirectInputDevice8* device) {
  if (PDIFailed(device->SetDataFormat(PDIFORMAT_JOYSTICK2))) {
    Log("DirectInput: Error SetDataFormat");
    return false;
  }
  void* window = SysInterface ? SysInterface->GetMainWindow() : nullptr;
  // In foreground mode the device is lost whenever the window loses the focus, which is why Update
  // has to be able to acquire it again. Exclusive access is what DirectInput asks for to drive
  // force feedback.
  if (PDIFailed(
          device->SetCooperativeLevel(static_cast<PWindow*>(window), PDISCL_EXCLUSIVE | PDISCL_FOREGROUND))) {
    Log("DirectInput: Error SetCooperativeLevel");
    return false;
  }
  return ReadCapabilities(device);
}

bool WintelGameController::ReadCapabilities(PDirectInputDevice8* device) {
  PDIDevCaps caps = {};
  if (PDIFailed(device->GetCapabilities(&caps))) return false;
  // Two axes make a stick and an odd one is dropped: 5 axes give 2 sticks.
  m_stickCount = s32(caps.axes / 2);
  if (m_stickCount > MaxSticks) {
    Log("WintelDI: Error! m_Data.m_iNumberOfAxis > GAME_CONTROLLER_MAX_NUMBER_OF_AXIS");
    m_stickCount = MaxSticks;
  }
  if (PDIFailed(device->EnumAxes(SetAxisRange, device))) {
    Log("DirectInput: Error EnumObjects");
    return false;
  }
  m_buttonCount = s32(caps.buttons);
  if (m_buttonCount > MaxButtons) {
    Log("WintelDI: Error! m_Data.m_iNumberOfButtons > GAME_CONTROLLER_MAX_NUMBER_OF_BUTTONS");
    // The count bounds the copy loop in TakeState, so it must not exceed the button array.
    m_buttonCount = MaxButtons;
  }
  return true;
}

void WintelGameController::Release() { m_link.Release(); }

bool WintelGameController::IsConnected() {
  PDirectInputDevice8* device = m_link.GetDevice();
  return device && device->IsAttached();
}

void WintelGameController::Update() {
  ZInputGameController::Update();
  PDirectInputDevice8* device = m_link.GetDevice();
  if (device && !device->IsAttached()) {
    // A pulled controller reads released, not stuck at its last input.
    TakeState(Released());
    return;
  }
  if (!IsEnabled() || !m_link.IsAcquired() || !device) return;
  PDIResult result = device->Poll();
  if (PDIFailed(result)) {
    // After lost input the device is acquired again here, and reading resumes with the next
    // update. Any other error leaves it marked as not acquired, and later updates skip it until it
    // is acquired again. The axes and buttons keep their last values meanwhile.
    m_link.SetAcquired(false);
    if (result == PDIERR_INPUTLOST || result == PDIERR_NOTACQUIRED) {
      m_link.RetryAcquireWhile(PDIERR_INPUTLOST, PDIERR_NOTACQUIRED);
      m_link.SetAcquired(true);
    }
    return;
  }
  PDIJoyState2 state;
  if (!PDIFailed(device->GetDeviceState(sizeof state, &state))) TakeState(state);
}

void WintelGameController::SetMotorLeft(float level) {
  m_motors[0] = level;
  // The device takes both levels in one call, so changing one motor sends the other's stored level
  // again.
  SendMotorLevels();
}

void WintelGameController::SetMotorRight(float level) {
  m_motors[1] = level;
  SendMotorLevels();
}

// Running motors are refreshed every frame (the device stops them by itself when that ends); still
// ones only when they were just stopped. A controller without motors answers with an error, which
// changes nothing.
void WintelGameController::SendMotorLevels() {
  PDirectInputDevice8* device = m_link.GetDevice();
  bool still = m_motors[0] == 0.0f && m_motors[1] == 0.0f;
  // The flag starts out false, so the first call with both levels at 0 still reaches the device.
  // After that, zero levels are not sent again until a motor has run.
  if (!device || (still && m_motorsStill)) return;
  device->SetRumble(m_motors[0], m_motors[1]);
  m_motorsStill = still;
}

// Takes the raw state of a poll, or the resting state of a pulled controller, so both pass through
// the same mapping.
void WintelGameController::TakeState(const PDIJoyState2& state) {
  float x1 = float(state.x) * AxisScale, y1 = float(state.y) * AxisScale;
  float x2 = float(state.z) * AxisScale, y2 = float(state.rz) * AxisScale;
  // Each stick is passed as a pair because the dead zone is radial: it depends on both axes
  // together.
  ApplyDeadZone(&x1, &y1);
  ApplyDeadZone(&x2, &y2);
  bool gamepadMode = SysInput && (SysInput->GetModeWord() & INPUTMODE_GAMEPAD);
  // In this mode the second stick's two axes arrive the other way round from how they are stored
  // below.
  if (gamepadMode) std::swap(x2, y2);
  // The stored order is both sticks' x first, then both y, not stick by stick.
  m_axes[0] = x1;
  m_axes[1] = x2;
  m_axes[2] = y1;
  m_axes[3] = y2;
  for (int i = 0; i < m_buttonCount; ++i) m_buttons[i] = state.buttons[i] ? 1.0f : 0.0f;
  if (gamepadMode) {
    // The alternate layout moves the stick buttons and start round by one.
    float old9 = m_buttons[9], old10 = m_buttons[10], old11 = m_buttons[11];
    // All three values were read beforehand, so no write destroys one still needed: 11 goes to 10,
    // 9 to 11 and 10 to 9.
    m_buttons[10] = old11;
    m_buttons[11] = old9;
    m_buttons[9] = old10 != 0.0f ? 1.0f : 0.0f;
  }
}
