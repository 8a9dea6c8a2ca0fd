/*
 * Checks a font resource once and then looks up glyphs and kerning pairs in it by binary search.
 * ZFontData::Set does the checking; the lookups rely on it and test no table bounds against the
 * data size again. The view keeps a pointer into the resource and owns no copy, so the data must
 * stay in place while the font uses it. Properties and saved games both lead to
 * ZTTFONT::SetFontData, which fills the view or leaves it empty.
 */
#include "engine/zwindows/zfont.h"

#include <cstring>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zwinevent.h"

ZGEOM_CLASSINFO(ZFONT, "ZWINOBJ", WINTYPE_ZFONT, 0);
ZGEOM_CLASSINFO(ZTTFONT, "ZFONT", WINTYPE_ZTTFONT, 0);

namespace {

// Copies the bytes because a value in the data need not be aligned for its type. There is no
// bounds check here, so callers must pass an offset inside the data.
template <class T>
T ReadAt(const u8* data, u64 at) {
  T value;
  memcpy(&value, data + at, sizeof value);
  return value;
}

}  // namespace

ZFONT* AsFont(ZGEOM* geom) { return dynamic_cast<ZFONT*>(geom); }

// Font data --------------------------------------------------------------------------------------------

bool ZFontData::Set(const u8* data, u32 size, const char** reason) {
  // Cleared before any check, so refused data also drops the font set earlier.
  Clear();
  if (!data || size < HeaderBytes) {
    *reason = "its header does not fit its data";
    return false;
  }
  const u32 glyphs = ReadAt<u32>(data, 8), kernings = ReadAt<u32>(data, 16);
  // Every text would fall back to a glyph the font does not have: an empty font is a damaged one.
  if (glyphs == 0) {
    *reason = "it holds no glyphs";
    return false;
  }
  // Summed in 64 bits, since the counts come from the file: 214748365 glyphs of 20 bytes would
  // wrap to 4 in 32 bits and pass. 100 glyphs and 10 kernings need 24 + 2000 + 80 = 2104 bytes;
  // spare bytes after the tables are accepted.
  const u64 needed = HeaderBytes + u64(glyphs) * GlyphBytes + u64(kernings) * KerningBytes;
  if (needed > size) {
    *reason = "its glyph and kerning counts overrun its data";
    return false;
  }
  for (u32 i = 0; i < glyphs; ++i) {
    if (ReadAt<u32>(data, HeaderBytes + u64(i) * GlyphBytes + 4) >= ZSpriteSystem::TextureIdLimit) {
      *reason = "a glyph names a texture past the texture table";
      return false;
    }
  }
  // Assigned after the last check, so a non-null m_data means both tables fit.
  m_data = data;
  m_glyphs = glyphs;
  m_kernings = kernings;
  return true;
}

u32 ZFontData::FirstTexture() const {
  // Texture 0 stands for an untextured glyph and is passed over.
  for (u32 i = 0; i < m_glyphs; ++i)
    if (const u32 texture = GlyphAt(i).texture) return texture;
  return 0;
}

// The offset is in bytes, not words, and is not checked against the size; up to 20 it stays within
// the header.
s32 ZFontData::Word(u32 at) const { return m_data ? ReadAt<s32>(m_data, at) : 0; }

ZGlyph ZFontData::GlyphAt(u32 index) const {
  ZGlyph glyph;
  // An index past the table gives a glyph of zeros, as does an unset font.
  if (!m_data || index >= m_glyphs) return glyph;
  const u8* record = m_data + HeaderBytes + u64(index) * GlyphBytes;
  glyph.code = ReadAt<u32>(record, 0);
  glyph.texture = ReadAt<u32>(record, 4);
  // Signed and unsigned bytes mix in the record: 200 reads as -56 in an offset or the advance, but
  // stays 200 in the width and height.
  glyph.left = s8(record[8]);
  glyph.top = s8(record[9]);
  glyph.right = s8(record[10]);
  glyph.bottom = s8(record[11]);
  glyph.width = record[12];
  glyph.height = record[13];
  glyph.xOffset = s8(record[14]);
  glyph.yOffset = s8(record[15]);
  glyph.advance = s8(record[16]);
  glyph.lineHeight = s8(record[17]);
  return glyph;
}

bool ZFontData::FindGlyph(u32 code, ZGlyph* out) const {
  // Searches the range from low up to but not including high, and needs the codes in ascending
  // order. With codes 32, 65, 66, 97, 98, looking for 97 tries 66, then 98, then 97. An unset font
  // has no glyphs, so its null data is not read.
  u32 low = 0, high = m_glyphs;
  while (low < high) {
    const u32 middle = low + (high - low) / 2;
    const u32 at = ReadAt<u32>(m_data, HeaderBytes + u64(middle) * GlyphBytes);
    if (at == code) {
      *out = GlyphAt(middle);
      return true;
    }
    if (at < code)
      low = middle + 1;
    else
      high = middle;
  }
  return false;
}

s32 ZFontData::FindKerning(u32 first, u32 second) const {
  // The order of the pair matters: 0x41 then 0x56 gives 0x00410056, the reverse 0x00560041.
  const u32 key = KerningKey(first, second);
  // The kerning table follows the last glyph record; with 10 glyphs it starts at byte 224.
  const u64 table = HeaderBytes + u64(m_glyphs) * GlyphBytes;
  u32 low = 0, high = m_kernings;
  while (low < high) {
    const u32 middle = low + (high - low) / 2;
    const u32 at = ReadAt<u32>(m_data, table + u64(middle) * KerningBytes);
    if (at == key) return ReadAt<s32>(m_data, table + u64(middle) * KerningBytes + 4);
    if (at < key)
      low = middle + 1;
    else
      high = middle;
  }
  return 0;
}

// ZFONT --------------------------------------------------------------------------------------------------

void ZFONT::ReadProperties(DBLK* block) {
  ZWINOBJ::ReadProperties(block);
  block->NextGroup();
}

// Goes through the virtual GetGlyph, so a ZTTFONT's substitute for a missing character applies
// here too.
ZGlyph ZFONT::GetGlyphAt(const char** cursor) { return GetGlyph(Utf8DecodeChar(cursor)); }

// ZTTFONT ------------------------------------------------------------------------------------------------

void ZTTFONT::ReadProperties(DBLK* block) {
  ZFONT::ReadProperties(block);
  block->SkipEntry();
  s32 handle = 0;
  block->GetInts(&handle, 1);
  block->NextGroup();
  SetFontData(u32(handle));
}

void ZTTFONT::SetFontData(u32 handle) {
  // Kept even if the resource is refused below, so Save writes the same handle again.
  m_handle = handle;
  m_font.Clear();
  ZSpriteSystem* sprites = GetSpriteSystem();
  if (!sprites || !handle) return;
  const ZSpriteResource resource = sprites->FindResource(handle);
  // Stands for the case where the resource has no data and Set is not called; a failing Set
  // replaces it.
  const char* reason = "its resource does not lie inside the primitive buffer";
  if (!resource.data || !m_font.Set(resource.data, resource.size, &reason)) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Font resource %u of ZTTFONT %s is refused: %s", handle,
                                    GetShownName(), reason);
    return;
  }
  // A scene loading without its textures would show every text of the font untextured.
  if (ZEngineDataBase* database = EngineDataBase())
    database->NoteSceneTexture(m_font.FirstTexture(), "font resource %u of ZTTFONT %s", handle,
                               GetShownName());
}

ZGlyph ZTTFONT::GetGlyph(u32 code) {
  ZGlyph glyph;
  if (m_font.FindGlyph(code, &glyph)) return glyph;
  char character[5];
  Utf8EncodeChar(character, code);
  SysCom->SetSource(ZSRC)->Printf("ZTTFONT %s does not contain character %s (%u)", GetShownName(), character,
                                  code);
  // Set accepts no font without glyphs, so record 0 exists whenever a resource was taken. With an
  // empty font the result is a glyph of zeros.
  if (m_font.FindGlyph(' ', &glyph)) return glyph;
  return m_font.GlyphAt(0);
}

void ZTTFONT::Reset() {
  ZFONT::Reset();
  // Names ZGEOM's version outright, which bypasses any override of SetHidden.
  ZGEOM::SetHidden(true);
}

void ZTTFONT::PostLoad() {
  ZFONT::PostLoad();
  // Hides the font again after the base class has finished loading.
  Reset();
}

bool ZTTFONT::Save(ZSaveGame* writer) {
  if (!ZFONT::Save(writer)) return false;
  // The handle is enough, as Load rebuilds the tables from the resource. It follows the base
  // class's data, and Load must read in the same order.
  writer->Write(m_handle);
  return true;
}

bool ZTTFONT::Load(ZLoadGame* reader) {
  if (!ZFONT::Load(reader)) return false;
  u32 handle = 0;
  reader->Read(&handle);
  // Returns before SetFontData, so a failed read leaves the present font in place. A refused
  // resource, by contrast, is logged and the load still succeeds.
  if (reader->HasFailed()) return false;
  SetFontData(handle);
  return true;
}
