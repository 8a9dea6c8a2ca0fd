// A stepped value control: a knob button moved along a track over a background picture, between a
// minimum and a maximum in a number of steps. The knob is dragged with the pointer or stepped with
// the left and right keys while it is highlighted; every move with notification, and the end of a
// drag, sends the value-changed event to the window system's listeners.
//
// The slider hears its knob's presses and releases through the window system's state-changed
// broadcast keyed to the knob. Knob, background and labels are GeomRefs resolved at each use; one
// that no longer resolves is skipped (labels leave the table). A slider with fewer than two steps,
// a maximum not above its minimum or no track length stays at fraction 0: it has no step and does
// not drag.
#pragma once

#include "engine/zstdlib/reftab.h"
#include "engine/zwindows/zcontrol.h"

class ZSlider : public ZCONTROL {
 public:
  static constexpr s32 DefaultKnobOffset = 16;
  static constexpr float ListenPriority = 10.0f;

  ZSlider(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZCONTROL(info, name, node) {}

  // Overrides -----------------------------------------------------------------------------------------
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  // Finds knob and background, lays out the track and starts at the minimum.
  void Reset() override;
  // Minimum, maximum, steps, track length, then the label refs when present.
  void ReadProperties(DBLK* block) override;
  // The control's copy, then the steps.
  void CopyFrom(ZGEOM* other) override;
  // The child controls (the knob) take the same state.
  void SetState(u32 state) override;
  // A drag step; the drag start follows a knob stopped at an end.
  bool OnPointerMove(const float* position) override;
  // Left and right step the knob; up and down go to the neighbours.
  bool Navigate(u32 key) override;
  // The knob's presses start drags and take the arrow keys; its release ends them.
  bool OnStateChanged(u32 controlRef, u32 state) override;
  // The value at the knob.
  s32 GetValue() override;

  // Slider operations ---------------------------------------------------------------------------------
  virtual void SendValueChanged();
  // Also sets the steps to cover every whole value.
  virtual void SetRange(s32 minimum, s32 maximum);
  virtual void SetSteps(s32 count);
  // False, with the knob left alone, for a value outside the range.
  using ZCONTROL::SetValue;
  virtual bool SetValue(s32 value, bool notify);
  // Clamped to 0..1; nothing for 0.
  virtual void AddFraction(float delta);
  // Moves the knob to the fraction; a knob that moved notifies when asked to.
  virtual void UpdateKnob(bool notify);
  // "%text" shows the text itself, anything else is a key of the locale.
  virtual void SetLabelText(const char* text);
  virtual bool IsDragging() { return m_dragging != 0; }

  // Accessors.
  s32 GetMinimum() const { return m_minimum; }
  s32 GetMaximum() const { return m_maximum; }
  float GetFraction() const { return m_fraction; }
  float GetStep() const { return m_step; }
  float GetTrackLength() const { return m_trackLength; }
  u32 GetKnobRef() const { return m_knobRef; }
  u32 GetBackgroundRef() const { return m_backgroundRef; }
  REFTAB* GetLabels() { return &m_labels; }

 private:
  void FindKnob();
  void LayOutTrack();
  void ListenForArrows(bool on);

  s32 m_minimum = 0;
  s32 m_maximum = 1;
  s32 m_steps = 0;
  float m_step = 0.0f;
  float m_fraction = 0.0f;
  float m_trackLength = 0.0f;
  s32 m_knobOffset = DefaultKnobOffset;
  u32 m_knobRef = 0;
  u32 m_backgroundRef = 0;
  REFTAB m_labels{4, 0};
  float m_dragStart = 0.0f;
  u8 m_dragging = 0;
};
