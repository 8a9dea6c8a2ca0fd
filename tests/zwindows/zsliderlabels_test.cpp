// The slider's labels and its layout messages: texts shown in every label that still is one, and
// the errors of a slider laid out without a knob or a background.
#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zslider.h"
#include "tests/common/lwtest.h"
#include "tests/zwindows/winobjtestsupport.h"

namespace {

class SliderLabelTest : public WinObjTest {
 protected:
  // A slider with neither knob nor background, whose labels are the refs; track length as given.
  ZSlider* AddSlider(const std::vector<u32>& labels, u32 trackLength) {
    auto* slider = AddAs<ZSlider>("slider", "ZSlider", windows);
    DBLKWriter writer(nullptr, 0);
    writer.WriteGroup();
    writer.WriteLong(1);
    writer.WriteLong(0);
    writer.WriteLong(0);
    writer.WriteGroup();
    writer.WriteLong(0);
    writer.WriteLong(10);
    writer.WriteLong(11);
    writer.WriteLong(s32(trackLength));
    writer.WritePayload(DBLK_GEOMREFTAB, labels.data(), u32(labels.size() * 4));
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    slider->ReadProperties(&block);
    EngineFree(writer.GetBlock());
    slider->Initialise();
    return slider;
  }
};

TEST_F(SliderLabelTest, ATextGoesToEveryLabelAndRefsThatAreNoLabelLeaveTheTable) {
  ZCHAROBJ* first = AddText("first", "");
  ZCHAROBJ* second = AddText("second", "");
  ZCHAROBJ* gone = AddText("gone", "");
  ZGEOM* box = Add("box", "WinBox", windows);
  const u32 goneRef = Ref(gone);
  LogCapture log;
  ZSlider* slider = AddSlider({Ref(first), goneRef, Ref(box), Ref(second)}, 100);
  EXPECT_TRUE(log.Contains("ERROR: ZSlider group (slider) must contain a ZBUTTON"));
  EXPECT_FALSE(log.Contains("BackGround"));  // the track length is given
  gone->GetNode()->Delete();
  slider->SetLabelText("%Loud");
  EXPECT_STREQ(first->GetText(), "Loud");
  EXPECT_STREQ(second->GetText(), "Loud");
  EXPECT_EQ(slider->GetLabels()->GetCount(), 2);
  // Without a "%" the text is a key of the locale; with none loaded the key shows.
  slider->SetLabelText("VOLUME");
  EXPECT_STREQ(first->GetText(), "VOLUME");
}

TEST_F(SliderLabelTest, ASliderWithoutBackgroundOrTrackLengthSaysSo) {
  LogCapture log;
  ZSlider* slider = AddSlider({}, 0);
  EXPECT_TRUE(log.Contains("ERROR: ZSlider group (slider) must contain a ZWINOBJ with type BackGround"));
  // It stays usable: without a track nothing drags.
  const float far[2] = {500.0f, 0.0f};
  EXPECT_FALSE(slider->OnPointerMove(far));
  EXPECT_EQ(slider->GetFraction(), 0.0f);
}

}  // namespace
