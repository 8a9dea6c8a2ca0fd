// The process-wide side of the DirectInput stand-in: the devices known (the machine's and the
// synthetic ones), the devices created for them, and the input that SDL events and the synthetic
// feed deliver to those devices.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dinput/pdinput.h"

struct PDIHubDevice {
  enum Source { SystemKeyboard, SystemMouse, SdlController, SdlJoystick, Virtual };

  PDIGuid guid;
  std::uint32_t devType;
  std::string name;
  Source source;
  int id = 0;  // SDL joystick instance id, or the synthetic device's identifier
  int axes = 0;
  int buttons = 0;
  int povs = 0;
  bool connected = true;
  // Synthetic controller input.
  int axis[PDIAXIS_COUNT] = {};
  bool buttonDown[128] = {};
  // The motor levels last given to a synthetic controller (low, high).
  float rumble[2] = {};
};

class PDIDeviceHub {
 public:
  static PDIDeviceHub& Get();

  // The first interface brings up SDL's controller support and the event watch; the last one
  // takes them down.
  void AddInterface();
  void RemoveInterface();

  // The attached devices, in enumeration order: keyboard, mouse, SDL controllers, synthetic ones.
  std::vector<PDIHubDevice*> Enumerate();
  PDIHubDevice* Find(const PDIGuid& guid);

  void Register(PDirectInputDevice8* device);
  void Unregister(PDirectInputDevice8* device);

  bool IsForeground(PWindow* window);
  // With the hub's lock held.
  bool MouseButtonDownLocked(int button) const { return button >= 0 && button < 4 && m_mouseButtons[button]; }

  // Settings and synthetic input (pdinputfeed.h).
  void UseSystemDevices(bool use) { m_useSystemDevices = use; }
  void ForceForeground(int state) { m_forceForeground = state; }
  int AddVirtual(std::uint32_t devType, const char* name, int axes, int buttons);
  void RemoveVirtual(int id);
  void RemoveAllVirtual();
  PDIHubDevice* FindVirtual(int id);
  void FeedKey(unsigned directCode, bool down);
  void FeedSdlKey(int sdlScancode, int sdlKeycode, bool down);
  void FeedMouse(int dx, int dy, int wheel);
  void FeedMouseButton(int button, bool down);
  // An SDL joystick was attached; it is enumerated from now on.
  void JoystickAdded();
  // An SDL joystick went away.
  void JoystickRemoved(int instanceId);
  // How many devices were attached or detached so far.
  std::uint32_t DeviceChanges() const { return m_changes.load(); }

  std::mutex& Lock() { return m_lock; }

 private:
  PDIHubDevice* SystemDevice(PDIHubDevice::Source source);
  void AddSdlJoysticks(std::vector<PDIHubDevice*>* out);
  PDIHubDevice* NewDevice(PDIHubDevice::Source source, int id, std::uint32_t devType, const char* name);
  void Disconnect(PDIHubDevice* device);

  std::mutex m_lock;
  std::vector<std::unique_ptr<PDIHubDevice>> m_devices;
  std::vector<PDirectInputDevice8*> m_open;
  int m_interfaces = 0;
  bool m_sdlControllers = false;
  bool m_useSystemDevices = true;
  int m_forceForeground = -1;
  int m_nextVirtual = 1;
  bool m_mouseButtons[4] = {};
  std::atomic<std::uint32_t> m_changes{0};
};
