// The streamer that feeds the synth's streamed waves from the scene's stream file: up to four
// stream slots (ZSoundStream), handed out to voices by OpenStream, and the round robin that asks
// for one read at a time for the slots that need data (ServiceStreams, once per synth update). How
// a read reaches the file is the platform's (RequestRead, IsReadPending): the streamer of this
// platform reads on a reader thread of its own; the tests' streamers read from memory at once.
//
// The streamer is the synth's own (made when the synth opens, deleted when it closes). Slots are
// opened, serviced and released on the sound thread; only the reads of RequestRead may run on
// another thread, one at a time.
#pragma once

#include "engine/audio/synth/zsoundstream.h"

class ZSoundStreamer {
 public:
  static constexpr int MaxSlots = 4;

  ZSoundStreamer();
  ZSoundStreamer(const ZSoundStreamer&) = delete;
  ZSoundStreamer& operator=(const ZSoundStreamer&) = delete;
  virtual ~ZSoundStreamer() = default;

  // Opens the stream file of the scene (closing the one before); false when it cannot be opened.
  virtual bool OpenFile(const char* path) = 0;
  // Bytes of the open stream file; 0 without one.
  virtual u64 GetFileSize() { return 0; }
  // Every stream slot is free again.
  virtual void ReleaseAll();
  // Stops reading and closes the file.
  virtual void Close() {}
  // The first free slot bound to the wave [offset, offset + length) with reads of blockSize bytes;
  // null when all slots in use are taken or the streamer is disabled.
  virtual ZSoundStream* OpenStream(u32 offset, u32 length, u32 blockSize);
  // With no read under way: marks the slot whose read just finished ready, then asks for the next
  // read of the next slot (round robin) that needs data. At most one read is ever under way.
  virtual void ServiceStreams();
  // Hands one read over: `bytes` bytes of the stream file at filePosition into the slot's ring at
  // ringOffset; when done the reader calls the slot's CompleteRead(generation, firstBlock, blocks).
  virtual void RequestRead(ZSoundStream* stream, u32 filePosition, u32 ringOffset, u32 bytes, int firstBlock,
                           int blocks) = 0;
  // Whether a read is under way.
  virtual bool IsReadPending() { return false; }

  // Slots used (1 to MaxSlots; the rest stay free).
  void SetSlotCount(int count);
  int GetSlotCount() const { return m_slotCount; }
  void SetEnabled(bool enabled) { m_enabled = enabled; }
  ZSoundStream* GetSlot(int index) { return index >= 0 && index < MaxSlots ? &m_slots[index] : nullptr; }

 private:
  int m_position = 0;  // round robin
  bool m_enabled = true;
  ZSoundStream m_slots[MaxSlots];
  int m_slotCount = MaxSlots;
};
