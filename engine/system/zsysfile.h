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
  // File types that always come from the disk (".ext;.ext..."; option "LoadFilter").
  virtual void SetLoadFilter(const char* extensions) { (void)extensions; }
  // Logs the mounted zip files (console word "bigs").
  virtual void PrintZipFiles() {}
};

extern ZSysFile* SysFile;
