// A mounted collection of named files, and the archive operations on top of it. The zip archive
// (FsZip_t) and the big pack file (ZBigFile) implement both; the file system object mounts them
// over the project folder.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "platform/win/pfile.h"

class STRINGREFTAB;

// An open member of an archive, read piece by piece.
struct IOStream_t;

class IOFileSystem_t {
 public:
  IOFileSystem_t() = default;
  IOFileSystem_t(const IOFileSystem_t&) = delete;
  IOFileSystem_t& operator=(const IOFileSystem_t&) = delete;

  virtual void PrintStatus() = 0;
  // A null file time stands for the current time.
  virtual void AddFileFromMemory(const char* name, const PFileTime* time, const void* data, u32 size) = 0;
  virtual bool AddFile(const char* sourcePath, const char* name) = 0;
  virtual void Save() = 0;
  // Size in bytes, -1 when absent.
  virtual int GetFileSize(const char* name) = 0;
  virtual bool Exists(const char* name) = 0;
  virtual bool GetFileTime(const char* name, PFileTime* time) = 0;
  // Bytes read, -1 when absent or when the range does not lie inside the file; length 0 reads from
  // the offset to the end.
  virtual int ReadFile(const char* name, void* buffer, int length, int offset) = 0;
  virtual void ListFiles(STRINGREFTAB* list) = 0;
  virtual void Close() = 0;
  virtual void Reopen() = 0;
  virtual void MergeDirectory(IOFileSystem_t* other) = 0;
  virtual ~IOFileSystem_t() = default;
};

class IOArchive_t : public IOFileSystem_t {
 public:
  virtual bool Init(const char* name, int mode) = 0;
  virtual void Flush() = 0;
  // Null on failure.
  virtual IOStream_t* OpenStream(const char* name, int mode) = 0;
  // Bytes delivered; 0 at the end, -1 after an error.
  virtual int ReadStream(IOStream_t* stream, void* buffer, int length) = 0;
  virtual int WriteStream(IOStream_t* stream, const void* buffer, int length) = 0;
  virtual void CloseStream(IOStream_t* stream) = 0;
  virtual bool IsStreamEnd(IOStream_t* stream) = 0;
  virtual bool SameContent(const char* name, const char* otherName) = 0;
  virtual void Invalidate(const char* name) = 0;
};
