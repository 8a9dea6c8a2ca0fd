// The file system object: every file access of the engine goes through it.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZSysFile {
public:
  ZSysFile();
  virtual ~ZSysFile();

  virtual void StartNotify() {}
  virtual void Notify() {}
  virtual bool Exists(const char* path, bool diskOnly = false);
};

extern ZSysFile* SysFile;
