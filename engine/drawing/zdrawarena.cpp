#include "engine/drawing/zdrawarena.h"

#include <bit>

ZDrawArena::ZDrawArena() { Reset(0); }

void ZDrawArena::Reset(u32 size) {
  m_size = size & ~(Granule - 1);
  // At most 256 buckets: the shift leaves 8 significant bits of an offset.
  int bits = std::bit_width(m_size);
  m_shift = bits > 8 ? u32(bits - 8) : 0;
  m_bucketCount = m_size ? ((m_size - 1) >> m_shift) + 1 : 0;
  for (Block*& bucket : m_buckets) bucket = nullptr;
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
  *block = {offset, size, nullptr};
  return block;
}

void ZDrawArena::ReleaseBlock(Block* block) {
  block->offset = m_freeHead;
  m_freeHead = u16(block - m_blocks);
  --m_used;
}

void ZDrawArena::Link(Block* block) {
  Block*& head = m_buckets[BucketOf(block->offset)];
  block->next = head;
  head = block;
}

void ZDrawArena::Unlink(Block* block) {
  Block** at = &m_buckets[BucketOf(block->offset)];
  while (*at != block) at = &(*at)->next;
  *at = block->next;
}

u32 ZDrawArena::AllocLow(u32 n) {
  n = RoundUp(n);
  if (!n) return NoBlock;
  for (u32 b = 0; b < m_bucketCount; ++b) {
    Block* best = nullptr;
    for (Block* block = m_buckets[b]; block; block = block->next) {
      if (block->size >= n && (!best || block->offset < best->offset)) best = block;
    }
    if (!best) continue;
    u32 offset = best->offset;
    Unlink(best);
    best->offset += n;
    best->size -= n;
    best->size ? Link(best) : ReleaseBlock(best);
    return offset;
  }
  return NoBlock;
}

u32 ZDrawArena::AllocHigh(u32 n) {
  n = RoundUp(n);
  if (!n) return NoBlock;
  for (u32 b = m_bucketCount; b-- > 0;) {
    Block* best = nullptr;
    for (Block* block = m_buckets[b]; block; block = block->next) {
      if (block->size >= n && (!best || block->offset > best->offset)) best = block;
    }
    if (!best) continue;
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
  while (b > 0 && !m_buckets[--b]) {
  }
  return m_buckets[b] ? endingIn(b) : nullptr;
}

ZDrawArena::Block* ZDrawArena::FindStartingAt(u32 offset) const {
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
  if (before) {
    before->size += n;
    if (after) {
      before->size += after->size;
      Unlink(after);
      ReleaseBlock(after);
    }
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
  if (!block) return false;
  Link(block);
  return true;
}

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
