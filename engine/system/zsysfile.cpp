/*
 * Keeps a table of mounted archives over the project folder and turns paths into the member names
 * those archives are asked for. A path goes through ArchiveName, which drops the project prefix or
 * answers null for load-filtered files, and then FindPackFor walks the table for a pack that holds
 * the member. Mounting puts the new pack at the front of the table, and unmounting flushes and
 * deletes it. Plain disk operations here just report that the platform must supply them, so sizes,
 * reads and folder creation are reached through virtual calls. Save path and name are mirrored in
 * GlobalCom.
 */
#include "engine/system/zsysfile.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/fszip.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zbigfile.h"

// Set by the constructor to the newest object and cleared by the destructor, so it is null before
// the first one exists.
ZSysFile* SysFile = nullptr;

namespace {

// Size in bytes of the stack buffer through which LoadSavedText reads a stored text.
constexpr int SavedTextLimit = 128;
// Largest file copied whole into an exported pack (the engine's allocator takes 29-bit sizes).
constexpr int MaxExportedFile = 0x1FFFFFFF;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the prefix when the path begins with it (without regard to case, either separator).
size_t PrefixLength(const char* path, const char* prefix) {
  size_t n = 0;
  for (; prefix[n]; ++n) {
    char a = path[n], b = prefix[n];
    // The path ended before the prefix did. Zero therefore stands for no match, and an empty
    // prefix gives the same answer.
    if (!a) return 0;
    // Tested before the letters, so that "C:/game" matches the prefix "C:\game".
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (!CharEqualNoCase(a, b)) return 0;
  }
  return n;
}

// A member matches when its name ends in "." and one of the comma-separated extensions.
bool MatchesExtensions(const char* name, const char* extensions) {
  // A null list accepts every name, while an empty string accepts none because the loop below does
  // not run.
  if (!extensions) return true;
  const char* start = extensions;
  while (*start) {
    const char* end = strchr(start, ',');
    size_t length = end ? size_t(end - start) : strlen(start);
    // WildcardCompare wants a terminated pattern, so the piece is copied out of the list first:
    // "wav,ogg" is tried as "*.wav" and then as "*.ogg".
    zstring pattern("*.");
    pattern += zstring(std::string(start, length).c_str());
    // An empty piece, as between two commas, is passed over; it would otherwise become the pattern
    // "*.". WildcardCompare answers 0 for a match.
    if (length && WildcardCompare(name, pattern.c_str()) == 0) return true;
    if (!end) break;
    start = end + 1;
  }
  return false;
}

// Walks the pack table until the visitor returns false. A null table means that nothing is mounted
// and is simply skipped, so callers need no test of their own.
template <class F>
void ForEachPack(LINKREFTAB* packs, F visit) {
  if (!packs) return;
  REFTABITER it;
  packs->StartLoop(&it);
  while (uword* record = packs->GetNextRecordNoCheck(&it)) {
    if (!visit(reinterpret_cast<IOArchive_t*>(record[0]), ZSysFile::PackKind(record[1]))) return;
  }
}

// The stored kind selects the cast, so it must agree with the class of the archive in the record.
// A null name becomes empty text, which can be compared and printed.
const char* PackName(IOArchive_t* pack, ZSysFile::PackKind kind) {
  const char* name = kind == ZSysFile::PackZip ? static_cast<FsZip_t*>(pack)->GetName()
                                               : static_cast<ZBigFile*>(pack)->GetName();
  return name ? name : "";
}

// Both names are brought to one separator first, so "Data\A.zip" and "data/a.ZIP" name the same
// pack.
bool SameArchiveName(const char* a, const char* b) {
  return StrCmpNoCase(WithSlashes(a).c_str(), WithSlashes(b).c_str()) == 0;
}

}  // namespace

bool IsSafeMemberPath(const char* name) {
  // A colon is refused at any position, which covers drives such as "C:" as well as later colons.
  if (!name || !*name || IsSeparator(name[0]) || strchr(name, ':')) return false;
  const char* part = name;
  while (*part) {
    // Names are judged part by part: "a\..\b" has a part that is exactly ".." and is refused,
    // while "a..b" is a single part of four characters and passes.
    size_t length = strcspn(part, "\\/");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    part += length;
    // Steps over the separator; without this the next length would be 0 and the loop would not
    // advance.
    if (*part) ++part;
  }
  return true;
}

ZSysFile::ZSysFile() { SysFile = this; }

ZSysFile::~ZSysFile() {
  // Cleared only when it still points here, so an object constructed later keeps its place.
  if (SysFile == this) SysFile = nullptr;
  // In a destructor this virtual call runs the version of this class, not an override in a derived
  // class, whose part of the object is already gone.
  UnmountAll();
  delete m_loadFilter;
  m_loadFilter = nullptr;
}

// Operations of the platform's file system ---------------------------------------------------------

// Operations the platform's file system provides and the portable layer cannot; the name says which
// was asked for.
#define MissingOperation(operation) Z_FAIL("the platform's file system provides " operation)

// In these bodies the comma operator makes the report first and then yields the failure value:
// null for handles, false for yes-or-no results, and -1 or 0 for numbers.
void* ZSysFile::OpenRead(const char*) { return MissingOperation("OpenRead"), nullptr; }
void* ZSysFile::OpenForAppend(const char*) { return MissingOperation("OpenForAppend"), nullptr; }
void* ZSysFile::OpenForRandomAccess(const char*) { return MissingOperation("OpenForRandomAccess"), nullptr; }
void* ZSysFile::Create(const char*) { return MissingOperation("Create"), nullptr; }
bool ZSysFile::CreateEmpty(const char*) { return MissingOperation("CreateEmpty"), false; }
bool ZSysFile::Close(void*) { return MissingOperation("Close"), false; }
bool ZSysFile::GetFileTime(const char*, PFileTime*, bool) { return MissingOperation("GetFileTime"), false; }
u64 ZSysFile::GetStamp(const char*, bool) { return MissingOperation("GetStamp"), 0; }
u64 ZSysFile::GetSystemStamp() { return MissingOperation("GetSystemStamp"), 0; }
bool ZSysFile::StampToLocalTime(u64, PSystemTime*) { return MissingOperation("StampToLocalTime"), false; }
int ZSysFile::GetSize(const char*, bool) { return MissingOperation("GetSize"), -1; }
bool ZSysFile::Exists(const char*, bool) { return MissingOperation("Exists"), false; }
bool ZSysFile::WriteTo(void*, const void*, u32) { return MissingOperation("WriteTo"), false; }
int ZSysFile::ReadFromAt(void*, void*, u32, u32) { return MissingOperation("ReadFromAt"), 0; }
int ZSysFile::ReadFrom(void*, void*, u32) { return MissingOperation("ReadFrom"), 0; }
void ZSysFile::CD(const char*) { MissingOperation("CD"); }
void ZSysFile::MakeDir(const char*) { MissingOperation("MakeDir"); }
bool ZSysFile::Rename(const char*, const char*) { return MissingOperation("Rename"), false; }
bool ZSysFile::Copy(const char*, const char*) { return MissingOperation("Copy"), false; }
bool ZSysFile::Delete(const char*) { return MissingOperation("Delete"), false; }
int ZSysFile::ReadFile(const char*, void*, int, int, bool) { return MissingOperation("ReadFile"), -1; }
bool ZSysFile::WriteFile(const char*, const void*, u32, u32) { return MissingOperation("WriteFile"), false; }
bool ZSysFile::AppendFile(const char*, const void*, u32) { return MissingOperation("AppendFile"), false; }
void* ZSysFile::LoadModule(const char*) { return MissingOperation("LoadModule"), nullptr; }
bool ZSysFile::FreeModule(void*) { return MissingOperation("FreeModule"), false; }
void ZSysFile::ListModuleExports(const char*, STRINGREFTAB*, STRINGREFTAB*) {
  MissingOperation("ListModuleExports");
}
bool ZSysFile::WriteSavePart(const void*, u32, int, int) { return MissingOperation("WriteSavePart"), false; }
bool ZSysFile::ReadSavePart(void*, int, int) { return MissingOperation("ReadSavePart"), false; }
int ZSysFile::GetSavePartSize(int, int) { return MissingOperation("GetSavePartSize"), -1; }
void ZSysFile::DeleteSave(int) { MissingOperation("DeleteSave"); }
// The save-slot operations answer 0 for success, so their failure value has to be -1.
int ZSysFile::ListSaveSlots(int, int, STRINGREFTAB*) { return MissingOperation("ListSaveSlots"), -1; }
int ZSysFile::WriteSaveData(int, int, const char*, const void*, u32) {
  return MissingOperation("WriteSaveData"), -1;
}
int ZSysFile::QuerySaveData(int, int, const char*, int, int, int) {
  return MissingOperation("QuerySaveData"), -1;
}
int ZSysFile::GetSaveDataSize(int, int, const char*, int*) { return MissingOperation("GetSaveDataSize"), -1; }
int ZSysFile::DeleteSaveData(int, int, const char*) { return MissingOperation("DeleteSaveData"), -1; }
void ZSysFile::MakeProjectPath(zstring*, const char*) { MissingOperation("MakeProjectPath"); }
void ZSysFile::ListDocumentFolder(STRINGREFTAB*, const char*) { MissingOperation("ListDocumentFolder"); }
s64 ZSysFile::RvaToFileOffset(FILE*, u64, u64) { return MissingOperation("RvaToFileOffset"), -1; }
void ZSysFile::ListExports(const char*, STRINGREFTAB*, STRINGREFTAB*) { MissingOperation("ListExports"); }
u64 ZSysFile::GetDiskFree(const char*) { return MissingOperation("GetDiskFree"), 0; }
bool ZSysFile::IsWritableFolder(const char*) { return MissingOperation("IsWritableFolder"), false; }
void ZSysFile::BuildSaveFileName(zstring*, int, int) { MissingOperation("BuildSaveFileName"); }
bool ZSysFile::CommitSave(int) { return MissingOperation("CommitSave"), false; }
void ZSysFile::DiscardStagedSave(int) { MissingOperation("DiscardStagedSave"); }
void ZSysFile::BuildStagedSaveFileName(zstring*, int, int) { MissingOperation("BuildStagedSaveFileName"); }
bool ZSysFile::CommitSavePart(int, int) { return MissingOperation("CommitSavePart"), false; }

// Folders ---------------------------------------------------------------------------------------

void ZSysFile::MakeDirs(const char* path) {
  if (!path) return;
  zstring whole(path);
  char* text = const_cast<char*>(whole.c_str());
  size_t length = strlen(text);
  // Drops a closing separator, so that the call after the loop gets the folder without it.
  if (length && IsSeparator(text[length - 1])) text[--length] = 0;
  // Parents are made before their children. For "C:\a\b" the prefix "C:" is passed over for having
  // no separator, "C:\a" is made at the second separator, and the call after the loop makes
  // "C:\a\b".
  for (size_t i = 0; i < length; ++i) {
    if (!IsSeparator(text[i])) continue;
    zstring prefix(std::string(text, i).c_str());
    if (strpbrk(prefix.c_str(), "\\/")) MakeDir(prefix.c_str());
  }
  MakeDir(text);
}

// Hands the path on unchanged, with null as empty text; an override can do a real lookup.
void ZSysFile::ResolvePath(zstring* out, const char* path) { *out = path ? path : ""; }

// Packs -----------------------------------------------------------------------------------------

const char* ZSysFile::ArchiveName(const char* path) {
  if (!path) return nullptr;
  if (m_loadFilter) {
    const char* dot = strrchr(path, '.');
    // While a filter table exists, a path without a dot is also kept away from the packs.
    if (!dot) return nullptr;
    REFTABITER it;
    m_loadFilter->StartLoop(&it);
    while (uword* record = m_loadFilter->GetNextRecordNoCheck(&it)) {
      const char* entry = STRINGREFTAB::Text(record);
      // An entry with '*' is compared with the whole path, any other entry with the extension
      // including its dot, so ".wav" filters "music\a.WAV".
      bool filtered = strchr(entry, '*') ? WildcardCompare(path, entry) == 0 : StrCmpNoCase(entry, dot) == 0;
      if (filtered) return nullptr;
    }
  }
  zstring project = SysInterface ? SysInterface->GetProjectPath() : zstring();
  // With the project path "C:\game\", "c:/game/gfx/a.tga" matches 8 characters and leaves
  // "gfx/a.tga". A path outside the project is returned as it came.
  if (size_t n = project.length() ? PrefixLength(path, project.c_str()) : 0) {
    const char* rest = path + n;
    // Needed when the project path has no closing separator. The result points into the caller's
    // text and lives no longer than that text.
    return IsSeparator(*rest) ? rest + 1 : rest;
  }
  return path;
}

IOArchive_t* ZSysFile::FindPackFor(const char* memberName) {
  IOArchive_t* found = nullptr;
  if (!memberName) return nullptr;
  // The first pack in table order that has the member wins; returning false then ends the walk.
  ForEachPack(m_packs, [&](IOArchive_t* pack, PackKind) {
    if (pack->Exists(memberName)) found = pack;
    return !found;
  });
  return found;
}

// ArchiveName's null for a filtered file goes straight into FindPackFor, which answers null for
// it, so such a file counts as not packed.
bool ZSysFile::IsInPack(const char* path) { return FindPackFor(ArchiveName(path)) != nullptr; }

// Has its own loop instead of ForEachPack because UnmountPack and PackContains need the table
// record itself. The record argument may be null and is written only on a match.
IOArchive_t* ZSysFile::FindPackNamed(const char* name, uword** record) {
  if (!m_packs || !name) return nullptr;
  REFTABITER it;
  m_packs->StartLoop(&it);
  while (uword* r = m_packs->GetNextRecordNoCheck(&it)) {
    auto* pack = reinterpret_cast<IOArchive_t*>(r[0]);
    if (SameArchiveName(PackName(pack, PackKind(r[1])), name)) {
      if (record) *record = r;
      return pack;
    }
  }
  return nullptr;
}

void ZSysFile::PrintPacks() {
  ForEachPack(m_packs, [](IOArchive_t* pack, PackKind kind) {
    if (kind == PackZip && pack->Exists("Pack.*")) {
      ZLOG("Zip file \"%s\" pack info", PackName(pack, kind));
    } else {
      ZLOG("Zip file \"%s\"", PackName(pack, kind));
    }
    return true;
  });
}

void ZSysFile::SetLoadFilter(const char* list) {
  if (!list) return;
  // Later calls add to the entries already there; the list does not replace them.
  if (!m_loadFilter) m_loadFilter = new STRINGREFTAB(8);
  const char* start = list;
  for (;;) {
    const char* end = strchr(start, ';');
    size_t length = end ? size_t(end - start) : strlen(start);
    // Empty pieces, as in ".wav;;.ogg" or after a closing ';', are left out.
    if (length) m_loadFilter->AddOnce(std::string(start, length).c_str());
    if (!end) break;
    start = end + 1;
  }
}

void ZSysFile::RemoveLoadFilter(const char* text) {
  // The text is passed on whole, not split at ';' as in SetLoadFilter, so one call names one
  // entry.
  if (m_loadFilter && text) m_loadFilter->RemoveString(text);
}

void ZSysFile::GetPackSizes(REFTAB* sizes) {
  ForEachPack(m_packs, [&](IOArchive_t* pack, PackKind kind) {
    // Asked of the disk only, since the name is that of the archive file itself. Big files and
    // failed queries are entered as 0, which keeps one entry per pack in table order.
    int size = kind == PackZip ? GetSize(PackName(pack, kind), true) : -1;
    sizes->Add(uword(size < 0 ? 0 : size));
    return true;
  });
}

void ZSysFile::InvalidateInPacks(const char* path) {
  const char* member = ArchiveName(path);
  if (!member) return;
  // Goes through all packs, not just the one FindPackFor would choose, because several may hold
  // the same member.
  ForEachPack(m_packs, [&](IOArchive_t* pack, PackKind) {
    pack->Invalidate(member);
    return true;
  });
}

void ZSysFile::MountPackPrecached(const char* path) { AddPack(path, true); }

bool ZSysFile::AddPack(const char* path, bool precache) {
  MountPack(path, precache);
  return true;
}

bool ZSysFile::AddBigFile(const void* data, const char* name) {
  if (!m_packs) m_packs = new LINKREFTAB(4, 1);
  // The second word of the record must hold the right kind before the table is walked, since
  // PackName casts by it. The table's record is what keeps the new archive until it is unmounted.
  m_packs->AddFirst(uword(new ZBigFile(data, name)))[1] = PackBigFile;
  return true;
}

uword* ZSysFile::MountPack(const char* path, bool precache) {
  if (!path) return nullptr;
  zstring name = WithSlashes(path);
  char* text = const_cast<char*>(name.c_str());
  char* dot = strrchr(text, '.');
  char* slash = strrchr(text, '/');
  // The dot must belong to the file name: "data.v1/level" is refused because its last dot lies
  // before the last slash.
  if (!dot || (slash && dot < slash)) return nullptr;
  *dot = 0;
  // Whatever the extension was, the archive looked for is the ".ZIP" beside it: "data/level.dat"
  // leads to "data/level.ZIP".
  name = zstring(text) + ".ZIP";
  // A pack already mounted under this name is not mounted twice; the caller gets null, as for a
  // failure.
  if (FindPackNamed(name.c_str(), nullptr)) return nullptr;

  auto* zip = new FsZip_t();
  // The check goes to the disk only, so a member of a mounted pack cannot stand in for the archive
  // file.
  if (!Exists(name.c_str(), true) ||
      !zip->Init(name.c_str(), precache ? FsZip_t::ModePrecached : FsZip_t::ModeRead)) {
    delete zip;
    ZLOG("ERROR: unable to load big file \"%s\"", path);
    return nullptr;
  }
  // Every pack already mounted settles its shared members with the new one; big files hold no
  // stamps and take no part.
  ForEachPack(m_packs, [&](IOArchive_t* pack, PackKind kind) {
    if (kind == PackZip) pack->MergeDirectory(zip);
    return true;
  });
  if (!m_packs) m_packs = new LINKREFTAB(4, 1);
  // Added after the merge loop above, so the new pack is not merged with itself.
  uword* record = m_packs->AddFirst(uword(zip));
  record[1] = PackZip;
  return record;
}

bool ZSysFile::UnmountPack(const char* name) {
  if (!name) return false;
  uword* record = nullptr;
  IOArchive_t* pack = FindPackNamed(WithSlashes(name).c_str(), &record);
  if (!pack) return false;
  // Flushed while the archive still exists; its record goes right after the delete, so that no
  // later walk meets the dead pointer.
  pack->Flush();
  delete pack;
  m_packs->RemoveRecord(record);
  // An empty table is freed and set to null, the state the mounting code tests for before it makes
  // a new one.
  if (m_packs->GetCount() == 0) {
    delete m_packs;
    m_packs = nullptr;
  }
  return true;
}

// The pack stays in the table while closed, so ReopenPack can find it again by the same name.
void ZSysFile::ClosePack(const char* name) {
  ForEachPack(m_packs, [&](IOArchive_t* pack, PackKind kind) {
    if (kind == PackZip && name && SameArchiveName(PackName(pack, kind), name)) pack->Close();
    return true;
  });
}

void ZSysFile::ReopenPack(const char* name) {
  ForEachPack(m_packs, [&](IOArchive_t* pack, PackKind kind) {
    if (kind == PackZip && name && SameArchiveName(PackName(pack, kind), name)) pack->Reopen();
    return true;
  });
}

bool ZSysFile::IsPackMounted(const char* name) { return FindPackNamed(name, nullptr) != nullptr; }

void ZSysFile::UnmountAll() {
  ForEachPack(m_packs, [](IOArchive_t* pack, PackKind) {
    pack->Flush();
    delete pack;
    return true;
  });
  // Until this line the records still point at deleted archives, so nothing may look up a pack
  // between the loop and here.
  delete m_packs;
  m_packs = nullptr;
}

FsZip_t* ZSysFile::CreateArchive(const char* path) {
  if (!path) return nullptr;
  zstring folder(path);
  char* text = const_cast<char*>(folder.c_str());
  char* last = nullptr;
  for (char* c = text; *c; ++c) {
    if (IsSeparator(*c)) last = c;
  }
  // A path without a separator, or with its only one at the start, needs no folder made. The cut
  // is made in the local text; Init gets the full path.
  if (last && last != text) {
    *last = 0;
    MakeDirs(text);
  }
  auto* archive = new FsZip_t();
  if (!archive->Init(path, FsZip_t::ModeCreate)) {
    delete archive;
    return nullptr;
  }
  // The new archive does not enter the pack table; the caller holds it and ends it with
  // CloseArchive.
  return archive;
}

void ZSysFile::CloseArchive(FsZip_t* archive) {
  if (!archive) return;
  archive->Flush();
  delete archive;
}

void ZSysFile::AddToArchive(FsZip_t* archive, const char* name, const void* data, u32 size) {
  // A null archive is ignored, so the result of a failed CreateArchive may be passed in.
  if (archive) archive->AddFileFromMemory(name, nullptr, data, size);
}

bool ZSysFile::PackContains(const char* packName, const char* extensions) {
  uword* record = nullptr;
  IOArchive_t* pack = FindPackNamed(WithSlashes(packName).c_str(), &record);
  // A big file has no listing.
  if (!pack || PackKind(record[1]) != PackZip) return false;
  STRINGREFTAB members(32);
  pack->ListFiles(&members);
  REFTABITER it;
  members.StartLoop(&it);
  while (uword* member = members.GetNextRecordNoCheck(&it)) {
    if (MatchesExtensions(STRINGREFTAB::Text(member), extensions)) return true;
  }
  return false;
}

void ZSysFile::ExportPackFiles(CHUNK* chunk, const char* extensions) {
  // Null extensions are refused here, although MatchesExtensions would take them as a match for
  // every member.
  if (!Z_CHECK(extensions && chunk)) return;
  ForEachPack(m_packs, [&](IOArchive_t* pack, PackKind kind) {
    if (kind == PackZip) ExportPackMembers(pack, chunk, extensions);
    return true;
  });
}

// Copies every matching member into a file chunk: its path ('\' separators), and a child tagged
// with the length that holds the bytes. Load-filtered types come from the disk when the file is
// there; a member name that would lead outside the project folder never reaches the disk.
void ZSysFile::ExportPackMembers(IOArchive_t* pack, CHUNK* chunk, const char* extensions) {
  STRINGREFTAB members(32);
  pack->ListFiles(&members);
  REFTABITER it;
  members.StartLoop(&it);
  while (uword* record = members.GetNextRecordNoCheck(&it)) {
    const char* name = STRINGREFTAB::Text(record);
    if (!MatchesExtensions(name, extensions)) continue;
    zstring diskPath;
    bool fromDisk = false;
    // Null here means that the load filter covers this member, so the disk is tried first and the
    // pack's copy is the fallback.
    if (!ArchiveName(name)) {
      if (IsSafeMemberPath(name)) {
        MakeProjectPath(&diskPath, name);
        fromDisk = Exists(diskPath.c_str(), true);
      }
      if (!fromDisk)
        ZLOG("WARNING: Loading %s from .zip while loadfilter for files of this type was on.", name);
    }
    int size = fromDisk ? GetSize(diskPath.c_str(), true) : pack->GetFileSize(name);
    // A negative size means the size query failed. Such members and oversized ones are left out,
    // and the export goes on with the next.
    if (size < 0 || size > MaxExportedFile) continue;
    // One byte more than needed keeps the buffer non-empty for a member of size 0, which is still
    // exported. The extra byte is not written to the chunk.
    std::vector<u8> bytes(size_t(size) + 1);
    int read = fromDisk ? ReadFile(diskPath.c_str(), bytes.data(), size, 0, true)
                        : pack->ReadFile(name, bytes.data(), size, 0);
    // Checked before anything is added, so a short or failed read leaves no half-filled entry in
    // the chunk.
    if (read != size) continue;
    CHUNK* file = chunk->AddChild(1);
    file->AddString(WithBackslashes(name).c_str());
    // A member of 300 bytes gets a child tagged 300 that holds those 300 bytes.
    file->AddChild(u32(size))->AddData(bytes.data(), u32(size));
  }
}

// Save names --------------------------------------------------------------------------------------

// The save path and name are also text values of the program-wide store, so they survive there.
void ZSysFile::SetSavePath(const char* text) {
  m_savePath = text ? text : "";
  // Stores the field rather than the argument, which may be null; null has become empty text by
  // now.
  GlobalCom.SetTextTyped("SavePath", m_savePath.c_str(), COMTYPE_STRING);
}

void ZSysFile::SetSaveName(const char* text) {
  m_saveName = text ? text : "";
  GlobalCom.SetTextTyped("SaveName", m_saveName.c_str(), COMTYPE_STRING);
}

namespace {

void LoadSavedText(const char* key, zstring* field) {
  char text[SavedTextLimit] = {};
  // When the store has no such value to give, the field keeps what it had. The field is assigned
  // directly, so loading does not write back to the store.
  if (GlobalCom.GetRaw(text, sizeof text, key, 0)) *field = text;
}

}  // namespace

// The key must stay the same as the one in SetSavePath, or the stored path is not found again; the
// same holds for the save name.
void ZSysFile::LoadSavePath() { LoadSavedText("SavePath", &m_savePath); }

void ZSysFile::LoadSaveName() { LoadSavedText("SaveName", &m_saveName); }
