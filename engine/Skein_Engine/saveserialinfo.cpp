/*
 * Passes each write of the stream interface straight to the save game's writer, so code that
 * stores into a memory stream can store into a save game too. Nothing is buffered here: values
 * reach m_writer in call order, and it must be set before the first write. Reads are reported as
 * failures, and those with a number, flag, pointer or byte output also clear it, so the caller
 * does not go on with uninitialised data.
 */
#include "engine/Skein_Engine/saveserialinfo.h"

#include <cstring>
#include <vector>

#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

// Reserves no memory; only the size is noted, since the bytes go to the writer.
void SaveSerialInfo_t::Allocate(s32 n) {
  m_start = nullptr;
  m_position = m_limit = 0;
  m_size = n;
}

void SaveSerialInfo_t::WriteShort(s16 v) { m_writer->Write(v); }

void SaveSerialInfo_t::WriteUShort(u16 v) { m_writer->Write(v); }

void SaveSerialInfo_t::WriteInt(s32 v) { m_writer->Write(v); }

// The cast keeps all 32 bits, so 0xFFFFFFFF is handed over as -1 and reads back unsigned as the
// same number.
void SaveSerialInfo_t::WriteUInt(u32 v) { m_writer->Write(s32(v)); }

void SaveSerialInfo_t::WriteBool(bool v) { m_writer->Write(u8(v ? 1 : 0)); }

void SaveSerialInfo_t::WriteFloat(float v) { m_writer->Write(v); }

void SaveSerialInfo_t::WriteString(const zstring& s) { m_writer->Write(s.c_str()); }

void SaveSerialInfo_t::WriteString2(const zstring& s) { m_writer->Write(s.c_str()); }

void SaveSerialInfo_t::WriteCStr(const char* text) { m_writer->Write(text); }

void SaveSerialInfo_t::WriteData(const void* source, s32 n) {
  // Checked before the conversion to size_t below, where a negative count would become a huge one.
  if (n <= 0) return;
  if (source) {
    m_writer->WriteBytes(source, u32(n));
    return;
  }
  // As on a memory stream, no source writes zeros.
  std::vector<u8> zeros(size_t(n), 0);
  m_writer->WriteBytes(zeros.data(), u32(n));
}

// Reads are refused --------------------------------------------------------------------------------

void SaveSerialInfo_t::ReadBool(bool& out) {
  out = false;
  Z_FAIL("a save stream is only written");
}

void SaveSerialInfo_t::ReadCStrInPlace(const char*& out) {
  out = nullptr;
  Z_FAIL("a save stream is only written");
}

void SaveSerialInfo_t::ReadShort(s16& out) {
  out = 0;
  Z_FAIL("a save stream is only written");
}

void SaveSerialInfo_t::ReadUShort(u16& out) {
  out = 0;
  Z_FAIL("a save stream is only written");
}

void SaveSerialInfo_t::ReadInt(s32& out) {
  out = 0;
  Z_FAIL("a save stream is only written");
}

void SaveSerialInfo_t::ReadUInt(u32& out) {
  out = 0;
  Z_FAIL("a save stream is only written");
}

void SaveSerialInfo_t::ReadFloat(float& out) {
  out = 0.0f;
  Z_FAIL("a save stream is only written");
}

// Unlike the numeric reads, the string reads leave the caller's string as it was.
void SaveSerialInfo_t::ReadString(zstring&) { Z_FAIL("a save stream is only written"); }

void SaveSerialInfo_t::ReadString2(zstring&) { Z_FAIL("a save stream is only written"); }

void SaveSerialInfo_t::ReadData(void* destination, s32 n) {
  if (destination && n > 0) memset(destination, 0, size_t(n));
  Z_FAIL("a save stream is only written");
}

void SaveSerialInfo_t::Reserved(s32) { Z_FAIL("the reserved operation is not called"); }
