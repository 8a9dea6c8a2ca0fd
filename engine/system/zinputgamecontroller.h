// The portable side of a game controller: two sticks and up to 16 buttons as read last, the
// sticks' dead zone, and the vibration operations.
#pragma once

#include <memory>

#include "engine/system/zinputdevice.h"

class ZVibrationPlayer;

class ZInputGameController : public ZInputDevice {
 public:
  static constexpr int MaxSticks = 2;
  static constexpr int MaxButtons = 16;
  static constexpr float DefaultDeadZone = 0.3f;

  ZInputGameController();
  ~ZInputGameController() override;

  // Both look after the vibration player too.
  bool Init(void* directInput) override;
  void Update() override;
  // The four stick axes: stick 1 x, stick 2 x, stick 1 y, stick 2 y, each -1..1.
  void* GetState() override { return m_axes; }

  // Sticks and buttons by number from 0; 0 for a stick or button the controller does not have.
  virtual float GetAxisX(int stick);
  virtual float GetAxisY(int stick);
  virtual float GetButton(int index);
  virtual bool HasVibration() { return true; }
  // Whether the controller is still plugged in; one pulled out keeps its number, reading released.
  virtual bool IsConnected() { return true; }
  virtual void SetDeadZone(float deadZone);
  // Vibration effects, played by the controller's effect player: an effect starts at once at full
  // intensity; false when the player runs as many as it can.
  virtual bool StartVibration(int effect);
  virtual void StopVibration();
  virtual void SetVibrationWhilePaused(bool flag);
  // The motor levels, 0..1, that the effect player hands over once a frame; a controller without
  // motors ignores them.
  virtual void SetMotorLeft(float level) { (void)level; }
  virtual void SetMotorRight(float level) { (void)level; }

  int GetStickCount() const { return m_stickCount; }
  int GetButtonCount() const { return m_buttonCount; }
  float GetDeadZone() const { return m_deadZone; }
  ZVibrationPlayer* GetVibrationPlayer() const { return m_vibration.get(); }

 protected:
  // The radial dead zone: a deflection inside it reads 0; outside, the rest of the travel is
  // rescaled to 0..1 in the stick's direction.
  void ApplyDeadZone(float* x, float* y) const;

  float m_axes[4] = {};
  float m_buttons[MaxButtons] = {};
  s32 m_stickCount = 0;
  s32 m_buttonCount = 0;
  float m_deadZone = DefaultDeadZone;
  float m_deadZoneScale = 1.0f / (1.0f - DefaultDeadZone);
  std::unique_ptr<ZVibrationPlayer> m_vibration;
};
