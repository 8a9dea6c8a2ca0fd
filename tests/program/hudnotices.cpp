#include "tests/program/hudnotices.h"

#include <algorithm>

#include "tools/scenewriter/fontwriter.h"

namespace {

// The notice box: three lines from (183, 34), 300 pixels wide; below it the hint box begins.
constexpr int BoxLeft = 183, BoxTop = 34, BoxWidth = 300, BoxBottom = 145;

// A letter's pixel: grey or white. No wall, floor, frame or figure of the levels is a plain grey.
bool IsLetter(TgaPicture::Rgb c) { return c.r == c.g && c.g == c.b && c.r >= 0x80; }

// The frame's edges are drawn in a light bluish grey.
bool IsFrameEdge(TgaPicture::Rgb c) { return c.r >= 0xA0 && c.b > c.r + 8 && c.g > c.r; }

// A row of the frame's colour across nine tenths of the box.
bool IsEdgeRow(const TgaPicture& picture, int y) {
  int count = 0;
  for (int x = BoxLeft; x < BoxLeft + BoxWidth; ++x) count += IsFrameEdge(picture.At(x, y));
  return count * 10 >= BoxWidth * 9;
}

// The columns of the glyph's cell that hold a lit pixel, from its left edge.
std::vector<int> LitColumns(char code) {
  static const std::vector<u32> pixels = SmallBitmapFont::Pixels();
  const int cell = code - 32, left = (cell % SmallBitmapFont::Columns) * SmallBitmapFont::CellSize;
  const int top = (cell / SmallBitmapFont::Columns) * SmallBitmapFont::CellSize;
  std::vector<int> columns;
  for (int x = 0; x < SmallBitmapFont::GlyphWidth; ++x)
    for (int y = 0; y < SmallBitmapFont::GlyphHeight; ++y)
      if (pixels[size_t(top + y) * SmallBitmapFont::TextureSide + size_t(left + x)] & 0xFF000000u) {
        columns.push_back(x);
        break;
      }
  return columns;
}

}  // namespace

namespace HudNotices {

std::vector<int> LineWidths(const TgaPicture& picture) {
  std::vector<int> widths;
  int left = BoxLeft + BoxWidth, right = -1;
  for (int y = BoxTop; y < BoxBottom; ++y) {
    bool letters = false;
    for (int x = BoxLeft; x < BoxLeft + BoxWidth; ++x) {
      if (!IsLetter(picture.At(x, y))) continue;
      letters = true;
      left = std::min(left, x), right = std::max(right, x);
    }
    // A row without letters ends the line above it.
    if (letters || right < 0) continue;
    widths.push_back(right - left + 1);
    left = BoxLeft + BoxWidth, right = -1;
  }
  return widths;
}

int TextWidth(const std::string& text) {
  const std::vector<FontGlyph> glyphs = SmallBitmapFont::Glyphs(0);
  int pen = 0, left = -1, right = -1;
  for (char code : text) {
    if (code < 32 || code > 126) continue;
    for (int column : LitColumns(code)) {
      if (left < 0) left = pen + column;
      right = pen + column;
    }
    pen += glyphs[size_t(code - 32)].advance;
  }
  return left < 0 ? 0 : right - left + 1;
}

FrameEdges NoticeFrame(const TgaPicture& picture) {
  FrameEdges edges;
  for (int y = BoxTop - 2; y < BoxBottom; ++y) {
    if (!IsEdgeRow(picture, y)) continue;
    if (edges.top < 0)
      edges.top = y;
    else if (y > edges.top + 1)
      return edges.bottom = y, edges;
  }
  return {};
}

int LetterPixels(const TgaPicture& picture, int top, int bottom) {
  int count = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = BoxLeft; x < BoxLeft + BoxWidth; ++x) count += IsLetter(picture.At(x, y));
  return count;
}

bool Shows(const TgaPicture& picture, const std::string& text) {
  const std::vector<int> widths = LineWidths(picture);
  return std::find(widths.begin(), widths.end(), TextWidth(text)) != widths.end();
}

}  // namespace HudNotices
