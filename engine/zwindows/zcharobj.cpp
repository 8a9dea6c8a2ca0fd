/*
 * Keeps a shown text and a source text and turns the shown one into textured quads. Scene data or
 * a save fills m_sourceText; Init, run by PreInit and PostLoad, resolves it and passes the result
 * to SetText, which replaces m_text, frees the source and calls BuildSprites. The layout decodes
 * the text twice, first to count the quads and then to place them. Both strings belong to the
 * object and are released through FreeText.
 */
#include "engine/zwindows/zcharobj.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zwinevent.h"

ZGEOM_CLASSINFO(ZCHAROBJ, "ZWINOBJ", WINTYPE_ZCHAROBJ, 0);

namespace {

constexpr float LineAdvance = 1.5f;
constexpr float TopAlignHeight = 0.8f;
constexpr float OffsetBias = 1.0f / 8192.0f;

// These must be exactly the codes BuildSprites handles without writing a quad: its count of all
// other characters sizes the arrays it then fills.
bool IsLayoutCode(u32 code) { return code == '\t' || code == '\n' || code == '\r' || code == ' '; }

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 is one, the lead byte 0xC3 is not.
bool IsContinuationByte(char c) { return (u8(c) & 0xC0) == 0x80; }

}  // namespace

ZCHAROBJ* AsCharObj(ZGEOM* geom) { return dynamic_cast<ZCHAROBJ*>(geom); }

ZCHAROBJ::~ZCHAROBJ() {
  FreeText(&m_text);
  FreeText(&m_sourceText);
}

void ZCHAROBJ::FreeText(char** text) {
  EngineFree(*text);
  *text = nullptr;
}

void ZCHAROBJ::SetSourceText(const char* text) {
  FreeText(&m_sourceText);
  m_sourceText = text ? EngineStrDup(text) : nullptr;
}

ZFONT* ZCHAROBJ::GetFont() { return m_fontRef ? AsFont(GeomOf(m_fontRef)) : nullptr; }

void ZCHAROBJ::SetFont(ZFONT* font) { m_fontRef = font ? RefOf(font) : 0; }

// Properties and lifetime -------------------------------------------------------------------------------

void ZCHAROBJ::ReadProperties(DBLK* block) {
  ZWINOBJ::ReadProperties(block);
  SetSourceText(block->GetString());
  s32 fontRef = 0;
  block->GetInts(&fontRef, 1);
  float colour[3] = {255.0f, 255.0f, 255.0f};
  block->GetFloats(colour, 3);
  block->NextGroup();
  m_fontRef = u32(fontRef);
  if (!GetFont()) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No font available for ZCHAROBJ %s (FONT REF=%d)", GetShownName(),
                                    fontRef);
    // With the ref cleared, BuildSprites returns false until SetFont supplies a font.
    m_fontRef = 0;
  }
  SetColorVec(colour[0], colour[1], colour[2]);
}

void ZCHAROBJ::CopyFrom(ZGEOM* other) {
  ZWINOBJ::CopyFrom(other);
  auto* source = AsCharObj(other);
  // A copy from itself must stop here, or m_text would be freed before it is duplicated.
  if (!source || source == this) return;
  m_fontRef = source->m_fontRef;
  m_lineSpacing = source->m_lineSpacing;
  m_tabWidth = source->m_tabWidth;
  FreeText(&m_text);
  m_text = source->m_text ? EngineStrDup(source->m_text) : nullptr;
  SetSourceText(source->m_sourceText);
}

void ZCHAROBJ::PreInit() {
  ZWINOBJ::PreInit();
  Init();
}

void ZCHAROBJ::PostLoad() {
  ZWINOBJ::PostLoad();
  Init();
}

const char* ZCHAROBJ::ShownTextOf(const char* source) {
  // The result is not a new string: it may point into source, which must outlive its use. "%42"
  // gives "42" without a lookup.
  if (source[0] == '%') return source + 1;
  ZEngineDataBase* database = EngineDataBase();
  const char* text = database ? database->GetLocaleText("", source) : nullptr;
  return text ? text : source;
}

void ZCHAROBJ::Init() {
  if (!m_sourceText || !m_sourceText[0]) return;
  // SetText frees the source text: show a copy of what it names.
  char* source = EngineStrDup(m_sourceText);
  SetText(ShownTextOf(source));
  EngineFree(source);
}

// Text -----------------------------------------------------------------------------------------------------

bool ZCHAROBJ::SetText(const char* text) {
  if (!text || !text[0]) {
    FreeSprites();
    FreeText(&m_text);
    FreeText(&m_sourceText);
    m_dirty = 1;
    return true;
  }
  if (m_text && strcmp(m_text, text) == 0) return false;
  // The copy is made before anything is freed, because text may point into m_text itself, for
  // example SetText(GetText() + 1).
  char* copy = EngineStrDup(text);
  FreeText(&m_text);
  m_text = copy;
  FreeText(&m_sourceText);
  BuildSprites();
  return true;
}

bool ZCHAROBJ::SetTextN(const char* text, u32 length) {
  if (!text) return SetText(nullptr);
  // A terminator before length ends the text early. With the bytes 61 C3 A9 and length 2 the cut
  // falls on A9, inside a character, so it moves back to C3 and only 61 is kept.
  size_t cut = strnlen(text, length);
  // A cut inside a character leaves the whole character out.
  if (text[cut] && IsContinuationByte(text[cut])) cut = size_t(Utf8FindCharStart(text + cut, 3) - text);
  std::vector<char> part(text, text + cut);
  part.push_back('\0');
  return SetText(part.data());
}

void ZCHAROBJ::SetTextFromResource(const char* section, const char* key) {
  if (!key || !key[0]) return;
  ZEngineDataBase* database = EngineDataBase();
  const char* text = database ? database->GetLocaleText(section ? section : "", key) : nullptr;
  SetText(text ? text : key);
}

void ZCHAROBJ::ClearText() {
  // Unlike SetText with an empty text, this keeps the source text, so a later Init can show it
  // again.
  FreeText(&m_text);
  FreeSprites();
  m_dirty = 1;
}

s32 ZCHAROBJ::GetTextWidth(u32 n) {
  ZFONT* font = GetFont();
  if (!font || !m_text) return 0;
  // The sum is kept wide: a long text of a damaged font's kerning must not overflow it.
  s64 width = 0;
  u32 previous = 0;
  const char* cursor = m_text;
  for (u32 i = 0; i < n && *cursor; ++i) {
    const u32 code = Utf8DecodeChar(&cursor);
    // Kerning is subtracted: advances of 10 and 8 with a kerning of 1 give a width of 17.
    if (previous) width -= font->GetKerning(previous, code);
    width += font->GetGlyph(code).advance;
    previous = code;
  }
  return s32(std::clamp<s64>(width, INT32_MIN, INT32_MAX));
}

// Layout ---------------------------------------------------------------------------------------------------

void ZCHAROBJ::AlignLine(u32 first, u32 end, s64 width) {
  if (!(m_align & (ALIGN_RIGHT | ALIGN_HCENTRE)) || (m_align & ALIGN_LEFT)) return;
  const float shift = (m_align & ALIGN_RIGHT) ? float(width) : float(width) * 0.5f;
  for (u32 i = first; i < end; ++i) m_quads[i].x -= shift;
}

bool ZCHAROBJ::BuildSprites() {
  // Without a font the old text's sprites must not stay on show.
  FreeSprites();
  ZFONT* font = GetFont();
  if (!font) return false;
  u32 printable = 0;
  for (const char* cursor = m_text ? m_text : ""; *cursor;)
    printable += !IsLayoutCode(Utf8DecodeChar(&cursor));
  // A text of nothing but blanks and line ends needs no quads and counts as success.
  if (printable == 0) return true;
  ZSpriteQuad* quads = ZSpriteSystem::AllocQuads(printable);
  if (!quads) {
    SysCom->SetSource(ZSRC)->Printf("Can't allocate more sprites. Some text will disappear");
    return false;
  }
  AdoptQuads(quads, printable, false);
  u32 drawMode = font->ResolveDrawMode();
  if (m_alpha != 255) drawMode |= ZSpriteSystem::DrawModeBlend;
  m_drawMode = drawMode;
  const ZGlyph space = font->GetGlyph(' ');
  // Runs parallel to m_quads: entry i is the texture of quad i.
  std::vector<u32> textures(printable);
  // The pen is kept wide: a long text of a damaged font's kerning must not overflow it.
  s64 x = 0, y = 0;
  u32 previous = 0, count = 0, lineStart = 0;
  for (const char* cursor = m_text; *cursor;) {
    const u32 code = Utf8DecodeChar(&cursor);
    // Skipped before the kerning reset at the loop's end, so CR LF acts as a single line end.
    if (code == '\r') continue;
    if (code == '\t') {
      // With a tab width of 64, x = 70 goes to 70 + 64 - 6 = 128, and x = 64, already on a stop,
      // also goes to 128. The test keeps a zero width out of the modulo.
      if (m_tabWidth > 0) x = x + m_tabWidth - (x % m_tabWidth);
    } else if (code == '\n') {
      // Must run before x is reset, since x is the width of the finished line, whose quads are
      // lineStart up to count.
      AlignLine(lineStart, count, x);
      lineStart = count;
      // A line height of 15 and a spacing of 4 take y from 0 to 22 + 4 = 26: the cast cuts 22.5
      // before the spacing is added.
      y = s64(float(space.lineHeight) * LineAdvance + float(y)) + m_lineSpacing;
      x = 0;
    } else if (code == ' ') {
      x += space.advance;
    } else {
      if (previous) x -= font->GetKerning(previous, code);
      const ZGlyph glyph = font->GetGlyph(code);
      ZSpriteQuad& quad = m_quads[count];
      // A quad is placed by its centre, and the pen's downward y is negated. A glyph 10 wide and
      // 12 high with no offsets, at the pen's start, is centred at (5, -6).
      quad = {float(x + glyph.xOffset) + float(glyph.width) * 0.5f,
              -(float(y + glyph.yOffset) + float(glyph.height) * 0.5f),
              0.0f,
              float(glyph.left) / 128.0f,
              float(glyph.right) / 128.0f,
              float(glyph.bottom) / 128.0f,
              float(glyph.top) / 128.0f,
              float(glyph.width),
              float(glyph.height),
              m_colour};
      textures[count++] = glyph.texture;
      x += glyph.advance;
      previous = code;
      continue;
    }
    // Blanks, tabs and new lines break the pair, so the next glyph is not kerned against the one
    // before them.
    previous = 0;
  }
  // The last line has no line end to trigger its alignment. After a trailing new line the range is
  // empty and nothing moves.
  AlignLine(lineStart, count, x);
  GroupQuadsIntoSprites(textures.data(), drawMode);
  Invalidate();
  m_dirty = 1;
  return true;
}

void ZCHAROBJ::AlignVertical(const ZVec3& centre, const ZVec3& halfExtent) {
  ZFONT* font = GetFont();
  if (m_text && font && (m_align & ALIGN_TOP)) {
    // For a font 24 high this is floor(19.2 + 0.0001) = 19. The bias keeps a product that rounding
    // left just under a whole number from losing a full unit.
    m_alignOffset[1] = std::floor(float(font->GetHeight()) * TopAlignHeight + OffsetBias);
    return;
  }
  ZWINOBJ::AlignVertical(centre, halfExtent);
}

// Saving
// -----------------------------------------------------------------------------------------------------

bool ZCHAROBJ::Save(ZSaveGame* writer) {
  if (!ZWINOBJ::Save(writer)) return false;
  // Load reads these fields in the same order, so a change here needs the same change there.
  writer->Write(m_lineSpacing)->Write(m_fontRef)->Write(m_tabWidth)->Write(SavedText());
  return true;
}

bool ZCHAROBJ::Load(ZLoadGame* reader) {
  if (!ZWINOBJ::Load(reader)) return false;
  char* text = nullptr;
  reader->Read(&m_lineSpacing);
  reader->Read(&m_fontRef);
  reader->Read(&m_tabWidth);
  reader->Read(&text);
  if (reader->HasFailed()) {
    EngineFree(text);
    return false;
  }
  // Initialisation shows the saved text as it stands.
  FreeText(&m_text);
  // With m_text gone as well, SetText cannot take the loaded text for the one already shown, so
  // Init rebuilds the sprites, which the save does not hold.
  FreeText(&m_sourceText);
  if (text && text[0]) {
    const size_t length = strlen(text);
    // Two bytes more, for the "%" and the terminator. "Hi" is kept as "%Hi", which ShownTextOf
    // turns back into "Hi" instead of looking it up as a key.
    m_sourceText = static_cast<char*>(EngineAlloc(length + 2));
    if (m_sourceText) {
      m_sourceText[0] = '%';
      memcpy(m_sourceText + 1, text, length + 1);
    }
  }
  EngineFree(text);
  return true;
}
