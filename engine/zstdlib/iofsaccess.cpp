/*
 * Two interchangeable ways to reach a file through an opaque handle: directly through stdio, or
 * from a copy read whole into memory when it is opened. A stdio handle points to a small heap
 * block around the FILE, so one shared instance can serve many files. A memory handle is the
 * address of the object's own m_file, so each object holds one file at a time. Open must come
 * first and yields the handle that the other calls check before they use it.
 */
#include "engine/zstdlib/iofsaccess.h"

#include <cstring>
#include <memory>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/win/pfile.h"

namespace {

struct StdioHolder {
  FILE* stream;
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

// Standard streams ------------------------------------------------------------------------------

IOFSStdioAccess_t* IOFSStdioAccess_t::Instance() {
  // Built on the first call and shared by its callers; what belongs to one file sits in its
  // handle.
  static IOFSStdioAccess_t instance;
  return &instance;
}

FILE* IOFSStdioAccess_t::Stream(void* handle) {
  return handle ? static_cast<StdioHolder*>(handle)->stream : nullptr;
}

// The error mark of a stdio stream is sticky, so one failed transfer trips this check on later
// calls too.
void IOFSStdioAccess_t::CheckError(FILE* stream) {
  if (stream) Z_CHECK(!ferror(stream));
}

void* IOFSStdioAccess_t::Open(const char* path, const char* mode) {
  FILE* stream = PlatformFopen(path, mode);
  if (!stream) return nullptr;
  auto* holder = static_cast<StdioHolder*>(EngineAlloc(sizeof(StdioHolder)));
  holder->stream = stream;
  return holder;
}

// The holder is freed whatever fclose returns, as the stream is gone either way; the handle must
// not be used again.
int IOFSStdioAccess_t::Close(void* handle) {
  FILE* stream = Stream(handle);
  if (!stream) return -1;
  int result = fclose(stream);
  EngineFree(handle);
  return result;
}

bool IOFSStdioAccess_t::IsValid(void* handle) { return Stream(handle) != nullptr; }

s64 IOFSStdioAccess_t::Tell(void* handle) {
  FILE* stream = Stream(handle);
  if (!stream) return -1;
  s64 position = ftello(stream);
  CheckError(stream);
  return position;
}

s64 IOFSStdioAccess_t::Seek(void* handle, s64 offset, int origin) {
  FILE* stream = Stream(handle);
  if (!stream) return -1;
  // Origins 0, 1 and 2 count from the start, the current position and the end, as in the memory
  // variant.
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2 || fseeko(stream, off_t(offset), whence[origin]) != 0) {
    CheckError(stream);
    return -1;
  }
  CheckError(stream);
  // Answers the new position, where fseeko itself gives just 0.
  return ftello(stream);
}

size_t IOFSStdioAccess_t::Read(void* buffer, size_t length, void* handle) {
  FILE* stream = Stream(handle);
  if (!stream) return 0;
  size_t n = fread(buffer, 1, length, stream);
  CheckError(stream);
  return n;
}

size_t IOFSStdioAccess_t::Write(const void* buffer, size_t length, void* handle) {
  FILE* stream = Stream(handle);
  if (!stream) return 0;
  size_t n = fwrite(buffer, 1, length, stream);
  CheckError(stream);
  return n;
}

bool IOFSStdioAccess_t::IsEnd(void* handle) {
  FILE* stream = Stream(handle);
  if (!stream) return true;
  // Turns true only after a read has run into the end, not on merely reaching it.
  bool end = feof(stream) != 0;
  CheckError(stream);
  return end;
}

// Precached files -------------------------------------------------------------------------------

IOFSMemoryAccess_t::~IOFSMemoryAccess_t() { EngineFree(m_file.data); }

bool IOFSMemoryAccess_t::Own(void* handle) { return Z_CHECK(handle == &m_file && m_file.data); }

void* IOFSMemoryAccess_t::Open(const char* path, const char* mode) {
  std::unique_ptr<FILE, FileCloser> file(PlatformFopen(path, mode));
  if (!Z_CHECK(file)) return nullptr;
  s64 size = -1;
  if (fseeko(file.get(), 0, SEEK_END) == 0) size = ftello(file.get());
  if (!Z_CHECK(size >= 0 && fseeko(file.get(), 0, SEEK_SET) == 0)) return nullptr;
  // An earlier copy is dropped only once the new file is open and measured.
  EngineFree(m_file.data);
  m_file = File();
  // The copy lives as long as the archive: taken from the top of the heap, away from short-lived
  // blocks.
  if (SysMem) SysMem->SetAllocFromTop(1);
  // An empty file still gets one byte, because null data marks a closed handle.
  m_file.data = static_cast<u8*>(EngineAlloc(size_t(size) ? size_t(size) : 1));
  if (SysMem) SysMem->SetAllocFromTop(0);
  if (!m_file.data || fread(m_file.data, 1, size_t(size), file.get()) != size_t(size)) {
    EngineFree(m_file.data);
    m_file.data = nullptr;
    Z_FAIL("the precached file is read whole");
    return nullptr;
  }
  m_file.size = size;
  return &m_file;
}

int IOFSMemoryAccess_t::Close(void* handle) {
  if (!Own(handle)) return -1;
  EngineFree(m_file.data);
  m_file = File();
  return 0;
}

bool IOFSMemoryAccess_t::IsValid(void* handle) { return handle == &m_file && m_file.data; }

s64 IOFSMemoryAccess_t::Tell(void* handle) { return Own(handle) ? m_file.position : -1; }

s64 IOFSMemoryAccess_t::Seek(void* handle, s64 offset, int origin) {
  if (!Own(handle)) return -1;
  s64 base = origin == 1 ? m_file.position : origin == 2 ? m_file.size : 0;
  s64 position = base + offset;
  // Clamped to the file: at 90 of 100 bytes, a step of 20 lands on 100.
  m_file.position = position < 0 ? 0 : position > m_file.size ? m_file.size : position;
  return m_file.position;
}

size_t IOFSMemoryAccess_t::Read(void* buffer, size_t length, void* handle) {
  if (!Own(handle)) return 0;
  // Cannot go negative, since Seek clamps the position and Read advances by no more than what is
  // left.
  size_t available = size_t(m_file.size - m_file.position);
  size_t n = length < available ? length : available;
  if (n) memcpy(buffer, m_file.data + m_file.position, n);
  m_file.position += s64(n);
  return n;
}

size_t IOFSMemoryAccess_t::Write(const void*, size_t, void*) {
  ZLOG("IOFSMemoryAccess_t: Cannot write to precached memory!");
  return 0;
}

bool IOFSMemoryAccess_t::IsEnd(void* handle) { return !Own(handle) || m_file.position >= m_file.size; }
