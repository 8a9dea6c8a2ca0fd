/*
 * Collects a save as separate byte streams, each a chain of fixed-size chunks, and writes them
 * joined behind a directory as one compressed part with a checksum. A writer selects a buffer, the
 * typed writes put values at its position, and Save then adds the directory, joins the chunks,
 * compresses them and releases the buffers. Chunks come from the caller's block if it is large
 * enough, otherwise from EngineAlloc. The first failure sets a shared flag, after which WriteBytes
 * adds nothing and Save writes no file.
 */
#include "engine/enginedata/zsavegame.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zsavepointer.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/rangealloc.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zcompressedbuffer.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zmat3.h"

// Values are stored in the machine's byte order, which the save format fixes as little-endian.
static_assert(std::endian::native == std::endian::little);

// Byte p of a buffer lies in link p / ChunkDataSize of its chain, at p % ChunkDataSize.
struct ZSaveGame::SaveChunk {
  SaveChunk* next;
  u32 pieceSize;  // bytes taken from the save block or the memory system
  u32 reserved;
  u8 data[ChunkDataSize];
};

// One chunk's part of the assembled part: where its bytes go and where they are.
struct ZSaveGame::ChunkMove {
  u32 destination;
  u32 source;  // offset of the chunk's data in the save block
  u32 length;
};

namespace {

// Indexed by key, which is the buffer type plus one; key 0 is the directory and has no name.
const char* const BufferNames[ZSaveGame::KeyCount] = {
    "",
    "VERSIONANDSCENENAME",
    "INFOBLOCK",
    "SYSIF",
    "COMVALS",
    "MESSAGES",
    "DELETEDNONRUNTIMEGENGEOMS",
    "NEWGEOMS",
    "BASEGEOMS",
    "EXTRAGEOMS",
    "GEOMREFS",
    "ATTACHTABLE",
    "GEOMSDATAINFO",
    "GEOMSDATA",
    "EVENTSINFO",
    "RESOURCEINFO",
    "DELETEDNONRUNTIMEEVENTS",
    "NEWRUNTIMEEVENTS",
    "EVENTSDATA",
    "SCRIPTS",
    "RENDER",
    "SOUNDDLL",
    "GAMEDATA",
};

const char Dashes[] = "------------------------------------------------------------";

u32 RoundUp4(u32 value) { return (value + 3) & ~3u; }

}  // namespace

const char* ZSaveGame::BufferName(u32 key) { return key < u32(KeyCount) ? BufferNames[key] : ""; }

namespace {

u32 PartCrc(const u8* file, u32 bodySize) {
  return u32(crc32(crc32(0, nullptr, 0), file, uInt(bodySize + 4)));
}

}  // namespace

// The mark goes in before the checksum because the checksum covers it: for a body of 100 bytes the
// mark lies at 100, the CRC runs over bytes 0 to 103 and is stored at 104.
void ZSaveGame::WritePartCheck(u8* image, u32 bodySize) {
  StoreLE32(image + bodySize, PartCheckMark);
  StoreLE32(image + bodySize + 4, PartCrc(image, bodySize));
}

// The caller must supply the 8 bytes behind the body as well.
bool ZSaveGame::PartCheckMatches(const u8* file, u32 bodySize) {
  return LoadLE32(file + bodySize) == PartCheckMark &&
         LoadLE32(file + bodySize + 4) == PartCrc(file, bodySize);
}

// Returns 0 when either mark is absent. That cannot be confused with a stored number, since
// CompressAndWrite leaves the tie out for save number 0. The checksum itself is compared by
// PartCheckMatches.
u32 ZSaveGame::TrailerSaveNumber(const u8* trailer) {
  if (LoadLE32(trailer) != PartTieMark || LoadLE32(trailer + PartTieSize) != PartCheckMark) return 0;
  return LoadLE32(trailer + 4);
}

ZSaveGame::ZSaveGame() {}

ZSaveGame::ZSaveGame(void* block, u32 size) {
  // Chunks begin with a pointer: the range starts on a pointer boundary.
  uword start = (uword(block) + alignof(SaveChunk) - 1) & ~uword(alignof(SaveChunk) - 1);
  // A null block, or one too small for a single chunk after alignment, leaves m_range unset, and
  // chunks are then allocated one by one.
  if (!block || start + sizeof(SaveChunk) > uword(block) + size) return;
  m_block = static_cast<u8*>(block);
  m_blockSize = size;
  m_range = new RANGEALLOC(start, uword(block) + size, RangePieces);
}

ZSaveGame::~ZSaveGame() {
  ReleaseBuffers();
  delete m_classSizes;
}

// m_range tells whether the chunks were allocated singly, so it may be deleted only after the
// loop. The block itself is forgotten, not freed: it stays the caller's.
void ZSaveGame::ReleaseBuffers() {
  for (Buffer& buffer : m_buffers) {
    // Chunks inside the save block go with the block.
    for (SaveChunk* chunk = buffer.head; chunk && !m_range;) {
      SaveChunk* next = chunk->next;
      EngineFree(chunk);
      chunk = next;
    }
    buffer = Buffer();
  }
  m_current = -1;
  delete m_range;
  m_range = nullptr;
  m_block = nullptr;
  m_blockSize = 0;
}

// Only the first failure is logged. Closing the windows keeps later values from going straight
// into a chunk past the failed flag.
void ZSaveGame::Fail(const char* what) {
  if (!m_failed)
    ZLOG("ERROR: Savegame buffer %s: %s", m_current ? BufferName(u32(m_current)) : "directory", what);
  m_failed = true;
  CloseWindows();
}

void ZSaveGame::CloseWindows() {
  for (Buffer& buffer : m_buffers) buffer.window = buffer.windowEnd = nullptr;
}

void ZSaveGame::SetPartRange(int first, int last) {
  m_partFirst = first;
  m_partLast = last;
}

// Buffers and chunks ----------------------------------------------------------------------------

void ZSaveGame::SelectBuffer(int type) {
  if (type < 0 || type >= SAVEBUFFER_COUNT) {
    ZLOG("ERROR: There is no save buffer of type %d", type);
    CallFatalErrorHook();
    return;
  }
  // Type 0 is key 1, as key 0 is kept for the directory. A bad type returns above and leaves the
  // earlier selection in place.
  SelectKey(type + 1);
}

void ZSaveGame::SelectKey(int key) {
  m_current = key;
  // A buffer that is selected but never written still gets a directory entry, with size 0.
  m_buffers[key].used = true;
}

ZSaveGame::SaveChunk* ZSaveGame::NewChunk() {
  static_assert(sizeof(SaveChunk) == ChunkPieceSize);
  SaveChunk* chunk = nullptr;
  if (m_range) {
    uword at = m_range->Alloc(sizeof(SaveChunk));
    if (at != RANGEALLOC::NoRange) chunk = reinterpret_cast<SaveChunk*>(at);
  } else {
    chunk = static_cast<SaveChunk*>(EngineAlloc(sizeof(SaveChunk)));
  }
  if (!chunk) {
    Fail(m_range ? "the save block is full" : "no memory for its bytes");
    return nullptr;
  }
  // The data bytes are not cleared. Only bytes below a buffer's size are copied out, and
  // WriteBytes has filled those.
  chunk->next = nullptr;
  chunk->pieceSize = u32(sizeof(SaveChunk));
  return chunk;
}

// Finds the chunk with this index, adding missing ones on the way. With the cursor at 5, index 7
// takes two steps, while index 3 starts again at the head. The cursor branch is taken only for a
// non-null cursor, so a first chunk is always linked into head. On failure the old cursor stays.
ZSaveGame::SaveChunk* ZSaveGame::ChunkAt(Buffer& buffer, u32 index) {
  SaveChunk** link = &buffer.head;
  u32 at = 0;
  if (buffer.cursor && buffer.cursorIndex <= index) {
    link = &buffer.cursor;
    at = buffer.cursorIndex;
  }
  SaveChunk* chunk = *link;
  if (!chunk && !(chunk = *link = NewChunk())) return nullptr;
  for (; at < index; ++at) {
    if (!chunk->next && !(chunk->next = NewChunk())) return nullptr;
    chunk = chunk->next;
  }
  buffer.cursor = chunk;
  buffer.cursorIndex = index;
  return chunk;
}

// A null source writes zeros. Returns the new position, or the old one on failure: position and
// size change only after the last chunk is filled, so a write that runs out of memory leaves both
// as they were.
u32 ZSaveGame::WriteBytes(const void* src, u32 length) {
  if (m_current < 0) {
    ZLOG("ERROR: Writing to the savegame without a selected buffer");
    CallFatalErrorHook();
    return 0;
  }
  Buffer& buffer = m_buffers[m_current];
  if (m_failed || length == 0) return buffer.position;
  // The window stood at the position before this write: a value written through it later would
  // land on these bytes. It opens again below where the write ends inside a chunk.
  buffer.window = buffer.windowEnd = nullptr;
  // Compared by subtraction, because position + length could itself wrap.
  if (length > ~u32(0) - buffer.position) {
    Fail("it would grow beyond 4 GB");
    return buffer.position;
  }
  const u8* bytes = static_cast<const u8*>(src);
  u32 position = buffer.position;
  for (u32 left = length; left;) {
    SaveChunk* chunk = ChunkAt(buffer, position / ChunkDataSize);
    if (!chunk) return buffer.position;
    u32 offset = position % ChunkDataSize;
    // With 4 bytes left in the chunk, a write of 10 puts 4 here and 6 at the start of the next.
    u32 n = std::min(left, ChunkDataSize - offset);
    if (bytes) {
      memcpy(chunk->data + offset, bytes, n);
      bytes += n;
    } else {
      memset(chunk->data + offset, 0, n);
    }
    position += n;
    left -= n;
  }
  buffer.position = position;
  // Writing over earlier bytes after SetPosition must not shorten the buffer.
  buffer.size = std::max(buffer.size, position);
  // The next writes go on in the chunk this one ended in, while it has room.
  if (position % ChunkDataSize && !m_failed && buffer.cursorIndex == position / ChunkDataSize) {
    buffer.window = buffer.cursor->data + position % ChunkDataSize;
    buffer.windowEnd = buffer.cursor->data + ChunkDataSize;
  }
  return position;
}

u32 ZSaveGame::GetPosition() { return m_current < 0 ? 0 : m_buffers[m_current].position; }

void ZSaveGame::SetPosition(u32 position) {
  if (m_current < 0) return;
  Buffer& buffer = m_buffers[m_current];
  buffer.window = buffer.windowEnd = nullptr;
  if (position <= buffer.size) {
    buffer.position = position;
    return;
  }
  // Nothing unwritten may reach the file: the gap becomes zeros.
  buffer.position = buffer.size;
  // With 10 bytes written, position 16 adds 6 zeros. The position was first moved to the end so
  // that they start right behind the last byte; if no chunk can be had, it stays there.
  WriteBytes(nullptr, position - buffer.size);
}

std::vector<u8> ZSaveGame::GetBuffer(int type) const {
  std::vector<u8> bytes;
  if (type < 0 || type >= SAVEBUFFER_COUNT) return bytes;
  const Buffer& buffer = m_buffers[type + 1];
  // The size ends the copy, not the chain: the last chunk may be partly filled, and a failed write
  // can leave chunks beyond the size.
  u32 left = buffer.size;
  for (const SaveChunk* chunk = buffer.head; chunk && left; chunk = chunk->next) {
    u32 n = std::min(left, ChunkDataSize);
    bytes.insert(bytes.end(), chunk->data, chunk->data + n);
    left -= n;
  }
  return bytes;
}

// Typed writes ----------------------------------------------------------------------------------

ZSaveGame* ZSaveGame::Write(const char* text) {
  // The length includes the terminator, which keeps null and empty apart: null is stored as 0
  // alone, an empty text as 1 and a zero byte, and "abc" as 4 and four bytes.
  size_t length = text ? strlen(text) + 1 : 0;
  if (length > 0x7FFFFFFF) {
    Fail("a text is too long");
    return this;
  }
  WriteInt32(s32(length));
  if (text) WriteBytes(text, u32(length));
  return this;
}

// A null geom is stored as reference 0, and so is any geom while there is no database.
ZSaveGame* ZSaveGame::Write(ZGEOM* geom) {
  ZEngineDataBase* database = EngineDataBase();
  return WriteInt32(s32(database && geom ? database->RefFromGeom(geom) : 0));
}

ZSaveGame* ZSaveGame::Write(const ZVec3& value) { return Write(value.x)->Write(value.y)->Write(value.z); }

ZSaveGame* ZSaveGame::Write(const ZMat3& value) {
  for (const ZVec3& row : value.r) Write(row);
  return this;
}

ZSaveGame* ZSaveGame::WriteBools(bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8) {
  const bool flags[] = {f1, f2, f3, f4, f5, f6, f7, f8};
  u8 byte = 0;
  // The first flag takes the lowest bit: f1 and f4 alone give 1 + 8 = 9.
  for (int i = 0; i < 8; ++i) byte |= u8(flags[i] ? 1 << i : 0);
  WriteBytes(&byte, 1);
  return this;
}

ZSaveGame* ZSaveGame::WritePointer(const void* pointer) {
  s32 kind;
  u32 offset;
  ZSavePointer::Encode(pointer, &kind, &offset);
  return WriteInt32(kind)->Write(offset);
}

ZSaveGame* ZSaveGame::WriteRefTabRefs(REFTAB* table) {
  WriteInt32(table->GetCount());
  REFTABITER it;
  table->StartLoop(&it);
  // A reference may be 0: the loop ends on the record, not on the reference.
  while (uword* record = table->GetNextRecordNoCheck(&it)) WriteWord(record[0]);
  return this;
}

ZSaveGame* ZSaveGame::Write(SMALLREFTAB* table) { return WriteRefTabRefs(table); }

// Unlike WriteRefTabRefs, this stores whole records, so the words per record go in ahead of them
// to let a reader split the data.
ZSaveGame* ZSaveGame::WriteRefTabRecords(REFTAB* table) {
  int words = table->GetRecordWords();
  WriteInt32(table->GetCount())->WriteInt32(words);
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    for (int i = 0; i < words; ++i) WriteWord(record[i]);
  }
  return this;
}

ZSaveGame* ZSaveGame::WriteSortedTable(SORTLINKREFTAB* table) {
  WriteInt32(table->GetCount());
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    WriteWord(record[0]);
    Write(table->GetSortValue(record));
  }
  return this;
}

ZSaveGame* ZSaveGame::WritePairTable(SORTLINKREFTAB2* table) {
  WriteInt32(table->GetCount());
  REFTABITER it;
  table->StartLoop(&it);
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    SORTKEYS keys = table->GetSortKeys(record);
    WriteWord(record[0]);
    // The second key goes out before the first; a reader has to take them in that order.
    Write(keys.second)->Write(keys.first);
  }
  return this;
}

// Class statistics --------------------------------------------------------------------------------

void ZSaveGame::AddClassSaveSize(ZCLASSINFO* info, u32 bytes) {
  // Two words follow the reference in each record: the summed bytes, then the number of instances.
  if (!m_classSizes) m_classSizes = new REFTAB(128, 2);
  uword* record = m_classSizes->FindRecord(uword(info));
  if (!record) {
    record = m_classSizes->Add(uword(info));
    record[1] = record[2] = 0;
  }
  record[1] += bytes;
  record[2] += 1;
}

void ZSaveGame::ReportClassSaveSizes() {
  ZLOG("%s", Dashes);
  ZLOG("----------- SAVE INFO --------------------------------------");
  ZLOG("%s", Dashes);
  // Lists the classes by falling size: each pass finds the largest record, logs it and removes it,
  // which also ends the loop. Kinds other than geom and routine are removed without a line. The
  // table is used up, so the next save counts from zero.
  while (m_classSizes && m_classSizes->GetCount()) {
    uword* largest = nullptr;
    REFTABITER it;
    m_classSizes->StartLoop(&it);
    while (uword* record = m_classSizes->GetNextRecordNoCheck(&it)) {
      if (!largest || record[1] > largest[1]) largest = record;
    }
    auto* info = reinterpret_cast<ZCLASSINFO*>(largest[0]);
    if (info->GetKind() == CLASSINFO_GEOM) {
      ZLOG("Savesize: %7d bytes used in %5d instances of geom  %s", int(largest[1]), int(largest[2]),
           info->GetName());
    } else if (info->GetKind() == CLASSINFO_ROUTINE) {
      ZLOG("Savesize: %7d bytes used in %5d instances of event %s", int(largest[1]), int(largest[2]),
           info->GetName());
    }
    m_classSizes->RemoveRecord(largest);
  }
  delete m_classSizes;
  m_classSizes = nullptr;
  ZLOG("%s", Dashes);
  ZLOG("----------- SAVE INFO END-----------------------------------");
  ZLOG("%s", Dashes);
}

// Save ------------------------------------------------------------------------------------------

void ZSaveGame::WriteDirectory() {
  // Selected before the count is taken, so that the directory counts itself.
  SelectKey(0);
  u32 count = 0;
  for (const Buffer& buffer : m_buffers) count += buffer.used ? 1 : 0;
  WriteInt32(s32(count));
  u32 offset = 0;
  // Offsets count from the start of the directory and follow key order, the order in which
  // CompactInBlock and CopyToNewBlock join the buffers. Key 0 comes first, when its size covers
  // just the count word: three used buffers make it that word plus 3 * DirectoryEntrySize.
  for (int key = 0; key < KeyCount; ++key) {
    if (!m_buffers[key].used) continue;
    // The directory's own size is known before its entries are written.
    u32 size = key == 0 ? m_buffers[0].size + count * DirectoryEntrySize : m_buffers[key].size;
    if (key != 0) ZLOG("savebuffer %20s size %7d", BufferName(u32(key)), int(size));
    WriteInt32(key)->Write(size)->Write(offset);
    offset += size;
  }
}

// Joins the buffers at the start of the save block without a second copy of the data. It
// overwrites chunk headers, so the chains must not be followed afterwards.
bool ZSaveGame::CompactInBlock(u32 total) {
  std::vector<ChunkMove> moves;
  u32 destination = 0;
  for (const Buffer& buffer : m_buffers) {
    u32 left = buffer.size;
    for (const SaveChunk* chunk = buffer.head; left; chunk = chunk->next) {
      // A chain shorter than its buffer's size cannot be joined; nothing has been moved yet at
      // this point.
      if (!chunk) return false;
      u32 n = std::min(left, ChunkDataSize);
      moves.push_back({destination, u32(chunk->data - m_block), n});
      destination += n;
      left -= n;
    }
  }
  if (destination != total) return false;
  // Moves are in destination order. First the chunks are swapped so that the i-th by destination
  // lies in the i-th lowest chunk; every destination is then below its source (a chunk slot is
  // longer than its data), and moving them down in order never overwrites a chunk still to come.
  size_t count = moves.size();
  std::vector<u32> bySource(count), rank(count);
  for (size_t i = 0; i < count; ++i) bySource[i] = u32(i);
  std::sort(bySource.begin(), bySource.end(),
            [&](u32 a, u32 b) { return moves[a].source < moves[b].source; });
  for (size_t i = 0; i < count; ++i) rank[bySource[i]] = u32(i);
  std::vector<u8> swap(ChunkDataSize);
  // bySource names the move lying in each chunk, lowest first, and rank is its inverse. Sources
  // 300, 100, 200 give bySource 1, 2, 0: step 0 swaps moves 0 and 1, leaving 100, 300, 200, and
  // step 1 swaps moves 1 and 2, leaving 100, 200, 300. Full chunk data is swapped because either
  // side may be the partly filled one.
  for (u32 i = 0; i < count; ++i) {
    u32 a = i, b = bySource[i];
    if (a == b) continue;
    memcpy(swap.data(), m_block + moves[a].source, ChunkDataSize);
    memcpy(m_block + moves[a].source, m_block + moves[b].source, ChunkDataSize);
    memcpy(m_block + moves[b].source, swap.data(), ChunkDataSize);
    std::swap(moves[a].source, moves[b].source);
    u32 k = rank[a];
    bySource[i] = a;
    bySource[k] = b;
    rank[a] = i;
    rank[b] = k;
  }
  // A destination can overlap its own source, hence memmove.
  for (const ChunkMove& move : moves) memmove(m_block + move.destination, m_block + move.source, move.length);
  return true;
}

// The caller frees the result. The extra bytes behind the data are left unset as room for the part
// file.
u8* ZSaveGame::CopyToNewBlock(u32 total, u32 extra) {
  u8* block = static_cast<u8*>(EngineAlloc(size_t(total) + extra));
  if (!block) return nullptr;
  u8* at = block;
  for (const Buffer& buffer : m_buffers) {
    u32 left = buffer.size;
    for (const SaveChunk* chunk = buffer.head; chunk && left; chunk = chunk->next) {
      u32 n = std::min(left, ChunkDataSize);
      memcpy(at, chunk->data, n);
      at += n;
      left -= n;
    }
  }
  return block;
}

bool ZSaveGame::CompressAndWrite(u8* data, u32 total, u32 room, int slot, int part) {
  ZLOG("Savegame %i", part);
  // The part file follows the data when it fits behind it even stored; otherwise it gets a block
  // of its own.
  u32 header = RoundUp4(total);
  u32 capacity = total + ZCompressedBuffer::HeaderSize;
  u8* image = nullptr;
  u8* owned = nullptr;
  if (u64(header) + PartHeaderSize + capacity + PartTrailerSize <= room) {
    image = data + header;
  } else {
    image = owned = static_cast<u8*>(EngineAlloc(size_t(PartHeaderSize) + capacity + PartTrailerSize));
  }
  bool written = false;
  ZCompressedBuffer compressed;
  compressed.SetLevel(CompressionLevel);
  if (image && compressed.Compress(data, total, image + PartHeaderSize, capacity)) {
    u32 length = compressed.GetStoredLength();
    // The part header holds the stored length, the plain length and the compression level; the
    // compressed data follows.
    StoreLE32(image, length);
    StoreLE32(image + 4, total);
    StoreLE32(image + 8, u32(CompressionLevel));
    ZLOG("ZSaveGame::Save lTotalSize = %d\n", int(total));
    ZLOG("ZSaveGame::Save lZipFileLen = %d\n", int(length + PartHeaderSize));
    ZLOG("ZSaveGame::Save m_lSaveBufferSize = %d\n", int(m_blockSize));
    u32 body = length + PartHeaderSize;
    // The tie is added before the check so that the checksum covers it too.
    if (m_saveNumber) {
      StoreLE32(image + body, PartTieMark);
      StoreLE32(image + body + 4, m_saveNumber);
      body += PartTieSize;
    }
    WritePartCheck(image, body);
    written = SysFile && SysFile->WriteSavePart(image, body + PartCheckSize, slot, part);
  }
  if (!written) ZLOG("ERROR: Savegame part %d of slot %d was not written", part, slot);
  EngineFree(owned);
  return written;
}

// Returns true when the part was not written and false when it was.
bool ZSaveGame::Save(int slot, int part) {
  ReportClassSaveSizes();
  if (m_failed) {
    ZLOG("ERROR: Savegame part %d of slot %d is incomplete and was not written", part, slot);
    ReleaseBuffers();
    return true;
  }
  // The directory is a buffer itself, so it must be complete before the sizes are summed.
  WriteDirectory();
  u64 total = 0;
  for (const Buffer& buffer : m_buffers) total += buffer.size;
  bool written = false;
  // Tested again because writing the directory can fail as well.
  if (!m_failed && total < 0x7FFFFFFF) {
    if (m_range) {
      if (CompactInBlock(u32(total)))
        written = CompressAndWrite(m_block, u32(total), m_blockSize, slot, part);
    } else {
      // The same terms that CompressAndWrite compares with the room, so the part file can follow
      // the copy in a single allocation.
      u32 room = RoundUp4(u32(total)) + PartHeaderSize + u32(total) + ZCompressedBuffer::HeaderSize +
                 PartTrailerSize;
      u8* block = CopyToNewBlock(u32(total), room - u32(total));
      if (block) written = CompressAndWrite(block, u32(total), room, slot, part);
      EngineFree(block);
    }
  }
  // The chunks of a block have been overwritten by the assembled part: they are only forgotten.
  ReleaseBuffers();
  m_failed = false;
  return !written;
}
