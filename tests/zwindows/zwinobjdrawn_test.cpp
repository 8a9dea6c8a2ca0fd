// Window objects on the screen: a window system's camera seen by a Direct3D render window, drawn
// through the drawing core's walk of its tree, on the recording device and in a headless OpenGL
// frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/zwindows/zbutton.h"
#include "tests/zwindows/buttontestsupport.h"
#include "tests/zwindows/drawnwintestsupport.h"

using d3d8::CallId;

namespace {

constexpr u32 Green = 0x00FF00;
constexpr u32 Red = 0xFF0000;

class DrawnWinObjTest : public DrawnWinTest {
 protected:
  // A blended text of the colour at the pixel position of the window system.
  ZCHAROBJ* AddShownText(const char* name, const char* source, u32 rgb, float x, float y,
                         ZGEOM* parent = nullptr) {
    return ShowText(AddText(name, source, "ZCHAROBJ", parent), rgb, x, y);
  }
  // A push button whose normal look is a red "A" at (100, 50) and whose highlight look a green "B" at
  // (200, 50), with the focus.
  ZBUTTON* AddFocusedButton() {
    auto* button = static_cast<ZBUTTON*>(Add("Button", "ZBUTTON", windows));
    AddShownText("Normal", "%A", Red, 100.0f, 50.0f, button)->SetType(ZCONTROL::STATE_NORMAL);
    AddShownText("Highlight", "%B", Green, 200.0f, 50.0f, button)->SetType(ZCONTROL::STATE_HIGHLIGHTED);
    ReadButtonProperties(button, ButtonSpec{});
    button->Initialise();
    windows->SetFocus(button);
    return button;
  }
  static std::vector<std::pair<int, int>> Sorted(std::vector<std::pair<int, int>> pixels) {
    std::sort(pixels.begin(), pixels.end());
    return pixels;
  }
};

// "%AB" at (100, 50): top alignment puts the pen on the baseline 0.8 font heights down, the glyphs'
// tops seven rows above it, so A's glyph covers pixels 100-105 and B's 108-113 of rows 51-58; the
// letters light within them.
constexpr int GlyphTop = 50 + 8 - SmallBitmapFont::AboveBaseline;
std::vector<std::pair<int, int>> TextABPixels() {
  std::vector<std::pair<int, int>> pixels = SmallFontLetterPixels('A', 100, GlyphTop);
  const std::vector<std::pair<int, int>> b = SmallFontLetterPixels('B', 108, GlyphTop);
  pixels.insert(pixels.end(), b.begin(), b.end());
  std::sort(pixels.begin(), pixels.end());
  return pixels;
}

TEST_F(DrawnWinObjTest, TextAt100x50IsTwoQuadsWithTheFontTextureTheColourAndBlendingOnTheDevice) {
  ASSERT_NO_FATAL_FAILURE(Open(Backend::Recording));
  AddShownText("Text", "%AB", Green, 100.0f, 50.0f);
  Log().Clear();
  DrawFrame();
  const auto draws = Log().Of(CallId::DrawIndexedPrimitive);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].Arg(2), 8u) << "four vertices a quad";
  EXPECT_EQ(draws[0].Arg(4), 4u) << "two triangles a quad";
  EXPECT_EQ(RenderStateOf(d3d8::RenderState::AlphaBlendEnable), 1u);
  ASSERT_NE(Log().Last(CallId::SetTexture), nullptr);
  EXPECT_EQ(Log().Last(CallId::SetTexture)->object, TextureObjectOf(FontTexture));
  for (const ZUserVertex& vertex : VerticesOf(draws[0])) EXPECT_EQ(vertex.colour, 0xFF000000 | Green);
}

TEST_F(DrawnWinObjTest, TextAt100x50LightsJustItsTwoLettersInAnOpenGlFrame) {
  ASSERT_NO_FATAL_FAILURE(Open(Backend::OpenGl));
  AddShownText("Text", "%AB", Green, 100.0f, 50.0f);
  DrawFrame();
  const std::vector<u32> screen = Screen();
  EXPECT_EQ(Sorted(LitPixels(screen, Green)), TextABPixels());
  EXPECT_EQ(LitCount(screen), TextABPixels().size()) << "nothing else is lit";
}

TEST_F(DrawnWinObjTest, TheFocusedButtonShowsItsHighlightLookAloneOnTheDevice) {
  ASSERT_NO_FATAL_FAILURE(Open(Backend::Recording));
  AddFocusedButton();
  Log().Clear();
  DrawFrame();
  const auto draws = Log().Of(CallId::DrawIndexedPrimitive);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].Arg(2), 4u) << "the one glyph of the highlight look";
  for (const ZUserVertex& vertex : VerticesOf(draws[0])) EXPECT_EQ(vertex.colour, 0xFF000000 | Green);
}

TEST_F(DrawnWinObjTest, TheFocusedButtonShowsItsHighlightLookAloneInAnOpenGlFrame) {
  ASSERT_NO_FATAL_FAILURE(Open(Backend::OpenGl));
  AddFocusedButton();
  DrawFrame();
  const std::vector<u32> screen = Screen();
  const std::vector<std::pair<int, int>> letterB = SmallFontLetterPixels('B', 200, GlyphTop);
  EXPECT_EQ(Sorted(LitPixels(screen, Green)), Sorted(letterB));
  EXPECT_TRUE(LitPixels(screen, Red).empty()) << "the normal look is hidden";
  EXPECT_EQ(LitCount(screen), letterB.size());
}

}  // namespace
