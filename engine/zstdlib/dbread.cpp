/*
 * Reads typed entries from a data block through a cursor and can overwrite numeric ones in place.
 * An entry starts with a tag byte, and its payload follows at cursor + 1. The getters classify the
 * entry with Type, convert the payload, then call Skip, which moves by StepSize; the Peek calls
 * convert without moving. A step of 0 means the cursor cannot advance, so the loops here stop on
 * it. Text and data found are handed out as pointers into the block, valid only as long as its
 * memory.
 */
#include "engine/zstdlib/dbread.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblkentry.h"
#include "engine/zstdlib/reftab.h"

namespace {

// Truncation toward zero; values outside the 32-bit range and NaN give the processor's "integer
// indefinite" value, as the conversion instruction does.
s32 TruncateToInt(double value) {
  // The limits are open, so -2147483648.5 still passes and truncates to -2147483648. Writing the
  // test as a negated range also catches NaN, since every comparison with NaN is false.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return s32(value);
}

}  // namespace

DBREAD::DBREAD(const DBLK& block) : m_cursor(block.GetCursor()), m_end(block.GetEnd()) {}

DBREAD::DBREAD(void* entry, const void* end)
    : m_cursor(static_cast<u8*>(entry)), m_end(static_cast<const u8*>(end)) {}

int DBREAD::Type() const {
  // Size is asked before the tag byte is read, so a cursor at the end of the block is not
  // dereferenced.
  if (DBLKEntry::Size(m_cursor, m_end) == 0 || *m_cursor == DBLK_END) return DBLK_END;
  return *m_cursor & DBLK_TYPEMASK;
}

u32 DBREAD::StepSize() const {
  int type = Type();
  if (type == DBLK_END || type == DBLK_0 || type == DBLK_NONE || type >= DBLK_SCRIPT) return 0;
  return DBLKEntry::Size(m_cursor, m_end);
}

void DBREAD::Skip() { m_cursor += StepSize(); }

int DBREAD::EntriesAhead() const {
  DBREAD ahead = *this;
  int count = 0;
  for (; ahead.StepSize() != 0; ahead.Skip()) ++count;
  return count;
}

bool DBREAD::IsArrayElement() const {
  return m_cursor < m_end && *m_cursor != DBLK_END && (*m_cursor & DBLK_ARRAY);
}

s32 DBREAD::IntValue() const {
  int type = Type();
  if (type == DBLK_DOUBLE) return TruncateToInt(DBLKEntry::LoadDouble(m_cursor + 1));
  if (type == DBLK_FLOAT) return TruncateToInt(DBLKEntry::LoadFloat(m_cursor + 1));
  if (DBLKEntry::IsWord(type)) return s32(DBLKEntry::Load32(m_cursor + 1));
  return 0;
}

double DBREAD::FloatValue() const {
  int type = Type();
  if (type == DBLK_DOUBLE) return DBLKEntry::LoadDouble(m_cursor + 1);
  if (type == DBLK_FLOAT) return DBLKEntry::LoadFloat(m_cursor + 1);
  if (DBLKEntry::IsWord(type)) {
    ZLOG("WARNING: Conversion from int to float, possible loss of data");
    // A stored -1 comes out as 4294967295.0 here, while IntValue gives -1 for the same bits.
    return double(DBLKEntry::Load32(m_cursor + 1));
  }
  return 0.0;
}

s32 DBREAD::PeekInt() { return IntValue(); }

double DBREAD::PeekFloat() { return FloatValue(); }

s32 DBREAD::GetInt() {
  s32 value = IntValue();
  Skip();
  return value;
}

double DBREAD::GetFloat() {
  double value = FloatValue();
  Skip();
  return value;
}

const char* DBREAD::GetString() {
  int type = Type();
  const char* text = "";
  if (type == DBLK_STRING || type == DBLK_FILE) {
    text = reinterpret_cast<const char*>(m_cursor + 1);
  } else if (type == DBLK_DATA) {
    // The length word counts its own four bytes, so L = 12 means 8 bytes of payload, starting 5
    // bytes past the cursor: one for the tag, four for the length.
    u32 length = DBLKEntry::Load32(m_cursor + 1);
    const char* bytes = reinterpret_cast<const char*>(m_cursor + 5);
    // Data handed out as text must end inside its entry.
    if (length == 4) {
      text = nullptr;
    } else if (memchr(bytes, 0, length - 4)) {
      text = bytes;
    } else {
      ZLOG("WARNING: DBREAD::GetString data of %u bytes holds no terminated text", length - 4);
    }
  }
  Skip();
  return text;
}

void DBREAD::CopyString(char* dest, size_t capacity) {
  const char* text = GetString();
  DBLK::CompleteFileName(dest, capacity, text);
}

u32 DBREAD::GetData(void** data) {
  *data = nullptr;
  if (!Z_CHECK(Type() == DBLK_DATA)) return 0;
  u32 length = DBLKEntry::Load32(m_cursor + 1);
  *data = m_cursor + 5;
  Skip();
  return length - 4;
}

u32 DBREAD::GetRefTab(REFTAB* table) {
  int type = Type();
  u32 length = 0;
  if (type == DBLK_DATA || type == DBLK_GEOMREFTAB) length = DBLKEntry::Load32(m_cursor + 1);
  if (type == DBLK_GEOMREFTAB) {
    // L = 16 gives (16 - 4) / 4 = 3 references. A null table adds nothing but still yields the
    // length and moves on.
    for (u32 i = 0; i < (length - 4) / 4; ++i) {
      u32 ref = DBLKEntry::Load32(m_cursor + 5 + 4 * i);
      if (ref && table) table->Add(ref);
    }
  }
  Skip();
  return length;
}

template <class T, class Convert>
int DBREAD::GetArray(T* out, int capacity, Convert convert) {
  int written = 0, elements = 0;
  if (StepSize() == 0) return 0;
  // The first element is taken whether or not it has the array bit; only the following ones need
  // it. With five elements and a capacity of 2, two are written, all five are passed and 2 is
  // returned.
  do {
    T value = convert();
    if (written < capacity) out[written++] = value;
    ++elements;
    Skip();
  } while (IsArrayElement() && StepSize() != 0);
  if (elements > written)
    ZLOG("WARNING: DBREAD array of %d elements read into room for %d", elements, capacity);
  return written;
}

int DBREAD::GetIntArray(s32* out, int capacity) {
  return GetArray(out, capacity, [this] { return IntValue(); });
}

int DBREAD::GetFloatArray(float* out, int capacity) {
  return GetArray(out, capacity, [this] { return float(FloatValue()); });
}

int DBREAD::GetDoubleArray(double* out, int capacity) {
  return GetArray(out, capacity, [this] { return FloatValue(); });
}

DBREAD& DBREAD::SetFloat(float value) {
  u8* payload = m_cursor + 1;
  switch (Type()) {
    case DBLK_DOUBLE:
      DBLKEntry::StoreDouble(payload, double(value));
      break;
    case DBLK_FLOAT:
      DBLKEntry::StoreFloat(payload, value);
      break;
    case DBLK_LONG:
      DBLKEntry::Store32(payload, u32(TruncateToInt(value)));
      break;
    case DBLK_SNDREF:
      // The float's bits, unconverted.
      DBLKEntry::StoreFloat(payload, value);
      break;
    default:
      break;
  }
  Skip();
  return *this;
}
