// Zip archives from outside: mounting must either refuse the archive or give members whose reads,
// streams, listings and merges stay inside the file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/fszip.h"
#include "engine/zstdlib/reftab.h"

namespace {

// Members larger than this are only looked at, not read whole.
constexpr int MaxRead = 1 << 20;

void CountFatal() {}

// The static is set up on the first call, so later inputs in the same process reuse one file;
// mkstemp fills in the X's and creates it, and only the name is needed afterwards.
const std::string& ArchivePath() {
  static std::string path = [] {
    char name[] = "/tmp/lwfuzz-zip.XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

void ReadMembers(FsZip_t& zip) {
  STRINGREFTAB names(32);
  zip.ListFiles(&names);
  REFTABITER it;
  names.StartLoop(&it);
  std::vector<char> buffer;
  while (uword* record = names.GetNextRecordNoCheck(&it)) {
    const char* name = STRINGREFTAB::Text(record);
    int size = zip.GetFileSize(name);
    PFileTime time;
    zip.GetFileTime(name, &time);
    if (size < 0 || size > MaxRead) continue;
    // The extra byte keeps the buffer non-empty for a member of size 0.
    buffer.resize(size_t(size) + 1);
    zip.ReadFile(name, buffer.data(), 0, 0);
    // From size 3 up, 2 plus size / 2 never exceeds the size: 3 gives 2 + 1, but 2 would give 2 +
    // 1 as well.
    if (size > 2) zip.ReadFile(name, buffer.data(), 2, size / 2);
    if (IOStream_t* stream = zip.OpenStream(name, 3)) {
      // Each request is capped by the buffer's size + 1 bytes: a member of 10 bytes asks for 11,
      // one of 5000 for 1000.
      while (zip.ReadStream(stream, buffer.data(), 1000 < size + 1 ? 1000 : size + 1) > 0) {
      }
      zip.IsStreamEnd(stream);
      zip.CloseStream(stream);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  FatalErrorHook = CountFatal;
  // Mode "wb" truncates, so no tail of a longer earlier input survives.
  FILE* file = fopen(ArchivePath().c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  FsZip_t zip, other;
  if (!zip.Init(ArchivePath().c_str(), FsZip_t::ModePrecached)) return 0;
  zip.Exists("*.txt");
  ReadMembers(zip);
  if (other.Init(ArchivePath().c_str(), FsZip_t::ModeRead)) {
    zip.MergeDirectory(&other);
    ReadMembers(other);
  }
  zip.Invalidate("*");
  ReadMembers(zip);
  return 0;
}
