/*
 * Turns a save part file into buffers that are read in sequence. Load fetches the file;
 * LoadPartFile checks it, inflates it into m_block and has ReadDirectory make one record per
 * buffer, pointing into that block. SelectBuffer then makes a record current, and reads move the
 * shared cursor m_at towards m_end, so a buffer must be selected first. A read that does not fit
 * sets m_failed and gives zeros or null instead of stopping the load.
 */
#include "engine/enginedata/zloadgame.h"

#include <cstring>

#include "engine/enginedata/zsavepointer.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcompressedbuffer.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zmat3.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Deflate cannot shrink data by more than about 1:1032; a part that claims more is damaged.
constexpr u64 MaxDeflateRatio = 1040;

}  // namespace

ZLoadGame::ZLoadGame() {}

ZLoadGame::~ZLoadGame() { Clear(); }

// The records and the cursor go together with the block, since they point into it. m_failed and
// m_checked stay as they are; LoadPartFile resets them.
void ZLoadGame::Clear() {
  EngineFree(m_block);
  m_block = nullptr;
  m_blockSize = 0;
  m_records.clear();
  m_given.clear();
  m_saveNumber = 0;
  LoadCursor(-1);
}

void ZLoadGame::SetPartRange(int first, int last) {
  m_partFirst = first;
  m_partLast = last;
}

// Loading ----------------------------------------------------------------------------------------

bool ZLoadGame::Load(int slot, int part) {
  Clear();
  int size = SysFile ? SysFile->GetSavePartSize(slot, part) : -1;
  if (size < 0) return false;
  zstring name;
  SysFile->BuildSaveFileName(&name, slot, part);
  u8* file = static_cast<u8*>(EngineAlloc(size ? size_t(size) : 1));
  // The file is read to the size asked for, never to what it may have grown to meanwhile.
  if (!file || SysFile->ReadFile(name.c_str(), file, size) != size) {
    ZLOG("Load error");
    EngineFree(file);
    return false;
  }
  bool loaded = LoadPartFile(file, u32(size));
  EngineFree(file);
  if (loaded && !m_checked)
    ZLOG(
        "WARNING: Savegame part %d of slot %d has no checksum (an older version saved it); it is read "
        "unchecked",
        part, slot);
  return loaded;
}

bool ZLoadGame::Damaged(const char* why) {
  ZLOG("ERROR: Savegame part is damaged: %s", why);
  Clear();
  m_failed = true;
  return false;
}

bool ZLoadGame::LoadPartFile(const void* bytes, u32 size) {
  Clear();
  m_failed = false;
  m_checked = false;
  const u8* file = static_cast<const u8*>(bytes);
  if (size < ZSaveGame::PartHeaderSize + ZCompressedBuffer::HeaderSize) return Damaged("it is too short");
  u32 length = LoadLE32(file), total = LoadLE32(file + 4);
  int level = int(LoadLE32(file + 8));
  const u8* block = file + ZSaveGame::PartHeaderSize;
  ZLOG("ZLoadGame::Load lTotalSize = %d\n", int(total));
  ZLOG("ZLoadGame::Load ((int32*)pZipData)[0] = %d\n", int(length));
  ZLOG("ZLoadGame::Load m_lLoadBufferSize = %d\n", int(total));
  // The check is tried first, so that damage anywhere is named as such before the header is trusted.
  const u64 body = u64(length) + ZSaveGame::PartHeaderSize;
  // The length tells the layouts apart: a block with tie and check, with the check alone, or bare.
  // The size is compared before the mark is read, so the mark lies inside the file. The 64-bit sum
  // keeps a huge length from wrapping to a matching size.
  const bool tied =
      body + ZSaveGame::PartTrailerSize == size && LoadLE32(file + body) == ZSaveGame::PartTieMark;
  m_checked = tied || body + ZSaveGame::PartCheckSize == size;
  if (m_checked && !ZSaveGame::PartCheckMatches(file, u32(tied ? body + ZSaveGame::PartTieSize : body)))
    return Damaged("its checksum does not match its contents");
  if (tied) m_saveNumber = LoadLE32(file + body + 4);
  if ((!m_checked && body != size) || length < ZCompressedBuffer::HeaderSize)
    return Damaged("its length does not match the file");
  if (LoadLE32(block) != total || LoadLE32(block + 4) != length || block[8] > 1)
    return Damaged("its compressed block does not match its header");
  if (total < 4 + ZSaveGame::DirectoryEntrySize || total > MaxPartSize)
    return Damaged("its size is out of range");
  bool stored = block[8] == 1;
  u32 payload = length - ZCompressedBuffer::HeaderSize;
  // Tested before Inflate allocates total bytes on the file's word. Stored data must match
  // exactly; a deflated payload of 100 bytes may claim up to 100 * 1040 + 64 = 104064.
  if (stored ? payload != total : u64(total) > u64(payload) * MaxDeflateRatio + 64)
    return Damaged("its size does not fit its data");
  if (!Inflate(block, length, total, stored, level)) return Damaged("its data cannot be inflated");
  if (!ReadDirectory(total)) return Damaged("its directory does not fit its data");
  ZLOG("All Buffers Loaded");
  return true;
}

// The block belongs to the reader from the start, so on failure the caller's Damaged frees it
// through Clear. Producing fewer bytes than total is a failure too, as the rest of the block would
// be unset.
bool ZLoadGame::Inflate(const u8* block, u32 length, u32 total, bool stored, int level) {
  m_block = static_cast<u8*>(EngineAlloc(total));
  if (!m_block) return false;
  m_blockSize = total;
  ZCompressedBuffer compressed;
  compressed.Attach(const_cast<u8*>(block), length, total, stored, level);
  u32 produced = 0;
  return compressed.Decompress(m_block, total, &produced) && produced == total;
}

bool ZLoadGame::ReadDirectory(u32 total) {
  u32 count = LoadLE32(m_block);
  u64 directorySize = 4 + u64(count) * ZSaveGame::DirectoryEntrySize;
  if (count == 0 || directorySize > total) return false;
  m_records.reserve(count);
  for (u32 i = 0; i < count; ++i) {
    const u8* entry = m_block + 4 + i * ZSaveGame::DirectoryEntrySize;
    u32 key = LoadLE32(entry), size = LoadLE32(entry + 4), offset = LoadLE32(entry + 8);
    // Added in 64 bits: an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (u64(offset) + size > total) return false;
    // The directory describes itself first.
    if (i == 0 && (key != 0 || offset != 0 || size != directorySize)) return false;
    m_records.push_back({key, m_block + offset, size, 0});
  }
  return true;
}

// Keys are the type plus one, because key 0 is the directory itself.
void ZLoadGame::SetBuffer(int type, const std::vector<u8>& bytes) {
  if (type < 0 || type >= SAVEBUFFER_COUNT) return;
  m_given.push_back(bytes);
  // Buffers handed in earlier keep their bytes: moving the outer vector does not move them.
  LoadBufferRecord record = {u32(type) + 1, m_given.back().data(), u32(bytes.size()), 0};
  int found = FindKey(record.key);
  // The position is saved before the records change, as it is measured from the current record's
  // data. If that record is the one replaced, LoadCursor starts at the new data's beginning.
  StoreCursor();
  found < 0 ? m_records.push_back(record) : void(m_records[size_t(found)] = record);
  LoadCursor(m_current);
}

// Buffers ----------------------------------------------------------------------------------------

int ZLoadGame::FindKey(u32 key) const {
  for (size_t i = 0; i < m_records.size(); ++i) {
    if (m_records[i].key == key) return int(i);
  }
  return -1;
}

void ZLoadGame::StoreCursor() {
  if (m_current >= 0) {
    LoadBufferRecord& record = m_records[size_t(m_current)];
    record.position = u32(m_at - record.data);
  }
}

// Without a buffer both pointers are null, so the inline reads' bounds test fails for every size
// and they take the slow path, where Take fails the reader.
void ZLoadGame::LoadCursor(int index) {
  m_current = index;
  if (index < 0) {
    m_at = m_end = nullptr;
    return;
  }
  const LoadBufferRecord& record = m_records[size_t(index)];
  m_at = record.data + record.position;
  m_end = record.data + record.size;
}

// The old buffer's position is stored first, so selecting it again goes on where it stopped. A
// negative type makes no key, as -1 would give key 0, the directory.
void ZLoadGame::SelectBuffer(int type) {
  StoreCursor();
  LoadCursor(type >= 0 ? FindKey(u32(type) + 1) : -1);
  if (m_current >= 0) return;
  ZLOG("ERROR: The savegame has no buffer %s (type %d)", ZSaveGame::BufferName(u32(type) + 1), type);
  m_failed = true;
  CallFatalErrorHook();
}

// The length is compared with the bytes left, not added to the pointer, which could overflow. A
// read that is too long moves the cursor to the end, so later non-empty reads fail too instead of
// picking up misplaced values.
const u8* ZLoadGame::Take(u32 length) {
  if (m_current < 0) {
    m_failed = true;
    return nullptr;
  }
  if (length > size_t(m_end - m_at)) {
    if (!m_failed) {
      ZLOG("ERROR: Reading past the end of savegame buffer %s",
           ZSaveGame::BufferName(m_records[size_t(m_current)].key));
    }
    m_failed = true;
    m_at = m_end;
    return nullptr;
  }
  const u8* at = m_at;
  m_at += length;
  return at;
}

// Tests a stored count before a loop relies on it. The product is 64-bit: 0x40000001 items of 4
// bytes would come to just 4 in 32 bits.
bool ZLoadGame::Holds(u32 count, u32 itemSize) {
  u64 bytes = u64(count) * itemSize;
  u32 left = u32(m_end - m_at);
  if (bytes <= left) return true;
  Take(left + 1);  // fails the reader, leaving the buffer at its end
  return false;
}

u32 ZLoadGame::GetPosition() { return m_current < 0 ? 0 : u32(m_at - m_records[size_t(m_current)].data); }

void ZLoadGame::SetPosition(u32 position) {
  if (m_current < 0) return;
  const LoadBufferRecord& record = m_records[size_t(m_current)];
  m_at = record.data + (position < record.size ? position : record.size);
}

bool ZLoadGame::PeekWord(u32* word) const {
  if (m_current < 0 || size_t(m_end - m_at) < sizeof *word) return false;
  memcpy(word, m_at, sizeof *word);
  return true;
}

u32 ZLoadGame::GetDataPointer(const void** out, u32 length) {
  *out = Take(length);
  return GetPosition();
}

// All or nothing: with 3 bytes left and 4 asked for, dst gets four zeros and the cursor goes to
// the end.
u32 ZLoadGame::ReadBytes(void* dst, u32 length) {
  const u8* at = Take(length);
  if (!length) return GetPosition();
  at ? void(memcpy(dst, at, length)) : void(memset(dst, 0, length));
  return GetPosition();
}

const u8* ZLoadGame::ReadPastEnd(u32 length) {
  Z_CHECK(!Take(length));
  return m_at;
}

u32 ZLoadGame::ReadWord() {
  u32 word = 0;
  ReadBytes(&word, sizeof word);
  return word;
}

// Typed reads -------------------------------------------------------------------------------------

void ZLoadGame::Read(char** text) {
  *text = nullptr;
  s32 length = 0;
  ReadInt32(&length);
  if (length <= 0) return;
  // Taken before the allocation, so a damaged length cannot ask for more memory than the buffer
  // has bytes.
  const u8* at = Take(u32(length));
  if (!at) return;
  *text = static_cast<char*>(EngineAlloc(size_t(length)));
  if (!*text) return;
  memcpy(*text, at, size_t(length));
  (*text)[length - 1] = 0;
}

// The cursor passes the whole stored string even when it is cut: length 10 with capacity 4 copies
// 4 bytes and turns the last into the terminator, leaving 3 characters.
void ZLoadGame::Read(char* text, u32 capacity) {
  if (capacity) text[0] = 0;
  s32 length = 0;
  ReadInt32(&length);
  if (length <= 0) return;
  const u8* at = Take(u32(length));
  if (!at || !capacity) return;
  u32 n = u32(length) < capacity ? u32(length) : capacity;
  memcpy(text, at, n);
  text[n - 1] = 0;
}

void ZLoadGame::Read(ZVec3* value) { ReadRecord(&value->x, &value->y, &value->z); }

void ZLoadGame::Read(ZMat3* value) {
  for (ZVec3& row : value->r) Read(&row);
}

// One byte holds all eight flags, f1 in the lowest bit: the value 5 sets f1 and f3 and clears the
// others. Null arguments are skipped, but their bits still keep their places.
void ZLoadGame::ReadBools(bool* f1, bool* f2, bool* f3, bool* f4, bool* f5, bool* f6, bool* f7, bool* f8) {
  u8 byte = 0;
  ReadBytes(&byte, 1);
  bool* flags[] = {f1, f2, f3, f4, f5, f6, f7, f8};
  for (int i = 0; i < 8; ++i) {
    if (flags[i]) *flags[i] = (byte >> i) & 1;
  }
}

// Kind and offset are both read before the kind is tested, so the cursor passes the pair either
// way. An unknown kind calls the fatal-error hook; a failed decode only marks the reader.
void* ZLoadGame::ReadPointer() {
  s32 kind = 0;
  ReadInt32(&kind);
  u32 offset = ReadWord();
  if (kind <= ZSavePointer::Unknown || kind > ZSavePointer::PrimBuffer) {
    ZLOG("ERROR: The savegame holds a pointer of unknown kind %d", kind);
    m_failed = true;
    CallFatalErrorHook();
    return nullptr;
  }
  void* pointer = nullptr;
  if (!ZSavePointer::Decode(kind, offset, &pointer)) {
    ZLOG("ERROR: A saved pointer (kind %d, offset %u) lies outside its block", kind, offset);
    m_failed = true;
  }
  return pointer;
}

// Tables -------------------------------------------------------------------------------------------

void ZLoadGame::ReadRefTabRefs(REFTAB* table) {
  table->Clear();
  u32 count = ReadWord();
  if (!Holds(count, 4)) return;
  for (u32 i = 0; i < count; ++i) table->Add(ReadWord());
}

void ZLoadGame::Read(SMALLREFTAB* table) { ReadRefTabRefs(table); }

void ZLoadGame::ReadRefTabRecords(REFTAB* table) {
  table->Clear();
  u32 count = ReadWord(), words = ReadWord();
  // A linked table's last words are its links, which a stored record must not overwrite.
  if (words != u32(table->GetRecordWords()) || dynamic_cast<LINKREFTAB*>(table)) {
    ZLOG("ERROR: Saved table records of %u words do not fit a table of %d", words, table->GetRecordWords());
    m_failed = true;
    return;
  }
  if (!Holds(count, words * 4)) return;
  for (u32 i = 0; i < count; ++i) {
    // The zero is a placeholder: the loop overwrites every word of the new record with the stored
    // 32-bit words.
    uword* record = table->Add(0);
    for (u32 w = 0; w < words; ++w) record[w] = ReadWord();
  }
}

void ZLoadGame::ReadSortedTable(SORTLINKREFTAB* table) {
  table->Clear();
  u32 count = ReadWord();
  if (!Holds(count, 8)) return;
  for (u32 i = 0; i < count; ++i) {
    u32 ref = ReadWord();
    float value = 0.0f;
    Read(&value);
    // After the records of the same value: the table comes back in its saved order.
    table->AddSorted(ref, value, 2);
  }
}

// The second sort value is stored ahead of the first, so the reads must keep this order although
// AddSorted takes them the other way round.
void ZLoadGame::ReadPairTable(SORTLINKREFTAB2* table) {
  table->Clear();
  u32 count = ReadWord();
  if (!Holds(count, 12)) return;
  for (u32 i = 0; i < count; ++i) {
    u32 ref = ReadWord();
    float second = 0.0f, first = 0.0f;
    Read(&second);
    Read(&first);
    table->AddSorted(ref, first, second);
  }
}
