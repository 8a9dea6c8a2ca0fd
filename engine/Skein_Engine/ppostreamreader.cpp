/*
 * Tests the bytes left before touching the stream, and latches the first failure in a flag that
 * turns later calls into plain refusals. The number reads zero their output first, so a caller
 * that ignores the result still gets a defined value.
 */
#include "engine/Skein_Engine/ppostreamreader.h"

#include <cstring>

#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/system/zfatalhooksite.h"
#include "engine/system/zsyscom.h"

PpoStreamReader_t::PpoStreamReader_t(SerialInfo_t* stream, const char* fileName)
    : m_stream(stream), m_fileName(fileName ? fileName : "") {}

s64 PpoStreamReader_t::Remaining() const { return m_stream->GetBuffer() ? m_stream->GetFreeSize() : 0; }

bool PpoStreamReader_t::Fail(const char* what) {
  if (m_failed) return false;
  m_failed = true;
  ScriptHostPrint("Stop! Damaged .ppo image '%s' (%s)\n", m_fileName, what);
  CallFatalErrorHookAt({ZSRC, what});
  return false;
}

// Divides instead of multiplying, so a huge count cannot overflow: 10 bytes left and records of 4
// give 10 / 4 = 2, and a count of 3 fails. A record size of 0 passes, which lets a zero-length
// Bytes through.
bool PpoStreamReader_t::Expect(u64 count, u64 recordSize, const char* what) {
  if (m_failed) return false;
  s64 remaining = Remaining();
  if (remaining < 0 || (recordSize && count > u64(remaining) / recordSize)) return Fail(what);
  return true;
}

bool PpoStreamReader_t::U32(u32& out) {
  out = 0;
  if (!Expect(1, 4, "field past the end")) return false;
  m_stream->ReadUInt(out);
  return true;
}

bool PpoStreamReader_t::U16(u16& out) {
  out = 0;
  if (!Expect(1, 2, "field past the end")) return false;
  m_stream->ReadUShort(out);
  return true;
}

bool PpoStreamReader_t::Float(float& out) {
  out = 0.0f;
  if (!Expect(1, 4, "field past the end")) return false;
  m_stream->ReadFloat(out);
  return true;
}

bool PpoStreamReader_t::Bytes(void* out, u32 n) {
  if (!Expect(1, n, "data past the end")) return false;
  m_stream->ReadData(out, s32(n));
  return true;
}

bool PpoStreamReader_t::Text(std::string& out) {
  out.clear();
  if (m_failed) return false;
  s64 remaining = Remaining();
  // The terminator must be found within the remaining bytes first, because ReadCStrInPlace is
  // given no limit.
  const void* nul = remaining > 0 ? memchr(m_stream->GetCursor(), 0, size_t(remaining)) : nullptr;
  if (!nul) return Fail("text without end");
  const char* text = nullptr;
  m_stream->ReadCStrInPlace(text);
  out = text ? text : "";
  return true;
}
