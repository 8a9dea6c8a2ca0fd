// The script engine's stream interface over the engine's save-game reader: the counterpart of
// SaveSerialInfo_t, reading what it wrote in the same order. Writing to it is refused.
#pragma once

#include <vector>

#include "engine/Skein_Shared/serialinfo.h"

class ZLoadGame;

class LoadSerialInfo_t : public SerialInfo_t {
 public:
  // The reader is not owned; it has its scripts buffer selected.
  explicit LoadSerialInfo_t(ZLoadGame* reader) : m_reader(reader) {}
  // Frees the texts read in place.
  ~LoadSerialInfo_t() override;

  // The size is only nominal: nothing is allocated.
  void Allocate(s32 n) override;

  // Refused: the fatal-error hook, nothing written.
  void WriteShort(s16 v) override;
  void WriteUShort(u16 v) override;
  void WriteInt(s32 v) override;
  void WriteUInt(u32 v) override;
  void WriteBool(bool v) override;
  void WriteFloat(float v) override;
  void WriteString(const zstring& s) override;
  void WriteString2(const zstring& s) override;
  void WriteCStr(const char* text) override;
  void WriteData(const void* source, s32 n) override;

  void ReadBool(bool& out) override;
  // The text in a block of its own (null for an empty text). Like a text read in place from a memory
  // stream it stays valid as long as the stream, which frees it.
  void ReadCStrInPlace(const char*& out) override;
  void ReadShort(s16& out) override;
  void ReadUShort(u16& out) override;
  void ReadInt(s32& out) override;
  void ReadUInt(u32& out) override;
  void ReadFloat(float& out) override;
  // A text of any length the save game holds, with no buffer of fixed size in between; a stored
  // length past the saved data reads as an empty text (the reader then stands at the buffer's end).
  void ReadString(zstring& s) override;
  void ReadString2(zstring& s) override;
  void ReadData(void* destination, s32 n) override;

  ZLoadGame* GetReader() const { return m_reader; }

 private:
  ZLoadGame* m_reader;
  std::vector<char*> m_texts;
};
