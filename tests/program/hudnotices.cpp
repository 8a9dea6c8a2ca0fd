#include "tests/program/hudnotices.h"

#include <algorithm>

#include "tools/scenewriter/fontwriter.h"

namespace {

using HudNotices::Box;
using HudNotices::NoticeBox;

// A letter's pixel: grey or white. No wall, floor, frame or figure of the levels is a plain grey.
bool IsLetter(TgaPicture::Rgb c) { return c.r == c.g && c.g == c.b && c.r >= 0x80; }

// The frame's edges are drawn in a light bluish grey.
bool IsFrameEdge(TgaPicture::Rgb c) { return c.r >= 0xA0 && c.b > c.r + 8 && c.g > c.r; }

// A row of the frame's colour across three quarters of the box (letters that cross it leave gaps).
bool IsEdgeRow(const TgaPicture& picture, const Box& box, int y) {
  int count = 0;
  for (int x = box.left; x < box.left + box.width; ++x) count += IsFrameEdge(picture.At(x, y));
  return count * 4 >= box.width * 3;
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
  const Box& box = NoticeBox;
  int left = box.left + box.width, right = -1;
  for (int y = box.top; y < box.bottom; ++y) {
    bool letters = false;
    for (int x = box.left; x < box.left + box.width; ++x) {
      if (!IsLetter(picture.At(x, y))) continue;
      letters = true;
      left = std::min(left, x), right = std::max(right, x);
    }
    // A row without letters ends the line above it.
    if (letters || right < 0) continue;
    widths.push_back(right - left + 1);
    left = box.left + box.width, right = -1;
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

// The frame is 102 pixels wide, 48 from the right edge; the icon and the count lie inside it.
Box WeaponBox(int pictureWidth) { return {pictureWidth - 150, 32, 102, 110}; }

FrameEdges Frame(const TgaPicture& picture, const Box& box) {
  FrameEdges edges;
  for (int y = box.top - 2; y < box.bottom; ++y) {
    if (!IsEdgeRow(picture, box, y)) continue;
    if (edges.top < 0)
      edges.top = y;
    else if (y > edges.top + 1)
      return edges.bottom = y, edges;
  }
  return {};
}

FrameEdges NoticeFrame(const TgaPicture& picture) { return Frame(picture, NoticeBox); }

int LetterPixels(const TgaPicture& picture, const Box& box, int top, int bottom) {
  int count = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = box.left; x < box.left + box.width; ++x) count += IsLetter(picture.At(x, y));
  return count;
}

int LetterPixels(const TgaPicture& picture, int top, int bottom) {
  return LetterPixels(picture, NoticeBox, top, bottom);
}

bool Shows(const TgaPicture& picture, const std::string& text) {
  const std::vector<int> widths = LineWidths(picture);
  return std::find(widths.begin(), widths.end(), TextWidth(text)) != widths.end();
}

}  // namespace HudNotices
