// A continuous control: a knob that moves along one axis over a range of pixels. Dragging the knob
// moves it with the pointer, clamped to the bar, and sends the scrolled event (position / range) to
// the window system's listeners; scroll areas follow it and move it back through SetFraction, which
// sends nothing.
//
// The bar hears its knob's presses through the state-changed broadcast keyed to the knob. The knob
// is a GeomRef resolved at each use; a bar of range 0 reports fraction 0 and does not drag.
#pragma once

#include "engine/zwindows/zcontrol.h"

class ZScrollbar : public ZCONTROL {
 public:
  enum : s32 { AXIS_X = 0, AXIS_Y = 1 };
  static constexpr float ListenPriority = 10.0f;

  ZScrollbar(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCONTROL(info, name, node) {}

  // Overrides -----------------------------------------------------------------------------------------
  // The control's set-up, then the knob is taken and placed.
  void PostInit() override;
  // Horizontal, range, knob.
  void ReadProperties(DBLK* block) override;
  // A drag step: the pointer clamped to the bar moves the knob by its motion.
  bool OnPointerMove(const float* position) override;
  // The knob's press starts a drag, any other state ends it; the broadcast stops here.
  bool OnStateChanged(u32 controlRef, u32 state) override;
  // Copies carry the bar's axis, knob, position, range and knob size.
  ZGEOM* DuplicateInto(ZGROUP* group, DBLK* properties, const char* name, ZGEOMCLASSINFO* info,
                       bool withChildren) override;
  ZGEOM* DuplicateIntoByRef(ZGROUP* group, u32 ref, DBLK* properties, const char* name,
                            bool withChildren) override;

  // Scrollbar operations ------------------------------------------------------------------------------
  // The knob's centre goes to the position along the axis.
  virtual void UpdateKnob();
  // Clamped to 0..range; nothing for 0.
  virtual void ScrollBy(float delta);
  // The position is kept as it is.
  virtual void SetRange(s32 range);
  virtual void SetAxis(s32 axis) { m_axis = axis; }
  virtual s32 GetAxis() { return m_axis; }
  // Takes the knob's size along the axis and listens to its states instead of the old knob's.
  virtual void SetKnob(u32 ref);
  virtual void SetFraction(float fraction);
  virtual float GetFraction();

  // Accessors.
  float GetPosition() const { return m_position; }
  s32 GetRange() const { return m_range; }
  u32 GetKnobRef() const { return m_knobRef; }
  bool IsDragging() const { return m_dragging != 0; }

 private:
  int Axis() const { return m_axis == AXIS_X ? 0 : 1; }
  void CopyBarInto(ZGEOM* copy);

  s32 m_axis = AXIS_Y;
  u32 m_knobRef = 0;
  float m_last[2] = {0.0f, 0.0f};
  float m_position = 0.0f;
  s32 m_range = 0;
  s32 m_knobHalfSize = 0;
  u8 m_dragging = 0;
};
