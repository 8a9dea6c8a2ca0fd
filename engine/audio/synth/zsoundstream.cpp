/*
 * Moves a wave's bytes through a ring of two blocks that are filled and taken in turn. ResetBlocks
 * records how many blocks are wanted, RequestNextBlocks turns that into one read and marks the
 * blocks it completes, CompleteRead marks them read, and GetData hands them out. Taking a block's
 * last byte makes it wanted again, which closes the circle until the wave ends or a read fails.
 */
#include "engine/audio/synth/zsoundstream.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/synth/zsoundstreamer.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

ZSoundStream::ZSoundStream() {
  for (std::atomic<u32>& state : m_blockState) state.store(BLOCK_EMPTY, std::memory_order_relaxed);
  m_ring = static_cast<u8*>(EngineAlloc(RingSize));
  memset(m_ring, 0, RingSize);
}

// A new generation keeps out a late read's marks but not its bytes, so no read may be under way
// when the ring is freed.
ZSoundStream::~ZSoundStream() { EngineFree(m_ring); }

void ZSoundStream::Open(ZSoundStreamer* owner, u32 offset, u32 length, u32 blockSize) {
  m_owner = owner;
  // Reset still uses the former wave's offset and block size, so the new values are stored after
  // it. No read is wanted until ResetBlocks asks for one.
  Reset();
  m_blockSize = std::min(blockSize, RingSize / BlockCount);
  m_readLength = m_blockSize;
  m_startOffset = m_filePosition = offset;
  m_length = length;
  m_readsIssued = false;
  m_nextBlockToFill = 0;
  m_inUse = true;
}

void ZSoundStream::Release() {
  m_inUse = false;
  // A read still under way belongs to this use only.
  m_generation.fetch_add(1, std::memory_order_relaxed);
}

void ZSoundStream::Reset() {
  m_generation.fetch_add(1, std::memory_order_relaxed);
  m_readLength = m_blockSize;
  m_filePosition = m_startOffset;
  m_landingOffset = 0;
  m_ready = false;
  m_bytesInLastBlock = 0;
  m_readOffset = 0;
  m_blocksToRequest = 0;
  m_readBlock = 0;
  m_loopRestart = 0;
  m_ended = false;
  m_needsData = false;
  for (int block = 0; block < BlockCount; ++block) {
    m_blockState[block].store(BLOCK_EMPTY, std::memory_order_relaxed);
    m_lastBlock[block] = false;
  }
  m_readsIssued = false;
}

// Neither mode touches the file position or the generation; going back to the wave's start is
// Reset's work.
void ZSoundStream::ResetBlocks(int mode) {
  m_needsData = true;
  m_readsIssued = false;
  m_ready = false;
  if (mode == REFILL_ONE) {
    // The block just used up was cleared by its taker and joins those still to fill; a block
    // being read keeps its mark.
    m_blocksToRequest = std::min(m_blocksToRequest + 1, BlockCount);
    return;
  }
  // A restart fills the ring from its start, so the two blocks make one read.
  for (int block = 0; block < BlockCount; ++block) {
    m_blockState[block].store(BLOCK_EMPTY, std::memory_order_relaxed);
    m_lastBlock[block] = false;
  }
  m_nextBlockToFill = m_readBlock = 0;
  m_readOffset = m_landingOffset = 0;
  m_readLength = m_blockSize;
  m_blocksToRequest = BlockCount;
}

bool ZSoundStream::NeedsData() {
  // m_bytesInLastBlock becomes nonzero once the final block of a non-looping wave with data has
  // been requested, so nothing is left to read.
  if (!m_needsData || HasFailed() || (m_bytesInLastBlock != 0 && !m_looping)) return false;
  m_needsData = false;
  return true;
}

bool ZSoundStream::RequestNextBlocks() {
  if (!NeedsData()) return false;
  // The blocks of one read lie one after the other in the ring.
  int blocks = std::min(m_blocksToRequest, BlockCount - m_nextBlockToFill);
  u32 ringOffset = u32(m_nextBlockToFill) * m_blockSize + m_landingOffset;
  u32 wanted = u32(blocks) * m_blockSize - m_landingOffset;
  u32 left = m_length - std::min(m_length, m_filePosition - m_startOffset);
  u32 bytes = std::min(wanted, left);
  u32 from = m_filePosition;
  m_filePosition += bytes;
  u32 filled = m_landingOffset + bytes;  // valid bytes from the start of the first block
  m_landingOffset = 0;
  m_readLength = m_blockSize;
  bool waveEnded = m_filePosition - m_startOffset >= m_length;
  int complete = blocks;
  if (waveEnded && m_looping) {
    // The block that straddles the end is completed from the loop restart by the next read.
    complete = int(filled / m_blockSize);
    m_landingOffset = filled % m_blockSize;
    m_readLength = m_blockSize - m_landingOffset;
    m_filePosition = m_startOffset + m_loopRestart;
  } else if (waveEnded) {
    // A wave of 0x14000 bytes in blocks of 0x10000 takes two blocks, the last holding 0x4000
    // bytes. The - 1 keeps a wave of exactly 0x10000 bytes to one full block; an empty wave still
    // gets one block, so its end can be delivered.
    complete = filled == 0 ? 1 : int((filled - 1) / m_blockSize) + 1;
    int last = m_nextBlockToFill + complete - 1;
    m_lastBlock[last] = true;
    m_bytesInLastBlock = filled - u32(complete - 1) * m_blockSize;
  }
  int first = m_nextBlockToFill;
  MarkRequested(first, complete);
  m_nextBlockToFill = (m_nextBlockToFill + complete) % BlockCount;
  m_blocksToRequest -= complete;
  if (m_blocksToRequest > 0 && !(waveEnded && !m_looping)) {
    m_needsData = true;
  } else {
    m_blocksToRequest = 0;
    m_readsIssued = true;
  }
  // Handed over last: a read may finish at once, and CompleteRead changes only blocks already
  // marked as requested.
  m_owner->RequestRead(this, from, ringOffset, bytes, first, complete);
  return true;
}

void ZSoundStream::MarkRequested(int firstBlock, int blocks) {
  for (int i = 0; i < blocks; ++i)
    m_blockState[firstBlock + i].store(BlockWord(BLOCK_REQUESTED), std::memory_order_relaxed);
}

void ZSoundStream::CompleteRead(u32 generation, int firstBlock, int blocks, bool ok) {
  u32 requested = (generation << 2) | BLOCK_REQUESTED;
  u32 done = (generation << 2) | (ok ? BLOCK_READ : BLOCK_FAILED);
  for (int i = 0; i < blocks && firstBlock + i < BlockCount; ++i) {
    u32 expected = requested;
    m_blockState[firstBlock + i].compare_exchange_strong(expected, done, std::memory_order_release,
                                                         std::memory_order_relaxed);
  }
  // Kept apart from the block states because a read that ends at a loop wrap may complete no
  // block, and its failure would otherwise leave no trace.
  if (!ok) m_failedGeneration.store(generation, std::memory_order_release);
}

u32 ZSoundStream::StateOf(int block) const {
  u32 word = m_blockState[block].load(std::memory_order_acquire);
  // A block word has room for 30 bits of the generation, hence the mask. Generation 5 stores a
  // read block as 5 * 4 + 2 = 22; under generation 6 the same word counts as empty.
  return (word >> 2) == (GetGeneration() & 0x3FFFFFFFu) ? (word & 3) : u32(BLOCK_EMPTY);
}

bool ZSoundStream::HasFailed() const {
  return m_failedGeneration.load(std::memory_order_acquire) == GetGeneration();
}

bool ZSoundStream::CanDeliver() const {
  u32 state = StateOf(m_readBlock);
  return m_ended || HasFailed() || state == BLOCK_READ || state == BLOCK_FAILED;
}

int ZSoundStream::GetData(u8* destination, u32 requested, u32* delivered, const u8** data) {
  *delivered = 0;
  if (data) *data = m_ring + u32(m_readBlock) * m_blockSize + m_readOffset;
  if (m_ended || HasFailed() || StateOf(m_readBlock) == BLOCK_FAILED) {
    m_ended = true;
    return DATA_ENDED;
  }
  if (StateOf(m_readBlock) != BLOCK_READ) {
    SysCom->SetSource(ZSRC)->Printf("WARNING: ZSoundStream::GetData - Data not ready...");
    return DATA_NOT_READY;
  }
  bool last = m_lastBlock[m_readBlock];
  u32 available = (last ? m_bytesInLastBlock : m_blockSize) - m_readOffset;
  const u8* source = m_ring + u32(m_readBlock) * m_blockSize + m_readOffset;
  int answer = DATA_MORE;
  // A request for exactly the bytes left takes the other branch, so the block is used up by the
  // call that takes its last byte, not by the one after it.
  if (requested < available) {
    *delivered = requested;
    m_readOffset += requested;
  } else {
    *delivered = available;
    if (requested > available && !last) {
      SysCom->SetSource(ZSRC)->Printf(
          "Warning: ZSoundStream::GetData - requested size not available req=%d avail=%d", int(requested),
          int(available));
    }
    if (last && !m_looping) m_ended = true;
    answer = last ? DATA_LAST : DATA_MORE;
    UseUpReadBlock();
  }
  // UseUpReadBlock may have moved on to the other block, which is why source was worked out before
  // it. The bytes are still there, as a refill is only wanted so far, not yet requested.
  if (destination) memcpy(destination, source, *delivered);
  return answer;
}

void ZSoundStream::UseUpReadBlock() {
  m_blockState[m_readBlock].store(BLOCK_EMPTY, std::memory_order_relaxed);
  m_lastBlock[m_readBlock] = false;
  m_readOffset = 0;
  // GetData sets m_ended before this call, so the last block of a finished wave is not asked for
  // again.
  if (!m_ended) ResetBlocks(REFILL_ONE);
  m_readBlock = (m_readBlock + 1) % BlockCount;
}
