// The mouse: relative movement, the wheel and four buttons, read once a frame into its state
// block and the system interface's mouse fields.
#pragma once

#include "engine/system/_wintel/winteldevice.h"
#include "engine/system/zinputdevice.h"

class WintelMouse : public ZInputDevice {
 public:
  explicit WintelMouse(const PDIGuid& instance);
  ~WintelMouse() override;

  bool Init(void* directInput) override;
  void Release() override;
  void Update() override;
  // The ZMouseState read last.
  void* GetState() override { return &m_state; }
  // A mouse that is no longer read stops moving the pointer.
  void SetEnabled(bool flag) override;
  virtual bool Acquire() { return m_link.Acquire(); }
  virtual void Unacquire() { m_link.Unacquire(); }

  bool IsAcquired() const { return m_link.IsAcquired(); }

 private:
  void TakeState(const PDIMouseState& raw);

  WintelDevice m_link;
  PDIMouseState m_raw = {};
  ZMouseState m_state = {};
};
