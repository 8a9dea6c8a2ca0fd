// Font and picture resources of the window toolkit's sprite system, written in code: the resource
// data as the toolkit reads it (font: header, glyphs sorted by code, kerning sorted by key; picture:
// quads, sprite textures, sprite records), a resource record placing it in a primitive buffer, and a
// small bitmap font whose glyphs are cells of one texture, for tests and content alike.
#pragma once

#include <vector>

#include "engine/drawing/zspritesystem.h"
#include "engine/zstdlib/ztypes.h"

class PrimBufferWriter;
class TexturePackWriter;

struct FontGlyph {
  u32 code;
  u32 texture;
  s8 left, top, right, bottom;  // texture coordinates x 128
  u8 width, height;
  s8 xOffset, yOffset;
  s8 advance;
  s8 lineHeight;
};

struct FontKerning {
  u32 first;
  u32 second;
  s32 adjustment;  // subtracted from the pen
};

struct PictureSprite {
  u32 texture;
  u32 quadCount;
  u32 firstQuad;
};

// The font resource's data; glyphs and kernings are sorted here.
std::vector<u8> FontResourceData(s32 baseHeight, s32 height, std::vector<FontGlyph> glyphs,
                                 std::vector<FontKerning> kernings);
// The picture resource's data.
std::vector<u8> PictureResourceData(const std::vector<ZSpriteQuad>& quads,
                                    const std::vector<PictureSprite>& sprites);
// A resource record (whose second word says its data follows it) and the data; answers its handle.
u32 WriteSpriteResource(PrimBufferWriter& writer, const std::vector<u8>& data);

// The small bitmap font: printable ASCII (32 to 126) in cells of CellSize pixels of a texture of
// TextureSide pixels, each glyph a rectangle of GlyphWidth x GlyphHeight at its cell's corner holding
// the white letter (five pixels wide, seven high above the baseline plus a row for descenders, the
// rightmost column clear) on a clear background.
struct SmallBitmapFont {
  static constexpr int TextureSide = 128;
  static constexpr int CellSize = 10;
  static constexpr int Columns = 12;
  static constexpr u8 GlyphWidth = 6;
  static constexpr u8 GlyphHeight = 8;
  static constexpr s8 Advance = 8;
  static constexpr s8 SpaceAdvance = 4;
  static constexpr s8 LineHeight = 10;
  // The pen stands on the baseline, the glyph's top this many rows above it: a top-aligned text puts
  // its pen 0.8 of the font's height below the text's place, so the letters start just below it.
  static constexpr int AboveBaseline = 7;
  // The font height at which a top-aligned text's letters start at its place (the pen goes 0.8 of
  // the height down: AboveBaseline / 0.8, rounded up).
  static constexpr int TopAlignedHeight = 9;

  // The glyphs, drawn with the texture id; a height scale above 1 draws them that many times as tall
  // (for a display that draws its texts squeezed to half their height, as the HUD does in a small
  // window) and spaces their lines so.
  static std::vector<FontGlyph> Glyphs(u32 textureId, int heightScale = 1);
  // The texture's pixels (A8R8G8B8, rows from the top).
  static std::vector<u32> Pixels();
  // The texture added to the pack under the id.
  static void AddTexture(TexturePackWriter& pack, u32 textureId);
};
