// The input system of this platform: the devices the platform's device layer enumerates.
#pragma once

#include "engine/system/zsysinput.h"
#include "platform/dinput/pdinput.h"

class ZSysInputWintel : public ZSysInput {
 public:
  // Creates the device interface, enumerates the devices and initialises them.
  ZSysInputWintel();
  ~ZSysInputWintel() override;

  void EnumerateDevices() override;
  void InitDevices() override;
  void ReleaseDevices() override;
  void Update() override;
  // Gives the devices back.
  void Detach() override;
  void AcquireAll() override;
  void UnacquireAll() override;

  PDirectInput8* GetDirectInput() const { return m_directInput; }

 private:
  static bool EnumerateCallback(const PDIDeviceInstance* instance, void* context);
  void OnDeviceFound(const PDIDeviceInstance& instance);
  // Makes a device of the kind for the instance and adds it, unless its list is full.
  void CreateDevice(s32 kind, const PDIDeviceInstance& instance);
  void AcquireDevices(bool acquire);

  PDirectInput8* m_directInput = nullptr;
};
