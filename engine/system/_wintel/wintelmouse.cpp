/*
 * Polls the mouse's whole state once per Update and publishes it in the device's own state block
 * and in the system interface's mouse arrays. Init claims the device for the foreground window but
 * does not acquire it: the first enabled Update does that and returns without reading, so movement
 * arrives from the next one on. A failed read likewise spends its frame on acquiring again.
 */
#include "engine/system/_wintel/wintelmouse.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

WintelMouse::WintelMouse(const PDIGuid& instance) : ZInputDevice(INPUTDEVICE_MOUSE), m_link(instance) {}

WintelMouse::~WintelMouse() { m_link.Release(); }

bool WintelMouse::Init(void* directInput) {
  PDirectInputDevice8* device = m_link.CreateOk(directInput) ? m_link.GetDevice() : nullptr;
  void* window = SysInterface ? SysInterface->GetMainWindow() : nullptr;
  if (!device || PDIFailed(device->SetDataFormat(PDIFORMAT_MOUSE)) ||
      PDIFailed(
          device->SetCooperativeLevel(static_cast<PWindow*>(window), PDISCL_EXCLUSIVE | PDISCL_FOREGROUND))) {
    SysCom->SetSource(ZSRC)->Printf("DirectInput: Failed to initialize the mouse");
    return false;
  }
  return true;
}

void WintelMouse::Release() { m_link.Release(); }

void WintelMouse::SetEnabled(bool flag) {
  ZInputDevice::SetEnabled(flag);
  if (!flag) m_state.x = m_state.y = m_state.wheel = 0.0f;
}

void WintelMouse::Update() {
  PDirectInputDevice8* device = m_link.GetDevice();
  if (!IsEnabled() || !device) return;
  if (!m_link.IsAcquired()) {
    PDIResult result = m_link.RetryAcquireWhile(PDIERR_INPUTLOST, PDIERR_NOTACQUIRED);
    // Only these two answers count as not acquired. After another error the next frame tries to
    // read, and a failed read leads into the recovery below.
    m_link.SetAcquired(result != PDIERR_INPUTLOST && result != PDIERR_NOTACQUIRED);
    return;
  }
  memset(&m_raw, 0, sizeof m_raw);
  if (PDIFailed(device->GetDeviceState(sizeof m_raw, &m_raw))) {
    m_link.SetAcquired(false);
    // Acquiring again until it works or another program has the mouse; bounded, as a device
    // that is gone answers neither.
    for (int attempt = 0; attempt < WintelDevice::MaxAcquireAttempts; ++attempt) {
      PDIResult result = device->Acquire();
      if (result == PDI_OK || result == PDIERR_OTHERAPPHASPRIO) break;
    }
    m_link.SetAcquired(true);
    return;
  }
  TakeState(m_raw);
}

void WintelMouse::TakeState(const PDIMouseState& raw) {
  m_state.x = float(raw.x);
  m_state.y = float(raw.y);
  m_state.wheel = float(raw.z);
  // DirectInput sets the high bit of a button's byte while it is held, so 0x80 becomes 1 and 0
  // stays 0.
  for (int button = 0; button < 4; ++button) m_state.buttons[button] = (raw.buttons[button] & 0x80) ? 1 : 0;
  if (!SysInterface) return;
  float* movement = SysInterface->GetMouseMovement();
  float* position = SysInterface->GetMousePosition();
  const float moved[3] = {m_state.x, m_state.y, m_state.wheel};
  for (int i = 0; i < 3; ++i) {
    // Movement is replaced each time while position adds up: reads of 5 and then -2 leave a
    // movement of -2 and a position 3 further on.
    movement[i] = moved[i];
    position[i] += moved[i];
  }
}
