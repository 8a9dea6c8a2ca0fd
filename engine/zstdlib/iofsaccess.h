// Stream drivers for opened files: one over the C standard streams, one over a copy of a whole
// file held in memory. The zip archives do all their input and output through them.
#pragma once

#include <cstdio>

#include "engine/zstdlib/ztypes.h"

class IOFSAccess_t {
 public:
  // A handle is an opaque pointer; null means failure.
  virtual void* Open(const char* path, const char* mode) = 0;
  virtual int Close(void* handle) = 0;
  virtual bool IsValid(void* handle) = 0;
  virtual s64 Tell(void* handle) = 0;
  // Origin 0 from the start, 1 from the current position, 2 from the end; the new position, -1 on
  // failure.
  virtual s64 Seek(void* handle, s64 offset, int origin) = 0;
  virtual size_t Read(void* buffer, size_t length, void* handle) = 0;
  virtual size_t Write(const void* buffer, size_t length, void* handle) = 0;
  virtual bool IsEnd(void* handle) = 0;

 protected:
  ~IOFSAccess_t() = default;
};

// Over the C streams. One instance serves the whole program (Instance) and is never deleted.
class IOFSStdioAccess_t : public IOFSAccess_t {
 public:
  void* Open(const char* path, const char* mode) override;
  int Close(void* handle) override;
  bool IsValid(void* handle) override;
  s64 Tell(void* handle) override;
  s64 Seek(void* handle, s64 offset, int origin) override;
  size_t Read(void* buffer, size_t length, void* handle) override;
  size_t Write(const void* buffer, size_t length, void* handle) override;
  bool IsEnd(void* handle) override;

  static IOFSStdioAccess_t* Instance();

 private:
  static FILE* Stream(void* handle);
  // A stream whose error indicator is set goes to the fatal-error hook.
  static void CheckError(FILE* stream);
};

// Over a copy of a whole file read at Open; serves one open file at a time, read only.
class IOFSMemoryAccess_t final : public IOFSAccess_t {
 public:
  IOFSMemoryAccess_t() = default;
  IOFSMemoryAccess_t(const IOFSMemoryAccess_t&) = delete;
  IOFSMemoryAccess_t& operator=(const IOFSMemoryAccess_t&) = delete;
  ~IOFSMemoryAccess_t();

  void* Open(const char* path, const char* mode) override;
  int Close(void* handle) override;
  bool IsValid(void* handle) override;
  s64 Tell(void* handle) override;
  s64 Seek(void* handle, s64 offset, int origin) override;
  size_t Read(void* buffer, size_t length, void* handle) override;
  size_t Write(const void* buffer, size_t length, void* handle) override;
  bool IsEnd(void* handle) override;

 private:
  struct File {
    u8* data = nullptr;
    s64 position = 0;
    s64 size = 0;
  };
  // A handle that is not this object's own goes to the fatal-error hook.
  bool Own(void* handle);

  File m_file;
};
