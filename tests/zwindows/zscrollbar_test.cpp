// The scrollbar: fraction and position, and dragging its knob with the pointer along the bar.
#include "engine/zwindows/zscrollbar.h"

#include <gtest/gtest.h>

#include "engine/enginedata/zbasegeom.h"
#include "engine/zstdlib/dblkwriter.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/zwindows/buttontestsupport.h"

namespace {

// The bar's corner on the screen; its knob's look is 10 pixels around the knob's place.
constexpr float BarX = 300.0f;
constexpr float BarY = 100.0f;

class ScrollbarTest : public ButtonTest {
 protected:
  // A vertical bar of the range at (BarX, BarY) with a knob whose half height is knobHalf.
  ZScrollbar* AddBar(s32 range, float knobHalf = 0.0f) {
    auto* bar = AddAs<ZScrollbar>("bar", "ZScrollbar", window);
    bar->SetPos({BarX, BarY, 0.0f});
    ButtonSpec knobSpec;
    knobSpec.x = knobSpec.y = 0.0f;
    knob = AddButton("knob", knobSpec, bar);
    knob->GetNode()->SetBoundSize({5.0f, knobHalf, 0.0f});
    DBLKWriter writer(nullptr, 0);
    writer.WriteGroup();
    writer.WriteLong(1);
    writer.WriteLong(0);
    writer.WriteLong(0);
    writer.WriteGroup();
    writer.WriteLong(0);  // vertical
    writer.WriteLong(range);
    writer.WriteGeomRef(Ref(knob));
    writer.WriteGroup();
    DBLK block(writer.GetBlock());
    bar->ReadProperties(&block);
    EngineFree(writer.GetBlock());
    bar->Initialise();
    return bar;
  }
  float KnobY() { return knob->GetNode()->GetPos().y; }
  ZBUTTON* knob = nullptr;
};

TEST_F(ScrollbarTest, TheFractionIsThePositionOverTheRange) {
  ZScrollbar* bar = AddBar(200, 8.0f);
  EXPECT_EQ(bar->GetAxis(), ZScrollbar::AXIS_Y);
  EXPECT_EQ(KnobY(), -8.0f);
  bar->ScrollBy(50.0f);
  EXPECT_EQ(bar->GetFraction(), 0.25f);
  EXPECT_EQ(KnobY(), 42.0f);
  bar->SetFraction(1.5f);
  EXPECT_EQ(bar->GetPosition(), 200.0f);
  bar->ScrollBy(-500.0f);
  EXPECT_EQ(bar->GetPosition(), 0.0f);
}

TEST_F(ScrollbarTest, ABarWithoutARangeReportsZeroAndDoesNotDrag) {
  ZScrollbar* bar = AddBar(0);
  EXPECT_EQ(bar->GetFraction(), 0.0f);
  PointAt(BarX, BarY);
  Button(true);
  EXPECT_TRUE(bar->IsDragging());
  const float far[2] = {BarX, 400.0f};
  EXPECT_FALSE(bar->OnPointerMove(far));
  EXPECT_EQ(bar->GetPosition(), 0.0f);
}

TEST_F(ScrollbarTest, DraggingBeyondTheFarEndLeavesTheKnobAtTheRange) {
  ZScrollbar* bar = AddBar(200);
  auto* listener = AddAs<ListenerProbe>("listener", "ListenerProbe", windows);
  windows->AddListener(WINEVENT_SCROLLED, Ref(bar), listener, 1.0f, true);
  PointAt(BarX, BarY);
  Button(true);
  ASSERT_TRUE(bar->IsDragging());
  g_winLog.clear();
  // A pointer move reaches the bar in the frame after the pointer moved.
  PointAt(BarX, BarY + 60.0f);
  Frame();
  EXPECT_EQ(bar->GetPosition(), 60.0f);
  PointAt(BarX, 470.0f);
  Frame();
  EXPECT_EQ(bar->GetPosition(), 200.0f);
  EXPECT_EQ(KnobY(), 200.0f);
  ASSERT_FALSE(g_winLog.empty());
  EXPECT_EQ(g_winLog.back(), EventText("listener", WINEVENT_SCROLLED, Ref(bar), WinEventFloatBits(1.0f)));
  Button(false);
  EXPECT_FALSE(bar->IsDragging());
}

}  // namespace
