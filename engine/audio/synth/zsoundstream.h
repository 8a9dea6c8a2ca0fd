// One stream slot: the two-block ring through which a streamed wave flows from the stream file to
// its voice. The sound thread asks for reads (RequestNextBlocks, through the streamer's
// ServiceStreams) and takes data (GetData); the streamer's reader writes the ring and marks blocks
// read (CompleteRead), possibly on a thread of its own.
//
// Invariants: each block's state is one atomic word, the slot's generation in the high bits and
// empty / requested / read / failed in the low two. The sound thread stores "requested" before the
// read is handed over; the reader turns it into "read" (or "failed") with a compare-exchange and
// release after the bytes are in, so a block still being written is never taken (GetData loads it
// with acquire), and a read that finishes after the slot was reset (new generation) marks nothing.
// Reads never go past the wave's bytes in the stream file nor past the ring; deliveries never go
// past a block. A looping wave continues from its loop restart offset at its end, completing the
// block that straddles the end from there.
#pragma once

#include <atomic>

#include "engine/zstdlib/ztypes.h"

class ZSoundStreamer;

class ZSoundStream {
 public:
  static constexpr u32 RingSize = 0x40000;
  static constexpr int BlockCount = 2;

  // GetData's answers.
  enum Delivery { DATA_NOT_READY = 0, DATA_MORE = 1, DATA_LAST = 2, DATA_ENDED = 3 };
  // Block states (low two bits of a block's word).
  enum BlockState : u32 { BLOCK_EMPTY = 0, BLOCK_REQUESTED = 1, BLOCK_READ = 2, BLOCK_FAILED = 3 };
  // ResetBlocks modes.
  enum { REFILL_ONE = 1, RESTART = 2 };

  ZSoundStream();
  ZSoundStream(const ZSoundStream&) = delete;
  ZSoundStream& operator=(const ZSoundStream&) = delete;
  ~ZSoundStream();

  // Binds the slot to a wave of the stream file: bytes [offset, offset + length), read in blocks of
  // blockSize (at most RingSize / BlockCount). The slot is in use afterwards.
  void Open(ZSoundStreamer* owner, u32 offset, u32 length, u32 blockSize);
  // The slot is free again; a read still under way for it marks nothing.
  void Release();
  // Back to the wave's start, nothing read.
  void Reset();
  // REFILL_ONE: the next block to fill is wanted again; RESTART: both blocks from the ring's start.
  void ResetBlocks(int mode);
  // True (clearing the wish) when a refill is wanted and the wave has more to give.
  bool NeedsData();
  // Hands the next read to the streamer when one is wanted; true when a read was asked for.
  bool RequestNextBlocks();
  // Takes at most `requested` bytes of the read block: copied to destination when given, their
  // address in the ring in *data when asked (valid until the next ServiceStreams). Answers a
  // Delivery; *delivered is the byte count (0 unless DATA_MORE or DATA_LAST).
  int GetData(u8* destination, u32 requested, u32* delivered, const u8** data);
  // Whether GetData would answer now rather than "not ready": the read block has been read, or the
  // stream has ended or failed.
  bool CanDeliver() const;

  // Reader side: the read of that generation for blocks [firstBlock, firstBlock + blocks) is done
  // (ok) or failed; a failure ends the stream.
  void CompleteRead(u32 generation, int firstBlock, int blocks, bool ok);
  // Where a read lands: the ring.
  u8* Ring() { return m_ring; }
  u32 GetGeneration() const { return m_generation.load(std::memory_order_relaxed); }

  void SetChannels(int channels) { m_channels = channels; }
  int GetChannels() const { return m_channels; }
  void SetLooping(bool looping) { m_looping = looping; }
  bool IsLooping() const { return m_looping; }
  // Byte offset inside the wave where a loop starts again (0 until told: an Ogg Vorbis decoder
  // moves it past the stream's headers once it has read them); an offset not inside the wave
  // restarts at 0.
  void SetLoopRestart(u32 offset) { m_loopRestart = offset < m_length ? offset : 0; }
  bool IsInUse() const { return m_inUse; }
  // The first requested blocks have been read.
  bool IsReady() const { return m_ready; }
  void SetReady() { m_ready = true; }
  bool AreReadsIssued() const { return m_readsIssued; }
  bool HasEnded() const { return m_ended; }
  u32 GetBlockSize() const { return m_blockSize; }

 private:
  u32 BlockWord(u32 state) const { return (GetGeneration() << 2) | state; }
  u32 StateOf(int block) const;
  bool HasFailed() const;
  void MarkRequested(int firstBlock, int blocks);
  void UseUpReadBlock();

  int m_channels = 2;
  u32 m_readLength = 0;     // bytes the next read fetches into the partly filled block
  u32 m_landingOffset = 0;  // where in the block the next read lands (after a loop wrap)
  bool m_readsIssued = false;
  bool m_needsData = false;
  std::atomic<u32> m_blockState[BlockCount];
  bool m_lastBlock[BlockCount] = {};
  int m_readBlock = 0;
  bool m_ended = false;
  u32 m_startOffset = 0;
  int m_nextBlockToFill = 0;
  u32 m_length = 0;
  u32 m_filePosition = 0;  // next byte of the stream file to read
  u32 m_blockSize = 0;
  ZSoundStreamer* m_owner = nullptr;
  u8* m_ring = nullptr;
  bool m_looping = false;
  bool m_inUse = false;
  bool m_ready = false;
  u32 m_bytesInLastBlock = 0;
  int m_blocksToRequest = 0;
  u32 m_readOffset = 0;
  u32 m_loopRestart = 0;
  // Changed by every Reset, so late reads of an earlier use mark nothing.
  std::atomic<u32> m_generation{0};
  std::atomic<u32> m_failedGeneration{~0u};
};
