// A push button or a check button. A push button shows its pressed look while the mouse button is
// held on it and goes back to normal when the mouse button comes up, wherever the pointer is then
// (it listens for the key-up of the mouse button while pressed). A check button keeps its checked
// state in the control state and flips it on each activation. Activation plays the select sound.
#pragma once

#include "engine/zwindows/zcontrol.h"

class ZBUTTON : public ZCONTROL {
 public:
  enum : s32 { KIND_PUSH = 0, KIND_CHECK = 1 };
  // Priority of the key-up listener that a pressed button registers.
  static constexpr float ReleasePriority = 10.0f;

  ZBUTTON(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCONTROL(info, name, node) {}

  // Overrides -----------------------------------------------------------------------------------------
  // Checked, kind, and two integers that are read and ignored.
  void ReadProperties(DBLK* block) override;
  // The control's copy and the kind.
  void CopyFrom(ZGEOM* other) override;
  void OnPointerLeave() override {}
  void OnFocus(bool clicked) override;
  void OnPress(bool first) override;
  void OnRelease() override;
  void ActivateControl() override;
  // Swallowed while disabled.
  bool OnPointerMove(const float* position) override;
  // The mouse button's key-up returns a pressed button to normal.
  bool OnKeyUp(u32 key) override;

  // Button operations ---------------------------------------------------------------------------------
  virtual void SetChecked(bool on);
  virtual void SetKind(s32 kind) { m_kind = kind; }
  virtual bool IsChecked() { return (m_state & STATE_CHECKED) != 0; }

  bool IsCheckButton() const { return m_kind == KIND_CHECK; }

 private:
  s32 m_kind = KIND_PUSH;
};

// The geom as a button; null for any other geom.
ZBUTTON* AsButton(ZGEOM* geom);
