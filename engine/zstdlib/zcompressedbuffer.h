// A deflate-compressed memory block, the form in which save games are stored:
//   0: uncompressed length (u32), 4: stored length = 9 + payload length (u32),
//   8: 1 when the payload is the data itself, 0 when deflated,
//   9: payload (the zlib stream without its 2-byte header, or the raw data).
#pragma once

#include <zlib.h>

#include "engine/zstdlib/ztypes.h"

// zlib's working memory comes from the engine's aligned blocks.
void SetEngineZlibAllocators(z_stream* stream);

class ZCompressedBuffer {
 public:
  static constexpr u32 HeaderSize = 9;

  ZCompressedBuffer() = default;
  ZCompressedBuffer(const ZCompressedBuffer&) = delete;
  ZCompressedBuffer& operator=(const ZCompressedBuffer&) = delete;
  ~ZCompressedBuffer();

  // Compresses into the caller's buffer (which must hold length + 9 bytes when the data does not
  // shrink) or into a block of its own.
  bool Compress(const void* source, u32 length, void* buffer = nullptr, u32 capacity = 0);
  // Fills at most capacity bytes; true when the whole stream was decoded or the destination filled
  // with all input used. The number of bytes filled goes to `produced` when given.
  bool Decompress(void* destination, u32 capacity, u32* produced = nullptr);
  void Free();
  void SetLevel(int level) { m_level = level; }

  // Sets the buffer over a block read back from a file (the caller keeps it).
  void Attach(void* block, u32 storedLength, u32 uncompressedLength, bool raw, int level);

  u8* GetBuffer() const { return m_buffer; }
  u32 GetStoredLength() const { return m_storedLength; }
  u32 GetUncompressedLength() const { return m_uncompressedLength; }
  bool IsRaw() const { return m_raw; }
  int GetLevel() const { return m_level; }

 private:
  bool StoreRaw(const void* source, u32 length, u32 capacity);
  void WriteHeader();

  bool m_borrowed = false;
  u8* m_buffer = nullptr;
  u32 m_storedLength = 0;
  u32 m_uncompressedLength = 0;
  int m_level = 6;
  bool m_raw = false;
};
