// The file system object of this platform: files, folders, times and modules through platform/.
#pragma once

#include <string>

#include "engine/system/zsysfile.h"

class ZSysFileWintel : public ZSysFile {
 public:
  // Records of the module table: the module's file name (a heap copy), then these words.
  enum ModuleWord { ModuleHandle = 0, ModuleUses, ModuleOwnedA, ModuleOwnedB, ModuleWords };

  ZSysFileWintel();
  ~ZSysFileWintel() override;

  void* OpenRead(const char* path) override;
  void* OpenForAppend(const char* path) override;
  void* OpenForRandomAccess(const char* path) override;
  void* Create(const char* path) override;
  bool CreateEmpty(const char* path) override;
  bool Close(void* handle) override;
  bool GetFileTime(const char* path, PFileTime* time, bool diskOnly = false) override;
  u64 GetStamp(const char* path, bool diskOnly = false) override;
  u64 GetSystemStamp() override;
  bool StampToLocalTime(u64 stamp, PSystemTime* local) override;
  int GetSize(const char* path, bool diskOnly = false) override;
  bool Exists(const char* path, bool diskOnly = false) override;
  bool WriteTo(void* handle, const void* data, u32 size) override;
  int ReadFromAt(void* handle, void* buffer, u32 size, u32 offset) override;
  int ReadFrom(void* handle, void* buffer, u32 size) override;
  void CD(const char* path) override;
  void MakeDir(const char* path) override;
  bool Rename(const char* oldPath, const char* newPath) override;
  bool Copy(const char* source, const char* target) override;
  bool Delete(const char* path) override;
  int ReadFile(const char* path, void* buffer, int length, int offset = 0, bool diskOnly = false) override;
  bool WriteFile(const char* path, const void* data, u32 size, u32 pieceSize = 0) override;
  bool AppendFile(const char* path, const void* data, u32 size) override;
  void* LoadModule(const char* path) override;
  bool FreeModule(void* module) override;
  void ListModuleExports(const char* module, STRINGREFTAB* classes, STRINGREFTAB* functions) override;
  bool WriteSavePart(const void* data, u32 size, int slot, int part) override;
  bool ReadSavePart(void* buffer, int slot, int part) override;
  int GetSavePartSize(int slot, int part) override;
  void DeleteSave(int slot) override;
  int ListSaveSlots(int, int, STRINGREFTAB* list) override;
  int WriteSaveData(int, int, const char* slotName, const void* data, u32 size) override;
  int QuerySaveData(int, int, const char* slotName, int, int, int) override;
  int GetSaveDataSize(int, int, const char* slotName, int* size) override;
  int DeleteSaveData(int, int, const char* slotName) override;
  void MakeProjectPath(zstring* out, const char* name) override;
  void ListDocumentFolder(STRINGREFTAB* list, const char* folder) override;
  s64 RvaToFileOffset(FILE* file, u64 sectionTable, u64 address) override;
  void ListExports(const char* module, STRINGREFTAB* classes, STRINGREFTAB* functions) override;
  u64 GetDiskFree(const char* folder) override;
  bool IsWritableFolder(const char* folder) override;
  void BuildSaveFileName(zstring* out, int slot, int part) override;
  bool CommitSave(int slot) override;
  void DiscardStagedSave(int slot) override;
  void BuildStagedSaveFileName(zstring* out, int slot, int part) override;
  bool CommitSavePart(int slot, int part) override;

  LINKREFTAB* GetModules() const { return m_modules; }
  // Writes a file that replaces an existing one: a temporary file first, moved into place only
  // when complete, so a failed write leaves the old file as it was. What is no regular file (a
  // device, a FIFO, a link) is written in place instead, never replaced.
  bool WriteFileReplacing(const char* path, const void* data, u32 size);

 private:
  // Where a save part's bytes live: the file its name finally leads to (through a link, the link's
  // target, so the link stays and nothing is written through it in place), and the staged file
  // beside it, so that the commit is a rename within one folder.
  struct SavePlace {
    std::string part;
    std::string staged;
  };
  // False (logged) for a name that is a link leading to no file.
  bool SavePartPlace(int slot, int part, SavePlace* place);
  // A new file of the data, synced to the disk; false when any of it could not be written.
  bool WriteSynced(const char* path, const void* data, u32 size);
  // The slot's folder (with '\' at the end), made with its "Savegame" parent; empty after an
  // error for a name that is not a plain folder name.
  zstring SlotFolder(const char* slotName);
  // Adds every entry of the folder except "." and ".." once to the list.
  void ListFolderInto(const char* folder, STRINGREFTAB* list);
  void FreeModuleRecord(uword* record);

  LINKREFTAB* m_modules;
};
