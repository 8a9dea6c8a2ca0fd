#include "engine/system/zsysfile.h"

#include <sys/stat.h>

ZSysFile* SysFile = nullptr;

ZSysFile::ZSysFile() { SysFile = this; }

ZSysFile::~ZSysFile() {
  if (SysFile == this) SysFile = nullptr;
}

bool ZSysFile::Exists(const char* path, bool) {
  struct stat info;
  return path && stat(path, &info) == 0;
}
