/*
 * Walks, reads and patches the tagged entries of a data block in place. Entry bounds come from
 * DBLKEntry::Size, which the cursor methods reach through CurrentSize and GetType, so an entry
 * that doesn't fit looks like the end of the block to the code above. The getters check the type
 * at the cursor, decode the payload and then skip the entry, which means callers must ask for
 * values in the order they are stored. LookupRemap ignores the cursor and rewrites reference words
 * across the whole block, and ResizeEntry shifts the tail for the writer built on top. Cursor,
 * start and size are shared by all of these and point into memory the block object doesn't own.
 */
#include "engine/zstdlib/dblk.h"

#include <algorithm>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblkentry.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

const char* const DBLKTypeNames[14] = {"END",  "0",    "DOUBLE",  "FLOAT",      "LONG", "STRING", "FILE",
                                       "NONE", "DATA", "GEOMREF", "GEOMREFTAB", "ZMSG", "SNDREF", "SCRIPT"};

// Sizes are summed in 64 bits so that a huge length word can't wrap to a small size that would
// pass the final check against the room left. A type without a case here, such as the group
// marker, is its tag byte alone.
u32 DBLKEntry::Size(const u8* p, const u8* end) {
  if (!p || p >= end) return 0;
  size_t room = size_t(end - p);
  if (*p == DBLK_END) return 1;
  int type = *p & DBLK_TYPEMASK;
  u64 size = 1;
  if (type == DBLK_DOUBLE) {
    size = 9;
  } else if (IsWord(type)) {
    size = 5;
  } else if (type == DBLK_STRING || type == DBLK_FILE) {
    // The search stops at the block's end, so a text without a NUL gives 0. For "ab" the NUL is at
    // p + 3 and the entry is 4 bytes long.
    const void* nul = memchr(p + 1, 0, room - 1);
    if (!nul) return 0;
    size = u64(static_cast<const u8*>(nul) - p) + 1;
  } else if (HasLength(type)) {
    if (room < 5) return 0;
    u32 length = Load32(p + 1);
    // L counts its own 4 bytes. Refusing less here lets the readers compute L - 4 without wrapping
    // below zero.
    if (length < 4) return 0;
    size = 1 + u64(length);
  }
  return size <= room ? u32(size) : 0;
}

namespace {

struct RemapTables {
  const u32* remap;
  int remapCount;
  const u32* messages;
  int messageCount;
};

// Bit 31 is a mark and not part of the index: 0x80000003 has index 3 and becomes remap[2]. Index 0
// means no reference and stays as it is.
void RemapRef(u8* p, const RemapTables& tables, bool markedOnly) {
  u32 value = DBLKEntry::Load32(p);
  u32 index = value & 0x7FFFFFFF;
  if (index == 0 || (markedOnly && !(value & 0x80000000))) return;
  if (!tables.remap || index > u32(tables.remapCount)) {
    ZLOG("ERROR: DBLK::LookupRemap index too high");
    DBLKEntry::Store32(p, 0);
    return;
  }
  DBLKEntry::Store32(p, tables.remap[index - 1]);
}

// Message numbers index the table directly, without the 1-based shift of references. Without a
// message table the values are left alone, whereas a reference without its table is logged and
// zeroed.
void RemapMsg(u8* p, const RemapTables& tables) {
  u32 value = DBLKEntry::Load32(p);
  if (!tables.messages || value == 0) return;
  if (value >= u32(tables.messageCount)) {
    ZLOG("ERROR: DBLK::LookupRemap message index too high");
    DBLKEntry::Store32(p, 0);
    return;
  }
  DBLKEntry::Store32(p, tables.messages[value]);
}

// Size has already checked each entry against the end, so the payload can be patched without
// further bounds tests. Patching never changes an entry's size, which keeps the step to the next
// entry valid.
void RemapEntries(u8* p, u8* end, const RemapTables& tables, bool markedOnly, int depth) {
  for (u32 size; (size = DBLKEntry::Size(p, end)) != 0 && *p != DBLK_END; p += size) {
    int type = *p & DBLK_TYPEMASK;
    u32 length = DBLKEntry::HasLength(type) ? DBLKEntry::Load32(p + 1) : 0;
    if (type == DBLK_GEOMREF) {
      RemapRef(p + 1, tables, markedOnly);
    } else if (type == DBLK_GEOMREFTAB) {
      for (u32 i = 0; i < (length - 4) / 4; ++i) RemapRef(p + 5 + 4 * i, tables, markedOnly);
    } else if (type == DBLK_ZMSG) {
      RemapMsg(p + 1, tables);
    } else if (type == DBLK_SCRIPT && length >= 5) {
      // Nesting is bounded so that a crafted block cannot exhaust the stack.
      if (depth >= DBLK::MaxNesting) {
        ZLOG("ERROR: DBLK::LookupRemap script blocks nested deeper than %d", DBLK::MaxNesting);
        continue;
      }
      // The length word doubles as the nested block's header, so only its low 24 bits are a size.
      // The nested entries start behind it and end L bytes after the tag. Inside, every non-zero
      // reference is remapped, marked or not.
      RemapEntries(p + 5, p + 1 + (length & 0xFFFFFF), tables, false, depth + 1);
    }
  }
}

}  // namespace

DBLK::DBLK() {}

// The size is taken from the header as it stands, so the memory must really hold that many bytes.
// A header size below 4 gives an empty block.
DBLK::DBLK(void* block) {
  if (!block) return;
  u8* header = static_cast<u8*>(block);
  u32 size = DBLKEntry::Load32(header) & 0xFFFFFF;
  m_start = header + 4;
  m_cursor = m_start;
  m_size = size >= 4 ? size - 4 : 0;
}

void DBLK::SetOffset(u32 offset) { m_cursor = m_start + (offset < m_size ? offset : m_size); }

// Returns 0 both at the end and on a damaged entry, but only the damaged one is logged, and just
// once per object because callers ask for the same entry repeatedly.
u32 DBLK::CurrentSize() {
  u8* end = GetEnd();
  if (!m_cursor || m_cursor >= end) return 0;
  u32 size = DBLKEntry::Size(m_cursor, end);
  if (size == 0 && !m_damageLogged) {
    m_damageLogged = true;
    // Only entries with a payload can run past the end, and those are the named types.
    ZLOG("ERROR: DBLK damaged: the %s entry at offset %u runs past the end of the block (%u bytes)",
         DBLKTypeNames[(*m_cursor & DBLK_TYPEMASK) + 1], GetOffset(), m_size);
  }
  return size;
}

// The end tag is compared as a whole byte before masking, since 0xFF masked to six bits would give
// 0x3F instead of DBLK_END.
int DBLK::GetType() {
  if (CurrentSize() == 0 || *m_cursor == DBLK_END) return DBLK_END;
  return *m_cursor & DBLK_TYPEMASK;
}

void DBLK::SkipEntry() {
  u32 size = CurrentSize();
  // A damaged entry ends the block.
  m_cursor = size ? m_cursor + size : GetEnd();
}

// The end tag 0xFF also has the array bit set, so it has to be ruled out first. That test also
// keeps the cursor from being read past the end.
bool DBLK::AtArrayElement() { return GetType() != DBLK_END && (*m_cursor & DBLK_ARRAY); }

int DBLK::SkipToType(int type) {
  int found;
  while ((found = GetType()) != type && found != DBLK_END) SkipEntry();
  return found;
}

// The type is taken before the skip, so the loop stops just behind the marker.
void DBLK::NextGroup() {
  for (int type = GetType(); type != DBLK_END; type = GetType()) {
    SkipEntry();
    if (type == DBLK_NONE) return;
  }
}

void DBLK::ExpectGroup() {
  if (GetType() != DBLK_NONE) return FatalMismatch();
  SkipEntry();
}

// An entry and the array elements after it count as one in both directions. Counting back has to
// walk forward to the end of the group first, because entries can't be read backwards.
bool DBLK::SkipEntries(int n) {
  auto skipWithElements = [this] {
    SkipEntry();
    while (AtArrayElement()) SkipEntry();
  };
  auto atGroupEnd = [this] {
    int type = GetType();
    return type == DBLK_NONE || type == DBLK_END;
  };
  if (n >= 0) {
    for (int i = 0; i < n; ++i) {
      if (atGroupEnd()) return false;
      skipWithElements();
    }
    return true;
  }
  // The last MaxCountBack entry starts of the group, in a ring.
  u8* starts[MaxCountBack];
  long count = 0;
  u8* from = m_cursor;
  for (; !atGroupEnd(); ++count) {
    starts[count % MaxCountBack] = m_cursor;
    skipWithElements();
  }
  long back = -long(n);
  if (back > count || back > MaxCountBack) {
    if (back > MaxCountBack) ZLOG("ERROR: DBLK::SkipEntries counts back at most %d entries", MaxCountBack);
    m_cursor = from;
    return false;
  }
  // With 5 entries left in the group and n = -2, count is 5 and the cursor goes to starts[3], the
  // fourth entry.
  m_cursor = starts[(count - back) % MaxCountBack];
  return true;
}

// Callers set their outputs to zero or empty values themselves, so they still return something
// defined if both calls here come back.
void DBLK::FatalMismatch() {
  Z_FAIL("the entry is of the type asked for");
  ZFatalError("DATABLOCK type mismatch\n");
}

void DBLK::GetDoubles(double* out, int n) {
  for (int i = 0; i < n; ++i) {
    int type = GetType();
    if (type == DBLK_DOUBLE) {
      out[i] = DBLKEntry::LoadDouble(Payload());
    } else if (type == DBLK_FLOAT) {
      out[i] = DBLKEntry::LoadFloat(Payload());
    } else if (type == DBLK_LONG) {
      out[i] = s32(DBLKEntry::Load32(Payload()));
    } else {
      // Values read before the mismatch are kept and the rest are cleared: a failure on the second
      // of three leaves out[0] and zeroes the other two.
      std::fill(out + i, out + n, 0.0);
      Z_FAIL("the entry is a number");
      return;
    }
    SkipEntry();
  }
}

void DBLK::GetFloats(float* out, int n) {
  for (int i = 0; i < n; ++i) {
    int type = GetType();
    if (type == DBLK_DOUBLE) {
      out[i] = float(DBLKEntry::LoadDouble(Payload()));
    } else if (type == DBLK_FLOAT) {
      out[i] = DBLKEntry::LoadFloat(Payload());
    } else if (type == DBLK_LONG) {
      out[i] = float(DBLKEntry::Load32(Payload()));
    } else {
      std::fill(out + i, out + n, 0.0f);
      ZLOG("DATABLOCK mismatch. Tried to get float but datablock contains something else (type %d)", type);
      Z_FAIL("the entry is a number");
      return;
    }
    SkipEntry();
  }
}

void DBLK::GetInts(s32* out, int n) {
  for (int i = 0; i < n; ++i) {
    int type = GetType();
    // FLOAT also has a one-word payload, but its bits are not an integer, so it is excluded here.
    if (!DBLKEntry::IsWord(type) || type == DBLK_FLOAT) {
      std::fill(out + i, out + n, 0);
      return FatalMismatch();
    }
    out[i] = s32(DBLKEntry::Load32(Payload()));
    SkipEntry();
  }
}

void DBLK::GetMsgs(u16* out, int n) {
  for (int i = 0; i < n; ++i) {
    if (GetType() != DBLK_ZMSG) {
      std::fill(out + i, out + n, u16(0));
      return FatalMismatch();
    }
    out[i] = u16(DBLKEntry::Load32(Payload()));
    SkipEntry();
  }
}

void DBLK::GetBools(bool* out, int n) {
  for (int i = 0; i < n; ++i) {
    if (GetType() != DBLK_LONG) {
      std::fill(out + i, out + n, false);
      ZLOG("DATABLOCK mismatch. Tried to get BOOL but datablock contains something else");
      Z_FAIL("the entry is of the type asked for");
      return;
    }
    out[i] = DBLKEntry::Load32(Payload()) != 0;
    SkipEntry();
  }
}

// The returned pointer refers to the block itself and lasts only as long as that memory is
// unchanged. GetType has already found the NUL inside the block, so the text is terminated.
const char* DBLK::GetString() {
  int type = GetType();
  if (type != DBLK_STRING && type != DBLK_FILE) {
    FatalMismatch();
    return "";
  }
  const char* text = reinterpret_cast<const char*>(Payload());
  SkipEntry();
  return text;
}

void DBLK::CopyString(char* dest, size_t capacity) {
  if (!dest || capacity == 0) return;
  *dest = 0;
  StrCopyBounded(dest, capacity, GetString());
}

u32 DBLK::GetData(void** data) {
  *data = nullptr;
  if (!DBLKEntry::HasLength(GetType())) {
    FatalMismatch();
    return 0;
  }
  // The length and the payload address both depend on the cursor, so they are taken before
  // SkipEntry moves it.
  u32 length = DBLKEntry::Load32(Payload());
  *data = m_cursor + 5;
  SkipEntry();
  return length - 4;
}

// A null table just skips the entry. The result is in bytes, zero references included: L = 12
// holds two references and returns 8.
u32 DBLK::GetRefTab(REFTAB* table) {
  if (GetType() != DBLK_GEOMREFTAB) {
    FatalMismatch();
    return 0;
  }
  u32 length = DBLKEntry::Load32(Payload());
  for (u32 i = 0; i < (length - 4) / 4; ++i) {
    u32 ref = DBLKEntry::Load32(m_cursor + 5 + 4 * i);
    if (ref && table) table->Add(ref);
  }
  SkipEntry();
  return length - 4;
}

// Words are overwritten in place, so a second call could take live values for indices. An empty
// block has a null start, which ends the walk at once.
void DBLK::LookupRemap(const u32* remap, int remapCount, const u32* messages, int messageCount,
                       bool markedOnly) {
  RemapEntries(m_start, GetEnd(), RemapTables{remap, remapCount, messages, messageCount}, markedOnly, 0);
  m_cursor = m_start;
}

// The cursor stays on the entry, whose new bytes the caller must fill. The tail is moved while
// m_size still gives the old end, and only then is the size updated. The header's top 8 bits are
// preserved.
void DBLK::ResizeEntry(u32 oldSize, u32 newSize) {
  u8* rest = m_cursor + oldSize;
  memmove(m_cursor + newSize, rest, size_t(GetEnd() - rest));
  m_size = m_size - oldSize + newSize;
  u8* header = m_start - 4;
  DBLKEntry::Store32(header, (DBLKEntry::Load32(header) & 0xFF000000) | (m_size + 4));
}

char* DBLK::MakeFullPath(char* dest, size_t capacity, const char* source) {
  return CompleteFileName(dest, capacity, source);
}

// The full path is held in a local string so that its text outlives the copy into dest.
char* DBLK::CompleteFileName(char* dest, size_t capacity, const char* source) {
  if (!dest || capacity == 0) return dest;
  if (SysInterface) {
    zstring full = SysInterface->MakeFullPath(source ? source : "");
    StrCopyBounded(dest, capacity, full.c_str());
  } else {
    StrCopyBounded(dest, capacity, source ? source : "");
  }
  return dest;
}
