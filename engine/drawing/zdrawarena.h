// The draw base's arena allocator: hands out byte ranges of one block by offset, ordinary data from
// the bottom and sprite data from the top, so the two rarely fragment each other.
//
// Free ranges are kept as blocks in at most 256 buckets by their start offset (offset >> shift, the
// shift chosen from the arena's size); a bucket is an unordered doubly linked list. Free blocks never
// overlap and never touch: a freed range joins the free blocks on both sides. Every size is rounded
// up to 16 bytes, so every offset handed out is a multiple of 16. The block records come from a
// fixed pool of 1024. Main thread only.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZDrawArena {
 public:
  static constexpr int MaxBuckets = 256;
  static constexpr int MaxFreeBlocks = 1024;
  static constexpr u32 Granule = 16;
  static constexpr u32 NoBlock = 0xFFFFFFFF;

  // The arena is empty (nothing to hand out) until Reset.
  ZDrawArena();

  // Starts over with size bytes (rounded down to 16) all free.
  void Reset(u32 size);
  // n bytes from the front of the lowest-starting block that fits, in the lowest bucket that has
  // one; NoBlock when nothing fits or n is 0.
  u32 AllocLow(u32 n);
  // n bytes from the end of the highest-starting block that fits, in the highest bucket that has
  // one; NoBlock when nothing fits or n is 0.
  u32 AllocHigh(u32 n);
  // Gives back a range handed out with the size it was asked with. False, with the range lost until
  // the next Reset, when a new free block is needed and all 1024 records are in use.
  bool Free(u32 offset, u32 n);
  // The size of the largest free block, 0 when none.
  u32 GetLargestFree() const;
  // Free bytes in all blocks.
  u32 GetFreeTotal() const;
  int GetFreeBlockCount() const { return m_used; }
  u32 GetSize() const { return m_size; }
  // Calls step(offset, size) for every free block, bucket by bucket.
  template <class Step>
  void ForEachFree(Step step) const {
    for (u32 b = 0; b < m_bucketCount; ++b)
      for (const Block* block = m_buckets[b]; block; block = block->next) step(block->offset, block->size);
  }

  static u32 RoundUp(u32 n) { return (n + Granule - 1) & ~(Granule - 1); }

 private:
  struct Block {
    u32 offset;
    u32 size;
    Block* next;
    Block* prev;
  };

  u32 BucketOf(u32 offset) const { return offset >> m_shift; }
  Block* NewBlock(u32 offset, u32 size);
  void ReleaseBlock(Block* block);
  void Link(Block* block);
  void Grow(Block* block, u32 n);
  // The lowest-starting (or highest-starting) block of the bucket of at least n bytes; null when none.
  Block* FindFit(u32 bucket, u32 n, bool highest);
  void Unlink(Block* block);
  // The free block that ends at the offset, or starts there; null when none.
  Block* FindEndingAt(u32 offset) const;
  Block* FindStartingAt(u32 offset) const;

  Block* m_buckets[MaxBuckets];
  // At least the size of the largest block of each bucket: a search skips buckets it cannot use. It
  // grows as blocks come in and is made exact whenever a search finds nothing in the bucket.
  u32 m_bucketBound[MaxBuckets];
  Block m_blocks[MaxFreeBlocks];
  u16 m_used = 0;      // block records in use
  u16 m_freeHead = 0;  // first unused record, NoRecord when none
  u32 m_shift = 0;
  u32 m_bucketCount = 0;
  u32 m_size = 0;

  static constexpr u16 NoRecord = 0xFFFF;
};
