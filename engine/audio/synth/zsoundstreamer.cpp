/*
 * Lends stream slots to voices and shares the reading among them, one read at a time.
 */
#include "engine/audio/synth/zsoundstreamer.h"

#include <algorithm>

ZSoundStreamer::ZSoundStreamer() {}

void ZSoundStreamer::SetSlotCount(int count) {
  m_slotCount = std::clamp(count, 1, MaxSlots);
  m_position = 0;
}

void ZSoundStreamer::ReleaseAll() {
  // Goes through the whole array, so slots beyond a lowered slot count are released too.
  for (ZSoundStream& slot : m_slots) slot.Release();
}

ZSoundStream* ZSoundStreamer::OpenStream(u32 offset, u32 length, u32 blockSize) {
  if (!m_enabled) return nullptr;
  for (int i = 0; i < m_slotCount; ++i) {
    if (m_slots[i].IsInUse()) continue;
    m_slots[i].Open(this, offset, length, blockSize);
    return &m_slots[i];
  }
  return nullptr;
}

void ZSoundStreamer::ServiceStreams() {
  if (IsReadPending()) return;
  ZSoundStream& current = m_slots[m_position];
  // The slot at m_position asked last, and its read is now done.
  if (current.IsInUse() && current.AreReadsIssued()) current.SetReady();
  // Starts after that slot, so it gets its next turn last: with 4 slots and position 2 the order
  // is 3, 0, 1, 2.
  for (int i = 0; i < m_slotCount; ++i) {
    m_position = (m_position + 1) % m_slotCount;
    if (m_slots[m_position].IsInUse() && m_slots[m_position].RequestNextBlocks()) return;
  }
}
