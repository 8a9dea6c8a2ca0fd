/*
 * Keeps an owned copy of the text as given and derives the shown text from it. SetText and
 * SetWrapWidth lead to Wrap, which passes the output of WrappedText to the base class. As wrapping
 * starts from the unwrapped copy each time, a wider width also removes earlier breaks. The copy is
 * either null or a non-empty string, which SetText and Load both maintain.
 */
#include "engine/zwindows/zlineobj.h"

#include <cstring>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"
#include "engine/zwindows/zfont.h"
#include "engine/zwindows/zwinevent.h"

ZGEOM_CLASSINFO(ZLINEOBJ, "ZCHAROBJ", WINTYPE_ZLINEOBJ, 0);

namespace {

// The window system's scale of wrap widths.
constexpr float WrapScale = 1.0f;

}  // namespace

ZLINEOBJ::~ZLINEOBJ() { EngineFree(m_unwrapped); }

void ZLINEOBJ::ReadProperties(DBLK* block) {
  ZCHAROBJ::ReadProperties(block);
  block->GetInts(&m_wrapWidth, 1);
  block->NextGroup();
}

bool ZLINEOBJ::SetText(const char* text) {
  if (text != m_unwrapped) {
    // The copy is made before the old text is freed, so text may point into the old string.
    char* copy = text && text[0] ? EngineStrDup(text) : nullptr;
    EngineFree(m_unwrapped);
    m_unwrapped = copy;
  }
  if (!m_unwrapped) return ZCHAROBJ::SetText(nullptr);
  Wrap();
  return true;
}

void ZLINEOBJ::ClearText() {
  EngineFree(m_unwrapped);
  m_unwrapped = nullptr;
  ZCHAROBJ::ClearText();
}

void ZLINEOBJ::SetWrapWidth(s32 width) {
  m_wrapWidth = width;
  if (m_unwrapped) Wrap();
}

s32 ZLINEOBJ::GetAdvance(const char** cursor) {
  ZFONT* font = GetFont();
  // Decoding comes before the font check, so the cursor moves on even without a font.
  const u32 code = Utf8DecodeChar(cursor);
  if (!font) return 0;
  return font->GetGlyph(code == '\t' ? u32(' ') : code).advance;
}

s32 ZLINEOBJ::GetTextWidthN(u32 n) {
  s32 width = 0;
  const char* cursor = m_unwrapped ? m_unwrapped : "";
  // n counts decoded characters, not bytes, and the end of the text stops the loop early.
  for (u32 i = 0; i < n && *cursor; ++i) width += GetAdvance(&cursor);
  return width;
}

std::string ZLINEOBJ::WrappedText(s32 maximum) {
  std::string out;
  // sum is the width of the current line, sinceBreak the width after its last blank, and breakAt
  // that blank's byte offset in out.
  s32 sum = 0, sinceBreak = 0;
  u32 lineChars = 0;
  size_t breakAt = std::string::npos;
  for (const char* cursor = m_unwrapped; *cursor;) {
    const char* start = cursor;
    const u32 code = Utf8DecodeChar(&cursor);
    if (code == '\n') {
      out.push_back('\n');
      sum = sinceBreak = 0;
      lineChars = 0;
      breakAt = std::string::npos;
      continue;
    }
    // GetAdvance moves the cursor it is given, so it works on a copy. A carriage return is kept
    // but has no width.
    const char* measure = start;
    const s32 advance = code == '\r' ? 0 : GetAdvance(&measure);
    const bool blank = code == ' ' || code == '\t';
    const bool lineStart = lineChars++ == 0;
    if (blank) {
      breakAt = out.size();
      sinceBreak = 0;
    }
    // Taken before the append, so that a break goes in front of the whole character, however many
    // bytes it has.
    const size_t at = out.size();
    out.append(start, size_t(cursor - start));
    sum += advance;
    if (!blank) sinceBreak += advance;
    if (sum <= maximum) continue;
    // With advances of 10 and a maximum of 50, "abc def" overflows at e with sum 60. The blank at
    // offset 3 becomes the new line, and sum drops to 20 for "de", which is already on the next
    // line.
    if (breakAt != std::string::npos) {
      out[breakAt] = '\n';
      sum = sinceBreak;
      lineChars = 1;
      breakAt = std::string::npos;
    } else if (!lineStart) {
      // The first character of a line stays where it is: breaking before it gains nothing.
      out.insert(at, 1, '\n');
      sum = 0;
      lineChars = 1;
    }
  }
  return out;
}

void ZLINEOBJ::Wrap() {
  if (!m_unwrapped || !m_unwrapped[0]) return;
  if (m_wrapWidth == 0 || !GetFont()) {
    ZCHAROBJ::SetText(m_unwrapped);
    return;
  }
  const std::string wrapped = WrappedText(s32(WrapScale * float(m_wrapWidth)));
  ZCHAROBJ::SetText(wrapped.c_str());
}

bool ZLINEOBJ::Save(ZSaveGame* writer) {
  writer->Write(m_wrapWidth);
  if (!ZCHAROBJ::Save(writer)) return false;
  writer->Write(static_cast<const char*>(m_unwrapped));
  return true;
}

bool ZLINEOBJ::Load(ZLoadGame* reader) {
  reader->Read(&m_wrapWidth);
  if (!ZCHAROBJ::Load(reader)) return false;
  // Read into a local first, so a failed read leaves the current unwrapped text in place.
  char* unwrapped = nullptr;
  reader->Read(&unwrapped);
  if (reader->HasFailed()) {
    EngineFree(unwrapped);
    return false;
  }
  EngineFree(m_unwrapped);
  m_unwrapped = unwrapped && unwrapped[0] ? unwrapped : nullptr;
  if (!m_unwrapped) EngineFree(unwrapped);
  return true;
}
