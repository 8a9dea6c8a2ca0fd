/*
 * Writes typed entries into a growable block and keeps it complete after every call. Each write
 * method works out its entry's size and gets the space from PlaceEntry, which checks the size
 * limit, has Reserve enlarge the buffer if needed and lets ResizeEntry shift the tail and update
 * the header. The write method then fills in the tag and payload. Growing replaces the buffer, so
 * block addresses obtained before a write may no longer be valid after it.
 */
#include "engine/zstdlib/dblkwriter.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblkentry.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr u32 EmptyBlockSize = 5;  // header word and end tag
// Spare bytes added on each growth, so that a run of small writes doesn't allocate every time.
constexpr u32 GrowthSlack = 4095;

}  // namespace

DBLKWriter::DBLKWriter(void* buffer, u32 capacity, Over over)
    : m_buffer(static_cast<u8*>(buffer)), m_capacity(buffer ? capacity : 0) {
  if (over == Over::ExistingBlock && m_buffer) {
    u32 size = DBLKEntry::Load32(m_buffer) & 0xFFFFFF;
    // The last byte must be the end tag because PlaceEntry steps back onto it when the cursor is
    // past the end.
    if (size >= EmptyBlockSize && size <= m_capacity && m_buffer[size - 1] == DBLK_END) {
      m_start = m_buffer + 4;
      m_cursor = m_start;
      m_size = size - 4;
      return;
    }
    ZLOG("ERROR: DBLKWriter: the block to edit is damaged or larger than its buffer; starting a new one");
  }
  // m_start is still null here, so if Reserve has to allocate it copies nothing from the old
  // buffer.
  Reserve(EmptyBlockSize);
  DBLKEntry::Store32(m_buffer, EmptyBlockSize);
  m_buffer[4] = DBLK_END;
  m_start = m_buffer + 4;
  m_cursor = m_start;
  m_size = 1;
}

void DBLKWriter::Reserve(u32 blockSize) {
  if (blockSize <= m_capacity) return;
  u32 capacity = blockSize + GrowthSlack;
  u8* buffer = static_cast<u8*>(EngineAlloc(capacity));
  if (!buffer) ZFatalError("DBLKWriter: no memory for a block of %u bytes", capacity);
  // The cursor is kept as an offset because the old addresses mean nothing once the buffer is
  // replaced.
  u32 offset = u32(m_cursor - m_start);
  if (m_buffer && m_start) memcpy(buffer, m_buffer, m_size + 4);
  if (m_buffer) EngineFree(m_buffer);
  m_buffer = buffer;
  m_capacity = capacity;
  if (m_start) {
    m_start = m_buffer + 4;
    m_cursor = m_start + offset;
  }
}

// Appending takes one byte more than the entry, since the end tag it lands on has to be written
// again behind it. Replacing an intact entry leaves the tail, end tag included, to ResizeEntry.
u8* DBLKWriter::PlaceEntry(u32 entrySize) {
  u8* end = GetEnd();
  // Past the end tag (after skipping it) a write goes in front of it again.
  if (m_cursor >= end) m_cursor = end - 1;
  u32 oldSize = CurrentSize();
  u32 newSize = entrySize;
  if (oldSize == 0) {
    // A damaged tail cannot be walked; the entry replaces it and ends the block.
    ZLOG("ERROR: DBLKWriter: overwriting the damaged rest of the block");
    oldSize = u32(end - m_cursor);
    newSize = entrySize + 1;
  } else if (*m_cursor == DBLK_END) {
    newSize = entrySize + 1;
  }
  // A 5-byte LONG written to an empty block gives 1 + 4 - 1 + 6 = 10 bytes: header, entry and end
  // tag. The limit is tested on the 64-bit sum, before it is narrowed for Reserve.
  u64 blockSize = u64(m_size) + 4 - oldSize + newSize;
  if (blockSize > MaxBlockSize)
    ZFatalError("DBLKWriter: a data block cannot grow beyond %u bytes", MaxBlockSize);
  Reserve(u32(blockSize));
  // This has to follow Reserve, which provides the room for the shifted tail and may move the
  // cursor to a new buffer.
  ResizeEntry(oldSize, newSize);
  if (newSize != entrySize) m_cursor[entrySize] = DBLK_END;
  if (m_size + 4 > m_capacity) ZFatalError("lort");
  u8* entry = m_cursor;
  m_cursor += entrySize;
  return entry;
}

void DBLKWriter::WriteWord(u8 tag, u32 value) {
  u8* entry = PlaceEntry(5);
  entry[0] = tag;
  DBLKEntry::Store32(entry + 1, value);
}

void DBLKWriter::WriteDouble(double value) {
  u8* entry = PlaceEntry(9);
  entry[0] = DBLK_DOUBLE;
  DBLKEntry::StoreDouble(entry + 1, value);
}

void DBLKWriter::WriteFloatTagged(u8 tag, float value) {
  u8* entry = PlaceEntry(5);
  entry[0] = tag;
  DBLKEntry::StoreFloat(entry + 1, value);
}

void DBLKWriter::WriteFloat(float value) { WriteFloatTagged(DBLK_FLOAT, value); }

void DBLKWriter::WriteFloatArray(const float* values, int count) {
  // Each value is placed as an entry of its own, so over existing entries every value replaces one
  // of them.
  for (int i = 0; i < count; ++i) WriteFloatTagged(i == 0 ? DBLK_FLOAT : DBLK_FLOAT | DBLK_ARRAY, values[i]);
}

void DBLKWriter::WriteLong(s32 value) { WriteWord(DBLK_LONG, u32(value)); }

void DBLKWriter::WriteLongArray(const s32* values, int count) {
  for (int i = 0; i < count; ++i) WriteWord(i == 0 ? DBLK_LONG : DBLK_LONG | DBLK_ARRAY, u32(values[i]));
}

void DBLKWriter::WriteBool(bool value) { WriteWord(DBLK_LONG, value ? 1 : 0); }

void DBLKWriter::WriteGeomRef(u32 ref) { WriteWord(DBLK_GEOMREF, ref); }

void DBLKWriter::WriteMsg(u32 message) { WriteWord(DBLK_ZMSG, message); }

void DBLKWriter::WriteSndRef(u32 ref) { WriteWord(DBLK_SNDREF, ref); }

void DBLKWriter::WriteString(const char* text) { WriteText(DBLK_STRING, text); }

void DBLKWriter::WriteString(const zstring& text) { WriteText(DBLK_STRING, text.c_str()); }

void DBLKWriter::WriteText(u8 tag, const char* text) {
  if (!text) text = "";
  size_t length = strlen(text);
  // Checked before the length is narrowed to 32 bits, where a very long text could appear short.
  if (length >= MaxBlockSize)
    ZFatalError("DBLKWriter: a data block cannot grow beyond %u bytes", MaxBlockSize);
  u8* entry = PlaceEntry(u32(length) + 2);
  entry[0] = tag;
  memcpy(entry + 1, text, length + 1);
}

void DBLKWriter::WritePayload(u8 tag, const void* data, u32 size) {
  // This early limit also keeps size + 5 from wrapping. For 8 bytes of data the entry takes 13 and
  // L is 12, as L leaves out the tag.
  if (size >= MaxBlockSize) ZFatalError("DBLKWriter: a data block cannot grow beyond %u bytes", MaxBlockSize);
  u8* entry = PlaceEntry(size + 5);
  entry[0] = tag;
  DBLKEntry::Store32(entry + 1, size + 4);
  if (size) memcpy(entry + 5, data, size);
}

void DBLKWriter::WriteGroup() {
  u8* entry = PlaceEntry(1);
  entry[0] = DBLK_NONE;
}

// The range should cover whole entries, since the bytes are cut without looking at tags. A count
// reaching too far is shortened to stop before the end tag.
void DBLKWriter::RemoveBytes(u32 offset, u32 count) {
  // The end tag is not part of the removable range.
  u32 used = m_size - 1;
  if (offset >= used) return;
  if (count > used - offset) count = used - offset;
  u32 cursor = GetOffset();
  m_cursor = m_start + offset;
  ResizeEntry(count, 0);
  // The cursor stays with its entry: after removing 10 bytes at offset 5, a cursor at 20 moves to
  // 10, while one at 12, inside the gap, goes to 5.
  if (cursor >= offset + count) {
    cursor -= count;
  } else if (cursor > offset) {
    cursor = offset;
  }
  m_cursor = m_start + cursor;
}
