// The player profile is one 1,024-byte record written and read part by part. CProfileBuffer is
// the bounded little-endian cursor over one part's slice of that record; CProfileSubClass is the
// base of every saved part.
//
// The cursor's one failure rule: an operation that would pass the slice's end sets the error flag,
// answers false and changes nothing (neither the position nor the destination). Later operations
// that fit still run, so a part writes or reads all its fields and tests the flag once at the end.
//
// Every part writes its version first. On load a part reads the version and then the fields of that
// version's layout; an unknown version is logged, leaves the part's fields as they were and still
// answers true (only an overflow makes a load fail).
#pragma once

#include "engine/zstdlib/ztypes.h"

class CProfileBuffer {
 public:
  // Size, position and data 0; the error flag stays as it is.
  void Clear();
  // Points the cursor at size bytes from data (not owned), at position 0, with the error cleared.
  void Attach(u8* data, s32 size);

  // Writers: append at the position and advance. 4-byte values as their little-endian bytes,
  // 1-byte values as the low byte. False, with the error flag set, when the value does not fit.
  bool PutInt(s32 value) { return Put32(u32(value)); }
  bool PutUInt(u32 value) { return Put32(value); }
  bool PutByte(u8 value) { return Put8(value); }
  bool PutChar(char value) { return Put8(u8(value)); }
  bool PutBool(bool value) { return Put8(value ? 1 : 0); }

  // Readers: copy from the position into *out and advance; *out is untouched on failure. A float
  // is taken bit for bit; a stored bool byte reads true when it is not 0.
  bool GetInt(s32* out);
  bool GetUInt(u32* out);
  bool GetFloat(float* out);
  bool GetByte(u8* out);
  bool GetChar(char* out);
  bool GetBool(bool* out);
  // n bytes; a negative n or one past the remaining bytes copies nothing.
  bool GetData(void* out, s32 n);

  s32 GetSize() const { return m_size; }
  s32 GetPosition() const { return m_position; }
  bool HasError() const { return m_error != 0; }

 private:
  // True when width more bytes fit; sets the error flag otherwise.
  bool Fits(s64 width);
  bool Put32(u32 value);
  bool Put8(u8 value);

  s32 m_size = 0;
  s32 m_position = 0;
  u8* m_data = nullptr;
  u8 m_error = 0;
};

class CProfileSubClass {
 public:
  // The base writes the version as a 4-byte integer (logging when it was never set) and reads it
  // back; every part overrides both, writing or reading its version first.
  virtual bool PutDataIntoBuffer(CProfileBuffer* buffer);
  virtual bool TakeDataOutOfBuffer(CProfileBuffer* buffer);
  virtual ~CProfileSubClass() = default;

  // The version last written or read; 0 before either.
  s32 GetVersion() const { return m_version; }

 protected:
  s32 m_version = 0;
};
