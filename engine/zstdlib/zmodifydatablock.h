// Edits the values of a data block in place, entry by entry from the cursor.
#pragma once

#include "engine/zstdlib/dblk.h"

class ZModifyDataBlock : public DBLK {
 public:
  explicit ZModifyDataBlock(void* block) : DBLK(block) {}

  // LONG or GEOMREF; another type is logged and keeps its value. Moves past the entry.
  void Set(s32 value);
  // FLOAT; another type is logged and keeps its value. Moves past the entry.
  void Set(float value);
  // count FLOAT entries, each as the single form.
  void Set(const float* values, int count);
  // STRING: the new text and its NUL replace the old one; the cursor stays. A longer text than the
  // stored one does not fit and changes nothing. A shorter one moves the rest of the block down, so
  // no stray bytes are left between the entries.
  void Set(const char* text);
};
