/*
 * Maps a whole value between a minimum and a maximum to a fraction from 0 to 1, and that fraction
 * to the knob's x along a track. Reset finds the knob before it lays out the track, because the
 * layout needs the knob's width. Dragging and the arrow keys go through AddFraction while SetValue
 * writes the fraction directly; both end in UpdateKnob, which notifies only when the knob really
 * moved. GetValue derives the number from m_fraction at each call, so no separate value has to be
 * kept in step.
 */
#include "engine/zwindows/zslider.h"

#include <cmath>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zwindows/zbutton.h"
#include "engine/zwindows/zcharobj.h"
#include "engine/zwindows/zwindows.h"
#include "engine/zwindows/zwinobj.h"

ZGEOM_CLASSINFO(ZSlider, "ZCONTROL", WINTYPE_ZSLIDER, 0);

namespace {

// Keeps a value that lies a rounding error under a whole step on that step.
constexpr float ValueNudge = 1.0f / 8192.0f;
// Key-down and key-repeat.
constexpr u32 ArrowEvents = WINEVENT_KEYDOWN | WINEVENT_KEYREPEAT;

}  // namespace

// Properties and state ------------------------------------------------------------------------------------

void ZSlider::ReadProperties(DBLK* block) {
  ZCONTROL::ReadProperties(block);
  block->GetInts(&m_minimum, 1);
  block->GetInts(&m_maximum, 1);
  block->GetInts(&m_steps, 1);
  block->GetFloats(&m_trackLength, 1);
  // The label table is optional, so the type of the next entry decides whether it is read.
  if (block->GetType() == DBLK_GEOMREFTAB) block->GetRefTab(&m_labels);
  block->NextGroup();
}

bool ZSlider::Save(ZSaveGame* writer) {
  if (!ZCONTROL::Save(writer)) return false;
  // Load reads these fields in exactly this order; a field added here needs its counterpart at the
  // same place there.
  writer->Write(m_minimum)->Write(m_maximum)->Write(m_steps)->Write(m_step)->Write(m_fraction);
  writer->Write(m_trackLength)->Write(m_knobOffset)->Write(m_knobRef)->Write(m_backgroundRef);
  writer->Write(&m_labels)->Write(m_dragStart);
  return true;
}

bool ZSlider::Load(ZLoadGame* reader) {
  if (!ZCONTROL::Load(reader)) return false;
  reader->Read(&m_minimum);
  reader->Read(&m_maximum);
  reader->Read(&m_steps);
  reader->Read(&m_step);
  reader->Read(&m_fraction);
  reader->Read(&m_trackLength);
  reader->Read(&m_knobOffset);
  reader->Read(&m_knobRef);
  reader->Read(&m_backgroundRef);
  reader->Read(&m_labels);
  reader->Read(&m_dragStart);
  // The drag flag is not saved, so a game saved in mid-drag resumes without one.
  m_dragging = 0;
  // Failure is tested once, after all reads, so the fields may already be overwritten when this
  // returns false.
  return !reader->HasFailed();
}

void ZSlider::CopyFrom(ZGEOM* other) {
  ZCONTROL::CopyFrom(other);
  // Goes through SetSteps so that m_step is recomputed along with the count; a source of another
  // class changes nothing here.
  if (auto* slider = dynamic_cast<ZSlider*>(other)) SetSteps(slider->m_steps);
}

// Set-up ----------------------------------------------------------------------------------------------------

void ZSlider::Reset() {
  m_knobOffset = DefaultKnobOffset;
  ZCONTROL::Reset();
  FindKnob();
  LayOutTrack();
  // ReadProperties stores only the count; this derives m_step from it.
  SetSteps(m_steps);
  SetValue(0, false);
}

void ZSlider::FindKnob() {
  m_knobRef = 0;
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    // The first button among the direct children becomes the knob; later ones are ignored.
    if (ZBUTTON* knob = AsButton(child->GetOwner())) {
      m_knobRef = RefOf(knob);
      break;
    }
  }
  ZWINDOWS* system = GetSystem();
  if (m_knobRef && system) system->AddListener(WINEVENT_STATECHANGED, m_knobRef, this, ListenPriority, true);
  if (!m_knobRef)
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSlider group (%s) must contain a ZBUTTON", GetShownName());
}

void ZSlider::LayOutTrack() {
  m_backgroundRef = 0;
  ZWINOBJ* background = nullptr;
  // Stops at the first window object of the background type.
  for (ZBaseGeom* child = GetFirstChild(); child && !background; child = child->GetNextSibling()) {
    ZWINOBJ* object = AsWindowObject(child->GetOwner());
    if (object && object->GetTypeBit() == ZWINOBJ::AlwaysShownType) background = object;
  }
  m_backgroundRef = RefOf(background);
  ZGEOM* knob = GeomOf(m_knobRef);
  // The bound size is used as a half extent, hence the doubling.
  const float knobWidth = knob && knob->GetNode() ? 2.0f * knob->GetNode()->GetBoundSize().x : 0.0f;
  ZBaseGeom* node = background ? background->GetNode() : nullptr;
  if (!node) {
    if (m_trackLength == 0.0f)
      SysCom->SetSource(ZSRC)->Printf("ERROR: ZSlider group (%s) must contain a ZWINOBJ with type BackGround",
                                      GetShownName());
    return;
  }
  const float halfWidth = node->GetBoundSize().x;
  ZVec3 position = node->GetPos();
  // A track length of 0 means it is taken from the picture: half width 100 and a knob 20 wide give
  // 200 - 20 = 180. A given length stretches the picture instead: 300 gives the scale (20 + 300) /
  // 100 * 0.5 = 1.6, which makes the 200 wide picture 320 wide, the track plus one knob.
  if (m_trackLength == 0.0f) {
    m_trackLength = 2.0f * halfWidth - knobWidth;
    position.x -= knobWidth;
  } else {
    // A background without width cannot be stretched to the track.
    if (halfWidth > 0.0f) background->SetSize((knobWidth + m_trackLength) / halfWidth * 0.5f, 1.0f);
    position.x -= 2.0f * knobWidth;
  }
  background->SetPos(position);
}

// Value and knob
// ----------------------------------------------------------------------------------------------

void ZSlider::SetRange(s32 minimum, s32 maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  SetSteps(maximum - minimum + 1);
  // The fraction is kept, so the value follows the new range: fraction 0.5 reads as 5 over 0..10
  // and as 10 over 0..20.
  UpdateKnob(false);
}

void ZSlider::SetSteps(s32 count) {
  m_steps = count;
  // The steps include both ends, so 5 steps lie 0.25 apart. With one step or fewer the distance is
  // 0, which AddFraction ignores, so the arrow keys do nothing.
  m_step = count > 1 ? 1.0f / float(count - 1) : 0.0f;
}

s32 ZSlider::GetValue() {
  // Rounds a positive x to the nearest whole value, halves upwards: over 0..10, fraction 0.37
  // gives about 3.7001, whole 3 and a rest above 0.5, so 4. Fraction 0.25 gives about 2.5001 and
  // so 3.
  const float x = float(m_minimum) + float(m_maximum - m_minimum) * m_fraction + ValueNudge;
  const float whole = std::trunc(x);
  return s32(whole) + (x - whole > 0.5f ? 1 : 0);
}

bool ZSlider::SetValue(s32 value, bool notify) {
  if (value < m_minimum || value > m_maximum) return false;
  // Equal limits give fraction 0 instead of a division by zero.
  m_fraction = m_maximum > m_minimum ? float(value - m_minimum) / float(m_maximum - m_minimum) : 0.0f;
  UpdateKnob(notify);
  return true;
}

void ZSlider::AddFraction(float delta) {
  if (delta == 0.0f) return;
  m_fraction = std::fmin(std::fmax(m_fraction + delta, 0.0f), 1.0f);
  UpdateKnob(true);
}

void ZSlider::UpdateKnob(bool notify) {
  ZGEOM* knob = GeomOf(m_knobRef);
  ZBaseGeom* node = knob ? knob->GetNode() : nullptr;
  if (!node) return;
  // A track of 200 at fraction 0.5 with offset 16 gives x = 84. Truncation keeps the knob on whole
  // pixels.
  const float x = std::trunc(m_trackLength * m_fraction - float(m_knobOffset));
  const ZVec3 position = node->GetPos();
  // The exact comparison works because x is always whole here. A change too small to move the knob
  // by a pixel stays in m_fraction but sends no event.
  if (position.x == x) return;
  knob->SetPos({x, position.y, position.z});
  if (notify) SendValueChanged();
}

// The value travels as u32, so a negative one arrives as its two's complement bits and has to be
// cast back to s32 by the receiver.
void ZSlider::SendValueChanged() {
  if (ZWINDOWS* system = GetSystem())
    system->SendEvent(WINEVENT_VALUECHANGED, RefOf(this), u32(GetValue()), GeomOf(m_ownerRef));
}

// The text must not be null, as its first character is read for each label that resolves. A ref
// that no longer leads to a ZCHAROBJ is removed through the running iterator.
void ZSlider::SetLabelText(const char* text) {
  REFTABITER it;
  m_labels.StartLoop(&it);
  while (uword* record = m_labels.GetNextRecordNoCheck(&it)) {
    auto* label = dynamic_cast<ZCHAROBJ*>(GeomOf(u32(record[0])));
    if (!label) {
      m_labels.RemoveAt(&it);
    } else if (text[0] == '%') {
      label->SetText(text + 1);
    } else {
      label->SetTextFromResource("", text);
    }
  }
}

// Events
// ------------------------------------------------------------------------------------------------------

void ZSlider::SetState(u32 state) {
  ZCONTROL::SetState(state);
  for (ZBaseGeom* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    if (ZCONTROL* control = AsControl(child->GetOwner())) control->SetState(state);
  }
}

bool ZSlider::OnPointerMove(const float* position) {
  // Without a track there is nothing to drag along.
  if (m_trackLength == 0.0f) return false;
  const float old = m_fraction;
  AddFraction((position[0] - m_dragStart) / m_trackLength);
  // The start advances only by what the knob really moved. With track 200, fraction 0.9 and start
  // 300, a pointer at 350 asks for 0.25 but gets 0.1, so the start becomes 320. The knob then
  // leaves the end only once the pointer is back below 320.
  m_dragStart += (m_fraction - old) * m_trackLength;
  return false;
}

bool ZSlider::Navigate(u32 key) {
  if (key == WINKEY_LEFT) {
    AddFraction(-m_step);
    return true;
  }
  if (key == WINKEY_RIGHT) {
    AddFraction(m_step);
    return true;
  }
  return ZCONTROL::Navigate(key);
}

void ZSlider::ListenForArrows(bool on) {
  ZWINDOWS* system = GetSystem();
  if (!system) return;
  // Each key has its own registration, and one mask covers both key-down and repeat. Removal has
  // to use the same mask and keys as adding.
  for (u32 key : {u32(WINKEY_LEFT), u32(WINKEY_RIGHT)}) {
    if (on) {
      system->AddListener(ArrowEvents, key, this, ListenPriority, true);
    } else {
      system->RemoveListener(ArrowEvents, key, this);
    }
  }
}

bool ZSlider::OnStateChanged(u32 controlRef, u32 state) {
  // The zero test keeps a slider without a knob from matching a broadcast whose ref is 0.
  if (!m_knobRef || controlRef != m_knobRef) return false;
  if (state == STATE_PRESSED) {
    float pointer[2] = {0.0f, 0.0f};
    if (ZWINDOWS* system = GetSystem()) system->GetMousePos(pointer);
    m_dragStart = pointer[0];
    m_dragging = 1;
  }
  if (state == STATE_PRESSED || state == STATE_HIGHLIGHTED) {
    ListenForArrows(true);
  } else if (state == STATE_NORMAL) {
    ListenForArrows(false);
    // Only a press sets the flag, so a highlight that ends without one sends nothing.
    if (m_dragging) {
      // Cleared before the event goes out, so a listener that asks IsDragging already gets false.
      m_dragging = 0;
      SendValueChanged();
    }
  }
  // The broadcast goes on to the other listeners.
  return false;
}
