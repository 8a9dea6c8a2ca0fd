// The file system object: every file access of the engine goes through it. Reading whole files,
// sizes and time stamps, folders, and the mounted pack archives that overlay the project folder; it
// also keeps the engine's loaded modules, lists the reflected classes the executable exports and
// names the save-game files.
//
// Paths use '\' (both separators are accepted). Most reading operations take a last flag, disk
// only: when it is false the mounted packs are asked first, by the path's member name
// (ArchiveName). A handle is an open file; null means failure.
#pragma once

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"
#include "platform/win/pfile.h"

class CHUNK;
class FsZip_t;
class IOArchive_t;
class LINKREFTAB;
class REFTAB;
class STRINGREFTAB;

class ZSysFile {
 public:
  // Records of the pack table: the archive, then its kind.
  enum PackKind : uword { PackZip = 0, PackBigFile = 1 };

  ZSysFile();
  ZSysFile(const ZSysFile&) = delete;
  ZSysFile& operator=(const ZSysFile&) = delete;

  virtual void StartNotify() {}
  virtual void Notify() {}
  virtual void* OpenRead(const char* path);
  virtual void* OpenForAppend(const char* path);
  virtual void* OpenForRandomAccess(const char* path);
  virtual void* Create(const char* path);
  virtual bool CreateEmpty(const char* path);
  virtual bool Close(void* handle);
  virtual bool GetFileTime(const char* path, PFileTime* time, bool diskOnly = false);
  virtual u64 GetStamp(const char* path, bool diskOnly = false);
  virtual u64 GetSystemStamp();
  virtual bool StampToLocalTime(u64 stamp, PSystemTime* local);
  // Bytes, -1 when the file cannot be opened.
  virtual int GetSize(const char* path, bool diskOnly = false);
  // Folders and '*' patterns count.
  virtual bool Exists(const char* path, bool diskOnly = false);
  virtual bool WriteTo(void* handle, const void* data, u32 size);
  // Retired read with an offset; answers 0.
  virtual int ReadFromAt(void* handle, void* buffer, u32 size, u32 offset);
  virtual int ReadFrom(void* handle, void* buffer, u32 size);
  virtual void CD(const char* path);
  virtual bool ReservedPathQuery(const char*, const char*, int) { return false; }
  virtual void MakeDir(const char* path);
  virtual void MakeDirs(const char* path);
  virtual bool Rename(const char* oldPath, const char* newPath);
  virtual bool Copy(const char* source, const char* target);
  virtual bool Delete(const char* path);
  // Bytes read, -1 when the file cannot be opened or the range is not in the file.
  virtual int ReadFile(const char* path, void* buffer, int length, int offset = 0, bool diskOnly = false);
  // A piece size smaller than the data writes the file in pieces of that size.
  virtual bool WriteFile(const char* path, const void* data, u32 size, u32 pieceSize = 0);
  virtual bool AppendFile(const char* path, const void* data, u32 size);
  virtual void LoadFilterNotify(const char*) {}

  // Packs.
  virtual IOArchive_t* FindPackFor(const char* memberName);
  virtual void PrintPacks();
  // Extensions (with the dot) or '*' patterns separated by ';' of files that always come from disk.
  virtual void SetLoadFilter(const char* list);
  virtual void RemoveLoadFilter(const char* text);
  virtual void GetPackSizes(REFTAB* sizes);
  virtual void InvalidateInPacks(const char* path);
  virtual void MountPackPrecached(const char* path);
  virtual bool AddBigFile(const void* data, const char* name);
  virtual bool AddPack(const char* path, bool precache);
  virtual bool UnmountPack(const char* name);
  virtual void ClosePack(const char* name);
  virtual void ReopenPack(const char* name);
  virtual bool IsPackMounted(const char* name);
  virtual void UnmountAll();
  virtual FsZip_t* CreateArchive(const char* path);
  virtual void CloseArchive(FsZip_t* archive);
  virtual void AddToArchive(FsZip_t* archive, const char* name, const void* data, u32 size);
  // Extensions separated by ','; none means any member.
  virtual bool PackContains(const char* packName, const char* extensions);
  virtual void ExportPackFiles(CHUNK* chunk, const char* extensions);
  virtual bool IsInPack(const char* path);

  // Modules (shared libraries) and the executable's exports.
  virtual void* LoadModule(const char* path);
  virtual bool FreeModule(void* module);
  virtual void ListModuleExports(const char* module, STRINGREFTAB* classes, STRINGREFTAB* functions);
  virtual ~ZSysFile();
  virtual void ResolvePath(zstring* out, const char* path);
  virtual bool ReservedQuery(int, int, int, int, int) { return false; }

  // Save-game part files: "<save path>\<save name><slot>.<part>". A save is written whole beside
  // the slot's own: WriteSavePart writes a part to its staged file and leaves the slot as it is,
  // CommitSave then moves the staged parts over the slot's. Reads see only committed parts.
  // WriteSavePart is false when the part was not written whole and synced.
  virtual bool WriteSavePart(const void* data, u32 size, int slot, int part);
  virtual bool ReadSavePart(void* buffer, int slot, int part);
  virtual int GetSavePartSize(int slot, int part);
  // Removes the slot's parts, committed and staged.
  virtual void DeleteSave(int slot);
  virtual void SetSavePath(const char* text);
  virtual void SetSaveName(const char* text);
  virtual void LoadSavePath();
  virtual void LoadSaveName();
  virtual int ReservedSaveQuery() { return 1; }

  // Save slots: folders "<project path>Savegame\<slot name>\" each holding "savedata.bin". Slot names
  // come from the player and never become paths with separators, ".." or a drive: such a name is
  // refused. Each answers 0, or -1 when the name is refused or the operation fails.
  virtual int ListSaveSlots(int, int, STRINGREFTAB* list);
  virtual int WriteSaveData(int, int, const char* slotName, const void* data, u32 size);
  virtual int QuerySaveData(int, int, const char* slotName, int, int, int);
  virtual int GetSaveDataSize(int, int, const char* slotName, int* size);
  virtual int DeleteSaveData(int, int, const char* slotName);
  virtual int ReservedSaveA(int, int, int) { return 0; }
  virtual int ReservedSaveB(int) { return 0; }
  virtual bool ReservedSaveC(int, int) { return true; }
  virtual bool ReservedSaveD(int, int, int) { return false; }
  virtual int ReservedSaveE() { return 1; }

  virtual bool IsZeroStamp(u32 low, u32 high) { return low == 0 && high == 0; }
  // The pack table's record of the new pack; null when nothing was mounted.
  virtual uword* MountPack(const char* path, bool precache);
  virtual void MakeProjectPath(zstring* out, const char* name);
  // The member name under which the packs are asked for the path; null for load-filtered files.
  virtual const char* ArchiveName(const char* path);
  virtual void ListDocumentFolder(STRINGREFTAB* list, const char* folder);
  virtual s64 RvaToFileOffset(FILE* file, u64 sectionTable, u64 address);
  virtual void ListExports(const char* module, STRINGREFTAB* classes, STRINGREFTAB* functions);
  virtual u64 GetDiskFree(const char* folder);
  // Whether the path names a folder in which files can be made and written now.
  virtual bool IsWritableFolder(const char* folder);
  virtual void BuildSaveFileName(zstring* out, int slot, int part);
  // Moves every staged part of the slot over the slot's own. False when a part's place cannot take
  // it (a folder stands there): the slot is then left as it was and the staged parts are removed.
  virtual bool CommitSave(int slot);
  // Removes the slot's staged parts; the committed ones stay.
  virtual void DiscardStagedSave(int slot);
  // The file a part is staged in until it is committed; empty when the part's name is a link that
  // leads to no file.
  virtual void BuildStagedSaveFileName(zstring* out, int slot, int part);
  // Moves one staged part over the slot's own and syncs the folder; false (logged) when it could
  // not. CommitSave moves each part through it, and a commit cut off is finished through it.
  virtual bool CommitSavePart(int slot, int part);

  const zstring& GetSavePath() const { return m_savePath; }
  const zstring& GetSaveName() const { return m_saveName; }
  LINKREFTAB* GetPacks() const { return m_packs; }

 protected:
  LINKREFTAB* m_packs = nullptr;
  STRINGREFTAB* m_loadFilter = nullptr;
  zstring m_savePath;
  zstring m_saveName;

 private:
  IOArchive_t* FindPackNamed(const char* name, uword** record);
  void ExportPackMembers(IOArchive_t* pack, CHUNK* chunk, const char* extensions);
};

extern ZSysFile* SysFile;

// True when a member name of an archive may become a path below a folder: not empty, not absolute,
// no drive and no ".." part.
bool IsSafeMemberPath(const char* name);
