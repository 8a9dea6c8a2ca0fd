/*
 * Serves files by name straight out of a chunk image that is already in memory. The constructor
 * checks the image once, and FindFile is the gate for size, existence and read requests: it gives
 * null when that check failed. Names and content are found in place, and ReadFile copies the
 * requested range to the caller. The modifying and listing calls end in Z_FAIL.
 */
#include "engine/zstdlib/zbigfile.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Bits 0-29 of a chunk image's size word.
u32 RootSize(const void* data) { return LoadLE32(static_cast<const u8*>(data) + 4) & CHUNK::SizeMask; }

}  // namespace

ZBigFile::ZBigFile(const void* data, const char* name)
    : m_name(EngineStrDup(name ? name : "")), m_data(data) {
  m_valid = data && ChunkImageIsValid(data, RootSize(data));
  if (data && !m_valid) ZLOG("ERROR: Big file %s is damaged; none of its files can be read", m_name);
}

ZBigFile::~ZBigFile() { EngineFree(m_name); }

const char* ZBigFile::FileName(const void* fileChunk) {
  const char* text = reinterpret_cast<const char*>(ChunkImageData(fileChunk));
  u32 size = ChunkImageDataSize(fileChunk);
  // Without a zero byte inside the chunk's own data, a string compare would run on into whatever
  // follows, so such a name counts as none.
  return size && memchr(text, 0, size) ? text : nullptr;
}

u32 ZBigFile::ContentSize(const void* contentChunk) {
  u32 declared = LoadLE32(contentChunk);
  u32 present = ChunkImageDataSize(contentChunk);
  return declared < present ? declared : present;
}

const void* ZBigFile::FindFile(const char* name) const {
  if (!m_valid || !name) return nullptr;
  zstring wanted = WithBackslashes(name);
  const void* file = ChunkImageFirstChild(m_data);
  for (u32 i = 0, count = ChunkImageChildCount(m_data); i < count; ++i) {
    const char* fileName = FileName(file);
    if (fileName && StrCmpNoCase(fileName, wanted.c_str()) == 0) {
      // The first matching name ends the search. A match without a child has no content and counts
      // as absent, so callers may take the first child of a non-null result unchecked.
      return ChunkImageChildCount(file) ? file : nullptr;
    }
    // The size word spans the whole chunk, so adding it leads to the next sibling.
    file = static_cast<const u8*>(file) + RootSize(file);
  }
  return nullptr;
}

void ZBigFile::PrintStatus() {
  ZLOG("ZBigFile::PrintStatus()");
  if (!m_valid) return;
  const void* file = ChunkImageFirstChild(m_data);
  for (u32 i = 0, count = ChunkImageChildCount(m_data); i < count; ++i) {
    if (const char* fileName = FileName(file)) ZLOG("Name %s", fileName);
    file = static_cast<const u8*>(file) + RootSize(file);
  }
}

int ZBigFile::GetFileSize(const char* name) {
  const void* file = FindFile(name);
  if (!file) return -1;
  // Clearing the top bit keeps the result from turning negative, which would look like the -1 of
  // an absent file.
  return int(ContentSize(ChunkImageFirstChild(file)) & 0x7FFFFFFF);
}

bool ZBigFile::Exists(const char* name) { return FindFile(name) != nullptr; }

int ZBigFile::ReadFile(const char* name, void* buffer, int length, int offset) {
  const void* file = FindFile(name);
  if (!file || length < 0 || offset < 0) return -1;
  const void* content = ChunkImageFirstChild(file);
  u32 size = ContentSize(content);
  if (u32(offset) > size) return -1;
  // Length 0 asks for the rest: with 100 bytes of content and offset 40 it means 60, while length
  // 61 there is refused with -1. Offset 100 is still valid and reads 0 bytes.
  u32 wanted = length ? u32(length) : size - u32(offset);
  // A range beyond the content is refused rather than read past it.
  if (wanted > size - u32(offset)) return -1;
  if (wanted) memcpy(buffer, ChunkImageData(content) + offset, wanted);
  return int(wanted);
}

// A big file is a read-only image without times or a listing; these are not for it.
void ZBigFile::AddFileFromMemory(const char*, const PFileTime*, const void*, u32) {
  Z_FAIL("a big file is only read");
}

bool ZBigFile::AddFile(const char*, const char*) {
  Z_FAIL("a big file is only read");
  return false;
}

void ZBigFile::Save() { Z_FAIL("a big file is only read"); }

bool ZBigFile::GetFileTime(const char*, PFileTime*) {
  Z_FAIL("a big file is only read");
  return false;
}

void ZBigFile::ListFiles(STRINGREFTAB*) { Z_FAIL("a big file is only read"); }
void ZBigFile::Close() { Z_FAIL("a big file is only read"); }
void ZBigFile::Reopen() { Z_FAIL("a big file is only read"); }
void ZBigFile::MergeDirectory(IOFileSystem_t*) { Z_FAIL("a big file is only read"); }
