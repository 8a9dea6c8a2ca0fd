// The scroll area as a person sees it: what it holds is drawn through the area's own camera, in a
// headless OpenGL frame, at its place inside the area's rectangle and moved up by the scroll.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/zwindows/zscrollarea.h"
#include "tests/zwindows/drawnwintestsupport.h"

namespace {

constexpr u32 Green = 0x00FF00;

class DrawnScrollAreaTest : public DrawnWinTest {
 protected:
  // A shown area of 200 x 100 at (100, 50), holding a green "A" at the place in its own pixels. A
  // child added to the hidden area starts hidden, as the rows the key binding window copies in do
  // until it shows them.
  ZScrollArea* AddAreaWithLetter(float x, float y) {
    auto* area = static_cast<ZScrollArea*>(Add("Area", "ZScrollArea", windows));
    area->SetPos({AreaX, AreaY, 0.0f});
    area->Initialise();
    area->SetSize(200.0f, 100.0f);
    area->SetHidden(false);
    ShowText(AddText("Letter", "%A", "ZCHAROBJ", area), Green, x, y)->SetHidden(false);
    return area;
  }
  // The pixels of the green "A" whose text object stands at the screen place.
  static std::vector<std::pair<int, int>> LetterAt(int x, int y) {
    std::vector<std::pair<int, int>> pixels =
        SmallFontLetterPixels('A', x, y + 8 - SmallBitmapFont::AboveBaseline);
    std::sort(pixels.begin(), pixels.end());
    return pixels;
  }
  std::vector<std::pair<int, int>> GreenPixels() {
    std::vector<std::pair<int, int>> pixels = LitPixels(Screen(), Green);
    std::sort(pixels.begin(), pixels.end());
    return pixels;
  }

  static constexpr float AreaX = 100.0f, AreaY = 50.0f;
};

TEST_F(DrawnScrollAreaTest, WhatTheAreaHoldsIsDrawnAtItsPlaceInTheAreasRectangle) {
  ASSERT_NO_FATAL_FAILURE(Open(Backend::OpenGl));
  AddAreaWithLetter(20.0f, 30.0f);
  DrawFrame();
  EXPECT_EQ(GreenPixels(), LetterAt(120, 80));
}

TEST_F(DrawnScrollAreaTest, ScrollingMovesWhatTheAreaHoldsUpByTheOffset) {
  ASSERT_NO_FATAL_FAILURE(Open(Backend::OpenGl));
  ZScrollArea* area = AddAreaWithLetter(20.0f, 30.0f);
  area->SetScroll(20.0f, true);
  DrawFrame();
  EXPECT_EQ(GreenPixels(), LetterAt(120, 60));
}

}  // namespace
