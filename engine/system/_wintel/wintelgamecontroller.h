// A game controller or joystick: two sticks (axis range -999..999 scaled to -1..1, with a radial
// dead zone), up to 16 buttons and, where it has them, two rumble motors.
#pragma once

#include "engine/system/_wintel/winteldevice.h"
#include "engine/system/zinputgamecontroller.h"

class WintelGameController : public ZInputGameController {
 public:
  static constexpr s32 AxisRange = 999;

  explicit WintelGameController(const PDIGuid& instance);
  ~WintelGameController() override;

  bool Init(void* directInput) override;
  void Release() override;
  void Update() override;
  // The levels go to the device's rumble motors.
  void SetMotorLeft(float level) override;
  void SetMotorRight(float level) override;
  virtual bool Acquire() { return m_link.Acquire(); }
  virtual void Unacquire() { m_link.Unacquire(); }

  bool IsAcquired() const { return m_link.IsAcquired(); }
  bool IsConnected() override;
  const PDIGuid& GetInstance() const { return m_link.GetInstance(); }

 private:
  bool SetUpDevice(PDirectInputDevice8* device);
  bool ReadCapabilities(PDirectInputDevice8* device);
  void TakeState(const PDIJoyState2& state);

  void SendMotorLevels();

  WintelDevice m_link;
  float m_motors[2] = {};      // left, right
  bool m_motorsStill = false;  // the device was last told to stop both motors
};
