#include "engine/zstdlib/fszip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/iofsaccess.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/stringhashtable.h"
#include "engine/zstdlib/zcompressedbuffer.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr u32 LocalHeaderSize = 30;
constexpr u32 CentralRecordSize = 42;  // without its signature
constexpr u32 EndRecordSize = 22;
constexpr u32 Zip64LocatorSize = 20;
constexpr u16 Saturated16 = 0xFFFF;
constexpr u32 Saturated32 = 0xFFFFFFFF;
constexpr u32 MaxCommentLength = 65535;
constexpr u16 VersionNeeded = 20;
constexpr u16 MethodStored = 0;
constexpr u16 MethodDeflated = 8;
constexpr u16 FlagEncrypted = 0x0001;  // set for traditional and strong encryption alike
constexpr u32 InflateInputPiece = 131072;
constexpr u32 DeflateOutputPiece = 16384;
constexpr u32 StreamInputSize = 1024;
constexpr u32 ZlibHeaderBytes = 2;
constexpr size_t MaxPathLength = 260;
// Largest member read whole into memory (the engine's allocator takes 29-bit sizes).
constexpr u32 MaxWholeMember = 0x1FFFFFFF;

std::string MemberName(const char* name) { return WithSlashes(name).c_str(); }

// DOS stamps compare field by field from the year down to the two-second unit; the fields sit in
// that order from the top bit of date:time, so the packed values compare the same way.
int CompareStamps(const FsZip_t::Member& a, const FsZip_t::Member& b) {
  u32 left = u32(a.date) << 16 | a.time;
  u32 right = u32(b.date) << 16 | b.time;
  return left < right ? -1 : left > right ? 1 : 0;
}

void ParseCentralRecord(const u8* r, FsZip_t::Member* m) {
  m->versionNeeded = LoadLE16(r + 2);
  m->flags = LoadLE16(r + 4);
  m->method = LoadLE16(r + 6);
  m->time = LoadLE16(r + 8);
  m->date = LoadLE16(r + 10);
  m->crc = LoadLE32(r + 12);
  m->compressedSize = LoadLE32(r + 16);
  m->size = LoadLE32(r + 20);
  m->nameLength = LoadLE16(r + 24);
  m->extraLength = LoadLE16(r + 26);
  m->localHeaderOffset = LoadLE32(r + 38);
}

// The 26 bytes from "version needed" to "extra length", as in the local header and the directory.
void PutMemberFields(u8* p, const FsZip_t::Member& m) {
  StoreLE16(p, m.versionNeeded);
  StoreLE16(p + 2, m.flags);
  StoreLE16(p + 4, m.method);
  StoreLE16(p + 6, m.time);
  StoreLE16(p + 8, m.date);
  StoreLE32(p + 10, m.crc);
  StoreLE32(p + 14, m.compressedSize);
  StoreLE32(p + 18, m.size);
  StoreLE16(p + 22, m.nameLength);
  StoreLE16(p + 24, m.extraLength);
}

void ParseEndFields(const u8* p, FsZip_t::EndFields* f) {
  f->disk = LoadLE16(p);
  f->directoryDisk = LoadLE16(p + 2);
  f->entriesHere = LoadLE16(p + 4);
  f->totalEntries = LoadLE16(p + 6);
  f->directorySize = LoadLE32(p + 8);
  f->directoryOffset = LoadLE32(p + 12);
  f->commentLength = LoadLE16(p + 16);
}

void PutEndFields(u8* p, const FsZip_t::EndFields& f) {
  StoreLE16(p, f.disk);
  StoreLE16(p + 2, f.directoryDisk);
  StoreLE16(p + 4, f.entriesHere);
  StoreLE16(p + 6, f.totalEntries);
  StoreLE32(p + 8, f.directorySize);
  StoreLE32(p + 12, f.directoryOffset);
  StoreLE16(p + 16, f.commentLength);
}

struct Deflater {
  z_stream stream = {};
  int status;
  explicit Deflater(int level) {
    SetEngineZlibAllocators(&stream);
    status = deflateInit(&stream, level);
  }
  ~Deflater() {
    if (status == Z_OK) deflateEnd(&stream);
  }
  bool Ready() const { return status == Z_OK; }
};

}  // namespace

// The stream below is a type the whole program knows, so the inflater it holds may not be a
// file-local one.
namespace zipstream {

// A raw inflate (no zlib header) that ends itself, so an early return or a fatal-error hook that
// unwinds leaks nothing.
struct RawInflater {
  z_stream stream = {};
  int status;
  RawInflater() {
    SetEngineZlibAllocators(&stream);
    status = inflateInit2(&stream, -MAX_WBITS);
  }
  ~RawInflater() {
    if (status == Z_OK) inflateEnd(&stream);
  }
  bool Ready() const { return status == Z_OK; }
};

}  // namespace zipstream

struct IOStream_t {
  FsZip_t::Member member;
  u64 next;            // file position of the next byte to read
  u32 remainingInput;  // member bytes not read from the file yet
  zipstream::RawInflater* inflater;
  u32 crc;  // of the bytes delivered so far, checked against the member's once it has ended
  bool ended;
  bool failed;
  u32 inputCount;
  u8 input[StreamInputSize];
};

FsZip_t::FsZip_t() : m_driver(IOFSStdioAccess_t::Instance()) {}

FsZip_t::~FsZip_t() {
  Flush();
  Release();
  ReleaseDriver();
}

// Opening and closing ----------------------------------------------------------------------------

bool FsZip_t::Init(const char* name, int mode) {
  if (m_initialised) Flush();
  std::string path(name ? name : "");
  ReleaseDriver();
  if (mode == ModePrecached) {
    m_driver = new IOFSMemoryAccess_t();
    m_ownDriver = true;
  }
  m_handle = path.empty() ? nullptr : m_driver->Open(path.c_str(), mode == ModeCreate ? "wb+" : "rb");
  if (!m_handle) {
    ZLOG("ZIPFS: Cannot initialize archive %s", path.c_str());
    m_mode = ModeClosed;
    Release();
    return false;
  }
  m_name = path;
  m_initialised = true;
  m_mode = mode;
  m_entries.clear();
  m_entries.reserve(256);
  m_hiddenEntries.clear();
  m_hiddenEntries.reserve(8);
  m_end = EndFields();
  m_trailer = EndFields();
  m_size = u64(std::max<s64>(m_driver->Seek(m_handle, 0, 2), 0));
  m_writeEnd = m_size;
  FindEndRecords();
  MakeIndex();
  if (mode != ModeCreate && !ReadDirectory()) {
    // A damaged archive is not mounted; the caller reports it.
    LogDamage("ERROR: ZIPFS: Broken zip archive");
    m_mode = ModeClosed;
    m_name.clear();
    Release();
    return false;
  }
  m_error = false;
  return true;
}

// A precached archive's driver goes with it; the stdio driver is shared and stays.
void FsZip_t::ReleaseDriver() {
  if (m_ownDriver) delete static_cast<IOFSMemoryAccess_t*>(m_driver);
  m_driver = IOFSStdioAccess_t::Instance();
  m_ownDriver = false;
}

// Frees what an open archive holds and closes it; the invalid list stays with the object.
void FsZip_t::Release() {
  m_entries = std::vector<Entry>();
  m_hiddenEntries = std::vector<Entry>();
  DropIndex();
  if (m_handle) m_driver->Close(m_handle);
  m_handle = nullptr;
  m_initialised = false;
}

void FsZip_t::Flush() {
  if (!m_initialised) return;
  if (IsWritable()) {
    WriteDirectory(m_hiddenEntries, &m_trailer);
    WriteDirectory(m_entries, &m_end);
    WriteEndRecord(EndSignature, m_end);
    WriteEndRecord(TrailerMarker, m_trailer);
  }
  Release();
  m_name.clear();
  m_mode = ModeClosed;
  ReleaseDriver();
}

// Invalidations outlive Close, so that a pack closed and reopened keeps serving the newer copies
// the merge chose.
void FsZip_t::Close() { Release(); }

void FsZip_t::Reopen() {
  if (m_name.empty()) return;
  std::string name = m_name.substr(0, MaxPathLength);
  Init(name.c_str(), m_mode);
}

void FsZip_t::PrintStatus() {
  if (!m_initialised) {
    ZLOG("fs not initialized");
    return;
  }
  ZLOG("fs: '%s' Offset = %i, status = %i", m_name.c_str(), int(m_driver->Tell(m_handle)), m_inflateStatus);
}

void FsZip_t::Save() { ZLOG("ZIPFS: Save: This method is unsupported by this filesystem"); }

// Reading the directory ---------------------------------------------------------------------------

bool FsZip_t::ReadAt(u64 position, void* buffer, u32 length) {
  if (position > m_size || length > m_size - position) return false;
  if (m_driver->Seek(m_handle, s64(position), 0) != s64(position)) return false;
  return m_driver->Read(buffer, length, m_handle) == length;
}

bool FsZip_t::WriteAt(u64 position, const void* data, u32 length) {
  if (m_driver->Seek(m_handle, s64(position), 0) != s64(position)) return false;
  if (length && m_driver->Write(data, length, m_handle) != length) return false;
  if (position + length > m_size) m_size = position + length;
  return true;
}

// The standard end record is searched backwards from the end (past a comment of at most 65,535
// bytes); our trailer, when present, lies behind it and is met first.
void FsZip_t::FindEndRecords() {
  m_endFound = false;
  m_zip64Located = false;
  if (m_size < EndRecordSize) return;
  u64 reach = EndRecordSize * 2 + MaxCommentLength;
  u64 low = m_size > reach ? m_size - reach : 0;
  std::vector<u8> tail(size_t(m_size - low));
  if (!ReadAt(low, tail.data(), u32(tail.size()))) return;
  for (u64 at = m_size - EndRecordSize + 1; at-- > low;) {
    const u8* p = tail.data() + (at - low);
    u32 word = LoadLE32(p);
    if (word == TrailerMarker) {
      ParseEndFields(p + 4, &m_trailer);
    } else if (word == EndSignature) {
      ParseEndFields(p + 4, &m_end);
      m_endRecordPosition = u32(at + 4);
      m_endFound = true;
      u8 locator[4];
      m_zip64Located = at >= Zip64LocatorSize && ReadAt(at - Zip64LocatorSize, locator, 4) &&
                       LoadLE32(locator) == Zip64LocatorSignature;
      return;
    }
  }
}

u32 FsZip_t::DirectoryStart() const {
  return m_trailer.directorySize ? m_trailer.directoryOffset : m_end.directoryOffset;
}

bool FsZip_t::IsInvalid(u32 directoryPosition) const { return m_invalid.count(directoryPosition) != 0; }

// Walks central records from the start until an end record or the trailer; every record and name
// must lie inside the file, and anything else where a record should be is a broken archive.
FsZip_t::Walk FsZip_t::WalkDirectory(u32 start, bool skipInvalid, const DirectoryVisitor& visit) {
  if (!m_endFound) return Walk::Done;
  if (start >= m_size) return Broken("directory start past the end of the file", start);
  u64 position = start;
  std::string name;
  while (position < m_size) {
    u8 record[4 + CentralRecordSize];
    if (!ReadAt(position, record, 4)) return Broken("directory record cut short", position);
    u32 signature = LoadLE32(record);
    // The directory ends at the end record, our trailer or a Zip64 end record in front of them.
    if (signature == EndSignature || signature == TrailerMarker || signature == Zip64EndSignature)
      return Walk::Done;
    if (signature != CentralSignature) return Broken("no directory record", position);
    if (!ReadAt(position + 4, record + 4, CentralRecordSize))
      return Broken("directory record cut short", position);
    Member member;
    ParseCentralRecord(record + 4, &member);
    member.directoryPosition = u32(position);
    if (member.compressedSize == Saturated32 || member.size == Saturated32 ||
        member.localHeaderOffset == Saturated32)
      return NeedsZip64("a member's size or offset saturated", position);
    name.resize(member.nameLength);
    if (!ReadAt(position + 4 + CentralRecordSize, name.data(), member.nameLength))
      return Broken("member name past the end of the file", position);
    u64 next =
        position + 4 + CentralRecordSize + member.nameLength + member.extraLength + LoadLE16(record + 4 + 28);
    if (next > m_size) return Broken("directory record past the end of the file", position);
    if (!(skipInvalid && IsInvalid(member.directoryPosition)) && !visit(member, name)) return Walk::Stopped;
    position = next;
  }
  // The end record lies behind every directory; running off the file without meeting it means the
  // directory is not where the end record says.
  return Broken("no end record behind the directory", position);
}

bool FsZip_t::ReadDirectory() {
  // An archive without an end record is empty only when the file is.
  if (!m_endFound) {
    if (m_size == 0) return true;
    Broken("no end record", m_size);
    return false;
  }
  // With a Zip64 end record present, a saturated field of the classic one stands for a value only
  // the Zip64 record holds.
  const EndFields& end = m_end;
  if (m_zip64Located && (end.disk == Saturated16 || end.directoryDisk == Saturated16 ||
                         end.entriesHere == Saturated16 || end.totalEntries == Saturated16 ||
                         end.directorySize == Saturated32 || end.directoryOffset == Saturated32)) {
    NeedsZip64("the end record's counts, size or offset saturated", m_endRecordPosition - 4);
    return false;
  }
  auto add = [this](const Member& member, const std::string& name) {
    if (!name.empty()) IndexMember(name, member);
    return true;
  };
  return WalkDirectory(DirectoryStart(), true, add) != Walk::Broken;
}

void FsZip_t::MakeIndex() {
  DropIndex();
  m_index = new StringHashTable(64);
  m_indexRecords = new REFTAB(256, 0);
}

void FsZip_t::DropIndex() {
  if (m_indexRecords) {
    REFTABITER it;
    m_indexRecords->StartLoop(&it);
    while (uword* record = m_indexRecords->GetNextRecordNoCheck(&it))
      delete reinterpret_cast<Member*>(record[0]);
  }
  delete m_indexRecords;
  m_indexRecords = nullptr;
  delete m_index;
  m_index = nullptr;
}

// A name listed twice keeps the later entry.
void FsZip_t::IndexMember(const std::string& name, const Member& member) {
  auto* record = new Member(member);
  m_indexRecords->Add(uword(record));
  m_index->Add(name.c_str(), uword(record));
}

FsZip_t::Walk FsZip_t::Broken(const char* what, u64 offset) {
  m_damage = {what, offset, false};
  return Walk::Broken;
}

FsZip_t::Walk FsZip_t::NeedsZip64(const char* what, u64 offset) {
  m_damage = {what, offset, true};
  return Walk::Broken;
}

// An archive that needs Zip64 is not damaged: it gets a report of its own, whoever asks.
void FsZip_t::LogDamage(const char* brokenPrefix) const {
  auto offset = static_cast<unsigned long long>(m_damage.offset);
  if (m_damage.needsZip64) {
    ZLOG("ERROR: ZIPFS: Zip archive %s needs Zip64 (%s at offset %llu), which is not supported",
         m_name.c_str(), m_damage.what, offset);
    return;
  }
  ZLOG("%s %s at offset %llu (%s)", brokenPrefix, m_name.c_str(), offset, m_damage.what);
}

void FsZip_t::ReportBroken() {
  LogDamage("ZIPFS: Broken .zip archive");
  CallFatalErrorHook();
}

void FsZip_t::WriteFailed(const char* format, ...) {
  char message[ZSysCom::ShortSize];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  ZLOG("%s", message);
  m_error = true;
}

bool FsZip_t::Lookup(const char* name, bool needPosition, Member* member) {
  if (!m_initialised || !name) return false;
  std::string query = MemberName(name);
  bool wildcard = query.find('*') != std::string::npos;
  if (!wildcard && m_index && !needPosition) {
    const Member* found = reinterpret_cast<const Member*>(m_index->Find(query.c_str()));
    if (!found) return false;
    *member = *found;
    return true;
  }
  auto match = [&](const Member& entry, const std::string& entryName) {
    bool equal = wildcard ? WildcardCompare(entryName.c_str(), query.c_str()) == 0
                          : entryName.size() == query.size() &&
                                StrNCmpNoCase(entryName.data(), query.data(), entryName.size()) == 0;
    if (equal) *member = entry;
    return !equal;
  };
  Walk result = WalkDirectory(DirectoryStart(), true, match);
  if (result == Walk::Broken) ReportBroken();
  return result == Walk::Stopped;
}

bool FsZip_t::Exists(const char* name) {
  Member member;
  return Lookup(name, false, &member);
}

int FsZip_t::GetFileSize(const char* name) {
  Member member;
  if (!Lookup(name, false, &member)) return -1;
  return member.size > 0x7FFFFFFF ? -1 : int(member.size);
}

bool FsZip_t::GetFileTime(const char* name, PFileTime* time) {
  Member member;
  if (!Lookup(name, false, &member)) return false;
  *time = PlatformDosToFileTime(member.date, member.time);
  return true;
}

void FsZip_t::ListFiles(STRINGREFTAB* list) {
  auto add = [list](const Member&, const std::string& name) {
    list->AddCopy(name.c_str());
    return true;
  };
  if (m_initialised && WalkDirectory(DirectoryStart(), true, add) == Walk::Broken) ReportBroken();
}

bool FsZip_t::SameContent(const char* name, const char* otherName) {
  Member a, b;
  return Lookup(name, false, &a) && Lookup(otherName, false, &b) && a.compressedSize == b.compressedSize &&
         a.crc == b.crc;
}

// Reading members --------------------------------------------------------------------------------

// The local header's own name and extra lengths place the data; other tools write extra fields
// there that the directory does not repeat.
s64 FsZip_t::DataStart(const Member& member) {
  u8 header[LocalHeaderSize];
  if (!ReadAt(member.localHeaderOffset, header, LocalHeaderSize) || LoadLE32(header) != LocalSignature) {
    Broken("no local header", member.localHeaderOffset);
    ReportBroken();
    return -1;
  }
  u64 start = u64(member.localHeaderOffset) + LocalHeaderSize + LoadLE16(header + 26) + LoadLE16(header + 28);
  if (start > m_size || member.compressedSize > m_size - start) {
    Broken("member data past the end of the file", member.localHeaderOffset);
    ReportBroken();
    return -1;
  }
  return s64(start);
}

// Only stored and deflated members without encryption can be decoded; any other is refused with
// the reason, never handed out as the bytes it holds.
bool FsZip_t::Decodable(const Member& member) {
  if (member.flags & FlagEncrypted) {
    RefuseMember(member, "it is encrypted");
    return false;
  }
  if (member.method != MethodStored && member.method != MethodDeflated) {
    char reason[64];
    snprintf(reason, sizeof reason, "its compression method %u is not supported", unsigned(member.method));
    RefuseMember(member, reason);
    return false;
  }
  return true;
}

// Data that decoded but is not what was stored: the check unzip -t makes.
bool FsZip_t::MatchesCrc(const Member& member, u32 crc) {
  if (crc == member.crc) return true;
  char reason[96];
  snprintf(reason, sizeof reason, "its data does not match its CRC-32 (%08x, should be %08x)", unsigned(crc),
           unsigned(member.crc));
  RefuseMember(member, reason);
  return false;
}

// The member's name as its directory record holds it; the record was read whole when the archive
// was opened, so only a file changed since can make this fail.
std::string FsZip_t::StoredName(const Member& member) {
  std::string name(member.nameLength, '\0');
  if (!ReadAt(u64(member.directoryPosition) + 4 + CentralRecordSize, name.data(), member.nameLength))
    return "?";
  return name;
}

void FsZip_t::RefuseMember(const Member& member, const char* reason) {
  ZLOG("ERROR: ZIPFS: Cannot read member '%s' of archive %s: %s", StoredName(member).c_str(), m_name.c_str(),
       reason);
}

// A read of the whole member is checked against its CRC-32; a part of it cannot be.
int FsZip_t::ReadMember(const Member& member, void* buffer, u32 offset, u32 length) {
  if (!Decodable(member)) return -1;
  s64 start = DataStart(member);
  if (start < 0) return -1;
  int read;
  if (member.method == MethodStored) {
    u32 available = std::min(member.size, member.compressedSize);
    if (offset > available || length > available - offset) return -1;
    read = ReadAt(u64(start) + offset, buffer, length) ? int(length) : -1;
  } else {
    read = InflateMember(u64(start), member, static_cast<u8*>(buffer), offset, length);
  }
  if (read < 0 || offset != 0 || length != member.size) return read;
  return MatchesCrc(member, u32(crc32(crc32(0, nullptr, 0), static_cast<const Bytef*>(buffer), length)))
             ? read
             : -1;
}

// Inflates the member, dropping the first offset bytes of output, until length bytes are delivered.
// Input is read in pieces and never beyond the member's compressed data.
int FsZip_t::InflateMember(u64 start, const Member& member, u8* buffer, u32 offset, u32 length) {
  zipstream::RawInflater inflater;
  if (!inflater.Ready()) {
    ZLOG("ZIPFS: Cannot initialize compression library");
    return -1;
  }
  z_stream& z = inflater.stream;
  std::vector<u8> input(std::min(member.compressedSize, InflateInputPiece) + 1);
  u8 discard[DeflateOutputPiece];
  u64 next = start;
  u32 remaining = member.compressedSize;
  u32 skipped = 0, delivered = 0;
  int status = Z_OK;
  while (delivered < length) {
    if (z.avail_in == 0 && remaining > 0) {
      u32 piece = std::min(remaining, InflateInputPiece);
      if (!ReadAt(next, input.data(), piece)) return -1;
      next += piece;
      remaining -= piece;
      z.next_in = input.data();
      z.avail_in = piece;
    }
    bool skipping = skipped < offset;
    z.next_out = skipping ? discard : buffer + delivered;
    z.avail_out = skipping ? std::min(offset - skipped, DeflateOutputPiece) : length - delivered;
    u32 inputBefore = z.avail_in, outputBefore = z.avail_out;
    status = inflate(&z, Z_NO_FLUSH);
    u32 produced = outputBefore - z.avail_out;
    (skipping ? skipped : delivered) += produced;
    if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) break;
    // No progress: the member's data ran out before its stream ended.
    if (produced == 0 && z.avail_in == inputBefore) break;
  }
  m_inflateStatus = status;
  return delivered == length ? int(length) : -1;
}

int FsZip_t::ReadFile(const char* name, void* buffer, int length, int offset) {
  Member member;
  if (!Lookup(name, false, &member) || length < 0 || offset < 0) return -1;
  if (u32(offset) > member.size) return -1;
  u32 wanted = length ? u32(length) : member.size - u32(offset);
  if (wanted > member.size - u32(offset)) return -1;
  if (wanted > 0x7FFFFFFF) return -1;
  return ReadMember(member, buffer, u32(offset), wanted);
}

// Streams -----------------------------------------------------------------------------------------

IOStream_t* FsZip_t::OpenStream(const char* name, int mode) {
  Member member;
  if (mode != ModeStreamed || !Lookup(name, false, &member) || !Decodable(member)) return nullptr;
  s64 start = DataStart(member);
  if (start < 0) return nullptr;
  auto* stream = new IOStream_t();
  stream->member = member;
  stream->next = u64(start);
  stream->remainingInput =
      member.method == MethodStored ? std::min(member.size, member.compressedSize) : member.compressedSize;
  stream->inflater = nullptr;
  stream->crc = u32(crc32(0, nullptr, 0));
  stream->ended = stream->failed = false;
  stream->inputCount = 0;
  if (member.method == MethodDeflated) {
    stream->inflater = new zipstream::RawInflater();
    if (!stream->inflater->Ready()) {
      ZLOG("ZIPFS: Cannot initialize compression library");
      CloseStream(stream);
      return nullptr;
    }
  }
  return stream;
}

// The member's CRC-32 is checked as its last bytes are delivered: a mismatch fails that read.
int FsZip_t::ReadStream(IOStream_t* stream, void* buffer, int length) {
  if (!stream || length < 0) return -1;
  if (stream->failed) return -1;
  if (stream->ended) return 0;
  int read =
      stream->inflater ? InflateStream(stream, buffer, u32(length)) : CopyStream(stream, buffer, u32(length));
  if (read < 0) {
    stream->failed = true;
    return -1;
  }
  if (read > 0) stream->crc = u32(crc32(stream->crc, static_cast<const Bytef*>(buffer), u32(read)));
  if (!stream->inflater && stream->remainingInput == 0) stream->ended = true;
  if (stream->ended && !MatchesCrc(stream->member, stream->crc)) {
    stream->failed = true;
    return -1;
  }
  return read;
}

int FsZip_t::CopyStream(IOStream_t* stream, void* buffer, u32 length) {
  u32 n = std::min(length, stream->remainingInput);
  if (n && !ReadAt(stream->next, buffer, n)) return -1;
  stream->next += n;
  stream->remainingInput -= n;
  return int(n);
}

int FsZip_t::InflateStream(IOStream_t* stream, void* buffer, u32 length) {
  z_stream& z = stream->inflater->stream;
  z.next_out = static_cast<Bytef*>(buffer);
  z.avail_out = length;
  while (z.avail_out > 0 && !stream->ended) {
    // The unconsumed input moves to the front and the buffer is topped up from the member.
    if (z.avail_in) memmove(stream->input, z.next_in, z.avail_in);
    stream->inputCount = z.avail_in;
    u32 top = std::min(StreamInputSize - stream->inputCount, stream->remainingInput);
    if (top && !ReadAt(stream->next, stream->input + stream->inputCount, top)) return -1;
    stream->next += top;
    stream->remainingInput -= top;
    stream->inputCount += top;
    z.next_in = stream->input;
    z.avail_in = stream->inputCount;
    u32 outputBefore = z.avail_out;
    int status = inflate(&z, Z_NO_FLUSH);
    m_inflateStatus = status;
    bool progress = z.avail_out != outputBefore || z.avail_in != stream->inputCount;
    if (status == Z_STREAM_END) {
      stream->ended = true;
    } else if ((status != Z_OK && status != Z_BUF_ERROR) || !progress) {
      ZLOG("ZIPFS: Stream read failed: %s", status == Z_DATA_ERROR     ? "data error"
                                            : status == Z_STREAM_ERROR ? "stream error"
                                                                       : "input error");
      return -1;
    }
  }
  return int(length - z.avail_out);
}

int FsZip_t::WriteStream(IOStream_t*, const void*, int) {
  ZLOG("ZIPFS: Stream write not implemented yet");
  return -1;
}

void FsZip_t::CloseStream(IOStream_t* stream) {
  if (!stream) return;
  delete stream->inflater;
  delete stream;
}

bool FsZip_t::IsStreamEnd(IOStream_t* stream) {
  if (!stream) return true;
  return stream->inflater ? stream->ended : stream->remainingInput == 0;
}

// Invalidation and merging -------------------------------------------------------------------------

void FsZip_t::InvalidateAt(const char* name, u32 directoryPosition) {
  m_invalid.insert(directoryPosition);
  if (m_index) m_index->Remove(MemberName(name).c_str());
}

// The index keeps each member's directory position, so only a pattern needs the directory walk.
void FsZip_t::Invalidate(const char* name) {
  Member member;
  if (Lookup(name, false, &member)) InvalidateAt(name, member.directoryPosition);
}

// The members of the normal directory (the one standard tools see), invalidated ones left out.
std::vector<FsZip_t::Entry> FsZip_t::NormalEntries() {
  std::vector<Entry> entries;
  auto add = [&entries](const Member& member, const std::string& name) {
    entries.push_back({member, name});
    return true;
  };
  if (m_initialised && WalkDirectory(m_end.directoryOffset, true, add) == Walk::Broken) ReportBroken();
  return entries;
}

namespace {

void ReportInvalidation(const char* name, const char* olderArchive, const char* newerArchive) {
  ZLOG(
      "WARNING: Invalidating file %15s in zip archive %15s (file exists in newer version in zip archive "
      "%15s)",
      name, olderArchive, newerArchive);
}

}  // namespace

void FsZip_t::MergeDirectory(IOFileSystem_t* other) {
  auto* zip = dynamic_cast<FsZip_t*>(other);
  if (!zip || zip == this || !m_initialised) return;
  for (const Entry& theirs : zip->NormalEntries()) {
    Member mine;
    const char* name = theirs.name.c_str();
    if (!Lookup(name, false, &mine)) continue;
    if (StrNCmpNoCase(name, "pack.", 5) == 0) {
      Invalidate(name);
      continue;
    }
    int order = CompareStamps(mine, theirs.member);
    if (order < 0) {
      ReportInvalidation(name, m_name.c_str(), zip->m_name.c_str());
      Invalidate(name);
    } else {
      if (order > 0) ReportInvalidation(name, zip->m_name.c_str(), m_name.c_str());
      zip->InvalidateAt(name, theirs.member.directoryPosition);
    }
  }
}

// Writing ---------------------------------------------------------------------------------------

void FsZip_t::WriteLocalHeader(u64 position, const Member& member, const std::string& name) {
  std::vector<u8> header(LocalHeaderSize + name.size());
  StoreLE32(header.data(), LocalSignature);
  PutMemberFields(header.data() + 4, member);
  memcpy(header.data() + LocalHeaderSize, name.data(), name.size());
  if (!WriteAt(position, header.data(), u32(header.size())))
    WriteFailed("ZIPFS: Write error: Cannot write to archive");
}

bool FsZip_t::DeflateMember(u64 dataStart, const void* data, u32 size, Member* member) {
  Deflater deflater(m_level);
  if (!deflater.Ready()) {
    WriteFailed("ZIPFS: Cannot initialize compression library");
    return false;
  }
  z_stream& z = deflater.stream;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z.avail_in = size;
  u8 piece[DeflateOutputPiece];
  u32 written = 0, skip = ZlibHeaderBytes;
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = piece;
    z.avail_out = DeflateOutputPiece;
    status = deflate(&z, Z_FINISH);
    if (status != Z_OK && status != Z_STREAM_END) return false;
    u32 produced = DeflateOutputPiece - z.avail_out;
    u32 dropped = std::min(produced, skip);
    skip -= dropped;
    produced -= dropped;
    // Data that does not shrink is stored; nothing is written past the room the stored copy takes.
    if (produced >= size - written) return false;
    if (produced && !WriteAt(dataStart + written, piece + dropped, produced))
      WriteFailed("ZIPFS: Write error: Cannot write to archive");
    written += produced;
  }
  member->method = MethodDeflated;
  member->compressedSize = written;
  return true;
}

void FsZip_t::StoreMember(u64 dataStart, const void* data, u32 size, Member* member) {
  member->method = MethodStored;
  member->compressedSize = size;
  if (!WriteAt(dataStart, data, size)) WriteFailed("ZIPFS: Write error while trying to store file data");
}

void FsZip_t::AddFileFromMemory(const char* name, const PFileTime* time, const void* data, u32 size) {
  if (!IsWritable()) {
    WriteFailed("IOZIP: Cannot add file - filesystem not writable");
    return;
  }
  std::string memberName = MemberName(name);
  if (!m_driver->IsValid(m_handle)) {
    WriteFailed("Warning, failed to write %s", memberName.c_str());
    return;
  }
  Member member;
  member.versionNeeded = VersionNeeded;
  member.size = size;
  member.nameLength = u16(std::min<size_t>(memberName.size(), 0xFFFF));
  memberName.resize(member.nameLength);
  PFileTime stamp = time ? *time : PlatformSystemFileTime();
  if (!PlatformFileTimeToDos(stamp, &member.date, &member.time)) {
    PlatformFileTimeToDos(PlatformSystemFileTime(), &member.date, &member.time);
  }
  member.crc = u32(crc32(crc32(0, nullptr, 0), static_cast<const Bytef*>(data), size));
  member.localHeaderOffset = u32(m_writeEnd);

  u64 dataStart = m_writeEnd + LocalHeaderSize + member.nameLength;
  member.method = MethodDeflated;
  WriteLocalHeader(m_writeEnd, member, memberName);
  if (!DeflateMember(dataStart, data, size, &member)) StoreMember(dataStart, data, size, &member);
  WriteLocalHeader(m_writeEnd, member, memberName);
  m_writeEnd = dataStart + member.compressedSize;
  m_driver->Seek(m_handle, s64(m_writeEnd), 0);
  (m_hideNewMembers ? m_hiddenEntries : m_entries).push_back({member, memberName});
}

bool FsZip_t::AddFile(const char* sourcePath, const char* name) {
  if (!IsWritable()) {
    WriteFailed("IOZIP: Cannot add file - filesystem not writable");
    return false;
  }
  IOFSAccess_t* reader = IOFSStdioAccess_t::Instance();
  void* handle = reader->Open(sourcePath, "rb");
  if (!handle) {
    WriteFailed("ZIPFS: Cannot read file '%s'", sourcePath);
    return false;
  }
  s64 size = reader->Seek(handle, 0, 2);
  reader->Seek(handle, 0, 0);
  // An empty file adds nothing.
  if (size <= 0) {
    reader->Close(handle);
    if (size < 0) WriteFailed("ZIPFS: Cannot read file '%s'", sourcePath);
    return size == 0;
  }
  std::unique_ptr<u8[]> buffer(size <= MaxWholeMember ? new (std::nothrow) u8[size_t(size)] : nullptr);
  if (!buffer) {
    WriteFailed("ZIPFS: Cannot allocate buffer space for file '%s'", sourcePath);
    reader->Close(handle);
    return false;
  }
  bool complete = reader->Read(buffer.get(), size_t(size), handle) == size_t(size);
  reader->Close(handle);
  if (!complete) {
    WriteFailed("ZIPFS: Cannot read file '%s'", sourcePath);
    return false;
  }
  AddFileFromMemory(name, nullptr, buffer.get(), u32(size));
  return true;
}

void FsZip_t::WriteDirectory(const std::vector<Entry>& entries, EndFields* fields) {
  *fields = EndFields();
  fields->directoryOffset = u32(m_writeEnd);
  fields->entriesHere = fields->totalEntries = u16(entries.size());
  for (const Entry& entry : entries) {
    std::vector<u8> record(4 + CentralRecordSize + entry.name.size(), 0);
    StoreLE32(record.data(), CentralSignature);
    StoreLE16(record.data() + 4, VersionMadeBy);
    PutMemberFields(record.data() + 6, entry.member);
    StoreLE32(record.data() + 42, entry.member.localHeaderOffset);
    memcpy(record.data() + 46, entry.name.data(), entry.name.size());
    if (!WriteAt(m_writeEnd, record.data(), u32(record.size())))
      WriteFailed("ZIPFS: Write error: Cannot write to archive");
    m_writeEnd += record.size();
  }
  fields->directorySize = u32(m_writeEnd - fields->directoryOffset);
}

void FsZip_t::WriteEndRecord(u32 signature, const EndFields& fields) {
  u8 record[EndRecordSize];
  StoreLE32(record, signature);
  PutEndFields(record + 4, fields);
  if (!WriteAt(m_writeEnd, record, EndRecordSize)) WriteFailed("ZIPFS: Write error: Cannot write to archive");
  m_writeEnd += EndRecordSize;
}

// A member that cannot be copied is named and the rest are copied still.
bool FsZip_t::AddArchive(const char* path) {
  if (!IsWritable()) {
    WriteFailed("FsZip_t: Cannot write to readonly archive!");
    return false;
  }
  FsZip_t source;
  if (!source.Init(path, ModeStreamed)) {
    WriteFailed("ZIPFS: Cannot copy archive %s", path);
    return false;
  }
  bool copied = true;
  for (const Entry& entry : source.NormalEntries()) {
    std::unique_ptr<u8[]> data(entry.member.size <= MaxWholeMember
                                   ? new (std::nothrow) u8[entry.member.size ? entry.member.size : 1]
                                   : nullptr);
    if (!data) {
      WriteFailed("ZIPFS: Cannot allocate buffer space for file '%s'", entry.name.c_str());
      copied = false;
      continue;
    }
    if (source.ReadMember(entry.member, data.get(), 0, entry.member.size) < 0) {
      WriteFailed("ZIPFS: Cannot copy member '%s' of archive %s: its data cannot be read", entry.name.c_str(),
                  path);
      copied = false;
      continue;
    }
    PFileTime time = PlatformDosToFileTime(entry.member.date, entry.member.time);
    AddFileFromMemory(entry.name.c_str(), &time, data.get(), entry.member.size);
  }
  source.Close();
  return copied;
}
