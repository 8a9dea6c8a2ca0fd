// The save-game writer. A saved game is three part files per slot; each part is assembled in
// memory as numbered save buffers that the subsystems fill with typed values, in little-endian
// order without tags, so a reader must read them in the order they were written. Save turns the
// buffers into one block headed by a directory, compresses it and hands it to the file system.
//
// Buffer bytes live in chunks of 5,000 bytes. A writer made over a save block takes its chunks
// from that block and assembles the part in place, so saving needs no memory of its size; a writer
// made without one takes its chunks from the memory system.
//
// Typed writes of values are inline: while the current chunk has room for the value whole they copy
// it and move the position on. The class is final, so that calls through a writer pointer reach
// them without a table lookup.
//
// Part file: {compressed length L, total size T, compression level}, then the compressed block
// (ZCompressedBuffer) of T bytes: the buffers in ascending key order, starting with the directory
// {count N, then N entries {key, size, offset}}. A buffer of type t has the key t + 1; key 0 is
// the directory. Then, in a part of a saved game, the tie {the mark "PTIE", the save number}: every
// part of one save carries the same number and the next save of the slot a higher one, so a slot
// whose parts come from two saves is told from a whole one. Last comes the part's check {the mark
// "PSUM", the zlib CRC-32 of every byte before the CRC}, so damage anywhere in the file is found
// before anything of it is used. Parts written before the tie existed end with the check, those
// written before the check with their block; their length tells them apart.
#pragma once

#include <cstring>
#include <vector>

#include "engine/zstdlib/ztypes.h"

class RANGEALLOC;
class REFTAB;
class SMALLREFTAB;
class SORTLINKREFTAB;
class SORTLINKREFTAB2;
class ZCLASSINFO;
class ZGEOM;
struct ZMat3;
struct ZVec3;

// Save-buffer types. Part 1 holds type 0, part 2 types 1 to 4, part 3 types 5 to 21.
enum : int {
  SAVEBUFFER_VERSIONANDSCENENAME = 0,
  SAVEBUFFER_INFOBLOCK = 1,
  SAVEBUFFER_SYSIF = 2,
  SAVEBUFFER_COMVALS = 3,
  SAVEBUFFER_MESSAGES = 4,
  SAVEBUFFER_DELETEDNONRUNTIMEGENGEOMS = 5,
  SAVEBUFFER_NEWGEOMS = 6,
  SAVEBUFFER_BASEGEOMS = 7,
  SAVEBUFFER_EXTRAGEOMS = 8,
  SAVEBUFFER_GEOMREFS = 9,
  SAVEBUFFER_ATTACHTABLE = 10,
  SAVEBUFFER_GEOMSDATAINFO = 11,
  SAVEBUFFER_GEOMSDATA = 12,
  SAVEBUFFER_EVENTSINFO = 13,
  SAVEBUFFER_RESOURCEINFO = 14,
  SAVEBUFFER_DELETEDNONRUNTIMEEVENTS = 15,
  SAVEBUFFER_NEWRUNTIMEEVENTS = 16,
  SAVEBUFFER_EVENTSDATA = 17,
  SAVEBUFFER_SCRIPTS = 18,
  SAVEBUFFER_RENDER = 19,
  SAVEBUFFER_SOUNDDLL = 20,
  SAVEBUFFER_GAMEDATA = 21,
  SAVEBUFFER_COUNT = 22
};

// A marker of a buffer's layout ("GEOM", "EVNT"): nothing is written or read for it.
constexpr u32 SaveMarker(const char (&text)[5]) {
  return u32(u8(text[0])) | u32(u8(text[1])) << 8 | u32(u8(text[2])) << 16 | u32(u8(text[3])) << 24;
}

class ZSaveGame final {
 public:
  static constexpr u32 ChunkDataSize = 5000;
  // What one chunk takes of a save block: its data and a 16-byte head.
  static constexpr u32 ChunkPieceSize = ChunkDataSize + 16;
  static constexpr int RangePieces = 256;
  static constexpr int KeyCount = SAVEBUFFER_COUNT + 1;
  static constexpr u32 PartHeaderSize = 12;
  static constexpr u32 DirectoryEntrySize = 12;
  static constexpr int CompressionLevel = 6;
  static constexpr u32 PartCheckSize = 8;
  static constexpr u32 PartCheckMark = SaveMarker("PSUM");
  static constexpr u32 PartTieSize = 8;
  static constexpr u32 PartTieMark = SaveMarker("PTIE");
  // What follows a tied part's block: its tie and its check.
  static constexpr u32 PartTrailerSize = PartTieSize + PartCheckSize;

  // The name of a buffer key in the log ("SYSIF" for key 3); "" for a key out of range.
  static const char* BufferName(u32 key);
  // Writes the part's check after the first bodySize bytes of the image, which has room for it.
  static void WritePartCheck(u8* image, u32 bodySize);
  // Whether the check that follows the first bodySize bytes of the file matches them.
  static bool PartCheckMatches(const u8* file, u32 bodySize);
  // The save number named by the last PartTrailerSize bytes of a part file; 0 when they are no tie
  // followed by a check. The check itself is not verified.
  static u32 TrailerSaveNumber(const u8* trailer);

  // Chunks from the memory system.
  ZSaveGame();
  // Chunks from the caller's block, which must outlive the writer.
  ZSaveGame(void* block, u32 size);
  ZSaveGame(const ZSaveGame&) = delete;
  ZSaveGame& operator=(const ZSaveGame&) = delete;
  virtual ~ZSaveGame();

  // The buffer types of the part, recorded for the reader of the log; nothing depends on it.
  virtual void SetPartRange(int first, int last);
  // Makes a buffer current, creating it empty; writing continues where that buffer was left.
  virtual void SelectBuffer(int type);
  virtual ZSaveGame* WriteInt32(s32 value) { return WriteValue(value); }
  // Writes the bytes at the current position; returns the new position.
  virtual u32 WriteBytes(const void* src, u32 length);
  // Count, then per record its reference, second and first key (32 bits each).
  virtual ZSaveGame* WritePairTable(SORTLINKREFTAB2* table);
  // Count, then per record its reference and its sort value.
  virtual ZSaveGame* WriteSortedTable(SORTLINKREFTAB* table);
  // Count, then every reference (32 bits each).
  virtual ZSaveGame* WriteRefTabRefs(REFTAB* table);
  // Count and words per record, then every record whole, each word in its 32-bit form. For plain
  // tables: the words of a record must not hold pointers.
  virtual ZSaveGame* WriteRefTabRecords(REFTAB* table);
  // {kind, offset} of ZSavePointer.
  virtual ZSaveGame* WritePointer(const void* pointer);
  virtual void WriteMarker(u32 marker) { (void)marker; }
  virtual u32 GetPosition();
  // Moves the current buffer's position; its size keeps its high-water mark. A position past the
  // end fills the gap with zeros.
  virtual void SetPosition(u32 position);
  // Counts the bytes of one instance of the class for the report that Save logs first.
  virtual void AddClassSaveSize(ZCLASSINFO* info, u32 bytes);
  // Writes the part file of the slot; true when it was not written completely. The buffers are gone
  // afterwards (and a writer made over a block takes its chunks from the memory system from then
  // on).
  virtual bool Save(int slot, int part);

  virtual ZSaveGame* Write(s32 value) { return WriteValue(value); }
  virtual ZSaveGame* Write(s16 value) { return WriteValue(value); }
  virtual ZSaveGame* Write(u32 value) { return WriteValue(value); }
  virtual ZSaveGame* Write(u16 value) { return WriteValue(value); }
  virtual ZSaveGame* Write(float value) { return WriteValue(value); }
  virtual ZSaveGame* Write(s64 value) { return WriteValue(value); }
  virtual ZSaveGame* Write(u64 value) { return WriteValue(value); }
  // A 32-bit length counting the terminator, then the bytes; null is the length 0 alone.
  virtual ZSaveGame* Write(const char* text);
  virtual ZSaveGame* Write(u8 value) { return WriteValue(value); }
  // The geom's GeomRef in the running scene (0 for none); read back as a 32-bit integer.
  virtual ZSaveGame* Write(ZGEOM* geom);
  virtual ZSaveGame* Write(const ZVec3& value);
  virtual ZSaveGame* Write(REFTAB* table) { return WriteRefTabRecords(table); }
  // Row after row.
  virtual ZSaveGame* Write(const ZMat3& value);
  virtual ZSaveGame* Write(SORTLINKREFTAB2* table) { return WritePairTable(table); }
  virtual ZSaveGame* Write(SORTLINKREFTAB* table) { return WriteSortedTable(table); }
  // A table of one-word records: its references only.
  virtual ZSaveGame* Write(SMALLREFTAB* table);

  // Eight flags in one byte, the first in bit 0.
  ZSaveGame* WriteBools(bool f1, bool f2 = false, bool f3 = false, bool f4 = false, bool f5 = false,
                        bool f6 = false, bool f7 = false, bool f8 = false);

  // Ties the part that Save writes to the other parts of its save; 0 (the default) writes no tie.
  void SetSaveNumber(u32 number) { m_saveNumber = number; }

  // A copy of the bytes written into a buffer so far.
  std::vector<u8> GetBuffer(int type) const;
  // True once a chunk could not be had: Save then writes nothing and reports the failure.
  bool HasFailed() const { return m_failed; }

 private:
  struct SaveChunk;
  struct Buffer {
    SaveChunk* head = nullptr;
    u32 size = 0;      // high-water mark of the position
    u32 position = 0;  // where the next write goes
    // The chunk of the last write, so that a long buffer is not walked from its head each time.
    SaveChunk* cursor = nullptr;
    u32 cursorIndex = 0;
    bool used = false;
    // Where the next write goes inside the cursor chunk and where that chunk's data ends; both null
    // when the next write must find its chunk first.
    u8* window = nullptr;
    u8* windowEnd = nullptr;
  };

  // A value at the current position: copied at once where the current chunk has room for it whole,
  // else through WriteBytes (which selects and appends chunks and reports every fault).
  template <class T>
  ZSaveGame* WriteValue(T value) {
    if (m_current >= 0) {
      Buffer& buffer = m_buffers[m_current];
      if (size_t(buffer.windowEnd - buffer.window) >= sizeof(T)) {
        memcpy(buffer.window, &value, sizeof(T));
        buffer.window += sizeof(T);
        buffer.position += u32(sizeof(T));
        if (buffer.position > buffer.size) buffer.size = buffer.position;
        return this;
      }
    }
    WriteBytes(&value, u32(sizeof(T)));
    return this;
  }
  // Forgets every buffer's window (a write then takes the full path).
  void CloseWindows();
  struct ChunkMove;

  void SelectKey(int key);
  SaveChunk* NewChunk();
  // The chunk holding the position's byte, appending chunks up to it; null when none could be had.
  SaveChunk* ChunkAt(Buffer& buffer, u32 index);
  void WriteWord(uword word) { WriteInt32(s32(u32(word))); }
  void WriteDirectory();
  // The buffers' bytes, contiguous at the start of the save block, moved there in place.
  bool CompactInBlock(u32 total);
  // The buffers' bytes copied into a new block of the memory system (writers without a block).
  u8* CopyToNewBlock(u32 total, u32 extra);
  bool CompressAndWrite(u8* data, u32 total, u32 room, int slot, int part);
  void ReportClassSaveSizes();
  void ReleaseBuffers();
  void Fail(const char* what);

  u8* m_block = nullptr;
  u32 m_blockSize = 0;
  RANGEALLOC* m_range = nullptr;
  Buffer m_buffers[KeyCount];
  int m_current = -1;
  int m_partFirst = -1;
  int m_partLast = -1;
  REFTAB* m_classSizes = nullptr;
  u32 m_saveNumber = 0;
  bool m_failed = false;
};
