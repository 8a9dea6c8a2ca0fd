// The archive file system over zip files: reads standard archives with stored or deflated members
// and writes its own variant. A member it cannot decode (encrypted, or another method) is refused
// with a line naming it and the reason; a read of a whole member, and a stream at its end, check the
// data against the member's CRC-32 and refuse it when they differ. Deflated members it writes keep
// the zlib stream's Adler-32 after the raw deflate data, and behind the standard end record comes a
// trailer of our own describing an optional second, hidden central directory that standard tools do
// not see.
//
// Written layout: local headers with data in the order of addition; the hidden directory; the
// normal directory; the end record (0x06054B50); the trailer (marker 0x59657468, then the end
// record's fields for the hidden directory).
//
// Archives of other tools may carry Zip64 records (Info-ZIP writes them for a member it reads from
// a pipe): a Zip64 end record and its locator in front of the end record, Zip64 extra fields in
// local headers. They are read as long as every size, offset and count fits its classic field;
// an archive whose classic fields are saturated because it needs Zip64 is refused as such.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/iofilesystem.h"

class IOFSAccess_t;
class REFTAB;
class StringHashTable;

class FsZip_t : public IOArchive_t {
 public:
  // Modes 1 and 4 are writable; 2 and 3 read on demand, 5 from a copy read whole at Init.
  enum Mode {
    ModeClosed = 0,
    ModeCreate = 1,
    ModeRead = 2,
    ModeStreamed = 3,
    ModeAppend = 4,
    ModePrecached = 5
  };

  static constexpr u32 LocalSignature = 0x04034B50;
  static constexpr u32 CentralSignature = 0x02014B50;
  static constexpr u32 EndSignature = 0x06054B50;
  static constexpr u32 Zip64EndSignature = 0x06064B50;
  static constexpr u32 Zip64LocatorSignature = 0x07064B50;
  static constexpr u32 TrailerMarker = 0x59657468;
  static constexpr u16 VersionMadeBy = 0x0616;

  FsZip_t();
  ~FsZip_t() override;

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
  // The newer copy of a member both archives hold stays; equal stamps keep this archive's copy.
  void MergeDirectory(IOFileSystem_t* other) override;

  bool Init(const char* name, int mode) override;
  void Flush() override;
  IOStream_t* OpenStream(const char* name, int mode) override;
  int ReadStream(IOStream_t* stream, void* buffer, int length) override;
  int WriteStream(IOStream_t* stream, const void* buffer, int length) override;
  void CloseStream(IOStream_t* stream) override;
  bool IsStreamEnd(IOStream_t* stream) override;
  bool SameContent(const char* name, const char* otherName) override;
  void Invalidate(const char* name) override;

  virtual void SetLevel(int level) { m_level = level; }
  virtual void ShowNewMembers() { m_hideNewMembers = false; }
  virtual void HideNewMembers() { m_hideNewMembers = true; }
  // Copies every member of the archive at the path; false (and the error flag) when one of them
  // could not be copied, which the log names.
  virtual bool AddArchive(const char* path);
  // Whether a write or a copy into the archive failed since it was opened.
  virtual bool HasError() { return m_error; }

  const char* GetName() const { return m_name.empty() ? nullptr : m_name.c_str(); }
  int GetMode() const { return m_mode; }
  bool IsInitialised() const { return m_initialised; }

  // The fields of an end record after its signature.
  struct EndFields {
    u16 disk = 0;
    u16 directoryDisk = 0;
    u16 entriesHere = 0;
    u16 totalEntries = 0;
    u32 directorySize = 0;
    u32 directoryOffset = 0;
    u16 commentLength = 0;
  };

  // A member as its central directory record describes it.
  struct Member {
    u16 versionNeeded = 0;
    u16 flags = 0;
    u16 method = 0;
    u16 time = 0;
    u16 date = 0;
    u32 crc = 0;
    u32 compressedSize = 0;
    u32 size = 0;
    u16 nameLength = 0;
    u16 extraLength = 0;
    u32 localHeaderOffset = 0;
    u32 directoryPosition = 0;
  };

 private:
  // A central directory record to be written, with its name.
  struct Entry {
    Member member;
    std::string name;
  };
  // One step of a directory walk: the record, its name; false from the visitor ends the walk.
  using DirectoryVisitor = std::function<bool(const Member& member, const std::string& name)>;
  enum class Walk { Done, Stopped, Broken };
  // Where the reader found the archive damaged (or needing Zip64): the file offset and what it met
  // there.
  struct Damage {
    const char* what = "";
    u64 offset = 0;
    bool needsZip64 = false;
  };

  bool IsWritable() const { return m_mode == ModeCreate || m_mode == ModeAppend; }
  bool IsInvalid(u32 directoryPosition) const;
  u32 DirectoryStart() const;
  void FindEndRecords();
  Walk WalkDirectory(u32 start, bool skipInvalid, const DirectoryVisitor& visit);
  bool ReadDirectory();
  bool Lookup(const char* name, bool needPosition, Member* member);
  // Notes the damage for its report; answers Walk::Broken.
  Walk Broken(const char* what, u64 offset);
  // Notes a field saturated because the archive needs Zip64; answers Walk::Broken.
  Walk NeedsZip64(const char* what, u64 offset);
  // Every report of damage: "<prefix> <archive> at offset <n> (<what>)"; an archive that needs
  // Zip64 is named as such instead.
  void LogDamage(const char* brokenPrefix) const;
  // Damage met after the archive was opened: logged, then the fatal-error hook.
  void ReportBroken();
  // A write or a copy into the archive failed: the message is logged and the error flag set.
  void WriteFailed(const char* format, ...) ZPRINTF_LIKE(2, 3);
  void InvalidateAt(const char* name, u32 directoryPosition);
  std::vector<Entry> NormalEntries();

  bool ReadAt(u64 position, void* buffer, u32 length);
  bool WriteAt(u64 position, const void* data, u32 length);
  // File position of the member's data (behind its local header); -1 when the header is damaged.
  s64 DataStart(const Member& member);
  // Reads length bytes from offset of the member's data; -1 when they cannot be read or (for the
  // whole member) do not match its CRC-32.
  int ReadMember(const Member& member, void* buffer, u32 offset, u32 length);
  // Whether the member is stored or deflated without encryption; a refusal is logged with the reason.
  bool Decodable(const Member& member);
  // Whether data of the member's size decoded to this CRC-32; a mismatch is logged.
  bool MatchesCrc(const Member& member, u32 crc);
  std::string StoredName(const Member& member);
  // Every member the reader will not hand out: "ERROR: ZIPFS: Cannot read member '<name>' of archive
  // <archive>: <reason>".
  void RefuseMember(const Member& member, const char* reason);
  // The next bytes of a stored or a deflated member's stream; -1 when they cannot be read.
  int CopyStream(IOStream_t* stream, void* buffer, u32 length);
  int InflateStream(IOStream_t* stream, void* buffer, u32 length);
  int InflateMember(u64 start, const Member& member, u8* buffer, u32 offset, u32 length);

  void WriteLocalHeader(u64 position, const Member& member, const std::string& name);
  // Deflates the data behind the local header; false when it does not shrink (or cannot be
  // compressed) and must be stored.
  bool DeflateMember(u64 dataStart, const void* data, u32 size, Member* member);
  void StoreMember(u64 dataStart, const void* data, u32 size, Member* member);
  void WriteDirectory(const std::vector<Entry>& entries, EndFields* fields);
  void WriteEndRecord(u32 signature, const EndFields& fields);
  void Release();
  void MakeIndex();
  void DropIndex();
  void IndexMember(const std::string& name, const Member& member);
  void ReleaseDriver();

  int m_inflateStatus = 0;
  bool m_initialised = false;
  int m_mode = ModeClosed;
  std::string m_name;
  void* m_handle = nullptr;
  IOFSAccess_t* m_driver;
  bool m_ownDriver = false;
  u32 m_endRecordPosition = 0;
  bool m_endFound = false;
  bool m_zip64Located = false;  // a Zip64 locator lies in front of the end record
  u64 m_size = 0;
  u64 m_writeEnd = 0;
  int m_level = -1;
  bool m_hideNewMembers = false;
  EndFields m_end;
  EndFields m_trailer;
  std::vector<Entry> m_entries;
  std::vector<Entry> m_hiddenEntries;
  std::unordered_set<u32> m_invalid;  // directory positions of members that no longer count
  Damage m_damage;                    // where the last damage was found
  // Member index: name (without regard to case) to a Member record; the records are kept for freeing.
  StringHashTable* m_index = nullptr;
  REFTAB* m_indexRecords = nullptr;
  bool m_error = false;
};
