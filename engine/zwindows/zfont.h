// Fonts of the window toolkit. ZFONT is the interface text objects measure and lay out characters
// through: glyphs by character code, kerning between pairs, heights. ZTTFONT is the one font class:
// a bitmap font whose glyph and kerning tables live in a font resource of the sprite system.
//
// Font resource data (little-endian): base height, a word, glyph count g, height, kerning count k,
// a word; then g glyph records of 20 bytes ascending by code, then k kerning records of 8 bytes
// ascending by key (second code XOR the first code rotated by 16 bits) with the signed adjustment
// subtracted from the pen. The resource is data from files: a font whose counts overrun its data
// or whose glyphs name a texture past the texture manager's table is refused with an "ERROR:" line
// and has no glyphs; every read of it is a copy (memcpy), never a cast. While a scene loads, a font
// tells the database the first texture its glyphs name, as a picture does (zwinpic.h).
//
// Fonts are scene objects that are never drawn. Main thread only.
#pragma once

#include "engine/zwindows/zwinobj.h"

// One glyph as a text object lays it out.
struct ZGlyph {
  u32 code = 0;
  u32 texture = 0;
  s8 left = 0, top = 0, right = 0, bottom = 0;  // texture coordinates x 128
  u8 width = 0, height = 0;
  s8 xOffset = 0, yOffset = 0;
  s8 advance = 0;
  s8 lineHeight = 0;
};

// The checked view of a font resource's data.
class ZFontData {
 public:
  static constexpr u32 HeaderBytes = 24;
  static constexpr u32 GlyphBytes = 20;
  static constexpr u32 KerningBytes = 8;

  // Checks the data of size bytes; false (with the reason) when it cannot be a font: its tables
  // overrun the data, a glyph names a texture past the table, or it holds no glyph.
  bool Set(const u8* data, u32 size, const char** reason);
  void Clear() { *this = ZFontData(); }
  bool IsSet() const { return m_data != nullptr; }
  u32 GetGlyphCount() const { return m_glyphs; }
  s32 Word(u32 at) const;
  // The glyph of the code; false when the font has none.
  bool FindGlyph(u32 code, ZGlyph* out) const;
  ZGlyph GlyphAt(u32 index) const;
  // The first texture a glyph names; 0 when every glyph is drawn untextured.
  u32 FirstTexture() const;
  // The kerning of the pair; 0 when absent.
  s32 FindKerning(u32 first, u32 second) const;

  static u32 KerningKey(u32 first, u32 second) { return second ^ ((first << 16) | (first >> 16)); }

 private:
  const u8* m_data = nullptr;
  u32 m_glyphs = 0;
  u32 m_kernings = 0;
};

class ZFONT : public ZWINOBJ {
 public:
  using ZWINOBJ::ZWINOBJ;

  void ReadProperties(DBLK* block) override;
  // A font is never drawn.
  bool CustomDraw(ZViewDrawContext* context, ZGEOM* camera) override {
    return (void)context, (void)camera, false;
  }

  // The font interface; a plain ZFONT has no glyphs (ZTTFONT supplies them).
  virtual s32 GetBaseHeight() { return 0; }
  // Decodes the UTF-8 character at the cursor (moving it on) and answers its glyph.
  virtual ZGlyph GetGlyphAt(const char** cursor);
  virtual ZGlyph GetGlyph(u32 code) { return (void)code, ZGlyph(); }
  virtual s32 GetHeight() { return 0; }
  virtual bool HasGlyph(u32 code) { return (void)code, false; }
  virtual s32 GetKerning(u32 first, u32 second) { return (void)first, (void)second, 0; }
  virtual s32 GetGlyphWidth(u32 code) { return GetGlyph(code).width; }
};

class ZTTFONT : public ZFONT {
 public:
  using ZFONT::ZFONT;

  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void PostLoad() override;
  void Reset() override;
  void ReadProperties(DBLK* block) override;

  s32 GetBaseHeight() override { return m_font.Word(0); }
  // A code the font lacks is logged and drawn with the space glyph (else the first glyph).
  ZGlyph GetGlyph(u32 code) override;
  s32 GetHeight() override { return m_font.Word(12); }
  // Whether the font's own table holds the code; the glyph GetGlyph falls back on does not count.
  bool HasGlyph(u32 code) override {
    ZGlyph glyph;
    return m_font.FindGlyph(code, &glyph);
  }
  s32 GetKerning(u32 first, u32 second) override { return m_font.FindKerning(first, second); }

  // Takes the resource of the handle as the font's data; a damaged one leaves the font empty.
  virtual void SetFontData(u32 handle);
  u32 GetFontHandle() const { return m_handle; }
  const ZFontData& GetFontData() const { return m_font; }

 private:
  u32 m_handle = 0;
  ZFontData m_font;
};

// The geom as a font; null for any other geom.
ZFONT* AsFont(ZGEOM* geom);
