/*
 * Packs glyphs, kernings, quads and sprites into the bytes of font and picture resources, and
 * supplies a small built-in font to fill them with. The output of SmallBitmapFont::Glyphs goes
 * through FontResourceData and then WriteSpriteResource, which puts a record in front and answers
 * the primitive buffer's handle. The letters' pixels travel separately, into a texture pack, and
 * the texture id is what ties the two together. Glyphs, Pixels and FontPixelLit each work out a
 * letter's cell from its code with the same twelve-column grid, so a change to the grid must reach
 * all three.
 */
#include "tools/scenewriter/fontwriter.h"

#include <algorithm>
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "tools/scenewriter/primbufferwriter.h"
#include "tools/scenewriter/texturepackwriter.h"

namespace {

// Appends the value's own bytes in the machine's byte order, with no padding before or after. The
// argument's type alone decides how many bytes go out, so changing a field's type in FontGlyph or
// PictureSprite changes the resource's layout. T must be trivially copyable.
template <class T>
void Put(std::vector<u8>& bytes, T value) {
  // The old size is kept as an offset, not a pointer, because the resize may move the buffer.
  const size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  memcpy(bytes.data() + at, &value, sizeof(T));
}

// Swaps the halves of the first code and mixes in the second. For codes below 65536 the first ends
// up in the high half and the second in the low half: 'A' (0x41) then 'V' (0x56) gives 0x00410056,
// so the keys order by first code, then by second.
u32 KeyOf(const FontKerning& k) { return k.second ^ ((k.first << 16) | (k.first >> 16)); }

}  // namespace

// Layout: six header words (24 bytes), then 20 bytes for each glyph and 8 for each kerning pair.
// The 95 glyphs of the small font without kerning come to 24 + 95 * 20 = 1924 bytes. Both lists
// are taken by value, so the sorting leaves the caller's own lists as they were. Codes should be
// unique, as std::sort gives equal ones no fixed order.
std::vector<u8> FontResourceData(s32 baseHeight, s32 height, std::vector<FontGlyph> glyphs,
                                 std::vector<FontKerning> kernings) {
  std::sort(glyphs.begin(), glyphs.end(),
            [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
  std::sort(kernings.begin(), kernings.end(),
            [](const FontKerning& a, const FontKerning& b) { return KeyOf(a) < KeyOf(b); });
  std::vector<u8> bytes;
  for (s32 word : {baseHeight, 0, s32(glyphs.size()), height, s32(kernings.size()), 0}) Put(bytes, word);
  for (const FontGlyph& g : glyphs) {
    Put(bytes, g.code);
    Put(bytes, g.texture);
    for (s8 value : {g.left, g.top, g.right, g.bottom}) Put(bytes, value);
    Put(bytes, g.width);
    Put(bytes, g.height);
    for (s8 value : {g.xOffset, g.yOffset, g.advance, g.lineHeight}) Put(bytes, value);
    // Two zero bytes bring the record from 18 to 20 bytes, so that the next one starts on a whole
    // word again.
    Put(bytes, u16(0));
  }
  for (const FontKerning& k : kernings) {
    // The pair is stored as its mixed key, not as two codes, and it is the same key the list was
    // sorted by; sorting by anything else would leave the stored keys out of order.
    Put(bytes, KeyOf(k));
    Put(bytes, k.adjustment);
  }
  return bytes;
}

// Sprites refer to quads by position, so the quads go out in the order given and nothing is sorted
// here. The ranges are not checked: firstQuad + quadCount must stay within the number of quads.
std::vector<u8> PictureResourceData(const std::vector<ZSpriteQuad>& quads,
                                    const std::vector<PictureSprite>& sprites) {
  std::vector<u8> bytes;
  Put(bytes, u32(quads.size()));
  for (const ZSpriteQuad& q : quads) {
    for (float value : {q.x, q.y, q.z, q.u0, q.u1, q.v0, q.v1, q.width, q.height}) Put(bytes, value);
    Put(bytes, q.colour);
  }
  Put(bytes, u32(sprites.size()));
  // The sprites are written in two passes: all the texture ids together, then all the quad ranges.
  // Sprite i is therefore entry i of both tables, and merging the loops would interleave them.
  for (const PictureSprite& s : sprites) Put(bytes, s.texture);
  for (const PictureSprite& s : sprites) {
    Put(bytes, s.quadCount);
    Put(bytes, s.firstQuad);
  }
  return bytes;
}

// The two leading words take 8 bytes, so the data begins 8 bytes into the record, the same number
// the second word holds. Record and data are joined before the single Bytes call so that they stay
// adjacent in the buffer.
u32 WriteSpriteResource(PrimBufferWriter& writer, const std::vector<u8>& data) {
  std::vector<u8> bytes;
  Put(bytes, u32(0));
  Put(bytes, u32(8));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return writer.Bytes(bytes.data(), u32(bytes.size()));
}

std::vector<FontGlyph> SmallBitmapFont::Glyphs(u32 textureId, int heightScale) {
  std::vector<FontGlyph> glyphs;
  // With a side of 128 the unit is 1 and pixels equal texture units. A side above 128 would make
  // this division 0 and collapse every rectangle.
  const int unit = 128 / TextureSide;  // texture coordinates are 1/128ths
  for (u32 code = 32; code < 127; ++code) {
    // 'A' (65) is cell 33, column 9 of row 2, so its corner is at 90, 20 and its rectangle ends at
    // 96, 28. The furthest right edge is 116 and the lowest 78, both within an s8.
    const int cell = int(code - 32), x = (cell % Columns) * CellSize, y = (cell / Columns) * CellSize;
    const bool space = code == ' ';
    // The space has no width or height and so nothing to draw; it only moves the pen, by the
    // shorter SpaceAdvance.
    glyphs.push_back({code, textureId, s8(x * unit), s8(y * unit), s8((x + GlyphWidth) * unit),
                      s8((y + GlyphHeight) * unit), space ? u8(0) : GlyphWidth,
                      space ? u8(0) : u8(GlyphHeight * heightScale), 0, s8(-AboveBaseline * heightScale),
                      space ? SpaceAdvance : Advance, s8(LineHeight * heightScale)});
  }
  return glyphs;
}

namespace {

// The small font's letters, in bands of twelve as the texture lays them out: each band is eight rows,
// each row the band's glyphs five pixels wide ('#' lit) with one space between them. Capitals and
// digits stand on the seventh row; the eighth holds only descenders.
constexpr int FontRows = 8, FontColumns = 5;
// Every string must keep six characters to a glyph, since glyphs are found by counting: one
// character too few would shift the rest of that row. The last band has eleven glyphs because the
// codes end at 126.
constexpr const char* FontBands[][FontRows] = {
    //        !     "     #     $     %     &     '     (     )     *     +
    {"..... ..#.. .#.#. .#.#. ..#.. ##... .##.. ..#.. ...#. .#... ..... .....",
     "..... ..#.. .#.#. .#.#. .#### ##..# #..#. ..#.. ..#.. ..#.. ..#.. ..#..",
     "..... ..#.. .#.#. ##### #.#.. ...#. #.#.. ..#.. .#... ...#. #.#.# ..#..",
     "..... ..#.. ..... .#.#. .###. ..#.. .#... ..... .#... ...#. .###. #####",
     "..... ..#.. ..... ##### ..#.# .#... #.#.# ..... .#... ...#. #.#.# ..#..",
     "..... ..... ..... .#.#. ####. #..## #..#. ..... ..#.. ..#.. ..#.. ..#..",
     "..... ..#.. ..... .#.#. ..#.. ...## .##.# ..... ...#. .#... ..... .....",
     "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ....."},
    //  ,     -     .     /     0     1     2     3     4     5     6     7
    {"..... ..... ..... ..... .###. ..#.. .###. ##### ...#. ##### ..##. #####",
     "..... ..... ..... ....# #...# .##.. #...# ...#. ..##. #.... .#... ....#",
     "..... ..... ..... ...#. #..## ..#.. ....# ..#.. .#.#. ####. #.... ...#.",
     "..... ##### ..... ..#.. #.#.# ..#.. ...#. ...#. #..#. ....# ####. ..#..",
     "..... ..... ..... .#... ##..# ..#.. ..#.. ....# ##### ....# #...# .#...",
     ".##.. ..... .##.. #.... #...# ..#.. .#... #...# ...#. #...# #...# .#...",
     "..#.. ..... .##.. ..... .###. .###. ##### .###. ...#. .###. .###. .#...",
     ".#... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ....."},
    //  8     9     :     ;     <     =     >     ?     @     A     B     C
    {".###. .###. ..... ..... ...#. ..... .#... .###. .###. .###. ####. .###.",
     "#...# #...# .##.. .##.. ..#.. ..... ..#.. #...# #...# #...# #...# #...#",
     "#...# #...# .##.. .##.. .#... ##### ...#. ....# ....# #...# #...# #....",
     ".###. .#### ..... ..... #.... ..... ....# ...#. .##.# ##### ####. #....",
     "#...# ....# .##.. .##.. .#... ##### ...#. ..#.. #.#.# #...# #...# #....",
     "#...# ...#. .##.. ..#.. ..#.. ..... ..#.. ..... #.#.# #...# #...# #...#",
     ".###. .##.. ..... .#... ...#. ..... .#... ..#.. .###. #...# ####. .###.",
     "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ....."},
    //  D     E     F     G     H     I     J     K     L     M     N     O
    {"###.. ##### ##### .###. #...# .###. ..### #...# #.... #...# #...# .###.",
     "#..#. #.... #.... #...# #...# ..#.. ...#. #..#. #.... ##.## #...# #...#",
     "#...# #.... #.... #.... #...# ..#.. ...#. #.#.. #.... #.#.# ##..# #...#",
     "#...# ####. ####. #.### ##### ..#.. ...#. ##... #.... #.#.# #.#.# #...#",
     "#...# #.... #.... #...# #...# ..#.. ...#. #.#.. #.... #...# #..## #...#",
     "#..#. #.... #.... #...# #...# ..#.. #..#. #..#. #.... #...# #...# #...#",
     "###.. ##### #.... .#### #...# .###. .##.. #...# ##### #...# #...# .###.",
     "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ....."},
    //  P     Q     R     S     T     U     V     W     X     Y     Z     [
    {"####. .###. ####. .#### ##### #...# #...# #...# #...# #...# ##### .###.",
     "#...# #...# #...# #.... ..#.. #...# #...# #...# #...# #...# ....# .#...",
     "#...# #...# #...# #.... ..#.. #...# #...# #...# .#.#. .#.#. ...#. .#...",
     "####. #...# ####. .###. ..#.. #...# #...# #.#.# ..#.. ..#.. ..#.. .#...",
     "#.... #.#.# #.#.. ....# ..#.. #...# #...# #.#.# .#.#. ..#.. .#... .#...",
     "#.... #..#. #..#. ....# ..#.. #...# .#.#. #.#.# #...# ..#.. #.... .#...",
     "#.... .##.# #...# ####. ..#.. .###. ..#.. .#.#. #...# ..#.. ##### .###.",
     "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ....."},
    //  \     ]     ^     _     `     a     b     c     d     e     f     g
    {"..... .###. ..#.. ..... .#... ..... #.... ..... ....# ..... ..##. .....",
     "#.... ...#. .#.#. ..... ..#.. ..... #.... ..... ....# ..... .#..# .....",
     ".#... ...#. #...# ..... ...#. .###. #.##. .###. .##.# .###. .#... .####",
     "..#.. ...#. ..... ..... ..... ....# ##..# #.... #..## #...# ###.. #...#",
     "...#. ...#. ..... ..... ..... .#### #...# #.... #...# ##### .#... #...#",
     "....# ...#. ..... ..... ..... #...# #...# #...# #...# #.... .#... .####",
     "..... .###. ..... ##### ..... .#### ####. .###. .#### .###. .#... ....#",
     "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .###."},
    //  h     i     j     k     l     m     n     o     p     q     r     s
    {"#.... ..#.. ...#. #.... .##.. ..... ..... ..... ..... ..... ..... .....",
     "#.... ..... ..... #.... ..#.. ..... ..... ..... ..... ..... ..... .....",
     "#.##. .##.. ..##. #..#. ..#.. ##.#. #.##. .###. ####. .#### #.##. .####",
     "##..# ..#.. ...#. #.#.. ..#.. #.#.# ##..# #...# #...# #...# ##..# #....",
     "#...# ..#.. ...#. ##... ..#.. #.#.# #...# #...# #...# #...# #.... .###.",
     "#...# ..#.. ...#. #.#.. ..#.. #.#.# #...# #...# ####. .#### #.... ....#",
     "#...# .###. #..#. #..#. .###. #.#.# #...# .###. #.... ....# #.... ####.",
     "..... ..... .##.. ..... ..... ..... ..... ..... #.... ....# ..... ....."},
    //  t     u     v     w     x     y     z     {     |     }     ~
    {".#... ..... ..... ..... ..... ..... ..... ...#. ..#.. .#... .....",
     ".#... ..... ..... ..... ..... ..... ..... ..#.. ..#.. ..#.. .....",
     "###.. #...# #...# #...# #...# #...# ##### ..#.. ..#.. ..#.. .#...",
     ".#... #...# #...# #...# .#.#. #...# ...#. .#... ..#.. ...#. #.#.#",
     ".#... #...# #...# #.#.# ..#.. #...# ..#.. ..#.. ..#.. ..#.. ...#.",
     ".#..# #..## .#.#. #.#.# .#.#. .#### .#... ..#.. ..#.. ..#.. .....",
     "..##. .##.# ..#.. .#.#. #...# ....# ##### ...#. ..#.. .#... .....",
     "..... ..... ..... ..... ..... .###. ..... ..... ..... ..... ....."},
};

// Needs a code from 32 to 126, x below 5 and y below 8, as nothing is checked. For 'A' it reads
// band 2 from character 9 * 6 = 54 on.
bool FontPixelLit(int code, int x, int y) {
  const int cell = code - 32, column = cell % SmallBitmapFont::Columns;
  return FontBands[cell / SmallBitmapFont::Columns][y][column * (FontColumns + 1) + x] == '#';
}

}  // namespace

// Starts from a fully transparent texture and writes only the lit pixels. The top row of 'A',
// ".###.", lights x 91 to 93 on row 20.
std::vector<u32> SmallBitmapFont::Pixels() {
  // The clear sixth column is part of the glyph's rectangle, so a letter never touches its right
  // edge.
  static_assert(FontRows <= GlyphHeight && FontColumns < GlyphWidth, "letters fit their glyph, with a gap");
  std::vector<u32> pixels(size_t(TextureSide) * TextureSide, 0x00000000);
  for (int code = 32; code < 127; ++code) {
    const int cell = code - 32, x0 = (cell % Columns) * CellSize, y0 = (cell / Columns) * CellSize;
    for (int y = 0; y < FontRows; ++y)
      for (int x = 0; x < FontColumns; ++x) {
        if (FontPixelLit(code, x, y)) pixels[size_t(y0 + y) * TextureSide + size_t(x0 + x)] = 0xFFFFFFFF;
      }
  }
  return pixels;
}

// The id must be the one given to Glyphs, whose glyphs name their texture by that number alone.
void SmallBitmapFont::AddTexture(TexturePackWriter& pack, u32 textureId) {
  const std::vector<u32> pixels = Pixels();
  ZTextureRGBA texture(pixels.data(), TextureSide, TextureSide, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false);
  texture.SetIndex(textureId);
  texture.SetName("SmallFont");
  pack.Add(texture);
}
