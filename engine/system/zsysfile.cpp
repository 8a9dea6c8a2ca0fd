#include "engine/system/zsysfile.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

ZSysFile* SysFile = nullptr;

namespace {

// Engine paths are written with '\'; the disk wants '/'.
std::string DiskPath(const char* path) {
  std::string disk = path;
  for (char& c : disk) {
    if (c == '\\') c = '/';
  }
  return disk;
}

}  // namespace

ZSysFile::ZSysFile() { SysFile = this; }

ZSysFile::~ZSysFile() {
  if (SysFile == this) SysFile = nullptr;
}

bool ZSysFile::Exists(const char* path, bool) {
  struct stat info;
  return path && stat(DiskPath(path).c_str(), &info) == 0;
}

s32 ZSysFile::GetSize(const char* path, bool) {
  struct stat info;
  if (!path || stat(DiskPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  // Sizes are 32-bit in the engine; a larger file cannot be read whole.
  return info.st_size > 0x7FFFFFFF ? -1 : s32(info.st_size);
}

s32 ZSysFile::ReadFile(const char* path, void* buffer, s32 length, s32 offset, bool) {
  if (!path || length < 0 || offset < 0 || (length > 0 && !buffer)) return -1;
  FILE* file = fopen(DiskPath(path).c_str(), "rb");
  if (!file) return -1;
  size_t read = 0;
  if (fseek(file, offset, SEEK_SET) == 0) read = fread(buffer, 1, size_t(length), file);
  fclose(file);
  return s32(read);
}
