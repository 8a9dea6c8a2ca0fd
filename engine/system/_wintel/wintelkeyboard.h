// The keyboard: buffered key events written into the system interface's further input records,
// indexed by DirectInput key code.
#pragma once

#include "engine/system/_wintel/winteldevice.h"
#include "engine/system/zinputdevice.h"

class WintelKeyboard : public ZInputDevice {
 public:
  static constexpr u32 BufferSize = 20;

  explicit WintelKeyboard(const PDIGuid& instance);
  ~WintelKeyboard() override;

  bool Init(void* directInput) override;
  void Release() override;
  void Update() override;
  // The events read last.
  void* GetState() override { return m_buffer; }
  virtual bool Acquire() { return m_link.Acquire(); }
  virtual void Unacquire() { m_link.Unacquire(); }

  bool IsAcquired() const { return m_link.IsAcquired(); }

 private:
  // One event into its input record: down, pressed and latched on a press (double tap when the
  // previous change was under a quarter second ago), released otherwise; a release of a press no
  // frame has seen yet waits for the frame (ZSysInterface::ReleaseKey).
  void ApplyEvent(const PDIDeviceObjectData& event);

  WintelDevice m_link;
  PDIDeviceObjectData m_buffer[BufferSize] = {};
};
