// Reading the HUD's notices off a screenshot of the sample scene's levels: the notice box stands at
// a fixed place from the top-left corner whatever the window's size, and its lines are drawn with the
// small bitmap font, white letters whose columns keep the font's widths. A line is told by the width
// of its letters, which the font gives for any text: a locale's text and an internal name differ.
#pragma once

#include <string>
#include <vector>

#include "tests/common/programrun.h"

namespace HudNotices {

// The widths in pixels of the notice lines the picture shows, from the top; empty when none shows.
std::vector<int> LineWidths(const TgaPicture& picture);
// The width in pixels of the text's letters in the small bitmap font.
int TextWidth(const std::string& text);
// Whether the picture shows a notice line of the text.
bool Shows(const TgaPicture& picture, const std::string& text);

// A framed box of the HUD: the columns it spans and the rows its frame lies between.
struct Box {
  int left, top, width, bottom;
};
// The notice box: three lines from (183, 34), 300 pixels wide; below it the hint box begins.
constexpr Box NoticeBox = {183, 34, 300, 145};
// The weapon box at the top right of a picture of the width: the item's icon, below it the round
// count.
Box WeaponBox(int pictureWidth);

// The rows of a box frame's top and bottom edges (lines of the frame's colour across the box), -1
// each when the picture shows no frame.
struct FrameEdges {
  int top = -1, bottom = -1;
};
FrameEdges Frame(const TgaPicture& picture, const Box& box);
FrameEdges NoticeFrame(const TgaPicture& picture);
// The number of letter pixels across the box's columns in the rows from top to bottom (both
// included).
int LetterPixels(const TgaPicture& picture, const Box& box, int top, int bottom);
int LetterPixels(const TgaPicture& picture, int top, int bottom);

}  // namespace HudNotices
