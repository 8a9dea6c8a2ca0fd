/*
 * Holds one input device through its life: created once, acquired with a limited number of
 * retries, and released.
 */
#include "engine/system/_wintel/winteldevice.h"

PDIResult WintelDevice::Create(void* directInput) {
  auto* input = static_cast<PDirectInput8*>(directInput);
  // A second call keeps the existing device and reports success.
  if (m_device) return PDI_OK;
  if (!input) return PDIERR_GENERIC;
  return input->CreateDevice(m_instance, &m_device);
}

PDIResult WintelDevice::RetryAcquireWhile(PDIResult first, PDIResult second) {
  // Remains the answer when there is no device, as the loop then does not run.
  PDIResult result = PDIERR_GENERIC;
  for (int attempt = 0; m_device && attempt < MaxAcquireAttempts; ++attempt) {
    result = m_device->Acquire();
    if (result != first && result != second) break;
  }
  return result;
}

bool WintelDevice::Acquire() {
  if (!m_device) return false;
  RetryAcquireWhile(PDIERR_INPUTLOST, PDIERR_NOTACQUIRED);
  m_acquired = 1;
  return true;
}

void WintelDevice::Unacquire() {
  if (m_device) m_device->Unacquire();
  m_acquired = 0;
}

void WintelDevice::Release() {
  Unacquire();
  if (m_device) m_device->Release();
  // Cleared so that a second Release does nothing to the device.
  m_device = nullptr;
}
