// The lenient data-block reader: a cursor whose getters convert between the numeric types and never
// fail. Types it cannot convert read as 0 or the empty text.
//
// Unlike the block object, the reader does not move past group markers, SCRIPT entries, types
// 13-63 or the end tag: it stays on them, and every getter there reads 0. The reader knows the end
// of its block, so an entry that runs past it reads as the end tag.
#pragma once

#include <cstddef>

#include "engine/zstdlib/dblk.h"

class REFTAB;

class DBREAD {
 public:
  // At the block's cursor, bounded by the block.
  explicit DBREAD(const DBLK& block);
  // At an entry of a block that ends at end.
  DBREAD(void* entry, const void* end);

  u8* GetCursor() const { return m_cursor; }
  // The type of the entry at the cursor (DBLK_FLOAT, DBLK_LONG, ...); DBLK_END at or past the end of
  // the block and for a damaged entry. Readers of optional entries test it first.
  int PeekType() const { return Type(); }

  s32 PeekInt();
  double PeekFloat();
  // DOUBLE and FLOAT truncated toward zero (out of range: -2147483648), LONG, GEOMREF, ZMSG and
  // SNDREF as stored; other types 0.
  s32 GetInt();
  s32 GetLong() { return GetInt(); }
  s16 GetShort() { return s16(GetInt()); }
  u16 GetWord() { return u16(GetInt()); }
  bool GetBool() { return GetInt() != 0; }
  // DOUBLE and FLOAT as stored; the 32-bit types as an unsigned number (with a warning); others 0.
  double GetFloat();
  // STRING and FILE: the text; DATA: the bytes after the length word when they hold a terminated
  // text, null when L is 4; other types: the empty text.
  const char* GetString();
  // GetString completed by the system's full-path operation, copied into dest (capacity bytes).
  void CopyString(char* dest, size_t capacity);
  // DATA only (anything else calls the fatal-error hook): the payload and its size L - 4.
  u32 GetData(void** data);
  // GEOMREFTAB: adds every non-zero reference; returns L for DATA and GEOMREFTAB entries, else 0.
  u32 GetRefTab(REFTAB* table);
  // The current entry and the array elements that follow it (tag bit 6), converted; at most
  // capacity values are written, further elements are skipped. Returns the count written. An
  // element of a type the reader does not move past ends the array.
  int GetIntArray(s32* out, int capacity);
  int GetFloatArray(float* out, int capacity);
  int GetDoubleArray(double* out, int capacity);
  void Skip();
  // The entries from the cursor up to the first one the reader stays on (a group marker, the end):
  // how many values the section still holds. Readers of an optional entry in the middle of a
  // section tell by it whether the entry is there.
  int EntriesAhead() const;
  bool IsArrayElement() const;
  // Overwrites the current value by its type (DOUBLE widened, FLOAT as is, LONG truncated, SNDREF
  // the float's bits; other types keep their payload) and moves past the entry.
  DBREAD& SetFloat(float value);

 private:
  // Type of the current entry; DBLK_END at the end tag, past the end or for a damaged entry.
  int Type() const;
  // Bytes Skip moves: 0 for types 0, 6, 12-63, the end tag and a damaged entry.
  u32 StepSize() const;
  s32 IntValue() const;
  double FloatValue() const;
  template <class T, class Convert>
  int GetArray(T* out, int capacity, Convert convert);

  u8* m_cursor;
  const u8* m_end;
};
