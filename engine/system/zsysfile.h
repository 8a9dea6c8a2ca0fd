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
  // Size of the file in bytes; -1 when it cannot be opened.
  virtual s32 GetSize(const char* path, bool diskOnly = false);
  // Reads length bytes from offset into the buffer; the bytes read, -1 when the file cannot be
  // opened. The length must be given (callers take it from GetSize).
  virtual s32 ReadFile(const char* path, void* buffer, s32 length, s32 offset, bool diskOnly = false);
  // File types that always come from the disk (".ext;.ext..."; option "LoadFilter").
  virtual void SetLoadFilter(const char* extensions) { (void)extensions; }
  // Logs the mounted zip files (console word "bigs").
  virtual void PrintZipFiles() {}
};

extern ZSysFile* SysFile;
