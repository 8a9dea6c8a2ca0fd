// Reading and writing texture records. A record is read only as far as the block it lies in: every
// word, the name and each level are checked to fit before they are taken, and a level must hold all
// the texels (or blocks) of its size, so a damaged record fails with an error instead of leaving a
// texture that reads past its data.
#include <cstring>

#include "engine/drawing/_wintel/renderd3d/ztexturebase.h"
#include "engine/drawing/_wintel/renderd3d/ztexturepaln.h"
#include "engine/system/zsyscom.h"

namespace {

constexpr size_t HeaderWords = 7;
// Width and height share one header word, 16 bits each, and the width is read back signed, so this
// is the largest side that survives.
constexpr s32 MaxSide = 0x7FFF;

u32 Swapped(u32 word, bool bigEndian) { return bigEndian ? __builtin_bswap32(word) : word; }

// Reads texture records word by word within their block.
struct RecordReader {
  // The position never passes size, so size - at cannot wrap below zero. ReadRecord keeps this
  // true when it moves the position itself.
  const u8* data;
  size_t size;
  size_t at = 0;
  bool bigEndian;

  bool Word(u32& value) {
    // A failed read leaves the position on the word that was cut short, which is the offset the
    // error then reports.
    if (size - at < 4) return false;
    memcpy(&value, data + at, 4);
    value = Swapped(value, bigEndian);
    at += 4;
    return true;
  }
};

u8* PutWord(u8* dst, u32 word, bool bigEndian) {
  word = Swapped(word, bigEndian);
  // Copied bytewise because the name before the level words can have any length, so dst need not
  // be aligned.
  memcpy(dst, &word, 4);
  return dst + 4;
}

s32 HalfSide(s32 side) { return side >= 2 ? side / 2 : 1; }

}  // namespace

// The 0 lets ReadRecord return this call directly; no good record ends at 0, since its header
// alone takes 28 bytes.
size_t ZTextureBase::ReportDamaged(const char* source, size_t offset, const char* what) {
  ZLOG("ERROR: %s: damaged texture record at offset %zu: %s\n", source, offset, what);
  return 0;
}

std::unique_ptr<ZTextureBase> MakeTextureOfTag(u32 tag) {
  switch (tag) {
    case TEXTAG_RGBA:
      return std::make_unique<ZTextureRGBA>();
    case TEXTAG_DXT1:
      return std::make_unique<ZTextureDXT1>();
    case TEXTAG_DXT3:
      return std::make_unique<ZTextureDXT3>();
    case TEXTAG_PALN:
      return std::make_unique<ZTexturePALN>();
    case TEXTAG_PALO:
      return std::make_unique<ZTexturePALO>();
    // TEXTAG_EMBM has no class here and also ends up null.
    default:
      return nullptr;
  }
}

int MipLevelCount(s32 width, s32 height, bool withMips) {
  if (!withMips) return 1;
  int levels = 1;
  // Follows the longer side down to 1: 64x16 counts 64, 32, 16, 8, 4, 2, 1, which is seven levels.
  for (s32 side = width > height ? width : height; side > 1; side /= 2) ++levels;
  return levels;
}

// Existing levels are dropped, not kept up to n; a negative n leaves none.
void ZTextureBase::SetLevelCount(int n) { m_levels.assign(size_t(n > 0 ? n : 0), ZTextureLevel{}); }

void ZTextureBase::SetLevel(const void* data, u32 size, s32 width, s32 height, int n) {
  ZTextureLevel& level = m_levels[size_t(n)];
  const u8* bytes = static_cast<const u8*>(data);
  level.data.assign(bytes, bytes + (bytes ? size : 0));
  level.size = size;
  level.width = width;
  level.height = height;
}

void ZTextureBase::SetSize(s32 width, s32 height, bool withMips) {
  m_width = width;
  m_height = height;
  SetLevelCount(MipLevelCount(width, height, withMips));
}

// Must add up exactly what WriteRecord emits, because the caller sizes the buffer from it. One 4x4
// RGBA level named "sky" takes 28 + 4 + 4 + 64 = 100 bytes.
size_t ZTextureBase::GetRecordSize() const {
  size_t total = HeaderWords * 4 + m_name.size() + 1;
  for (const ZTextureLevel& level : m_levels) total += 4 + level.size;
  return total + TrailerBytes();
}

u8* ZTextureBase::WriteRecord(u8* dst, bool bigEndian) const {
  const u32 header[HeaderWords] = {m_tag,
                                   m_index,
                                   u32(m_width) << 16 | (u32(m_height) & 0xFFFF),
                                   u32(m_levels.size()),
                                   m_flags,
                                   m_headerWord5,
                                   m_headerWord6};
  for (u32 word : header) dst = PutWord(dst, word, bigEndian);
  memcpy(dst, m_name.c_str(), m_name.size() + 1);
  dst += m_name.size() + 1;
  for (const ZTextureLevel& level : m_levels) {
    dst = PutWord(dst, level.size, bigEndian);
    if (level.size) memcpy(dst, level.data.data(), level.size);
    dst += level.size;
  }
  return WriteTrailer(dst);
}

size_t ZTextureBase::ReadRecord(const u8* src, size_t size, bool bigEndian, const char* source) {
  // A null src counts as an empty block and fails at the first header word.
  RecordReader in{src, src ? size : 0, 0, bigEndian};
  u32 header[HeaderWords];
  for (u32& word : header)
    if (!in.Word(word)) return ReportDamaged(source, in.at, "header cut short");
  Z_CHECK(header[0] == m_tag);
  // The shift keeps the sign, so a stored width of 0x8000 or more turns negative and fails the
  // range check below.
  s32 width = s32(header[2]) >> 16;
  s32 height = s32(header[2] & 0xFFFF);
  if (width < 1 || width > MaxSide || height < 1 || height > MaxSide)
    return ReportDamaged(source, 8, "bad size");
  // Checked before the level vector is allocated, which caps it at 15 entries for the largest
  // side.
  if (header[3] < 1 || header[3] > u32(MipLevelCount(width, height, true)))
    return ReportDamaged(source, 12, "bad level count");
  // The search stops at the end of the block; finding the NUL is what makes building the string
  // from a bare pointer below stay inside it.
  const void* nul = memchr(src + in.at, 0, in.size - in.at);
  if (!nul) return ReportDamaged(source, in.at, "name without end");
  std::string name(reinterpret_cast<const char*>(src + in.at));
  in.at = size_t(static_cast<const u8*>(nul) - src) + 1;

  std::vector<ZTextureLevel> levels(header[3]);
  s32 w = width, h = height;
  for (ZTextureLevel& level : levels) {
    // Word moves the position on, so the offset of the size word is kept for the error messages.
    size_t wordAt = in.at;
    if (!in.Word(level.size)) return ReportDamaged(source, wordAt, "level size cut short");
    // Compared with the bytes left rather than by adding to the position, a sum that a huge size
    // could overflow where size_t is 32 bits.
    if (level.size > in.size - in.at) return ReportDamaged(source, wordAt, "level runs past the block");
    if (level.size < LevelBytes(w, h)) return ReportDamaged(source, wordAt, "level too small for its size");
    level.width = w;
    level.height = h;
    level.data.assign(src + in.at, src + in.at + level.size);
    in.at += level.size;
    // Sides halve separately and stop at 1, so 8x2 is followed by 4x1, 2x1 and 1x1.
    w = HalfSide(w);
    h = HalfSide(h);
  }
  // Gets the size as arguments because the members still hold the old one. This is the last step
  // that can fail; the base members are replaced only after it, so a damaged record leaves them as
  // they were.
  size_t end = ReadTrailer(src, in.size, in.at, width, height, source);
  if (!end) return 0;
  m_index = header[1];
  m_width = width;
  m_height = height;
  m_flags = header[4];
  m_headerWord5 = header[5];
  m_headerWord6 = header[6];
  m_name = std::move(name);
  m_levels = std::move(levels);
  return end;
}
