// The base of every input device: its kind, its name and whether it is read.
#pragma once

#include "engine/zstdlib/ztypes.h"

enum : s32 { INPUTDEVICE_KEYBOARD = 0, INPUTDEVICE_MOUSE = 1, INPUTDEVICE_GAMECONTROLLER = 2 };

// What a mouse read last: movement in counts (x, y, wheel) and its four buttons (0 or 1).
struct ZMouseState {
  float x;
  float y;
  float wheel;
  u8 buttons[4];
};

class ZInputDevice {
 public:
  explicit ZInputDevice(s32 kind) : m_kind(kind) {}
  ZInputDevice(const ZInputDevice&) = delete;
  ZInputDevice& operator=(const ZInputDevice&) = delete;
  virtual ~ZInputDevice();

  // directInput: the platform's device interface the device is created from.
  virtual bool Init(void* directInput) = 0;
  virtual void Release() = 0;
  virtual void Update() = 0;
  // The device's state block: the keyboard's event buffer, the mouse's ZMouseState, a
  // controller's four stick axes.
  virtual void* GetState() = 0;
  virtual bool IsKind(s32 kind) { return m_kind == kind; }
  virtual bool IsEnabled() { return m_enabled != 0; }
  virtual s32 GetKind() { return m_kind; }
  virtual const char* GetName() { return m_name ? m_name : ""; }
  virtual void SetEnabled(bool flag) { m_enabled = flag ? 1 : 0; }

  // Keeps a copy of the text.
  void SetName(const char* name);

 private:
  s32 m_kind;
  char* m_name = nullptr;
  u8 m_enabled = 0;
};
