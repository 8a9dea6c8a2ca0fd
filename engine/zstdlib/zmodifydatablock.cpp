/*
 * Overwrites data block entries where they stand, each value starting one byte past the cursor.
 * The numeric forms step on even after a type mismatch, so a run of calls keeps pace with the
 * entries. The text form does not step, so the caller moves the cursor on.
 */
#include "engine/zstdlib/zmodifydatablock.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblkentry.h"

void ZModifyDataBlock::Set(s32 value) {
  int type = GetType();
  if (type == DBLK_LONG || type == DBLK_GEOMREF) {
    DBLKEntry::Store32(m_cursor + 1, u32(value));
  } else {
    ZLOG("ERROR: wrong type (ZModifyDataBlock::Set)");
  }
  SkipEntry();
}

void ZModifyDataBlock::Set(float value) {
  if (GetType() == DBLK_FLOAT) {
    DBLKEntry::StoreFloat(m_cursor + 1, value);
  } else {
    ZLOG("ERROR: wrong type (ZModifyDataBlock::Set)");
  }
  SkipEntry();
}

void ZModifyDataBlock::Set(const float* values, int count) {
  for (int i = 0; i < count; ++i) Set(values[i]);
}

void ZModifyDataBlock::Set(const char* text) {
  if (!text) text = "";
  if (GetType() != DBLK_STRING) {
    ZLOG("ZModifyDataBlock::Set wrong type");
    return;
  }
  const char* old = reinterpret_cast<const char*>(m_cursor + 1);
  u32 oldLength = u32(strlen(old));
  u32 newLength = u32(strlen(text));
  if (newLength > oldLength) {
    ZLOG("WARNING: Unable to modify datablock string \"%s\" -> \"%s\" (prereserved buffer size too small)!",
         old, text);
    return;
  }
  // The 2 counts the byte before the text and the NUL: replacing "abcd" with "ab" shrinks the
  // entry from 6 bytes to 4.
  if (newLength < oldLength) ResizeEntry(oldLength + 2, newLength + 2);
  memcpy(m_cursor + 1, text, newLength + 1);
}
