// Builds and edits data blocks. The writer's buffer always holds a complete block: the header word
// (kept up to date), the entries and the end tag.
//
// Each write puts one entry at the cursor and moves the cursor past it: at the end tag the entry is
// appended (the end tag follows it), over an existing entry it replaces that entry, the rest of the
// block moving when the sizes differ. A write that does not fit replaces the buffer by a larger one
// from the memory system and frees the old one there, so the buffer a writer starts with must come
// from EngineAlloc. The buffer belongs to the caller: GetBlock gives the current one, to be freed
// with EngineFree.
#pragma once

#include "engine/zstdlib/dblk.h"

class zstring;

class DBLKWriter : public DBLK {
 public:
  enum class Over {
    NewBlock,       // writes an empty block (header and end tag) into the buffer
    ExistingBlock,  // edits the block the buffer holds, cursor on its first entry
  };
  // capacity: the buffer's size in bytes. A null buffer makes the writer allocate one.
  DBLKWriter(void* buffer, u32 capacity, Over over = Over::NewBlock);

  void* GetBlock() const { return m_buffer; }
  u32 GetBlockSize() const { return m_size + 4; }
  u32 GetCapacity() const { return m_capacity; }

  void WriteDouble(double value);
  void WriteFloat(float value);
  // A FLOAT entry of the first value, each further value a FLOAT array element after it; nothing for
  // a count of 0.
  void WriteFloatArray(const float* values, int count);
  void WriteLong(s32 value);
  // The same for LONG entries.
  void WriteLongArray(const s32* values, int count);
  void WriteBool(bool value);  // a LONG of 0 or 1
  void WriteGeomRef(u32 ref);
  void WriteMsg(u32 message);
  void WriteSndRef(u32 ref);
  void WriteString(const char* text);
  void WriteString(const zstring& text);
  // A text under a tag of the caller's choice (FILE, or a STRING array element).
  void WriteText(u8 tag, const char* text);
  // A length-prefixed payload (DATA, GEOMREFTAB or SCRIPT): the length word L = size + 4, then the
  // bytes. For SCRIPT the bytes are the nested block's entries and L its header word.
  void WritePayload(u8 tag, const void* data, u32 size);
  // A length-prefixed entry with no payload (L = 4).
  void WriteEmpty(u8 tag) { WritePayload(tag, nullptr, 0); }
  void WriteGroup();
  // Removes count bytes at offset (from the first entry) from the block; the end tag stays.
  void RemoveBytes(u32 offset, u32 count);

  // The largest block the header's 24-bit size can describe.
  static constexpr u32 MaxBlockSize = 0xFFFFFF;

 private:
  // Makes the entry at the cursor entrySize bytes long (appending before the end tag when the cursor
  // is on it) and returns it.
  u8* PlaceEntry(u32 entrySize);
  void Reserve(u32 blockSize);
  void WriteWord(u8 tag, u32 value);
  void WriteFloatTagged(u8 tag, float value);

  u8* m_buffer = nullptr;
  u32 m_capacity = 0;
};
