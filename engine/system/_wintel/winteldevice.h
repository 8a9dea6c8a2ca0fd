// What the platform's keyboard, mouse and controller classes share: the device created for the
// enumerated instance, whether it is acquired, and acquiring it again after lost input.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "platform/dinput/pdinput.h"

class WintelDevice {
 public:
  // Attempts at acquiring a device that answers lost input before giving up for the frame.
  static constexpr int MaxAcquireAttempts = 11;

  explicit WintelDevice(const PDIGuid& instance) : m_instance(instance) {}
  WintelDevice(const WintelDevice&) = delete;
  WintelDevice& operator=(const WintelDevice&) = delete;

  // Creates the device for the instance (directInput: the PDirectInput8 interface).
  PDIResult Create(void* directInput);
  // Created and ready to be set up.
  bool CreateOk(void* directInput) { return !PDIFailed(Create(directInput)) && m_device; }
  // Acquires, retrying while the device answers lost input; false only without a device.
  bool Acquire();
  void Unacquire();
  // Unacquires and releases the device.
  void Release();
  // Calls the device's Acquire until it answers something other than the given codes (at most
  // MaxAcquireAttempts times); returns the last answer.
  PDIResult RetryAcquireWhile(PDIResult first, PDIResult second);

  PDirectInputDevice8* GetDevice() const { return m_device; }
  bool IsAcquired() const { return m_acquired != 0; }
  void SetAcquired(bool acquired) { m_acquired = acquired ? 1 : 0; }
  const PDIGuid& GetInstance() const { return m_instance; }

 private:
  PDirectInputDevice8* m_device = nullptr;
  PDIGuid m_instance;
  u8 m_acquired = 0;
};
