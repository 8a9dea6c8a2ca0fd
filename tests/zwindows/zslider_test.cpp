// The slider: values at the knob, setting values, the arrow keys while the knob is highlighted,
// dragging the knob along the track, and sliders whose layout gives no step or track.
#include "engine/zwindows/zslider.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/common/savedrecord.h"
#include "tests/zwindows/buttontestsupport.h"

namespace {

using Log = std::vector<std::string>;

constexpr unsigned DikLeft = 0xCB;
constexpr unsigned DikRight = 0xCD;
// The knob's look is 10 pixels around this point when the knob is at fraction 0.
constexpr float KnobX = 300.0f;
constexpr float KnobY = 200.0f;

// Fixture that builds a slider from a property block written in memory and watches it from two
// sides: the knob's node gives the place, and the log shared through g_winLog gives the events.
// AddSlider has to run first in a test, because knob and listener stay null until then.
class SliderTest : public ButtonTest {
 protected:
  // A slider from minimum to maximum in steps over the track, with a knob; a listener hears its
  // value changes.
  ZSlider* AddSlider(s32 minimum, s32 maximum, s32 steps, u32 trackLength) {
    auto* slider = AddAs<ZSlider>("slider", "ZSlider", window);
    ButtonSpec knobSpec;
    // The knob starts 16 pixels left of the track's start.
    knobSpec.x = KnobX + float(ZSlider::DefaultKnobOffset);
    knobSpec.y = KnobY;
    // The property block carries no reference to the knob. The slider finds it among its own
    // children, so the button has to be in place before the slider is set up.
    knob = AddButton("knob", knobSpec, slider);
    DBLKWriter writer(nullptr, 0);
    // The values are read by position: a section of three longs closed by a group mark, then the
    // slider's own section in the order minimum, maximum, steps, track length. Swapping two writes
    // would silently build another slider.
    writer.WriteGroup();
    writer.WriteLong(1);
    writer.WriteLong(0);
    writer.WriteLong(0);
    writer.WriteGroup();
    writer.WriteLong(minimum);
    writer.WriteLong(maximum);
    writer.WriteLong(steps);
    writer.WriteLong(s32(trackLength));
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    slider->ReadProperties(&block);
    // The block's memory is released only after ReadProperties has gone through it.
    EngineFree(writer.GetBlock());
    slider->Initialise();
    listener = AddAs<ListenerProbe>("listener", "ListenerProbe", windows);
    // The last argument is false, so the listener is not tied to a key and hears value changes
    // whatever key they carry.
    windows->AddListener(WINEVENT_VALUECHANGED, 0, listener, 1.0f, false);
    // Whatever the setup logged is dropped here, so Changes() reports only what the test itself
    // causes.
    g_winLog.clear();
    return slider;
  }
  // The value-changed events heard, as "<value>".
  Log Changes() const {
    Log out;
    const std::string prefix = "listener:" + std::to_string(WINEVENT_VALUECHANGED) + ":";
    // A log line is fields joined by colons. The prefix picks the listener's lines of this one
    // event type, and the text after the last colon is the value, so a change to 4 comes out as
    // "4".
    for (const std::string& line : g_winLog)
      if (line.starts_with(prefix)) out.push_back(line.substr(line.rfind(':') + 1));
    return out;
  }
  float KnobPos() { return knob->GetNode()->GetPos().x; }
  // Runs one frame with the key down and one with it up, so a following Tap of the same key counts
  // as a new press.
  void Tap(unsigned key) {
    Key(key, true);
    Frame();
    Key(key, false);
    Frame();
  }
  ZBUTTON* knob = nullptr;
  ListenerProbe* listener = nullptr;
};

struct FractionCase {
  float fraction;
  s32 value;
};

class SliderValueTest : public SliderTest, public ::testing::WithParamInterface<FractionCase> {};

TEST_P(SliderValueTest, TheValueIsTheNearestStepAtTheKnob) {
  // Eleven steps over 0 to 10 put the values 0.1 apart. The knob starts at fraction 0, so the
  // added fraction is the whole fraction: 0.55 lies at 5.5 and rounds up to 6, while 0.549 lies at
  // 5.49 and stays 5.
  ZSlider* slider = AddSlider(0, 10, 11, 100);
  slider->AddFraction(GetParam().fraction);
  EXPECT_EQ(slider->GetValue(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Fractions, SliderValueTest,
                         ::testing::Values(FractionCase{0.5f, 5}, FractionCase{0.55f, 6},
                                           FractionCase{0.549f, 5}, FractionCase{1.0f, 10},
                                           FractionCase{0.0f, 0}, FractionCase{0.3f, 3}));

TEST_F(SliderTest, ResetPlacesTheKnobAtTheMinimumOfTheTrack) {
  ZSlider* slider = AddSlider(0, 10, 11, 100);
  EXPECT_EQ(slider->GetKnobRef(), Ref(knob));
  EXPECT_EQ(KnobPos(), -16.0f);
  // Eleven steps have ten gaps between them, hence 1 / 10.
  EXPECT_FLOAT_EQ(slider->GetStep(), 0.1f);
  EXPECT_TRUE(slider->SetValue(7, false));
  // Value 7 is fraction 0.7, which is 70 pixels of the 100 pixel track; counted from the start at
  // -16 this gives 54.
  EXPECT_EQ(KnobPos(), 54.0f);
  // The false passed to SetValue keeps the change quiet: the knob moves but no event is sent.
  EXPECT_EQ(Changes(), Log{});
}

TEST_F(SliderTest, AValueOutsideTheRangeIsRefusedAndLeavesTheKnob) {
  ZSlider* slider = AddSlider(0, 10, 11, 100);
  ASSERT_TRUE(slider->SetValue(4, true));
  EXPECT_EQ(Changes(), (Log{"4"}));
  const float at = KnobPos();
  // Both calls ask for an event, yet a refused value must send none, so the log checked below
  // still holds the single "4".
  EXPECT_FALSE(slider->SetValue(11, true));
  EXPECT_FALSE(slider->SetValue(-1, true));
  EXPECT_EQ(KnobPos(), at);
  EXPECT_EQ(slider->GetValue(), 4);
  EXPECT_EQ(Changes(), (Log{"4"}));
}

TEST_F(SliderTest, TheArrowKeysStepTheHighlightedKnob) {
  // Three steps from 0 to 2 make each key press worth half the track.
  ZSlider* slider = AddSlider(0, 2, 3, 100);
  windows->SetFocus(knob);
  g_winLog.clear();
  // At the left end, left changes nothing and tells nobody.
  Tap(DikLeft);
  EXPECT_EQ(slider->GetFraction(), 0.0f);
  EXPECT_EQ(Changes(), Log{});
  // Set without an event, so the "1" expected next can only come from the key.
  slider->SetValue(2, false);
  Tap(DikLeft);
  EXPECT_EQ(slider->GetFraction(), 0.5f);
  EXPECT_EQ(Changes(), (Log{"1"}));
  Tap(DikRight);
  EXPECT_EQ(slider->GetValue(), 2);
  // A knob without the highlight leaves the arrows to the focus.
  windows->SetFocus(nullptr);
  Tap(DikLeft);
  EXPECT_EQ(slider->GetValue(), 2);
}

TEST_F(SliderTest, ADragPastTheEndStopsTheKnobThereAndMovingBackMovesItAtOnce) {
  ZSlider* slider = AddSlider(0, 10, 11, 100);
  PointAt(KnobX, KnobY);
  Button(true);
  ASSERT_TRUE(slider->IsDragging());
  // A pointer move reaches the slider in the frame after the pointer moved.
  PointAt(KnobX + 150.0f, KnobY);
  Frame();
  // 150 pixels on a 100 pixel track would be fraction 1.5, which is held at 1.0; the knob then
  // stands at -16 + 100 = 84.
  EXPECT_EQ(slider->GetFraction(), 1.0f);
  EXPECT_EQ(KnobPos(), 84.0f);
  // The fraction follows the pointer's distance from where the drag began, 90 pixels or 0.9.
  // Adding up the single moves instead would take 60 pixels off the held end and give 0.4.
  PointAt(KnobX + 90.0f, KnobY);
  Frame();
  EXPECT_NEAR(slider->GetFraction(), 0.9f, 1e-5f);
  EXPECT_EQ(slider->GetValue(), 9);
}

TEST_F(SliderTest, ReleasingTheKnobAfterADragSendsOneValueChangeEvenWithoutMotion) {
  ZSlider* slider = AddSlider(0, 10, 11, 100);
  slider->SetValue(3, false);
  // Value 3 has moved the knob 30 pixels along the track, so the press must land there to catch
  // it.
  PointAt(KnobX + 30.0f, KnobY);
  Button(true);
  ASSERT_TRUE(slider->IsDragging());
  Frame();
  Button(false);
  EXPECT_FALSE(slider->IsDragging());
  // The release reports the value although it is still 3; the earlier SetValue was quiet and adds
  // nothing to the log.
  EXPECT_EQ(Changes(), (Log{"3"}));
}

TEST_F(SliderTest, ASliderWithoutStepsOrTrackStaysAtItsMinimum) {
  // One step leaves no gap to divide the track by, and the track has no length, so both divisors
  // are zero. The step and the fraction must come out as plain 0.
  ZSlider* slider = AddSlider(5, 5, 1, 0);
  EXPECT_EQ(slider->GetStep(), 0.0f);
  EXPECT_TRUE(slider->SetValue(5, true));
  EXPECT_EQ(slider->GetFraction(), 0.0f);
  // Navigate still reports the key as taken although the knob cannot move.
  EXPECT_TRUE(slider->Navigate(WINKEY_RIGHT));
  EXPECT_EQ(slider->GetFraction(), 0.0f);
  const float far[2] = {900.0f, 0.0f};
  EXPECT_FALSE(slider->OnPointerMove(far));
  EXPECT_EQ(slider->GetFraction(), 0.0f);
  EXPECT_EQ(slider->GetValue(), 5);
}

TEST_F(SliderTest, ASavedSliderLoadsWithItsRangeValueAndNeighbours) {
  ZSlider* slider = AddSlider(2, 12, 11, 100);
  // On the range 2 to 12 value 7 is fraction 0.5, so a load that lost the minimum would give
  // another value.
  slider->SetValue(7, false);
  slider->SetNeighbour(knob, ZCONTROL::NEIGHBOUR_UP);
  slider->Disable();
  std::vector<u8> bytes = SavedRecord(slider, SAVEBUFFER_EVENTSDATA);
  // This slider reads no property block and is not initialised, so the range, track length and
  // knob reference checked below can only come from the record.
  auto* restored = AddAs<ZSlider>("restored", "ZSlider", window);
  ASSERT_TRUE(LoadRecord(restored, bytes, SAVEBUFFER_EVENTSDATA));
  EXPECT_EQ(restored->GetValue(), 7);
  EXPECT_EQ(restored->GetFraction(), slider->GetFraction());
  EXPECT_EQ(restored->GetStep(), slider->GetStep());
  EXPECT_EQ(restored->GetTrackLength(), 100.0f);
  EXPECT_EQ(restored->GetKnobRef(), Ref(knob));
  EXPECT_EQ(restored->GetState(), ZCONTROL::STATE_DISABLED);
  EXPECT_TRUE(restored->IsDisabled());
  EXPECT_EQ(restored->GetOwnerRef(), Ref(window));
  EXPECT_EQ(restored->GetNeighbour(ZCONTROL::NEIGHBOUR_UP), knob);
  // A save cut short fails the load.
  bytes.resize(bytes.size() - 8);
  EXPECT_FALSE(LoadRecord(AddAs<ZSlider>("broken", "ZSlider", window), bytes, SAVEBUFFER_EVENTSDATA));
}

}  // namespace
