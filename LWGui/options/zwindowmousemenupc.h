// The mouse options window: a slider of mouse speed (position x 0.05, kept by the configuration
// within 0.1..1.0) and a button that inverts the mouse. A change takes effect at once in the
// configuration (which stores the option) and the window system; accepting saves the configuration
// files; backing out restores the speed, the slider and the inversion kept at the open.
//
// The slider is the child "Slider" of the overlay's group "MouseSpeed", the button the child
// "InvertMouse" of its group "Buttons"; both are found again at each set-up and kept as GeomRefs.
#pragma once

#include "LWGui/cbasewindow.h"

class ZSlider;

class ZWINDOW_MouseMenuPC : public CBaseWindow {
 public:
  // The button's command.
  static constexpr u32 CommandInvertMouse = 1;
  static constexpr float SpeedPerStep = 0.05f;
  static constexpr float StepsPerSpeed = 20.0f;
  static constexpr float ListenPriority = 10.0f;

  void OnInit() override;
  void Activate() override;
  // The inverted-mouse button toggles the inversion; other commands as the base window.
  bool OnCommand(u32 id) override;
  bool Open(u32 id, bool show) override;
  bool Close(u32 id, bool hide) override;
  bool OnValueChanged(u32 sliderRef, u32 position) override;
  void OnSelect() override;
  void OnBack() override;
  void OnOpened() override;

  // The slider position that shows a speed: speed x 20, truncated.
  static s32 SpeedPosition(float speed);
  ZSlider* GetSlider() const;
  u32 GetButtonRef() const { return m_buttonRef; }

 private:
  // Background, slider at the configuration's speed with its text, and the button.
  void Setup();
  // The window system follows the configuration's speed.
  void ApplySpeedToPointer();
  void RefreshButtonText();

  u32 m_sliderRef = 0;
  u32 m_buttonRef = 0;
  float m_keptSpeed = 1.0f;
  u8 m_keptInverted = 0;
};
