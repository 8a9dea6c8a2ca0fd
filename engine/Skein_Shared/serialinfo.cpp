/*
 * Moves bytes between a caller's values and one memory buffer, with a single position shared by
 * reading and writing. Writes end in PutBytes; reads end in GetBytes or GetText, and these check
 * the limit before touching memory. A refused access leaves the position where it was, and a
 * refused number reads as 0. A buffer comes from Allocate or Attach first, and Seek(0) goes
 * between writing data and reading it back.
 */
#include "engine/Skein_Shared/serialinfo.h"

#include <bit>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

SerialInfo_t::~SerialInfo_t() {
  if (!m_attached) EngineFree(m_start);
}

u8* SerialInfo_t::GetCursor() { return m_start + m_position; }

void SerialInfo_t::Advance(s32 n) { m_position += n; }

void SerialInfo_t::Allocate(s32 n) {
  if (!m_attached) EngineFree(m_start);
  m_start = n > 0 ? static_cast<u8*>(EngineAlloc(size_t(n))) : nullptr;
  m_position = 0;
  // Allocate(16) therefore holds 15 bytes of data, while GetBufferSize answers 16; an attached
  // buffer of 16 holds all 16.
  m_limit = m_start ? n - 1 : 0;
  m_size = n;
  m_attached = false;
}

u8* SerialInfo_t::GetBuffer() { return m_start; }

void SerialInfo_t::Attach(void* buffer, s32 n) {
  if (!m_attached) EngineFree(m_start);
  m_start = static_cast<u8*>(buffer);
  m_position = 0;
  m_limit = buffer && n > 0 ? n : 0;
  m_size = n;
  m_attached = true;
}

s32 SerialInfo_t::GetBufferSize() { return m_size; }

s32 SerialInfo_t::GetUsedSize() { return s32(m_position); }

s32 SerialInfo_t::GetFreeSize() { return s32(m_limit - m_position); }

bool SerialInfo_t::CheckRoom(s64 k) {
  // The sum is 64-bit, so adding a 32-bit count does not wrap it. Zero bytes at the very limit
  // still fit.
  return Z_CHECK(m_position >= 0 && k >= 0 && m_position + k <= m_limit);
}

s64 SerialInfo_t::CheckText() {
  if (m_position >= 0 && m_position < m_limit) {
    const void* nul = memchr(m_start + m_position, 0, size_t(m_limit - m_position));
    if (nul) return static_cast<const u8*>(nul) - (m_start + m_position);
  }
  Z_FAIL("a terminated text lies at the stream's position");
  return -1;
}

void SerialInfo_t::PutBytes(const void* data, s32 n) {
  // All or nothing: a refused write stores no part of the data. The zero-size case returns before
  // memcpy could see a null buffer.
  if (!CheckRoom(n) || n == 0) return;
  if (data) {
    memcpy(m_start + m_position, data, size_t(n));
  } else {
    memset(m_start + m_position, 0, size_t(n));
  }
  m_position += n;
}

bool SerialInfo_t::GetBytes(void* out, s32 n) {
  if (!CheckRoom(n)) {
    // Zeroed so that GetValue builds 0 from a refused read instead of using unset bytes.
    memset(out, 0, size_t(n > 0 ? n : 0));
    return false;
  }
  if (n == 0) return true;
  memcpy(out, m_start + m_position, size_t(n));
  m_position += n;
  return true;
}

void SerialInfo_t::PutText(const char* text) {
  if (!text) text = "";
  PutBytes(text, s32(strlen(text) + 1));
}

// The text is not copied, so the pointer lives only as long as the buffer. For "abc" CheckText
// answers 3 and the position moves 4.
const char* SerialInfo_t::GetText() {
  s64 n = CheckText();
  if (n < 0) return nullptr;
  const char* text = reinterpret_cast<const char*>(m_start + m_position);
  m_position += n + 1;
  return text;
}

void SerialInfo_t::WriteShort(s16 v) { PutValue(u16(v)); }

void SerialInfo_t::WriteUShort(u16 v) { PutValue(v); }

void SerialInfo_t::WriteInt(s32 v) { PutValue(u32(v)); }

void SerialInfo_t::WriteUInt(u32 v) { PutValue(v); }

void SerialInfo_t::WriteBool(bool v) { PutValue(u32(v ? 1 : 0)); }

// The bit pattern is stored, so a float survives exactly: 1.0 is 0x3F800000 and goes out as 00 00
// 80 3F.
void SerialInfo_t::WriteFloat(float v) { PutValue(std::bit_cast<u32>(v)); }

void SerialInfo_t::WriteString(const zstring& s) { PutText(s.c_str()); }

void SerialInfo_t::WriteString2(const zstring& s) { PutText(s.c_str()); }

void SerialInfo_t::WriteCStr(const char* text) { PutText(text); }

void SerialInfo_t::WriteData(const void* source, s32 n) { PutBytes(source, n); }

void SerialInfo_t::ReadBool(bool& out) { out = GetValue<u32>() != 0; }

void SerialInfo_t::ReadCStrInPlace(const char*& out) { out = GetText(); }

void SerialInfo_t::ReadShort(s16& out) { out = s16(GetValue<u16>()); }

void SerialInfo_t::ReadUShort(u16& out) { out = GetValue<u16>(); }

void SerialInfo_t::ReadInt(s32& out) { out = s32(GetValue<u32>()); }

void SerialInfo_t::ReadUInt(u32& out) { out = GetValue<u32>(); }

void SerialInfo_t::ReadFloat(float& out) { out = std::bit_cast<float>(GetValue<u32>()); }

void SerialInfo_t::ReadString(zstring& s) {
  const char* text = GetText();
  s = text ? text : "";
}

void SerialInfo_t::ReadString2(zstring& s) {
  const char* text = GetText();
  s = text ? text : "";
}

void SerialInfo_t::ReadData(void* destination, s32 n) { GetBytes(destination, n); }

void SerialInfo_t::Seek(s32 offset) { m_position = offset; }
