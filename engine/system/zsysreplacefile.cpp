#include "engine/system/zsysreplacefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

bool ReplaceFileContents(const char* path, const void* data, size_t size) {
  if (!path || !*path) return false;
  std::string temporary = std::string(path) + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // The replacement keeps the old file's permissions.
  struct stat old;
  if (stat(path, &old) == 0) fchmod(fd, old.st_mode & 07777);
  bool ok = write(fd, data, size) == ssize_t(size);
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary.c_str(), path) == 0) return true;
  unlink(temporary.c_str());
  return false;
}
