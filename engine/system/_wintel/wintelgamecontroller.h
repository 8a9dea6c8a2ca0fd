// A game controller or joystick: two sticks (axis range -999..999 scaled to -1..1, with a radial
// dead zone) and up to 16 buttons.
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
  virtual bool Acquire() { return m_link.Acquire(); }
  virtual void Unacquire() { m_link.Unacquire(); }

  bool IsAcquired() const { return m_link.IsAcquired(); }

 private:
  bool SetUpDevice(PDirectInputDevice8* device);
  bool ReadCapabilities(PDirectInputDevice8* device);
  void TakeState(const PDIJoyState2& state);

  WintelDevice m_link;
};
