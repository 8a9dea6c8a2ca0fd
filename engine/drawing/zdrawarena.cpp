/*
 * Hands out ranges of offsets from 0 to the arena's size and touches no memory behind them. Only
 * free ranges have records, linked into buckets by their start offset; AllocLow searches the
 * buckets upwards and AllocHigh downwards, so the two kinds grow towards each other. Free joins a
 * range with its free neighbours. Taken ranges are not recorded, so the caller has to give Free
 * the same offset and size it allocated.
 */
#include "engine/drawing/zdrawarena.h"

#include <bit>

ZDrawArena::ZDrawArena() { Reset(0); }

void ZDrawArena::Reset(u32 size) {
  m_size = size & ~(Granule - 1);
  // At most 256 buckets: the shift leaves 8 significant bits of an offset.
  int bits = std::bit_width(m_size);
  // A size of 65536 has 17 bits, so the shift is 9 and there are 128 buckets, each covering 512
  // offsets.
  m_shift = bits > 8 ? u32(bits - 8) : 0;
  m_bucketCount = m_size ? ((m_size - 1) >> m_shift) + 1 : 0;
  for (Block*& bucket : m_buckets) bucket = nullptr;
  for (u32& bound : m_bucketBound) bound = 0;
  // Unused records are chained through their offset words.
  for (int i = 0; i < MaxFreeBlocks; ++i) m_blocks[i].offset = i + 1 < MaxFreeBlocks ? u32(i + 1) : NoRecord;
  m_freeHead = 0;
  m_used = 0;
  if (m_size) Link(NewBlock(0, m_size));
}

ZDrawArena::Block* ZDrawArena::NewBlock(u32 offset, u32 size) {
  if (m_freeHead == NoRecord) return nullptr;
  Block* block = &m_blocks[m_freeHead];
  m_freeHead = u16(block->offset);
  ++m_used;
  *block = {offset, size, nullptr, nullptr};
  return block;
}

// Unlink has to come first: the chain link replaces the offset, which Unlink needs to find the
// bucket.
void ZDrawArena::ReleaseBlock(Block* block) {
  block->offset = m_freeHead;
  m_freeHead = u16(block - m_blocks);
  --m_used;
}

void ZDrawArena::Link(Block* block) {
  u32 bucket = BucketOf(block->offset);
  Block*& head = m_buckets[bucket];
  if (block->size > m_bucketBound[bucket]) m_bucketBound[bucket] = block->size;
  block->next = head;
  block->prev = nullptr;
  if (head) head->prev = block;
  head = block;
}

// The bucket's bound is not lowered here, so it may be too high but never too low; FindFit
// corrects it.
void ZDrawArena::Unlink(Block* block) {
  (block->prev ? block->prev->next : m_buckets[BucketOf(block->offset)]) = block->next;
  if (block->next) block->next->prev = block->prev;
}

// The block grows at its end only, so its start and its bucket stay the same and no relinking is
// needed.
void ZDrawArena::Grow(Block* block, u32 n) {
  block->size += n;
  u32 bucket = BucketOf(block->offset);
  if (block->size > m_bucketBound[bucket]) m_bucketBound[bucket] = block->size;
}

// The lists are unsorted, so the scan goes on after a fit, both to find the outermost block and to
// measure the largest. If the bound says 1024 but the largest block is 256, a request for 512
// scans once and later ones skip the bucket.
ZDrawArena::Block* ZDrawArena::FindFit(u32 bucket, u32 n, bool highest) {
  if (m_bucketBound[bucket] < n) return nullptr;
  Block* best = nullptr;
  u32 largest = 0;
  for (Block* block = m_buckets[bucket]; block; block = block->next) {
    if (block->size > largest) largest = block->size;
    if (block->size < n) continue;
    if (!best || (highest ? block->offset > best->offset : block->offset < best->offset)) best = block;
  }
  m_bucketBound[bucket] = largest;
  return best;
}

u32 ZDrawArena::AllocLow(u32 n) {
  n = RoundUp(n);
  if (!n) return NoBlock;
  for (u32 b = 0; b < m_bucketCount; ++b) {
    Block* best = FindFit(b, n, false);
    if (!best) continue;
    u32 offset = best->offset;
    best->size -= n;
    if (!best->size) {
      Unlink(best);
      ReleaseBlock(best);
    } else if (BucketOf(offset + n) != b) {
      Unlink(best);
      best->offset += n;
      Link(best);
    } else {
      best->offset += n;
    }
    return offset;
  }
  return NoBlock;
}

u32 ZDrawArena::AllocHigh(u32 n) {
  n = RoundUp(n);
  if (!n) return NoBlock;
  for (u32 b = m_bucketCount; b-- > 0;) {
    Block* best = FindFit(b, n, true);
    if (!best) continue;
    // Cutting from the end keeps the start and the bucket: 512 taken from a block at 1024 of size
    // 4096 leaves 3584 and returns 4608.
    best->size -= n;
    u32 offset = best->offset + best->size;
    if (!best->size) {
      Unlink(best);
      ReleaseBlock(best);
    }
    return offset;
  }
  return NoBlock;
}

// A free block that ends at the offset lies in the offset's own bucket or, starting lower, in the
// nearest lower bucket that holds any block (a block of a bucket between would overlap it).
ZDrawArena::Block* ZDrawArena::FindEndingAt(u32 offset) const {
  auto endingIn = [this, offset](u32 bucket) -> Block* {
    for (Block* block = m_buckets[bucket]; block; block = block->next) {
      if (block->offset + block->size == offset) return block;
    }
    return nullptr;
  };
  u32 b = BucketOf(offset);
  if (Block* block = endingIn(b)) return block;
  // The condition itself steps down to the nearest bucket with a block, or to bucket 0, which may
  // be empty too.
  while (b > 0 && !m_buckets[--b]) {
  }
  return m_buckets[b] ? endingIn(b) : nullptr;
}

ZDrawArena::Block* ZDrawArena::FindStartingAt(u32 offset) const {
  // A range that ends at the arena's end has nothing behind it, and that offset may lie past the
  // last bucket.
  if (offset >= m_size) return nullptr;
  for (Block* block = m_buckets[BucketOf(offset)]; block; block = block->next) {
    if (block->offset == offset) return block;
  }
  return nullptr;
}

bool ZDrawArena::Free(u32 offset, u32 n) {
  n = RoundUp(n);
  if (!n) return true;
  Block* before = FindEndingAt(offset);
  Block* after = FindStartingAt(offset + n);
  // The lower neighbour absorbs the range and any upper one: 512 freed between blocks of 512 and
  // 1024 leaves one block of 2048.
  if (before) {
    u32 joined = n;
    if (after) {
      joined += after->size;
      Unlink(after);
      ReleaseBlock(after);
    }
    Grow(before, joined);
    return true;
  }
  if (after) {
    Unlink(after);
    after->offset = offset;
    after->size += n;
    Link(after);
    return true;
  }
  Block* block = NewBlock(offset, n);
  // Only a range without free neighbours needs a new record. When none is left, nothing has
  // changed and the range stays taken.
  if (!block) return false;
  Link(block);
  return true;
}

// The blocks are walked because the bucket bounds may be too high.
u32 ZDrawArena::GetLargestFree() const {
  u32 largest = 0;
  ForEachFree([&](u32, u32 size) { largest = size > largest ? size : largest; });
  return largest;
}

u32 ZDrawArena::GetFreeTotal() const {
  u32 total = 0;
  ForEachFree([&](u32, u32 size) { total += size; });
  return total;
}
