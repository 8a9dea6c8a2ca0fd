// The save-game reader: reads one part file of a slot back (ZSaveGame describes the format),
// checks it against its checksum and the file, inflates it into a block of the size the part declares and
// rebuilds its directory, so that readers can select a buffer by its type and read its values in the order
// they were written.
//
// Nothing read may reach outside the part: a read past the end of a buffer yields zeros (a null
// string, a null pointer) and marks the reader as failed, which the caller can ask.
//
// Typed reads of values are inline: while the current buffer holds the value whole they copy it
// and move the cursor on; ReadRecord does so for the fields of a whole record at once. The class is final, so
// that calls through a reader pointer reach them without a table lookup.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/ztypes.h"

class ZLoadGame final {
 public:
  // The largest part a reader accepts, in bytes uncompressed.
  static constexpr u32 MaxPartSize = 64u << 20;

  ZLoadGame();
  ZLoadGame(const ZLoadGame&) = delete;
  ZLoadGame& operator=(const ZLoadGame&) = delete;
  virtual ~ZLoadGame();

  virtual void SetPartRange(int first, int last);
  // Reads the slot's part file; false, with an error logged for a damaged one, when it is missing,
  // unreadable or does not hold a whole part. A failed load leaves the reader without buffers.
  virtual bool Load(int slot, int part);
  // Makes a buffer current; a type the part does not hold is a broken save game (fatal-error hook).
  virtual void SelectBuffer(int type);
  // The address of the next bytes inside the loaded part, which then count as read; returns the
  // new position. Null when fewer bytes are left.
  virtual u32 GetDataPointer(const void** out, u32 length);
  virtual void ReadInt32(s32* out) { ReadValue(out); }
  // Copies the next bytes of the current buffer; past its end the rest reads as zeros.
  virtual u32 ReadBytes(void* dst, u32 length);
  // The forms ZSaveGame writes; each empties the table first.
  virtual void ReadPairTable(SORTLINKREFTAB2* table);
  virtual void ReadSortedTable(SORTLINKREFTAB* table);
  virtual void ReadRefTabRefs(REFTAB* table);
  // Stored records must have as many words as the table's (plain tables only).
  virtual void ReadRefTabRecords(REFTAB* table);
  virtual void ReadBools(bool* f1, bool* f2 = nullptr, bool* f3 = nullptr, bool* f4 = nullptr,
                         bool* f5 = nullptr, bool* f6 = nullptr, bool* f7 = nullptr, bool* f8 = nullptr);
  // Null for a null pointer and for one that cannot be placed in the running scene; an unknown
  // kind calls the fatal-error hook.
  virtual void* ReadPointer();
  virtual bool CheckMarker(u32 marker) { return (void)marker, true; }
  virtual u32 GetPosition();
  virtual void SetPosition(u32 position);
  // The next 32-bit word of the current buffer, left unread; false, with the reader not failed, when
  // fewer bytes are left. A record that grew after saves were written looks for its new part's tag.
  bool PeekWord(u32* word) const;

  virtual void Read(s32* value) { ReadValue(value); }
  virtual void Read(s16* value) { ReadValue(value); }
  virtual void Read(u32* value) { ReadValue(value); }
  virtual void Read(u16* value) { ReadValue(value); }
  virtual void Read(float* value) { ReadValue(value); }
  virtual void Read(s64* value) { ReadValue(value); }
  virtual void Read(u64* value) { ReadValue(value); }
  // A string as the writer stores it, into a new block the caller frees (EngineFree); the length 0
  // gives null, and so does a length the buffer cannot hold.
  virtual void Read(char** text);
  // A string into the caller's room of the capacity (at least 1), cut to fit and always
  // terminated; a null string reads as "".
  virtual void Read(char* text, u32 capacity);
  virtual void Read(u8* value) { ReadValue(value); }
  virtual void Read(ZVec3* value);
  virtual void Read(REFTAB* table) { ReadRefTabRecords(table); }
  virtual void Read(ZMat3* value);
  virtual void Read(SORTLINKREFTAB2* table) { ReadPairTable(table); }
  virtual void Read(SORTLINKREFTAB* table) { ReadSortedTable(table); }
  virtual void Read(SMALLREFTAB* table);

  // The fields of a record in their order, as one typed read each would give them (past the
  // buffer's end too): where the current buffer holds the whole record, they are copied with one
  // check and one move of the cursor, which keeps a caller's loop over records short.
  template <class... T>
  void ReadRecord(T*... fields) {
    static_assert(sizeof...(T) > 0 && (std::is_arithmetic_v<T> && ...));
    constexpr size_t total = (sizeof(T) + ...);
    const u8* at = m_at;
    if (uintptr_t(at) + total <= uintptr_t(m_end)) [[likely]] {
      size_t offset = 0;
      ((memcpy(fields, at + offset, sizeof(T)), offset += sizeof(T)), ...);
      m_at = at + total;
      return;
    }
    (ReadValue(fields), ...);
  }

  // A part file's bytes as Load reads them from disk: header, the compressed block, then the tie and
  // the check (which parts of older versions lack).
  bool LoadPartFile(const void* bytes, u32 size);
  // Whether the loaded part carried its check (it matched, or the part was refused).
  bool WasChecked() const { return m_checked; }
  // The number of the save the loaded part belongs to; 0 for a part without a tie.
  u32 SaveNumber() const { return m_saveNumber; }
  // Gives the reader the bytes of one buffer type without a part file.
  void SetBuffer(int type, const std::vector<u8>& bytes);
  // True once something could not be read: a damaged part, or a read past a buffer's end.
  bool HasFailed() const { return m_failed; }
  // A reader of a record that finds a value it cannot take fails the whole load.
  void SetFailed() { m_failed = true; }
  bool HasBuffer(int type) const { return FindKey(u32(type) + 1) >= 0; }

 private:
  struct LoadBufferRecord {
    u32 key;
    const u8* data;
    u32 size;
    u32 position;
  };

  // A value of the current buffer: copied at once where the buffer holds it whole, else zeros, with
  // the reader failed as ReadBytes fails it.
  // (The slow path hands the cursor back in a register and the zeros are made here, so that the
  // caller's variable never escapes and the cursor stays in a register from one read to the next.)
  template <class T>
  void ReadValue(T* value) {
    static_assert(sizeof(T) <= sizeof(u64));
    const u8* at = m_at;
    if (uintptr_t(at) + sizeof(T) <= uintptr_t(m_end)) [[likely]] {
      memcpy(value, at, sizeof(T));
      m_at = at + sizeof(T);
      return;
    }
    m_at = ReadPastEnd(sizeof(T));
    memset(value, 0, sizeof(T));
  }
  // A read of more bytes than the current buffer has left: fails the reader (as Take does) and
  // answers the cursor, left at the buffer's end.
  const u8* ReadPastEnd(u32 length);
  // The current buffer's read position goes back into its record, or comes from it.
  void StoreCursor();
  void LoadCursor(int index);
  int FindKey(u32 key) const;
  void Clear();
  bool Damaged(const char* why);
  bool Inflate(const u8* block, u32 length, u32 total, bool stored, int level);
  bool ReadDirectory(u32 total);
  // The next bytes of the current buffer, or null (and the reader failed) when fewer are left.
  const u8* Take(u32 length);
  // Whether count items of the size are left in the current buffer; the reader fails otherwise.
  bool Holds(u32 count, u32 itemSize);
  u32 ReadWord();

  std::vector<LoadBufferRecord> m_records;
  int m_current = -1;
  // The current buffer's next byte and its end (null without one); its record's position is
  // brought up to date when another buffer is selected.
  const u8* m_at = nullptr;
  const u8* m_end = nullptr;
  u8* m_block = nullptr;
  u32 m_blockSize = 0;
  std::vector<std::vector<u8>> m_given;
  int m_partFirst = -1;
  int m_partLast = -1;
  u32 m_saveNumber = 0;
  bool m_failed = false;
  bool m_checked = false;
};
