/*
 * Packs a memory block with deflate behind a 9-byte header and unpacks it again. Compress works in
 * the caller's buffer or in one it allocates, and falls back to StoreRaw when deflating fails or
 * does not fit. Attach sets the object over an existing block for Decompress, which relies on the
 * members and does not read the header. The borrowed flag decides whether Free releases the
 * memory.
 */
#include "engine/zstdlib/zcompressedbuffer.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr u32 OutputPiece = 16384;
// deflate's output starts with the 2-byte zlib header, which the stored forms leave out.
constexpr u32 ZlibHeaderBytes = 2;

voidpf ZlibAlloc(voidpf, uInt items, uInt size) { return AlignedAlloc(size_t(items) * size); }
void ZlibFree(voidpf, voidpf block) { AlignedFree(block); }

}  // namespace

// Must run before deflateInit or inflateInit2, which already allocate through these functions.
void SetEngineZlibAllocators(z_stream* stream) {
  stream->zalloc = ZlibAlloc;
  stream->zfree = ZlibFree;
  stream->opaque = nullptr;
}

ZCompressedBuffer::~ZCompressedBuffer() { Free(); }

// Level and raw flag survive. Compress and Attach call this first, so neither may be handed memory
// that this object owns.
void ZCompressedBuffer::Free() {
  if (!m_borrowed) EngineFree(m_buffer);
  m_buffer = nullptr;
  m_borrowed = false;
  m_storedLength = 0;
  m_uncompressedLength = 0;
}

// The stored length includes the 9 header bytes, which Decompress subtracts.
void ZCompressedBuffer::Attach(void* block, u32 storedLength, u32 uncompressedLength, bool raw, int level) {
  Free();
  m_borrowed = true;
  m_buffer = static_cast<u8*>(block);
  m_storedLength = storedLength;
  m_uncompressedLength = uncompressedLength;
  m_raw = raw;
  m_level = level;
}

void ZCompressedBuffer::WriteHeader() {
  StoreLE32(m_buffer, m_uncompressedLength);
  StoreLE32(m_buffer + 4, m_storedLength);
  m_buffer[8] = m_raw ? 1 : 0;
}

bool ZCompressedBuffer::StoreRaw(const void* source, u32 length, u32 capacity) {
  if (!Z_CHECK(capacity >= HeaderSize && capacity - HeaderSize >= length)) return false;
  if (length) memcpy(m_buffer + HeaderSize, source, length);
  m_raw = true;
  m_storedLength = HeaderSize + length;
  WriteHeader();
  return true;
}

bool ZCompressedBuffer::Compress(const void* source, u32 length, void* buffer, u32 capacity) {
  Free();
  if (buffer) {
    m_borrowed = true;
    m_buffer = static_cast<u8*>(buffer);
  } else {
    capacity = length + HeaderSize;
    m_buffer = static_cast<u8*>(EngineAlloc(capacity));
  }
  m_uncompressedLength = length;
  m_raw = false;

  z_stream stream = {};
  SetEngineZlibAllocators(&stream);
  if (deflateInit(&stream, m_level) != Z_OK) {
    ZLOG("Cannot initialize compression library");
    return false;
  }
  // The payload may grow to the smaller of the data's own length and the room behind the header;
  // beyond that the data is stored as it is.
  u32 room = capacity > HeaderSize ? capacity - HeaderSize : 0;
  // For 100 bytes and a capacity of 59 the limit is 50: a longer payload goes to StoreRaw, which
  // needs 109 and returns false. Empty data has limit 0 and ends as a bare raw header.
  u32 limit = length < room ? length : room;
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  stream.avail_in = length;
  u8 piece[OutputPiece];
  u32 payload = 0;
  u32 skip = ZlibHeaderBytes;
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = piece;
    stream.avail_out = OutputPiece;
    result = deflate(&stream, Z_FINISH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    u32 produced = OutputPiece - stream.avail_out;
    u32 dropped = produced < skip ? produced : skip;
    skip -= dropped;
    produced -= dropped;
    // Tested before the copy, so the payload never passes the limit and the subtraction cannot
    // wrap.
    if (produced > limit - payload) {
      deflateEnd(&stream);
      return StoreRaw(source, length, capacity);
    }
    memcpy(m_buffer + HeaderSize + payload, piece + dropped, produced);
    payload += produced;
  }
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return StoreRaw(source, length, capacity);
  m_storedLength = HeaderSize + payload;
  WriteHeader();
  return true;
}

bool ZCompressedBuffer::Decompress(void* destination, u32 capacity, u32* produced) {
  if (produced) *produced = 0;
  if (!m_buffer || m_storedLength < HeaderSize) return false;
  u32 payload = m_storedLength - HeaderSize;
  if (m_raw) {
    // The smallest of three lengths wins: 100 uncompressed, capacity 80 and a payload of 60 give
    // 60 bytes.
    u32 n = m_uncompressedLength < capacity ? m_uncompressedLength : capacity;
    if (n > payload) n = payload;
    if (n) memcpy(destination, m_buffer + HeaderSize, n);
    if (produced) *produced = n;
    return true;
  }
  z_stream stream = {};
  SetEngineZlibAllocators(&stream);
  // Negative window bits select raw deflate, because the zlib header was dropped. The stream's
  // trailing checksum is still in the payload and stays unread.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    ZLOG("Cannot initialize compression library");
    return false;
  }
  stream.next_in = m_buffer + HeaderSize;
  stream.avail_in = payload;
  stream.next_out = static_cast<Bytef*>(destination);
  stream.avail_out = capacity;
  int result = inflate(&stream, Z_FINISH);
  // A destination that fills while input is left gives false, yet produced still reports the bytes
  // written.
  bool ok = result == Z_STREAM_END || (stream.avail_out == 0 && stream.avail_in == 0);
  if (produced) *produced = capacity - stream.avail_out;
  inflateEnd(&stream);
  return ok;
}
