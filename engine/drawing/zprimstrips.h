// The strips of a record's index block: a 16-bit strip count, then per strip a 16-bit length n and n
// 16-bit vertex indices. The reader walks them inside the block's stated size, so a damaged count
// ends the walk (through a failed check) instead of reading past the block. A scene's records are
// measured where they come in (FindDamage), so drawing meets no such block.
//
// Runs: within a strip, an index equal to the one before it ends the current run and starts the
// next with the repeated vertex (the strip 5 6 7 7 8 9 has the runs 5 6 7 and 7 8 9). Triangle j of
// a run is (j, j+1, j+2) for even j and (j, j+2, j+1) for odd j, so that all keep one winding.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZPrimStrips {
 public:
  // The block at `block`, `words` 16-bit words long (a null block has no strips).
  ZPrimStrips(const u8* block, u32 words);

  // The next strip: its first index and its length. False after the last strip and when the
  // block is too short for what it states (a failed check).
  bool Next(const u8** indices, u32* length);

  // What is wrong with a block's strips, found without a check: the first strip that reaches past
  // the block, or the first that names a vertex at or past vertexCount.
  enum class Damage { None, PastBlock, PastVertices };
  struct Finding {
    Damage damage = Damage::None;
    u32 strip = 0;  // counted from 0
  };
  static Finding FindDamage(const u8* block, u32 words, u32 vertexCount);

  // The i-th index of a strip.
  static u16 Index(const u8* indices, u32 i);
  // The length of the run that starts at `first` of a strip of `length` indices.
  static u32 RunLength(const u8* indices, u32 first, u32 length);

 private:
  // Whether the next strip lies inside the block.
  bool NextFits() const;

  const u8* m_block;
  u32 m_words;
  u32 m_at = 1;  // word position of the next strip's length
  u32 m_left = 0;
};

// Calls run(first, count) for every run of the strip, in order; count may be below 3.
template <class Run>
void ForEachStripRun(const u8* indices, u32 length, Run run) {
  for (u32 first = 0; first < length;) {
    u32 count = ZPrimStrips::RunLength(indices, first, length);
    run(first, count);
    first += count;
  }
}
