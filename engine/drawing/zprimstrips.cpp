/*
 * Walks the strips of an index block: m_at is the word position of the next length and m_left the
 * strips still to come, and Next moves both on only after NextFits has passed.
 */
#include "engine/drawing/zprimstrips.h"

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"

ZPrimStrips::ZPrimStrips(const u8* block, u32 words) : m_block(block), m_words(block ? words : 0) {
  if (m_words) m_left = LoadLE16(m_block);
}

bool ZPrimStrips::NextFits() const {
  // Testing m_at first keeps the subtraction from wrapping. With 5 words and m_at 1, a length of
  // up to 3 fits.
  return m_at < m_words && LoadLE16(m_block + 2 * m_at) <= m_words - m_at - 1;
}

bool ZPrimStrips::Next(const u8** indices, u32* length) {
  if (!m_left) return false;
  bool fits = NextFits();
  if (!Z_CHECK(fits)) {
    m_left = 0;
    return false;
  }
  *length = LoadLE16(m_block + 2 * m_at);
  *indices = m_block + 2 * (m_at + 1);
  m_at += 1 + *length;
  --m_left;
  return true;
}

ZPrimStrips::Finding ZPrimStrips::FindDamage(const u8* block, u32 words, u32 vertexCount) {
  ZPrimStrips strips(block, words);
  const u8* indices = nullptr;
  u32 length = 0;
  for (u32 strip = 0; strips.m_left; ++strip) {
    // Tested ahead of Next, which would raise a failed check for the same damage.
    if (!strips.NextFits()) return {Damage::PastBlock, strip};
    strips.Next(&indices, &length);
    for (u32 i = 0; i < length; ++i) {
      if (Index(indices, i) >= vertexCount) return {Damage::PastVertices, strip};
    }
  }
  return {};
}

u16 ZPrimStrips::Index(const u8* indices, u32 i) { return LoadLE16(indices + 2 * i); }

u32 ZPrimStrips::RunLength(const u8* indices, u32 first, u32 length) {
  // Starting one past first makes every run at least 1 long, so ForEachStripRun always advances.
  u32 end = first + 1;
  while (end < length && Index(indices, end) != Index(indices, end - 1)) ++end;
  return end - first;
}
