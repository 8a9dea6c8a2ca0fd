/*
 * Writes and reads frames of records lying back to back, each starting with its type and size. The
 * writer puts a fresh end record behind every append, and the next append overwrites it, so the
 * frame is complete between calls. The reader steps by the sizes and stops for good at the end
 * record or the first fault.
 */
#include "engine/audio/synth/zsynthframe.h"

namespace {

constexpr u32 HeadSize = sizeof(SynthCmdHead);

u32 WordAt(const u8* frame, u32 offset) {
  u32 word;
  memcpy(&word, frame + offset, sizeof word);
  return word;
}

}  // namespace

void ZSynthFrameWriter::Begin() {
  position = 0;
  WriteEnd();
}

bool ZSynthFrameWriter::HasRoomFor(u32 size) const {
  // Room for the end record is included: at position 24 of 40 bytes a record of 8 fits, one of 12
  // does not.
  return IsBegun() && u64(position) + size + HeadSize <= capacity;
}

bool ZSynthFrameWriter::Append(const void* record, u32 size) {
  if (size < HeadSize || size % 4 != 0 || !HasRoomFor(size)) return false;
  SynthCmdHead head;
  memcpy(&head, record, sizeof head);
  // The reader steps by the size in the head, so it must equal the bytes copied.
  if (head.size != size) return false;
  memcpy(frame + position, record, size);
  position += s32(size);
  WriteEnd();
  return true;
}

bool ZSynthFrameWriter::AppendPlain(u32 type) { return Append(SynthCmdPlain{{type, HeadSize}}); }

void ZSynthFrameWriter::WriteEnd() {
  if (!IsBegun() || u64(position) + HeadSize > capacity) return;
  SynthCmdHead end{SYNTHCMD_END, HeadSize};
  memcpy(frame + position, &end, sizeof end);
}

bool ZSynthFrameWriter::EndsAtPosition() const {
  return IsBegun() && u64(position) + 4 <= capacity && WordAt(frame, u32(position)) == SYNTHCMD_END;
}

bool ZSynthFrameReader::Next(SynthCmdView* record) {
  if (m_done) return false;
  if (u64(m_position) + 4 > m_capacity) return Stop("no end record before the end of the buffer");
  u32 type = WordAt(m_frame, m_position);
  if (type == SYNTHCMD_END) return Stop(nullptr);
  if (u64(m_position) + HeadSize > m_capacity) return Stop("record head past the end of the buffer");
  u32 size = WordAt(m_frame, m_position + 4);
  if (size < HeadSize || size % 4 != 0) return Stop("record size below 8 or not a multiple of 4");
  if (u64(m_position) + size > m_capacity) return Stop("record runs past the end of the buffer");
  *record = SynthCmdView{type, size, m_position, m_frame + m_position};
  m_position += size;
  return true;
}

bool ZSynthFrameReader::Stop(const char* fault) {
  m_done = true;
  m_fault = fault;
  return false;
}

// Overwrites only the first type word, which is enough for a reader to find no records.
void MarkFrameConsumed(u8* frame, u32 capacity) {
  if (capacity < 4) return;
  u32 end = SYNTHCMD_END;
  memcpy(frame, &end, sizeof end);
}
