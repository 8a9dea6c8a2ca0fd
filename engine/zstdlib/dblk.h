// Data blocks: the engine's typed parameter stream. A block is a 32-bit header word (bits 0-23: the
// size of the whole block in bytes, header included; bits 24-31 are not read), then tagged entries,
// then the end tag 0xFF. Numbers are little-endian and unaligned. Scene and resource files carry one
// block per object; each class reads its section of entries in a fixed order and ends at the group
// marker.
//
// DBLK is the block object with a cursor and strict getters: a type mismatch is fatal. Every move is
// bounded by the block's size: an entry that runs past the end of the block reads as the end tag
// (and is logged), so a damaged block ends the reading with a type mismatch instead of reading
// beyond it.
#pragma once

#include <cstddef>

#include "engine/zstdlib/ztypes.h"

class REFTAB;

// Entry types: bits 0-5 of an entry's tag.
enum : u8 {
  DBLK_0 = 0,
  DBLK_DOUBLE = 1,      // 8-byte double
  DBLK_FLOAT = 2,       // 4-byte float
  DBLK_LONG = 3,        // 4-byte signed integer
  DBLK_STRING = 4,      // text and its NUL
  DBLK_FILE = 5,        // file name text and its NUL
  DBLK_NONE = 6,        // group marker ending a section
  DBLK_DATA = 7,        // length word L counting itself, then L - 4 bytes
  DBLK_GEOMREF = 8,     // 4-byte geom reference
  DBLK_GEOMREFTAB = 9,  // length word L, then (L - 4) / 4 references
  DBLK_ZMSG = 10,       // 4-byte message number (low 16 bits)
  DBLK_SNDREF = 11,     // 4-byte sound reference
  DBLK_SCRIPT = 12,     // a nested block; its header word is the entry's length L
  DBLK_TYPEMASK = 0x3F,
  DBLK_ARRAY = 0x40,  // tag bit: continues the array begun by the entry before
  DBLK_END = 0xFF,    // end tag; GetType's answer at the end of a block
};

// Type names indexed by type + 1: "END" for the end tag, then "0", "DOUBLE", ... "SCRIPT".
extern const char* const DBLKTypeNames[14];

class DBLK {
 public:
  // Over a block in memory (its header word); null makes an empty block.
  explicit DBLK(void* block);
  // An empty block: no entries, GetType answers DBLK_END.
  DBLK();
  virtual ~DBLK() = default;

  // Cursor as an offset from the first entry; SetOffset keeps it inside the block.
  u32 GetOffset() const { return u32(m_cursor - m_start); }
  void SetOffset(u32 offset);
  u8* GetCursor() const { return m_cursor; }
  void Rewind() { m_cursor = m_start; }
  // Type of the current entry (tag bits 0-5); DBLK_END at the end tag, past the end, for an empty
  // block and for an entry that runs past the end of the block.
  int GetType();
  // Payload size: block size - 4 (0 for an empty block).
  u32 GetSize() const { return m_size; }
  u8* GetStart() const { return m_start; }
  u8* GetEnd() const { return m_start + m_size; }

  // Past the current entry, whatever its type.
  void SkipEntry();
  // Skips entries until one of the type or the end tag; returns the type found.
  int SkipToType(int type);
  // Skips entries up to and past the next group marker; stops at the end tag.
  void NextGroup();
  // Requires a group marker at the cursor and skips it.
  void ExpectGroup();
  // n >= 0: skips n entries (each with its array elements), false at a group marker or the end tag.
  // n < 0: puts the cursor on the -n-th entry counted from the end of the current group (at most
  // MaxCountBack); false, with the cursor unchanged, when the group has fewer entries.
  bool SkipEntries(int n);
  static constexpr int MaxCountBack = 128;

  // Strict getters: each reads n consecutive entries and moves past each. A wrong type calls the
  // fatal-error hook; the value reads as 0 and the cursor stays on the entry.
  void GetDoubles(double* out, int n);  // DOUBLE, FLOAT, LONG (signed)
  void GetFloats(float* out, int n);    // DOUBLE, FLOAT, LONG (as unsigned: -1 gives 4294967295)
  void GetInts(s32* out, int n);        // LONG, GEOMREF, ZMSG, SNDREF as 32-bit words
  void GetMsgs(u16* out, int n);        // ZMSG, low 16 bits
  void GetBools(bool* out, int n);      // LONG, non-zero is true
  // STRING or FILE, copied into dest (capacity bytes, always terminated).
  void CopyString(char* dest, size_t capacity);
  // STRING or FILE: the text inside the block.
  const char* GetString();
  // DATA, GEOMREFTAB or SCRIPT: the payload after the length word and its size L - 4.
  u32 GetData(void** data);
  // GEOMREFTAB: adds every non-zero reference to the table; returns L - 4.
  u32 GetRefTab(REFTAB* table);

  // Turns the file's reference indices into live values over the whole block (nested SCRIPT blocks
  // included): a GEOMREF value i (1-based, bit 31 marks the ones to remap when markedOnly) becomes
  // remap[i - 1], a ZMSG value v becomes messages[v]. Indices beyond a table are logged and become
  // 0. The cursor is at the first entry afterwards.
  void LookupRemap(const u32* remap, int remapCount, const u32* messages, int messageCount, bool markedOnly);
  static constexpr int MaxNesting = 64;

  // Loaders call it after construction; it does nothing.
  void NoOp(int) {}
  // Completes a file name through the system interface's full-path operation into dest.
  virtual char* MakeFullPath(char* dest, size_t capacity, const char* source);
  // The same for every reader; without a system interface the name is copied as it is.
  static char* CompleteFileName(char* dest, size_t capacity, const char* source);

 protected:
  // Moves the rest of the block so that the entry at the cursor takes newSize bytes instead of
  // oldSize; the block's size (and its header word) follows. The buffer must have the room.
  void ResizeEntry(u32 oldSize, u32 newSize);
  // Size of the current entry; 0 past the end or when the entry runs past the block (logged once).
  u32 CurrentSize();
  const u8* Payload() const { return m_cursor + 1; }
  // A wrong type for a getter whose mismatch is also a fatal error of the log channel.
  void FatalMismatch();
  bool AtArrayElement();

  u32 m_size = 0;
  u8* m_cursor = nullptr;
  u8* m_start = nullptr;
  bool m_damageLogged = false;
};
