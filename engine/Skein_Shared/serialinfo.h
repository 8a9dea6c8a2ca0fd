// The script engine's byte stream over a memory buffer, and the stream interface through which
// compiled images are read and values, objects and processes are written and read. Every value is
// little-endian: 16-bit values take 2 bytes, integers, floats and booleans 4, texts their characters
// and a NUL. Save-game adapters derive from it and replace the reads or writes.
#pragma once

#include "engine/zstdlib/ztypes.h"

class zstring;

class SerialInfo_t {
 public:
  SerialInfo_t() = default;
  SerialInfo_t(const SerialInfo_t&) = delete;
  SerialInfo_t& operator=(const SerialInfo_t&) = delete;

  // Frees an allocated buffer; an attached one stays with its owner.
  virtual ~SerialInfo_t();
  virtual u8* GetCursor();
  // Moves the position on; the next access checks the bound.
  virtual void Advance(s32 n);
  // A new owned buffer of n bytes. Its last byte is never used: a stream that is to hold n bytes of
  // data is allocated with at least n + 1.
  virtual void Allocate(s32 n);
  virtual u8* GetBuffer();
  // Uses the caller's buffer, all n bytes of it; the stream never frees it.
  virtual void Attach(void* buffer, s32 n);
  virtual s32 GetBufferSize();
  virtual s32 GetUsedSize();
  virtual s32 GetFreeSize();

  virtual void WriteShort(s16 v);
  virtual void WriteUShort(u16 v);
  virtual void WriteInt(s32 v);
  virtual void WriteUInt(u32 v);
  virtual void WriteBool(bool v);
  virtual void WriteFloat(float v);
  // The characters up to the first NUL, then a NUL. The second form serves image container names;
  // both take the engine string.
  virtual void WriteString(const zstring& s);
  virtual void WriteString2(const zstring& s);
  virtual void WriteCStr(const char* text);
  // n bytes; n zero bytes when the source is null.
  virtual void WriteData(const void* source, s32 n);

  virtual void ReadBool(bool& out);
  // out points at the text inside the buffer; the position moves past its NUL. A text without a NUL
  // before the limit is refused like any access past the limit (out is then null).
  virtual void ReadCStrInPlace(const char*& out);
  virtual void ReadShort(s16& out);
  virtual void ReadUShort(u16& out);
  virtual void ReadInt(s32& out);
  virtual void ReadUInt(u32& out);
  virtual void ReadFloat(float& out);
  virtual void ReadString(zstring& s);
  virtual void ReadString2(zstring& s);
  virtual void ReadData(void* destination, s32 n);
  // Position := start + offset.
  virtual void Seek(s32 offset);

 protected:
  // True when k more bytes fit before the limit; else calls the fatal-error hook.
  bool CheckRoom(s64 k);
  // Length of the text at the position when its NUL lies before the limit; -1 (and the hook)
  // otherwise.
  s64 CheckText();
  void PutBytes(const void* data, s32 n);
  bool GetBytes(void* out, s32 n);
  void PutText(const char* text);
  const char* GetText();
  template <class T>
  void PutValue(T bits) {
    u8 bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = u8(bits >> (8 * i));
    PutBytes(bytes, s32(sizeof(T)));
  }
  template <class T>
  T GetValue() {
    u8 bytes[sizeof(T)];
    GetBytes(bytes, s32(sizeof(T)));
    T bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits = T(bits | T(T(bytes[i]) << (8 * i)));
    return bits;
  }

  u8* m_start = nullptr;
  // Position and limit are kept as offsets from the start, so an Advance past the end is harmless.
  s64 m_position = 0;
  s64 m_limit = 0;
  s32 m_size = 0;
  bool m_attached = false;
};
