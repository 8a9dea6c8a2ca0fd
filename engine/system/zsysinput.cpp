/*
 * Collects the devices that a platform subclass finds and turns their readings into a pointer,
 * mouse button records and the number of the active controller. Devices enter through AddDevice,
 * are initialised and enabled by the system interface's flags, and are polled by Update until
 * ReleaseDevices deletes them. Update polls first, because the later steps read the devices' state
 * blocks. The pointer is kept in window pixels between frames, and the two pointer getters read it
 * without polling. Vibration calls go straight to the numbered controller and do nothing when it
 * is absent.
 */
#include "engine/system/zsysinput.h"

#include <algorithm>

#include "engine/system/zinputdevice.h"
#include "engine/system/zinputgamecontroller.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zvibrationplayer.h"
#include "engine/zstdlib/zvec3.h"
#include "engine/zwindows/zwindowobject.h"

ZSysInput* SysInput = nullptr;

namespace {

// Key records and further input records of the mouse buttons.
constexpr int MouseButtonKeys[3] = {1, 2, 4};
constexpr int MouseButtonInputs[3] = {253, 254, 255};
// The down bit of this key record, and of the input record below, is cleared whenever
// CopyMouseButtons runs with a mouse state, whatever the buttons do.
constexpr int ClearedKey = 41;
constexpr int ClearedInput = 252;

// The size of the first render window, false when there is none.
bool RenderWindowSize(float* width, float* height) {
  ZWindowObject* window = SysInterface ? SysInterface->GetWindowObjects() : nullptr;
  int w = 0, h = 0;
  // A window with no area counts as no window, so a caller may divide by the size after true. On
  // false the outputs stay untouched; UpdatePointer relies on that for its zeros.
  if (!window || !window->GetClientSize(&w, &h) || w <= 0 || h <= 0) return false;
  *width = float(w);
  *height = float(h);
  return true;
}

// Game controllers 0-3: one per local player.
constexpr int TrackedControllers = 4;

// The comparisons are with exactly zero, so the slightest nonzero button or axis value counts as
// input. A disabled controller never does.
bool GivesInput(ZInputGameController* controller) {
  if (!controller->IsEnabled()) return false;
  for (int button = 0; button < controller->GetButtonCount(); ++button) {
    if (controller->GetButton(button) != 0.0f) return true;
  }
  for (int stick = 0; stick < controller->GetStickCount(); ++stick) {
    if (controller->GetAxisX(stick) != 0.0f || controller->GetAxisY(stick) != 0.0f) return true;
  }
  return false;
}

// The two bits are set and cleared together, and the record's other flags are kept.
void SetButtonBits(ZKeyRecord* record, bool down) {
  if (!record) return;
  if (down) {
    record->flags |= KEYREC_DOWN | KEYREC_PRESSED;
  } else {
    record->flags &= u8(~(KEYREC_DOWN | KEYREC_PRESSED));
  }
}

}  // namespace

ZSysInput::ZSysInput() { SysInput = this; }

ZSysInput::~ZSysInput() {
  // A newer input system may have taken over the global pointer, which must then survive this
  // one's end.
  if (SysInput == this) SysInput = nullptr;
}

// Only a platform subclass can find devices; reaching this base version is a failure.
void ZSysInput::EnumerateDevices() { Z_FAIL("the platform's input system enumerates its devices"); }

// On true the list owns the device and ReleaseDevices will delete it; on false it stays with the
// caller. The kind must be truthful, since the controller cast relies on it.
bool ZSysInput::AddDevice(ZInputDevice* device) {
  switch (device->GetKind()) {
    case INPUTDEVICE_KEYBOARD:
      if (m_keyboardCount == MaxKeyboards) return false;
      m_keyboards[m_keyboardCount++] = device;
      return true;
    case INPUTDEVICE_MOUSE:
      if (m_mouseCount == MaxMice) return false;
      m_mice[m_mouseCount++] = device;
      return true;
    case INPUTDEVICE_GAMECONTROLLER:
      if (m_controllerCount == MaxGameControllers) return false;
      m_controllers[m_controllerCount++] = static_cast<ZInputGameController*>(device);
      return true;
    default:
      return false;
  }
}

void ZSysInput::InitDevices() { InitDevicesWith(nullptr); }

void ZSysInput::InitDevicesWith(void* directInput) {
  for (int i = 0; i < m_keyboardCount; ++i) m_keyboards[i]->Init(directInput);
  for (int i = 0; i < m_mouseCount; ++i) m_mice[i]->Init(directInput);
  for (int i = 0; i < m_controllerCount; ++i) m_controllers[i]->Init(directInput);
  // The flags are applied last, so they decide the enabled state whatever Init left behind.
  ApplyDeviceEnables();
}

void ZSysInput::ApplyDeviceEnables() {
  // Without a system interface there are no flags to read, and the devices keep their present
  // state.
  if (!SysInterface) return;
  bool keyboard = SysInterface->GetDeviceFlag(DEVICEFLAG_KEYBOARD);
  bool mouse = SysInterface->GetDeviceFlag(DEVICEFLAG_MOUSE);
  bool controller = SysInterface->GetDeviceFlag(DEVICEFLAG_CONTROLLER);
  for (int i = 0; i < m_keyboardCount; ++i) m_keyboards[i]->SetEnabled(keyboard);
  for (int i = 0; i < m_mouseCount; ++i) m_mice[i]->SetEnabled(mouse);
  for (int i = 0; i < m_controllerCount; ++i) m_controllers[i]->SetEnabled(controller);
}

void ZSysInput::DisableDevices() {
  for (int i = 0; i < m_keyboardCount; ++i) m_keyboards[i]->SetEnabled(false);
  for (int i = 0; i < m_mouseCount; ++i) m_mice[i]->SetEnabled(false);
  for (int i = 0; i < m_controllerCount; ++i) m_controllers[i]->SetEnabled(false);
}

void ZSysInput::ReleaseDevices() {
  for (int i = 0; i < m_keyboardCount; ++i) {
    m_keyboards[i]->Release();
    delete m_keyboards[i];
    m_keyboards[i] = nullptr;
  }
  for (int i = 0; i < m_mouseCount; ++i) {
    m_mice[i]->Release();
    delete m_mice[i];
    m_mice[i] = nullptr;
  }
  for (int i = 0; i < m_controllerCount; ++i) {
    m_controllers[i]->Release();
    delete m_controllers[i];
    m_controllers[i] = nullptr;
  }
  // With the counts at zero a second call does nothing, and AddDevice can fill the lists again
  // from the start.
  m_keyboardCount = m_mouseCount = m_controllerCount = 0;
}

void ZSysInput::UpdateDevices() {
  for (int i = 0; i < m_keyboardCount; ++i) m_keyboards[i]->Update();
  for (int i = 0; i < m_mouseCount; ++i) m_mice[i]->Update();
  for (int i = 0; i < m_controllerCount; ++i) m_controllers[i]->Update();
}

void ZSysInput::Update() {
  UpdateDevices();
  UpdatePointer();
  // With the mouse flag off, the button records are left as they are.
  if (SysInterface && SysInterface->GetDeviceFlag(DEVICEFLAG_MOUSE) && m_mouseCount > 0) CopyMouseButtons();
  TrackActiveController();
}

// Controllers 0 and 2 connected give 1 | 4 = 5.
u32 ZSysInput::GetConnectedControllers() const {
  u32 mask = 0;
  for (int n = 0; n < TrackedControllers; ++n) {
    if (ZInputGameController* controller = GetGameController(n); controller && controller->IsConnected())
      mask |= 1u << n;
  }
  return mask;
}

// The lowest number wins: if controllers 1 and 3 both give input in a frame, 1 becomes active.
void ZSysInput::TrackActiveController() {
  for (int n = 0; n < TrackedControllers; ++n) {
    if (ZInputGameController* controller = GetGameController(n); controller && GivesInput(controller)) {
      SetActiveController(n);
      return;
    }
  }
}

void ZSysInput::UpdatePointer() {
  if (m_mouseCount == 0 || !SysInterface) return;
  if (!SysInterface->GetDeviceFlag(DEVICEFLAG_MOUSE)) {
    // The cursor moves the pointer: the movement is what the accumulated position moved by.
    float* position = SysInterface->GetMousePosition();
    float* movement = SysInterface->GetMouseMovement();
    for (int i = 0; i < 3; ++i) {
      // A position going from 100 to 110 gives a movement of 10. The remembered position starts at
      // 0, so the first movement is the whole position.
      movement[i] = position[i] - m_lastMousePosition[i];
      m_lastMousePosition[i] = position[i];
    }
  }
  ZMouseState* state = GetMouseState(0);
  if (!state) return;
  float width = 0.0f, height = 0.0f;
  // Without a render window both limits stay 0, which puts the pointer at 0, 0.
  RenderWindowSize(&width, &height);
  // In a window 800 wide, a pointer at 790 moved by 25 stops at 800, so the far edge itself can be
  // reached.
  m_pointer[0] = std::clamp(m_pointer[0] + state->x, 0.0f, width);
  m_pointer[1] = std::clamp(m_pointer[1] + state->y, 0.0f, height);
}

void ZSysInput::CopyMouseButtons() {
  ZMouseState* state = GetMouseState(0);
  if (!state) return;
  for (int button = 0; button < 3; ++button) {
    bool down = state->buttons[button] != 0;
    // Each button drives one key record and one input record: button 2, for example, sets key 4
    // and input 255.
    SetButtonBits(SysInterface->GetKeyRecord(MouseButtonKeys[button]), down);
    SetButtonBits(SysInterface->GetInputRecord(MouseButtonInputs[button]), down);
    SysInterface->GetKeyRecord(ClearedKey)->flags &= u8(~KEYREC_DOWN);
    SysInterface->GetInputRecord(ClearedInput)->flags &= u8(~KEYREC_DOWN);
  }
}

ZVec3* ZSysInput::GetPointerState(ZVec3* out) {
  ZMouseState* state = GetMouseState(0);
  float width, height;
  // The size is asked for last and is read only after success, so the unset width and height are
  // never used.
  if (!out || !state || !RenderWindowSize(&width, &height)) return nullptr;
  // At 600 of 800 pixels this gives (600 - 400) / 800 = 0.25. The clamp matters when the window
  // has shrunk since the pointer was last updated.
  out->x = std::clamp((m_pointer[0] - width * 0.5f) / width, -0.5f, 0.5f);
  out->y = std::clamp((m_pointer[1] - height * 0.5f) / height, -0.5f, 0.5f);
  out->z = state->wheel;
  return out;
}

// Only x and y are written; z keeps the caller's value. Neither a mouse nor a window is needed.
ZVec3* ZSysInput::GetPointer(ZVec3* out) {
  if (!out) return nullptr;
  out->x = m_pointer[0];
  out->y = m_pointer[1];
  return out;
}

bool ZSysInput::StartVibration(int controller, int effect) {
  ZInputGameController* device = GetGameController(controller);
  return device && device->StartVibration(effect);
}

bool ZSysInput::StopVibration(int controller) {
  ZInputGameController* device = GetGameController(controller);
  if (!device) return false;
  device->StopVibration();
  // True says only that the controller exists, not that an effect was running.
  return true;
}

bool ZSysInput::HasVibration(int controller) {
  ZInputGameController* device = GetGameController(controller);
  return device && device->HasVibration();
}

bool ZSysInput::SetVibrationWhilePaused(int controller, bool flag) {
  ZInputGameController* device = GetGameController(controller);
  if (!device) return false;
  device->SetVibrationWhilePaused(flag);
  return true;
}

ZMouseState* ZSysInput::GetMouseState(int n) const {
  ZInputDevice* mouse = GetMouse(n);
  // The cast relies on the mouse list holding only devices that reported the mouse kind to
  // AddDevice.
  return mouse ? static_cast<ZMouseState*>(mouse->GetState()) : nullptr;
}

float* ZSysInput::GetControllerState(int n) const {
  ZInputGameController* controller = GetGameController(n);
  return controller ? static_cast<float*>(controller->GetState()) : nullptr;
}

void ZSysInput::PauseVibration(int controller, bool paused) {
  if (ZInputGameController* device = GetGameController(controller))
    device->GetVibrationPlayer()->SetPaused(paused);
}
