// The input system: every keyboard, mouse and game controller of the machine, the screen pointer
// the mouse drives, and the controllers' vibration. Once a frame its update reads the devices
// into the system interface's key records and the devices' own state blocks.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZInputDevice;
class ZInputGameController;
struct ZMouseState;
struct ZVec3;

// Bits of the input system's mode word.
enum : u32 { INPUTMODE_GAMEPAD = 0x01 };  // the alternate controller layout

class ZSysInput {
 public:
  static constexpr int MaxKeyboards = 2;
  static constexpr int MaxMice = 3;
  static constexpr int MaxGameControllers = 16;

  ZSysInput();
  ZSysInput(const ZSysInput&) = delete;
  ZSysInput& operator=(const ZSysInput&) = delete;
  virtual ~ZSysInput();

  // Finds the machine's devices; the platform's layer knows how.
  virtual void EnumerateDevices();
  virtual void InitDevices();
  // Enables each kind of device as the system interface's device flags say.
  virtual void ApplyDeviceEnables();
  virtual void DisableDevices();
  virtual void ReleaseDevices();
  virtual void UpdateDevices();
  // Once a frame, before the input actions: the devices, the pointer, the mouse buttons.
  virtual void Update();
  virtual void Detach() {}
  virtual void Reserved(uword a, uword b, uword c) { (void)a, (void)b, (void)c; }
  // The pointer relative to the first render window's centre (x, y within -0.5..0.5) and the
  // wheel movement (z); null without a mouse or a render window.
  virtual ZVec3* GetPointerState(ZVec3* out);
  // The pointer in window pixels (x, y).
  virtual ZVec3* GetPointer(ZVec3* out);
  // Vibration of controller n; false for a controller that does not exist.
  virtual bool StartVibration(int controller, int effect);
  virtual bool StopVibration(int controller);
  virtual int ReservedQuery() { return 0; }
  virtual bool HasVibration(int controller);
  virtual bool SetVibrationWhilePaused(int controller, bool flag);
  virtual void ReservedHook(uword value) { (void)value; }
  virtual u8 GetQueryFlag() { return m_queryFlag; }
  virtual int ReservedQuery2() { return 0; }
  virtual int ReservedQuery3() { return 0; }
  // The window gained or lost focus (and the engine started): take or give back the devices.
  virtual void AcquireAll() {}
  virtual void UnacquireAll() {}

  // Devices by number; null at or above the count.
  ZInputDevice* GetKeyboard(int n) const { return DeviceAt(m_keyboards, m_keyboardCount, n); }
  ZInputDevice* GetMouse(int n) const { return DeviceAt(m_mice, m_mouseCount, n); }
  ZInputGameController* GetGameController(int n) const {
    return DeviceAt(m_controllers, m_controllerCount, n);
  }
  int GetKeyboardCount() const { return m_keyboardCount; }
  int GetMouseCount() const { return m_mouseCount; }
  int GetGameControllerCount() const { return m_controllerCount; }
  // State blocks: mouse n's movement and buttons, controller n's stick axes; null when absent.
  ZMouseState* GetMouseState(int n) const;
  float* GetControllerState(int n) const;
  void PauseVibration(int controller, bool paused);

  u32 GetModeWord() const { return m_mode; }
  void SetModeWord(u32 mode) { m_mode = mode; }
  // Bit n set for each game controller n (0-3) the input system holds open.
  u32 GetConnectedControllers() const;
  // Controllers stay open while the input system lives: giving one up changes nothing.
  void ReleaseController(int controller) { (void)controller; }
  // The controller that gave the last input (0 at start; the update keeps it, see
  // TrackActiveController) and the one the player confirmed (game values 0 and 1).
  s32 GetActiveController() const { return m_gameValues[0]; }
  void SetActiveController(s32 controller) { m_gameValues[0] = controller; }
  s32 GetChosenController() const { return m_gameValues[1]; }
  void SetChosenController(s32 controller) { m_gameValues[1] = controller; }
  // Values game code keeps here.
  s32 GetGameValue(int i) const { return i == 0 || i == 1 ? m_gameValues[i] : 0; }
  void SetGameValue(int i, s32 value) {
    if (i == 0 || i == 1) m_gameValues[i] = value;
  }
  u8 GetGameFlag() const { return m_gameFlag; }
  void SetGameFlag(u8 flag) { m_gameFlag = flag; }
  bool IsVibrationEnabled() const { return m_vibrationEnabled != 0; }
  void SetVibrationEnabled(bool on) { m_vibrationEnabled = on ? 1 : 0; }

 protected:
  // Adds a device to its kind's list; false (the device is not taken) when the list is full.
  bool AddDevice(ZInputDevice* device);
  void InitDevicesWith(void* directInput);
  void UpdatePointer();
  void CopyMouseButtons();
  // The first of controllers 0-3 with a button down or a stick out of its dead zone becomes the
  // active controller; without input the active one stays.
  void TrackActiveController();
  // Device n of a list holding count of them; null outside the count. AddDevice keeps the count
  // within the list; its size is checked too, so the compiler sees no read past it.
  template <class Device, size_t Size>
  static Device* DeviceAt(Device* const (&devices)[Size], int count, int n) {
    return n >= 0 && n < count && n < int(Size) ? devices[n] : nullptr;
  }

  ZInputDevice* m_keyboards[MaxKeyboards] = {};
  s32 m_keyboardCount = 0;
  ZInputDevice* m_mice[MaxMice] = {};
  s32 m_mouseCount = 0;
  ZInputGameController* m_controllers[MaxGameControllers] = {};
  s32 m_controllerCount = 0;
  float m_pointer[2] = {};
  s32 m_gameValues[2] = {};
  u32 m_mode = 0;
  u8 m_queryFlag = 1;
  u8 m_gameFlag = 1;
  u8 m_vibrationEnabled = 1;
  u8 m_spareFlag = 0;
  // The system interface's mouse position seen in the previous frame, when the mouse is not read
  // through the input system.
  float m_lastMousePosition[3] = {};
};

extern ZSysInput* SysInput;
