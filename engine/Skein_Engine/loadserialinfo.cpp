/*
 * Lets script objects be restored from a save game by passing each typed read on to the engine's
 * reader. The reader keeps the position, so reads must come in the order of the writes. Texts
 * arrive in blocks the reader allocates: ReadString copies and frees its block at once, while
 * ReadCStrInPlace hands it out and notes it in m_texts for the destructor.
 */
#include "engine/Skein_Engine/loadserialinfo.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

LoadSerialInfo_t::~LoadSerialInfo_t() {
  for (char* text : m_texts) EngineFree(text);
}

void LoadSerialInfo_t::Allocate(s32 n) {
  m_start = nullptr;
  m_position = m_limit = 0;
  m_size = n;
}

// Writes are refused -------------------------------------------------------------------------------

void LoadSerialInfo_t::WriteShort(s16) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteUShort(u16) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteInt(s32) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteUInt(u32) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteBool(bool) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteFloat(float) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteString(const zstring&) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteString2(const zstring&) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteCStr(const char*) { Z_FAIL("a load stream is only read"); }

void LoadSerialInfo_t::WriteData(const void*, s32) { Z_FAIL("a load stream is only read"); }

// Reads ------------------------------------------------------------------------------------------

void LoadSerialInfo_t::ReadBool(bool& out) {
  u8 value = 0;
  m_reader->Read(&value);
  out = value != 0;
}

void LoadSerialInfo_t::ReadCStrInPlace(const char*& out) {
  char* text = nullptr;
  m_reader->Read(&text);
  if (text) m_texts.push_back(text);
  out = text;
}

void LoadSerialInfo_t::ReadShort(s16& out) { m_reader->Read(&out); }

void LoadSerialInfo_t::ReadUShort(u16& out) { m_reader->Read(&out); }

void LoadSerialInfo_t::ReadInt(s32& out) { m_reader->Read(&out); }

// The value passes through a signed integer with its bits kept: a stored -1 comes back as
// 4294967295.
void LoadSerialInfo_t::ReadUInt(u32& out) {
  s32 value = 0;
  m_reader->Read(&value);
  out = u32(value);
}

void LoadSerialInfo_t::ReadFloat(float& out) { m_reader->Read(&out); }

// A null block becomes the empty text, so the previous content of s never survives the read.
void LoadSerialInfo_t::ReadString(zstring& s) {
  char* text = nullptr;
  m_reader->Read(&text);
  s = text ? text : "";
  EngineFree(text);
}

void LoadSerialInfo_t::ReadString2(zstring& s) { ReadString(s); }

// The test must precede the cast, which would turn a count of -1 into 4294967295 bytes.
void LoadSerialInfo_t::ReadData(void* destination, s32 n) {
  if (n > 0) m_reader->ReadBytes(destination, u32(n));
}
