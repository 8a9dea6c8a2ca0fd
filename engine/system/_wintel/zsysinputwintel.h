// The input system of this platform: the devices the platform's device layer enumerates. Game
// controllers plugged in or pulled out while the program runs are followed at the next update; a
// pulled controller keeps its number until another one is plugged in.
#pragma once

#include "engine/system/zsysinput.h"
#include "platform/dinput/pdinput.h"

class WintelGameController;

class ZSysInputWintel : public ZSysInput {
 public:
  // Creates the device interface, enumerates the devices and initialises them.
  ZSysInputWintel();
  ~ZSysInputWintel() override;

  void EnumerateDevices() override;
  void InitDevices() override;
  void ReleaseDevices() override;
  // Follows plugged and pulled controllers, then reads the devices.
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
  // The device named by its class and then by the instance's product name; null stays null.
  template <class Device>
  static Device* Named(Device* device, const char* className, const PDIDeviceInstance& instance);
  static WintelGameController* NewController(const PDIDeviceInstance& instance);
  void AcquireDevices(bool acquire);
  static bool CollectCallback(const PDIDeviceInstance* instance, void* context);
  void FollowDeviceChanges();
  static bool IsControllerType(u32 devType);
  bool HoldsController(const PDIGuid& instance) const;
  void PlugController(const PDIDeviceInstance& instance);

  PDirectInput8* m_directInput = nullptr;
  u32 m_deviceChanges = 0;  // the device layer's change count last followed
};
