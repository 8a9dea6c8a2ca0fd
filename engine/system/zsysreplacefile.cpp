#include "engine/system/zsysreplacefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/win/pfile.h"

bool ReplaceFileContents(const char* enginePath, const void* data, size_t size) {
  if (!enginePath || !*enginePath) return false;
  // What is no regular file (a device, a FIFO, a link) is written where it is, never replaced.
  if (!PlatformIsReplaceable(enginePath)) return PlatformWriteInPlace(enginePath, data, size);
  std::string path = PlatformResolvePath(enginePath);
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // The replacement keeps the old file's permissions.
  struct stat old;
  if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  bool ok = write(fd, data, size) == ssize_t(size);
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

bool ReplaceFileWith(const char* source, const char* target) {
  return source && target && *source && *target && PlatformReplaceFile(source, target);
}
