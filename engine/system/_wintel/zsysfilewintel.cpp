/*
 * Serves the engine's file requests through the platform layer: open handles, whole files,
 * folders, loadable modules, and two kinds of save. The whole-file calls are built on the handle
 * calls, and queries that are not diskOnly ask the mounted packs before the disk. Numbered saves
 * take two stages: WriteSavePart stages each part beside its final place, then CommitSave moves
 * the staged parts in or discards them. Named slots instead keep one file in a folder of their
 * own, replaced whole by WriteFileReplacing. Loaded modules are shared through m_modules, which
 * counts their uses.
 */
#include "engine/system/_wintel/zsysfilewintel.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/iofilesystem.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"
#include "platform/win/pexports.h"
#include "platform/win/pfile.h"
#include "platform/win/pwin.h"

namespace {

// Equals 60 * 1024 * 1024 bytes. WriteTo splits at this size, so 150 MiB goes out as pieces of 60,
// 60 and 30 MiB.
constexpr u32 MaxWritePiece = 62914560;
constexpr size_t MaxPathLength = 260;
// Parts are numbered from 1 up to and including this count. Commit, discard and delete visit these
// numbers and no others, so a new part number needs this raised.
constexpr int SaveParts = 3;
const char SaveDataFile[] = "savedata.bin";
// A save part is written to its file's name with this ending, beside it, before it takes its place.
const char StagedSuffix[] = ".new";
const char SlotsFolder[] = "Savegame";
const char ClassInfoSuffix[] = "_ClassInfo";
const char ExportedFunctionSuffix[] = "_ExpFunc";

PFile* File(void* handle) { return static_cast<PFile*>(handle); }

// Takes the length separately so that a suffix can be tested on the front part of a longer name.
// The length check comes first because the subtraction would otherwise point before the text.
bool EndsWith(const char* text, size_t length, const char* suffix) {
  size_t n = strlen(suffix);
  return length >= n && strncmp(text + length - n, suffix, n) == 0;
}

// The name as the list compares names, without regard to case.
std::string LowerCase(const char* name) {
  std::string lower(name);
  for (char& c : lower) c = CharToLower(c);
  return lower;
}

// Lets a unique_ptr own a stdio file, so that the early returns in ReadFile close it too.
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

// Word 0 of a record is the module's name, a heap copy the record owns. The Module... indices
// count from the word after it, hence the "1 +" wherever a record is read.
ZSysFileWintel::ZSysFileWintel() : m_modules(new LINKREFTAB(32, ModuleWords)) {}

ZSysFileWintel::~ZSysFileWintel() {
  // The loop ends because FreeModuleRecord removes the record it is given. Uses still counted are
  // disregarded here.
  while (uword* record = m_modules->GetRecordAt(0)) {
    // Logged first, since the name is freed together with the record.
    ZLOG("Freeing Library \"%s\"", reinterpret_cast<const char*>(record[0]));
    FreeModuleRecord(record);
  }
  delete m_modules;
}

// Open files ------------------------------------------------------------------------------------

void* ZSysFileWintel::OpenRead(const char* path) { return PlatformFileOpenRead(path); }

void* ZSysFileWintel::OpenForAppend(const char* path) {
  PFile* file = PlatformFileOpenAppend(path);
  if (!file) ZLOG("ZSysFileWintel::OpenForAppend: Couldn't open file\"%s\"", path);
  return file;
}

// Opens exactly as OpenRead does; the difference is that a failure is logged here.
void* ZSysFileWintel::OpenForRandomAccess(const char* path) {
  PFile* file = PlatformFileOpenRead(path);
  if (!file) ZLOG("ZSysFileWintel::OpenForRandomAccess: Couldn't open file\"%s\"", path);
  return file;
}

void* ZSysFileWintel::Create(const char* path) {
  PFile* file = PlatformFileCreate(path);
  if (!file)
    ZLOG("ZSysFileWintel::Create: Couldn't create file\"%s\", Error %.256s", path, PlatformFileErrorText());
  return file;
}

bool ZSysFileWintel::CreateEmpty(const char* path) {
  PFile* file = PlatformFileCreate(path);
  if (!file) {
    ZLOG("ZSysFileWintel::Create: Couldn't create file\"%s\"", path);
    return false;
  }
  // The file counts as created only if closing it succeeds as well.
  return PlatformFileClose(file);
}

bool ZSysFileWintel::Close(void* handle) {
  // Fetched before closing, because the handle can no longer be asked for its number when the
  // failure is logged.
  int number = PlatformFileNumber(File(handle));
  if (PlatformFileClose(File(handle))) return true;
  ZLOG("ZSysFileWintel::Close: Couldn't close file with handle %d", number);
  return false;
}

// A size of 0 succeeds without touching the file. On failure the pieces already written stay in
// the file, so callers that need all or nothing must write to a temporary file.
bool ZSysFileWintel::WriteTo(void* handle, const void* data, u32 size) {
  const u8* bytes = static_cast<const u8*>(data);
  for (u32 done = 0; done < size;) {
    u32 piece = size - done < MaxWritePiece ? size - done : MaxWritePiece;
    // A short write counts as a failure, just as an error does; nothing is retried.
    if (PlatformFileWrite(File(handle), bytes + done, piece) != s64(piece)) {
      ZLOG("ZSysFileWintel::WriteTo failed : size(%d) %s", int(piece), PlatformFileErrorText());
      return false;
    }
    done += piece;
  }
  return true;
}

int ZSysFileWintel::ReadFromAt(void*, void*, u32, u32) {
  ZLOG("ERROR: Call to unimplemented function ZSysFileWintel::ReadFrom");
  return 0;
}

// Returns the bytes read. An error is shown in a message box and gives 0, the same result as
// reading at the end of the file.
int ZSysFileWintel::ReadFrom(void* handle, void* buffer, u32 size) {
  s64 n = PlatformFileRead(File(handle), buffer, size);
  if (n < 0) {
    PlatformMessageBox(PlatformFileErrorText(), "Error");
    ZLOG("ZSysFileWintel::ReadFrom failed %s", PlatformFileErrorText());
    return 0;
  }
  return int(n);
}

// Whole files -----------------------------------------------------------------------------------

bool ZSysFileWintel::GetFileTime(const char* path, PFileTime* time, bool diskOnly) {
  if (!diskOnly) {
    const char* member = ArchiveName(path);
    // Once a pack holds the member its answer is final, even a failure; the disk is not tried
    // afterwards.
    if (IOArchive_t* pack = FindPackFor(member)) return pack->GetFileTime(member, time);
  }
  return path && PlatformFileWriteTime(path, time);
}

// Gives 0 when no time can be had, so 0 serves as "no such file" for callers comparing stamps.
u64 ZSysFileWintel::GetStamp(const char* path, bool diskOnly) {
  PFileTime time;
  return GetFileTime(path, &time, diskOnly) ? PFileTimeValue(time) : 0;
}

u64 ZSysFileWintel::GetSystemStamp() { return PFileTimeValue(PlatformSystemFileTime()); }

bool ZSysFileWintel::StampToLocalTime(u64 stamp, PSystemTime* local) {
  return PlatformFileTimeToLocal(PFileTimeFromValue(stamp), local);
}

int ZSysFileWintel::GetSize(const char* path, bool diskOnly) {
  if (!diskOnly) {
    const char* member = ArchiveName(path);
    if (IOArchive_t* pack = FindPackFor(member)) return pack->GetFileSize(member);
  }
  if (!path) return -1;
  s64 size = PlatformFileSize(path);
  // The result is an int, so 2147483647 bytes is the largest size reported; a file one byte larger
  // gives -1. A negative answer from the platform passes through unchanged.
  if (size > 0x7FFFFFFF) {
    ZLOG("ZSysFileWintel::GetSize failed");
    return -1;
  }
  return int(size);
}

bool ZSysFileWintel::Exists(const char* path, bool diskOnly) {
  if (!diskOnly && FindPackFor(ArchiveName(path))) return true;
  return path && PlatformPathExists(path);
}

int ZSysFileWintel::ReadFile(const char* path, void* buffer, int length, int offset, bool diskOnly) {
  if (!diskOnly) {
    const char* member = ArchiveName(path);
    if (IOArchive_t* pack = FindPackFor(member)) {
      int read = pack->ReadFile(member, buffer, length, offset);
      // Unlike GetSize and GetFileTime, a pack that answers -1 does not end the search: the same
      // path is then tried on disk.
      if (read != -1) return read;
    }
  }
  // Negative values must stop here, since the casts to unsigned types below would turn them into
  // huge counts.
  if (!path || length < 0 || offset < 0) return -1;
  // The engine's handles offer no seek here, so a read from an offset goes through stdio. An
  // offset beyond the end still seeks successfully and then reads 0 bytes.
  if (offset) {
    std::unique_ptr<FILE, FileCloser> file(PlatformFopen(path, "rb"));
    if (!file || fseeko(file.get(), offset, SEEK_SET) != 0) return -1;
    return int(fread(buffer, 1, size_t(length), file.get()));
  }
  void* handle = OpenRead(path);
  if (!handle) return -1;
  int read = ReadFrom(handle, buffer, u32(length));
  Close(handle);
  return read;
}

// Every piece must be written and the file closed cleanly for the write to count.
bool ZSysFileWintel::WriteFile(const char* path, const void* data, u32 size, u32 pieceSize) {
  void* handle = Create(path);
  if (!handle) return false;
  // A piece size of 0, or one that covers all the data, means a single write through the created
  // handle.
  if (!pieceSize || pieceSize >= size) {
    bool written = WriteTo(handle, data, size);
    // Close stands first in the condition so that it runs even after a failed write; the other way
    // round, the handle would stay open.
    return Close(handle) && written;
  }
  const u8* bytes = static_cast<const u8*>(data);
  // The first piece goes through the created file and the rest through an append handle. With size
  // 10 and pieceSize 4, 4 bytes are written here, then the loop writes 4 from offset 4 and 2 from
  // offset 8.
  bool written = WriteTo(handle, bytes, pieceSize);
  if (!Close(handle) || !written) return false;
  handle = OpenForAppend(path);
  if (!handle) return false;
  for (u32 done = pieceSize; written && done < size; done += pieceSize) {
    written = WriteTo(handle, bytes + done, size - done < pieceSize ? size - done : pieceSize);
  }
  return Close(handle) && written;
}

bool ZSysFileWintel::AppendFile(const char* path, const void* data, u32 size) {
  void* handle = OpenForAppend(path);
  if (!handle) return false;
  bool written = WriteTo(handle, data, size);
  return Close(handle) && written;
}

bool ZSysFileWintel::WriteFileReplacing(const char* path, const void* data, u32 size) {
  // What is no regular file (a device, a FIFO, a link) is written where it is, never replaced.
  if (!PlatformIsReplaceable(path)) {
    if (PlatformWriteInPlace(path, data, size)) return true;
    ZLOG("ERROR: Could not write \"%s\"", path);
    return false;
  }
  zstring temporary = zstring(path) + ".tmp";
  // The old file is touched only by the last step, after the temporary file is complete. Its size
  // is read from disk alone so that a pack member of that name cannot answer. The comparison needs
  // data below 2 GiB, as GetSize gives -1 for larger files.
  if (WriteFile(temporary.c_str(), data, size) && GetSize(temporary.c_str(), true) == int(size) &&
      PlatformReplaceFile(temporary.c_str(), path)) {
    return true;
  }
  ZLOG("ERROR: Could not write \"%s\"; the previous file is kept", path);
  PlatformDeleteFile(temporary.c_str());
  return false;
}

// Folders ---------------------------------------------------------------------------------------

void ZSysFileWintel::CD(const char* path) {
  if (!path || !PlatformChangeDirectory(path)) ZLOG("ZSysFileWintel::CD failed");
}

// The missing folders above it are made first. The path is resolved as the file system reads it, so
// a folder name the system gave (a '\\' in the documents folder's name) is no separator here either.
void ZSysFileWintel::MakeDir(const char* path) {
  // Null or overlong paths are dropped without a message. As there is no result either, callers
  // notice a missing folder when they next use it.
  if (!path || strlen(path) > MaxPathLength) return;
  std::string folder = PlatformResolvePath(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // An existing folder ends the recursion. For "/data/save/one" with only "/data" present, the
  // calls go up to "/data", return, and then make "/data/save" and "/data/save/one" in that order.
  if (folder.empty() || PlatformPathExists(folder.c_str())) return;
  size_t slash = folder.find_last_of('/');
  // A slash at position 0 is the root, which has no parent to make.
  if (slash != std::string::npos && slash > 0) MakeDir(folder.substr(0, slash).c_str());
  ZLOG("Creating directory %s", folder.c_str());
  if (!PlatformMakeDirectory(folder.c_str())) {
    ZLOG("ZSysFileWintel::MakeDir \"%s\" failed: %s", folder.c_str(), PlatformFileErrorText());
  }
}

bool ZSysFileWintel::Rename(const char* oldPath, const char* newPath) {
  if (oldPath && newPath && PlatformMoveFile(oldPath, newPath)) return true;
  ZLOG("ZSysFileWintel::Rename failed");
  return false;
}

bool ZSysFileWintel::Copy(const char* source, const char* target) {
  if (source && target && PlatformCopyFile(source, target)) return true;
  ZLOG("ZSysFileWintel::Copy failed");
  return false;
}

bool ZSysFileWintel::Delete(const char* path) { return path && PlatformDeleteFile(path); }

u64 ZSysFileWintel::GetDiskFree(const char* folder) { return folder ? PlatformDiskFree(folder) : 0; }

bool ZSysFileWintel::IsWritableFolder(const char* folder) {
  return folder && PlatformIsWritableDirectory(folder);
}

void ZSysFileWintel::MakeProjectPath(zstring* out, const char* name) {
  zstring project = SysInterface ? SysInterface->GetProjectPath() : zstring();
  *out = project + "\\" + (name ? name : "");
}

void ZSysFileWintel::ListFolderInto(const char* folder, STRINGREFTAB* list) {
  std::vector<std::string> names;
  // When the folder cannot be read the list is left as it was, with no message.
  if (!list || !PlatformListDirectory(folder, &names)) return;
  // Names are compared through a set rather than the list's own search, which would make a large
  // folder take the square of its size.
  std::unordered_set<std::string> listed;
  REFTABITER it;
  list->StartLoop(&it);
  while (uword* record = list->GetNextRecordNoCheck(&it))
    listed.insert(LowerCase(STRINGREFTAB::Text(record)));
  for (const std::string& name : names) {
    // The insert succeeds for the first spelling only: with "Save1" already listed, "SAVE1" is
    // skipped. Names that were in the caller's list beforehand count too, so several folders can
    // be merged into one list.
    if (name != "." && name != ".." && listed.insert(LowerCase(name.c_str())).second)
      list->AddCopy(name.c_str());
  }
}

void ZSysFileWintel::ListDocumentFolder(STRINGREFTAB* list, const char* folder) {
  if (!SysInterface) return;
  zstring path = SysInterface->GetUserDocumentsFolder() + SysInterface->GetApplicationName() + "\\" +
                 (folder ? folder : "") + "\\";
  // Listing has a side effect: a missing folder is created, and the list then gains nothing from
  // it.
  if (!PlatformPathExists(path.c_str())) MakeDir(path.c_str());
  ListFolderInto(path.c_str(), list);
}

// Modules and exports ---------------------------------------------------------------------------

void* ZSysFileWintel::LoadModule(const char* path) {
  if (!path) return nullptr;
  // Modules are identified by file name alone, ignoring case and folder. With "a/Foo.dlc" loaded,
  // asking for "b/foo.dlc" returns the first handle and counts another use.
  const char* name = FileNamePart(path);
  REFTABITER it;
  m_modules->StartLoop(&it);
  while (uword* record = m_modules->GetNextRecordNoCheck(&it)) {
    if (StrCmpNoCase(reinterpret_cast<const char*>(record[0]), name) == 0) {
      ++record[1 + ModuleUses];
      return reinterpret_cast<void*>(record[1 + ModuleHandle]);
    }
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
  // the module's symbols from resolving those of libraries loaded afterwards.
  void* handle = dlopen(PlatformResolvePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ZLOG("WARNING: ZSysFileWintel::LoadModule: %s", dlerror());
    return nullptr;
  }
  // The name is copied because it points into the caller's path, while the record lives until the
  // module is freed.
  uword* extra = m_modules->Add(uword(EngineStrDup(name))) + 1;
  extra[ModuleHandle] = uword(handle);
  extra[ModuleUses] = 1;
  extra[ModuleOwnedA] = extra[ModuleOwnedB] = 0;
  return handle;
}

// The owned-object words are kept for the record's layout; nothing on this platform fills them.
void ZSysFileWintel::FreeModuleRecord(uword* record) {
  // Read out first, since the record is gone by the time dlclose needs the handle.
  void* handle = reinterpret_cast<void*>(record[1 + ModuleHandle]);
  EngineFree(reinterpret_cast<char*>(record[0]));
  m_modules->RemoveRecord(record);
  dlclose(handle);
}

// Undoes one LoadModule. True means the library was really released; false means either that other
// uses remain or that the handle is not in the table.
bool ZSysFileWintel::FreeModule(void* module) {
  REFTABITER it;
  m_modules->StartLoop(&it);
  while (uword* record = m_modules->GetNextRecordNoCheck(&it)) {
    if (reinterpret_cast<void*>(record[1 + ModuleHandle]) != module) continue;
    if (--record[1 + ModuleUses] != 0) return false;
    // The record's removal changes the table being walked, so the function must return without
    // using the iterator again.
    FreeModuleRecord(record);
    return true;
  }
  return false;
}

void ZSysFileWintel::ListModuleExports(const char* module, STRINGREFTAB* classes, STRINGREFTAB* functions) {
  ListExports(module, classes, functions);
}

s64 ZSysFileWintel::RvaToFileOffset(FILE* file, u64 sectionTable, u64 address) {
  return file ? PlatformAddressToFileOffset(file, sectionTable, address) : -1;
}

// Class-info records are exported by name as "<class>_ClassInfo" (decorated names carry more after
// an at sign); exported functions the tools call end in "_ExpFunc".
void ZSysFileWintel::ListExports(const char* module, STRINGREFTAB* classes, STRINGREFTAB* functions) {
  if (!module) return;
  std::string exe = PlatformExecutablePath();
  std::string path;
  // This name stands for the running program, so its exports are read from the executable itself.
  if (StrCmpNoCase(module, "Cobalt.dlc") == 0) {
    path = exe;
  } else if (strpbrk(module, "\\/")) {
    path = module;
  } else {
    // A bare name is looked for beside the executable: "x.dlc" with "/opt/game/run" becomes
    // "/opt/game/x.dlc". Without any slash, npos + 1 wraps to 0 and the name stays bare.
    path = exe.substr(0, exe.find_last_of('/') + 1) + module;
  }
  bool listed = PlatformListExports(path.c_str(), [&](const char* name) {
    const char* at = strchr(name, '@');
    size_t stem = at ? size_t(at - name) : strlen(name);
    // Only the part before the at sign is tested: "Foo_ClassInfo@8" has a stem of 13 characters, 3
    // for "Foo" and 10 for the suffix. The strict comparison refuses a bare "_ClassInfo", which
    // names no class.
    if (stem > strlen(ClassInfoSuffix) && EndsWith(name, stem, ClassInfoSuffix)) {
      // The name is added whole, decoration included. With no class list given it is dropped, not
      // tried as a function.
      if (classes) classes->AddCopy(name);
    } else if (functions && name[0] != '?' && EndsWith(name, strlen(name), ExportedFunctionSuffix)) {
      // Here the suffix must end the entire name, so "Run_ExpFunc@4" is not listed; nor are names
      // starting with '?', the mark of decorated C++ names.
      functions->AddCopy(name);
    }
  });
  if (!listed) ZLOG("WARNING: No export table could be read from \"%s\"", path.c_str());
}

// Save-game parts ---------------------------------------------------------------------------------

void ZSysFileWintel::BuildSaveFileName(zstring* out, int slot, int part) {
  // The save path is requested from the system interface only while none is set.
  if (!m_savePath.length() && SysInterface) SetSavePath(SysInterface->GetSavePath().c_str());
  char name[MaxPathLength * 2];
  // With the save name "game", slot 2 and part 1 give "game2.1" inside the save path. A result too
  // long for the buffer is cut off, not overrun.
  snprintf(name, sizeof name, "%s\\%s%d.%d", m_savePath.c_str(), m_saveName.c_str(), slot, part);
  *out = name;
}

bool ZSysFileWintel::SavePartPlace(int slot, int part, SavePlace* place) {
  zstring name;
  BuildSaveFileName(&name, slot, part);
  // Links are followed, so staging and replacing happen where the file really lies and a link at
  // the save's name is left standing.
  place->part = PlatformFinalPath(name.c_str());
  if (place->part.empty()) {
    ZLOG("ERROR: The save file %s is a link that leads to no file; remove it to save in slot %d",
         name.c_str(), slot);
    return false;
  }
  place->staged = place->part + StagedSuffix;
  return true;
}

bool ZSysFileWintel::WriteSynced(const char* path, const void* data, u32 size) {
  void* handle = Create(path);
  if (!handle) return false;
  // The sync must come before Close, which gives up the handle. Only after it may the staged file
  // replace a good save.
  bool written = WriteTo(handle, data, size) && PlatformFileSync(File(handle));
  written = Close(handle) && written;
  return written && GetSize(path, true) == int(size);
}

bool ZSysFileWintel::WriteSavePart(const void* data, u32 size, int slot, int part) {
  MakeDir(m_savePath.c_str());
  SavePlace place;
  if (!SavePartPlace(slot, part, &place)) return false;
  // A leftover of an earlier save (or a link someone put there) is never written through.
  PlatformDeleteFile(place.staged.c_str());
  // Success means staged, no more: the save in place is unchanged until CommitSave runs for this
  // slot.
  if (WriteSynced(place.staged.c_str(), data, size)) return true;
  ZLOG("ERROR: Could not write the save file %s (is the disk full?)", place.staged.c_str());
  PlatformDeleteFile(place.staged.c_str());
  return false;
}

// Works in two passes: the first collects the staged parts and checks their places, the second
// moves them. With parts 1 and 3 staged, part 2 is passed over and keeps its present file. With
// nothing staged it succeeds without any change.
bool ZSysFileWintel::CommitSave(int slot) {
  std::vector<int> staged;
  for (int part = 1; part <= SaveParts; ++part) {
    SavePlace place;
    // The comma runs the discard first and then returns false, so no staged part survives a
    // refused commit.
    if (!SavePartPlace(slot, part, &place)) return DiscardStagedSave(slot), false;
    if (PlatformFileSize(place.staged.c_str()) < 0) continue;
    // Every place is checked before the first part moves, so that no move is refused on the way.
    if (!PlatformIsReplaceable(place.part.c_str())) {
      ZLOG("ERROR: Something that is no file stands at %s; the save in slot %d stays as it was",
           place.part.c_str(), slot);
      return DiscardStagedSave(slot), false;
    }
    staged.push_back(part);
  }
  for (int part : staged) {
    // Parts moved before a failure stay in their new state; the discard removes those still
    // waiting.
    if (!CommitSavePart(slot, part)) return DiscardStagedSave(slot), false;
  }
  return true;
}

bool ZSysFileWintel::CommitSavePart(int slot, int part) {
  SavePlace place;
  if (!SavePartPlace(slot, part, &place)) return false;
  if (!PlatformReplaceFile(place.staged.c_str(), place.part.c_str())) {
    ZLOG("ERROR: Could not put the save file %s in place: %s", place.part.c_str(), PlatformFileErrorText());
    return false;
  }
  // The replacement alters the folder, which the earlier sync of the file's data does not cover,
  // so the folder is synced separately.
  PlatformSyncFolderOf(place.part.c_str());
  return true;
}

// Gives an empty name when the part has no usable place, so callers must test for that before
// opening it.
void ZSysFileWintel::BuildStagedSaveFileName(zstring* out, int slot, int part) {
  SavePlace place;
  *out = SavePartPlace(slot, part, &place) ? place.staged.c_str() : "";
}

void ZSysFileWintel::DiscardStagedSave(int slot) {
  for (int part = 1; part <= SaveParts; ++part) {
    zstring name;
    BuildSaveFileName(&name, slot, part);
    // Resolved here directly, not through SavePartPlace, which would log its error again when
    // CommitSave discards because of a link that leads nowhere. Such a part has no staged file to
    // remove.
    std::string final = PlatformFinalPath(name.c_str());
    if (!final.empty()) PlatformDeleteFile((final + StagedSuffix).c_str());
  }
}

// The buffer must hold at least the bytes GetSavePartSize reports for this part; that size is
// asked again here and not checked against the buffer.
bool ZSysFileWintel::ReadSavePart(void* buffer, int slot, int part) {
  int size = GetSavePartSize(slot, part);
  if (size == -1) return false;
  zstring name;
  BuildSaveFileName(&name, slot, part);
  if (ReadFile(name.c_str(), buffer, size) == -1) {
    ZLOG("Load error");
    return false;
  }
  return true;
}

int ZSysFileWintel::GetSavePartSize(int slot, int part) {
  zstring name;
  BuildSaveFileName(&name, slot, part);
  return GetSize(name.c_str());
}

void ZSysFileWintel::DeleteSave(int slot) {
  // Staged files go first: they are found through the save's own name, which may be a link, and
  // that must still be standing. It also leaves nothing for a later CommitSave to bring back.
  DiscardStagedSave(slot);
  for (int part = 1; part <= SaveParts; ++part) {
    zstring name;
    BuildSaveFileName(&name, slot, part);
    Delete(name.c_str());
  }
}

// Save slots --------------------------------------------------------------------------------------

zstring ZSysFileWintel::SlotFolder(const char* slotName) {
  // Keeps a slot directly inside the slots folder by refusing separators, colons, "." and any name
  // containing "..", which includes "a..b". Refusal is reported as an empty string, which the
  // callers test by its length.
  if (!slotName || !*slotName || strpbrk(slotName, "\\/:") || strstr(slotName, "..") ||
      strcmp(slotName, ".") == 0) {
    ZLOG("ERROR: Save slot name \"%s\" is not a plain folder name", slotName ? slotName : "");
    return zstring();
  }
  zstring slots = (SysInterface ? SysInterface->GetProjectPath() : zstring()) + SlotsFolder;
  zstring folder = slots + "\\" + slotName;
  MakeDir(slots.c_str());
  // Every accepted name gets its folder, even when the caller only asks for a size.
  MakeDir(folder.c_str());
  return folder + "\\";
}

// Adds whatever the slots folder contains, files as well as folders, and answers 0 even if it
// cannot be read.
int ZSysFileWintel::ListSaveSlots(int, int, STRINGREFTAB* list) {
  zstring slots = (SysInterface ? SysInterface->GetProjectPath() : zstring()) + SlotsFolder;
  MakeDir(slots.c_str());
  ListFolderInto(slots.c_str(), list);
  return 0;
}

int ZSysFileWintel::WriteSaveData(int, int, const char* slotName, const void* data, u32 size) {
  zstring folder = SlotFolder(slotName);
  if (!folder.length()) return -1;
  return WriteFileReplacing((folder + SaveDataFile).c_str(), data, size) ? 0 : -1;
}

// Delivers nothing beyond its answer; the size is looked up as the save device expects.
int ZSysFileWintel::QuerySaveData(int, int, const char* slotName, int, int, int) {
  zstring folder = SlotFolder(slotName);
  if (!folder.length()) return -1;
  GetSize((folder + SaveDataFile).c_str(), true);
  return 0;
}

int ZSysFileWintel::GetSaveDataSize(int, int, const char* slotName, int* size) {
  zstring folder = SlotFolder(slotName);
  if (!folder.length()) return -1;
  // A slot without data still counts as success; the caller sees the absence as a negative size.
  if (size) *size = GetSize((folder + SaveDataFile).c_str(), true);
  return 0;
}

int ZSysFileWintel::DeleteSaveData(int, int, const char* slotName) {
  zstring folder = SlotFolder(slotName);
  if (!folder.length()) return -1;
  // The file goes before the folder, since a directory must be empty to be removed. Neither result
  // is checked: for an accepted name the answer is 0.
  Delete((folder + SaveDataFile).c_str());
  PlatformRemoveDirectory(folder.c_str());
  return 0;
}
