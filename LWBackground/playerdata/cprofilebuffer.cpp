// The profile cursor and the base of the profile parts.
#include "LWBackground/cprofilebuffer.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"

// With size and position both 0, Fits refuses even a single byte, so the null data pointer is
// neither read nor written until Attach supplies a new slice.
void CProfileBuffer::Clear() {
  m_size = 0;
  m_position = 0;
  m_data = nullptr;
}

void CProfileBuffer::Attach(u8* data, s32 size) {
  m_data = data;
  m_size = size;
  m_position = 0;
  m_error = 0;
}

bool CProfileBuffer::Fits(s64 width) {
  // 64-bit sums: neither a huge width nor a negative size can wrap into a pass.
  if (width < 0 || s64(m_position) + width > s64(m_size)) {
    // The flag is sticky: a later field that fits does not lower it, only Attach does. With 128
    // bytes and the position at 126, a 4-byte value is refused because 130 passes 128, while a
    // single byte still goes in.
    m_error = 1;
    return false;
  }
  return true;
}

bool CProfileBuffer::Put32(u32 value) {
  if (!Fits(4)) return false;
  StoreLE32(m_data + m_position, value);
  m_position += 4;
  return true;
}

bool CProfileBuffer::Put8(u8 value) {
  if (!Fits(1)) return false;
  m_data[m_position++] = value;
  return true;
}

bool CProfileBuffer::GetUInt(u32* out) {
  if (!Fits(4)) return false;
  *out = LoadLE32(m_data + m_position);
  m_position += 4;
  return true;
}

bool CProfileBuffer::GetInt(s32* out) {
  u32 word;
  if (!GetUInt(&word)) return false;
  *out = s32(word);
  return true;
}

bool CProfileBuffer::GetFloat(float* out) {
  if (!Fits(4)) return false;
  *out = LoadLEFloat(m_data + m_position);
  m_position += 4;
  return true;
}

bool CProfileBuffer::GetByte(u8* out) {
  if (!Fits(1)) return false;
  *out = m_data[m_position++];
  return true;
}

bool CProfileBuffer::GetChar(char* out) {
  u8 byte;
  if (!GetByte(&byte)) return false;
  *out = char(byte);
  return true;
}

bool CProfileBuffer::GetBool(bool* out) {
  u8 byte;
  if (!GetByte(&byte)) return false;
  *out = byte != 0;
  return true;
}

bool CProfileBuffer::GetData(void* out, s32 n) {
  if (!Fits(n)) return false;
  // A zero count passes Fits even after Clear, and memcpy must not be given a null pointer even
  // for no bytes.
  if (n > 0) memcpy(out, m_data + m_position, size_t(n));
  m_position += n;
  return true;
}

bool CProfileSubClass::PutDataIntoBuffer(CProfileBuffer* buffer) {
  // The log does not stop the write: a version of 0 still goes into the record.
  if (m_version == 0) ZLOG("PutDataIntoBuffer, Version not initialized");
  return buffer->PutInt(m_version);
}

bool CProfileSubClass::TakeDataOutOfBuffer(CProfileBuffer* buffer) { return buffer->GetInt(&m_version); }
