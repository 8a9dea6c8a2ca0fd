// The script engine's stream interface over the engine's save-game writer: everything the script
// engine saves (process records, values, objects) goes through the same code as a memory stream,
// but is laid out by the writer (booleans take one byte, texts carry their length in front).
//
// The adapter holds no data of its own: the buffer operations of the memory stream answer for an
// empty stream, and reading from it is refused.
#pragma once

#include "engine/Skein_Shared/serialinfo.h"

class ZSaveGame;

class SaveSerialInfo_t : public SerialInfo_t {
 public:
  // The writer is not owned; it has its scripts buffer selected.
  explicit SaveSerialInfo_t(ZSaveGame* writer) : m_writer(writer) {}

  // The size is only nominal: nothing is allocated and nothing bounds what is written.
  void Allocate(s32 n) override;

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

  // Refused: the fatal-error hook; outputs are cleared.
  void ReadBool(bool& out) override;
  void ReadCStrInPlace(const char*& out) override;
  void ReadShort(s16& out) override;
  void ReadUShort(u16& out) override;
  void ReadInt(s32& out) override;
  void ReadUInt(u32& out) override;
  void ReadFloat(float& out) override;
  void ReadString(zstring& s) override;
  void ReadString2(zstring& s) override;
  void ReadData(void* destination, s32 n) override;
  // A further operation of the writer's adapter that no caller may use.
  virtual void Reserved(s32 value);

  ZSaveGame* GetWriter() const { return m_writer; }

 private:
  ZSaveGame* m_writer;
};
