// Chunk images from outside: the check must refuse anything it cannot vouch for, and whatever it
// accepts must load, read in place and serialise again without reading past the image.
#include <cstring>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zbigfile.h"
#include "engine/zstdlib/zlittleendian.h"

namespace {

void CountFatal() {}

std::vector<u8> Serialised(const void* image) {
  CHUNK holder(0);
  CHUNK* chunk = LoadChunk(image, &holder);
  std::vector<u8> bytes(chunk->CalcSize(false));
  u8* cursor = bytes.data();
  chunk->Write(&cursor);
  if (cursor != bytes.data() + bytes.size()) __builtin_trap();
  return bytes;
}

void ReadInPlace(const void* image) {
  const void* child = ChunkImageFirstChild(image);
  for (u32 i = 0, count = ChunkImageChildCount(image); i < count; ++i) {
    volatile u8 sink = ChunkImageDataSize(child) ? ChunkImageData(child)[0] : 0;
    (void)sink;
    ReadInPlace(child);
    child = static_cast<const u8*>(child) + (LoadLE32(static_cast<const u8*>(child) + 4) & CHUNK::SizeMask);
  }
  ChunkImageFindChild(image, 1);
}

// The image as a big pack: look up and read every file name it holds.
void ReadAsBigFile(const std::vector<u8>& image) {
  ZBigFile pack(image.data(), "fuzz");
  const void* file = ChunkImageFirstChild(image.data());
  for (u32 i = 0, count = ChunkImageChildCount(image.data()); i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(ChunkImageData(file));
    u32 size = ChunkImageDataSize(file);
    if (size && memchr(name, 0, size)) {
      int length = pack.GetFileSize(name);
      std::vector<u8> content(length > 0 && length < 65536 ? size_t(length) : 1);
      if (length > 0 && length < 65536) pack.ReadFile(name, content.data(), length, 0);
      pack.ReadFile(name, content.data(), 1, length);
    }
    file = static_cast<const u8*>(file) + (LoadLE32(static_cast<const u8*>(file) + 4) & CHUNK::SizeMask);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FatalErrorHook = CountFatal;
  // A copy of exactly the input's size, so that any read past it is caught.
  std::vector<u8> image(data, data + size);
  if (!ChunkImageIsValid(image.data(), u32(image.size()))) return 0;
  ReadInPlace(image.data());
  ReadAsBigFile(image);
  std::vector<u8> once = Serialised(image.data());
  if (!ChunkImageIsValid(once.data(), u32(once.size()))) __builtin_trap();
  if (Serialised(once.data()) != once) __builtin_trap();
  return 0;
}
