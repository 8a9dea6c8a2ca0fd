// A big pack file: a chunk image already in memory whose root's children are files. Each file chunk
// holds the file's name ('\' as separator); its first child's tag is the file's length and that
// child's data is the content. The data stays owned by whoever loaded it.
#pragma once

#include "engine/zstdlib/iofilesystem.h"

class ZBigFile : public IOArchive_t {
 public:
  // The image is checked once against the root's own size; a damaged one holds no files.
  ZBigFile(const void* data, const char* name);
  ~ZBigFile() override;

  void PrintStatus() override;
  void AddFileFromMemory(const char* name, const PFileTime* time, const void* data, u32 size) override;
  bool AddFile(const char* sourcePath, const char* name) override;
  void Save() override;
  int GetFileSize(const char* name) override;
  bool Exists(const char* name) override;
  bool GetFileTime(const char* name, PFileTime* time) override;
  int ReadFile(const char* name, void* buffer, int length, int offset) override;
  void ListFiles(STRINGREFTAB* list) override;
  void Close() override;
  void Reopen() override;
  void MergeDirectory(IOFileSystem_t* other) override;

  bool Init(const char*, int) override { return false; }
  void Flush() override {}
  IOStream_t* OpenStream(const char*, int) override { return nullptr; }
  int ReadStream(IOStream_t*, void*, int) override { return 0; }
  int WriteStream(IOStream_t*, const void*, int) override { return 0; }
  void CloseStream(IOStream_t*) override {}
  bool IsStreamEnd(IOStream_t*) override { return false; }
  bool SameContent(const char*, const char*) override { return false; }
  void Invalidate(const char*) override {}

  const char* GetName() const { return m_name; }

 private:
  // The file chunk's image (with content) for the name; null when absent.
  const void* FindFile(const char* name) const;
  // The file's name as stored in its chunk; null when the chunk holds no terminated name.
  static const char* FileName(const void* fileChunk);
  // The content's length: the content child's tag, bounded by the bytes present.
  static u32 ContentSize(const void* contentChunk);

  char* m_name;
  const void* m_data;
  bool m_valid;
};
