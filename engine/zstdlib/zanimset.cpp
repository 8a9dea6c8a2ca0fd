// ZAnimFile's animation sets: opening a set of a packed animation directory, checking it whole, and
// the lookups of its headers and tracks. The key reading shared with single animations is in
// zanimfile.cpp.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/zanimdecode.h"
#include "engine/zstdlib/zanimfile.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

namespace {

enum : u32 {
  TAG_ANIMATION = 10,
  TAG_FITBONES = 14,
};
constexpr u32 FitBonesRecordBytes = 12;
constexpr u32 SetFitAnimation = 0;  // the animation number of a set's fit-bones records

// The sets opened and not yet closed: AnimFromId accepts only their headers.
ZAnimFile* s_firstOpen = nullptr;

const u8* Bytes(const void* p) { return static_cast<const u8*>(p); }

const void* NextSibling(const void* chunk) {
  return Bytes(chunk) + (LoadLE32(Bytes(chunk) + 4) & CHUNK::SizeMask);
}

// A chunk's data as a name: the text up to its terminator, which must lie in the data.
const char* DataName(const void* chunk) {
  const u8* data = ChunkImageData(chunk);
  u32 size = ChunkImageDataSize(chunk);
  return size && memchr(data, 0, size) ? reinterpret_cast<const char*>(data) : nullptr;
}

// Case-insensitive, '/' and '\' alike.
bool SameSetName(const char* a, const char* b) {
  // Only the letters A to Z are folded. Both strings must end together: a set name that merely
  // starts with the other differs at the terminator.
  for (;; ++a, ++b) {
    char ca = *a == '/' ? '\\' : *a, cb = *b == '/' ? '\\' : *b;
    if (ca >= 'A' && ca <= 'Z') ca = char(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = char(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

// One place for the reasons a set does not open.
bool Refuse(const char* name, const char* what, u32 n) {
  ZLOG("WARNING: Animation set \"%s\" is damaged: %s (%u)", name ? name : "", what, n);
  return false;
}

}  // namespace

// this points straight into the file image, so a field is read at its byte offset without a bounds
// check; CheckHeader tests the chunk's size before it reads any.
s32 ZAnimRecord::Word(u32 at) const { return s32(LoadLE32(reinterpret_cast<const u8*>(this) + at)); }

ZAnimFile::~ZAnimFile() { UnlistAsOpen(); }

// The list of open sets --------------------------------------------------------------------------

void ZAnimFile::ListAsOpen() {
  // The flag is needed because a set alone in the list has null links, just like one outside it.
  if (m_listed) return;
  m_prevOpen = nullptr;
  m_nextOpen = s_firstOpen;
  if (s_firstOpen) s_firstOpen->m_prevOpen = this;
  s_firstOpen = this;
  m_listed = true;
}

void ZAnimFile::UnlistAsOpen() {
  if (!m_listed) return;
  (m_prevOpen ? m_prevOpen->m_nextOpen : s_firstOpen) = m_nextOpen;
  if (m_nextOpen) m_nextOpen->m_prevOpen = m_prevOpen;
  m_prevOpen = m_nextOpen = nullptr;
  m_listed = false;
}

const ZAnimFile* ZAnimFile::FindSetOf(const ZAnimRecord* header) {
  // New sets go to the front, so when two open sets read the same file the one opened last is
  // returned.
  for (const ZAnimFile* set = s_firstOpen; set; set = set->m_nextOpen) {
    if (set->OwnsHeader(header)) return set;
  }
  return nullptr;
}

std::unique_ptr<ZAnimFile> ZAnimFile::ShareSet() const {
  std::unique_ptr<ZAnimFile> shared(new ZAnimFile(*this));
  // The copy also took the list links. They must be cleared, or destroying the copy would unlink
  // the original's neighbours. The copied pools and headers point into the same file image, which
  // therefore has to outlive the copy too.
  shared->m_listed = false;
  shared->m_prevOpen = shared->m_nextOpen = nullptr;
  return shared;
}

// Opening ----------------------------------------------------------------------------------------

void ZAnimFile::CloseSet() {
  UnlistAsOpen();
  m_setName = nullptr;
  m_file = nullptr;
  m_fileSize = 0;
  m_anims.clear();
  m_headers.clear();
}

bool ZAnimFile::OpenSet(const u8** fit, const char* name, u32 skeletonKey, u32 boneCount,
                        const void* directory, u32 size) {
  if (fit) *fit = nullptr;
  CloseSet();
  TakePools(nullptr);
  MakeCurrent(nullptr);
  m_fitData = nullptr;
  if (!name || !directory || !ChunkImageIsValid(directory, size)) return false;
  const void* found = nullptr;
  const void* set = ChunkImageFirstChild(directory);
  // The first set with the name is taken; if it proves damaged, a later one of the same name is
  // not tried.
  for (u32 i = 0, count = ChunkImageChildCount(directory); i < count && !found; ++i, set = NextSibling(set)) {
    const char* setName = DataName(set);
    if (setName && SameSetName(setName, name)) found = set;
  }
  const u8* table = nullptr;
  // TakeSet must come before FindFitTable, which reads the file and the pools it sets. It stores
  // them before checking, hence the reset on failure.
  if (!found || !TakeSet(found) || !FindFitTable(skeletonKey, boneCount, &table)) {
    CloseSet();
    TakePools(nullptr);
    return false;
  }
  m_fitData = table;
  if (fit) *fit = table;
  // Listed only once every check has passed, so FindSetOf cannot hand out a set that failed.
  ListAsOpen();
  return true;
}

bool ZAnimFile::IsWholeDirectory(const void* directory, u32 size, std::string* failure) {
  // At least 8 bytes are needed to reach the size word at offset 4, which must equal size exactly:
  // bytes left over after the image fail too.
  if (!directory || size < 8 || !ChunkImageIsValid(directory, size) ||
      (LoadLE32(Bytes(directory) + 4) & CHUNK::SizeMask) != size) {
    *failure = "its chunks do not fill it";
    return false;
  }
  const void* set = ChunkImageFirstChild(directory);
  for (u32 i = 0, count = ChunkImageChildCount(directory); i < count; ++i, set = NextSibling(set)) {
    ZAnimFile file;
    const bool whole = file.TakeSet(set);
    file.CloseSet();
    if (whole) continue;
    const char* name = DataName(set);
    *failure = "its set " + std::to_string(i + 1) + " (\"" + (name ? name : "") + "\") does not open";
    return false;
  }
  return true;
}

bool ZAnimFile::TakeSet(const void* set) {
  const char* name = DataName(set);
  const void* file = ChunkImageChildCount(set) ? ChunkImageFirstChild(set) : nullptr;
  if (!name || !file) return Refuse(name, "no animation file", 0);
  m_setName = name;
  m_file = file;
  m_fileSize = LoadLE32(Bytes(file) + 4) & CHUNK::SizeMask;
  TakePools(file);
  const void* child = ChunkImageFirstChild(file);
  for (u32 i = 0, count = ChunkImageChildCount(file); i < count; ++i, child = NextSibling(child)) {
    if (LoadLE32(child) != TAG_ANIMATION) continue;
    m_anims.push_back(child);
    // Stored at the same index as its chunk in m_anims, and not yet read: CheckHeader first makes
    // sure the data is long enough.
    m_headers.push_back(reinterpret_cast<const ZAnimRecord*>(ChunkImageData(child)));
  }
  // The headers are checked after the loop because a link may lead to a later animation, which
  // OwnsHeader finds only in the complete list.
  return CheckHeaders();
}

bool ZAnimFile::CheckHeaders() {
  for (u32 n = 0; n < m_anims.size(); ++n) {
    if (!CheckHeader(n)) return false;
  }
  return true;
}

bool ZAnimFile::CheckHeader(u32 n) {
  const ZAnimRecord* header = m_headers[n];
  // Must stay first: the tests below read fields up to offset 0x83.
  if (ChunkImageDataSize(m_anims[n]) < ZAnimRecord::Size) return Refuse(m_setName, "short header", n);
  if (!memchr(header->Name(), 0, ZAnimRecord::IndexAt)) return Refuse(m_setName, "unterminated name", n);
  // OwnsHeader and FindTrack use this number as an index into the set's lists, so it must agree
  // with the header's place.
  if (header->Index() != s32(n)) return Refuse(m_setName, "header out of place", n);
  if (header->LastFrame() < header->FirstFrame() || header->FramesPerSecond() < 0)
    return Refuse(m_setName, "frame range", n);
  if (header->LinkOffset() >= 0) {
    // An offset past the file becomes null, which OwnsHeader refuses. A link that passes here lets
    // GetLinkedAnim add the offset without checking it again.
    const u32 link = u32(header->LinkOffset());
    const ZAnimRecord* linked =
        link < m_fileSize ? reinterpret_cast<const ZAnimRecord*>(Bytes(m_file) + link) : nullptr;
    if (!OwnsHeader(linked)) return Refuse(m_setName, "link to no header", n);
  }
  u32 count = 0;
  const u8* table = TrackTable(header, &count);
  if (!table) return Refuse(m_setName, "track table outside the data pool", n);
  // A count of 0 passes as an animation without tracks. Each record is tested for its full 36
  // bytes before CheckTrack reads it, and GetTrack later relies on that.
  for (u32 i = 0; i < count; ++i) {
    const u32 at = LoadLE32(table + 4 * size_t(i));
    if (!m_dataPool.Holds(at, ANIMTRACK_SIZE) || !CheckTrack(m_dataPool.data + at))
      return Refuse(m_setName, "damaged track", n);
  }
  return true;
}

bool ZAnimFile::CheckTrack(const u8* track) const {
  const u16 flags = LoadLE16(track + 10);
  const u32 lastFrame = LoadLE16(track + 8);
  // Makes the same choices as GetBoneKey: constants before keys, position data optional, rotation
  // data required. Position index 5 needs bytes 60 to 71 of its pool.
  if (flags & ANIMTRACK_CONSTPOS) {
    if (!m_constPos.Holds(u64(LoadLE16(track + 4)) * 12, 12)) return false;
  } else if ((flags & ANIMTRACK_POSKEYS) && !CheckKeys(LoadLE32(track + 24), 12, LoadLE32(track + 28),
                                                       LoadLE32(track + 32), lastFrame, m_posKeys)) {
    return false;
  }
  if (flags & ANIMTRACK_CONSTROT) return m_constRot.Holds(u64(LoadLE16(track + 6)) * 16, 16);
  if (!(flags & (ANIMTRACK_ROT16 | ANIMTRACK_ROT8))) return false;
  const u32 keySize = (flags & ANIMTRACK_ROT16) ? 8 : 4;
  return CheckKeys(LoadLE32(track + 12), keySize, LoadLE32(track + 16), LoadLE32(track + 20), lastFrame,
                   m_rotKeys);
}

// Every whole frame a time can reach: its key, and the next key and its later frame where the
// reader blends towards it.
bool ZAnimFile::CheckKeys(u32 keys, u32 keySize, u32 frameToKey, u32 keyToFrame, u32 lastFrame,
                          const Pool& pool) const {
  const ZAnimBitTable f2k{m_bits.data, m_bits.size, frameToKey};
  const ZAnimBitTable k2f{m_bits.data, m_bits.size, keyToFrame};
  // The last frame is included, since a time can be clamped to it. With keys at 0, 12 and 20 and
  // last frame 20, frame 5 takes key 0 and needs the next, at 12, to lie later; frame 20 takes key
  // 2, which stands on the last frame and needs no successor.
  for (u32 f = 0; f <= lastFrame; ++f) {
    const ZAnimKeyAt at = AnimFindKey(f2k, k2f, f);
    if (!pool.Holds(u64(keys) + u64(at.key) * keySize, keySize)) return false;
    if (at.frame == lastFrame) continue;
    if (k2f.Entry(at.key + 1) <= f || !pool.Holds(u64(keys) + (u64(at.key) + 1) * keySize, keySize))
      return false;
  }
  return true;
}

// The fit table of the skeleton (null without one); false for a damaged one.
bool ZAnimFile::FindFitTable(u32 skeletonKey, u32 boneCount, const u8** fit) const {
  *fit = nullptr;
  const void* table = ChunkImageFindChild(m_file, TAG_FITBONES);
  // A set without fits still opens; so does one with no record for this skeleton, at the end of
  // the loop.
  if (!table) return true;
  const u8* record = ChunkImageData(table);
  for (u32 i = 0, count = ChunkImageDataSize(table) / FitBonesRecordBytes; i < count;
       ++i, record += FitBonesRecordBytes) {
    if (LoadLE32(record) != SetFitAnimation || LoadLE32(record + 4) != skeletonKey) continue;
    // The first record for the skeleton decides. Index 29 with 20 bones needs bytes 28 to 587 of
    // the fit data: 20 records of 28 bytes.
    const u32 index = LoadLE32(record + 8);
    // Fit records are read as floats in place: they start on a word.
    if (index == 0 || (index - 1) % 4 != 0 ||
        !m_fitBase.Holds(u64(index) - 1, u64(boneCount) * FitRecordBytes))
      return Refuse(m_setName, "fit table outside the fit data", index);
    *fit = m_fitBase.data + (index - 1);
    return true;
  }
  return true;
}

// Lookups ----------------------------------------------------------------------------------------

bool ZAnimFile::OwnsHeader(const ZAnimRecord* header) const {
  if (!header || !m_file) return false;
  const u8* at = reinterpret_cast<const u8*>(header);
  if (at < Bytes(m_file) || at >= Bytes(m_file) + m_fileSize) return false;
  // A header of this set tells its own place; anything else inside the file does not match there.
  if (size_t(Bytes(m_file) + m_fileSize - at) < ZAnimRecord::IndexAt + 4) return false;
  // The number read may be any bytes of the file, so it only suggests a place; the pointer stored
  // there settles whether this is a header.
  const s32 index = header->Index();
  return index >= 0 && u32(index) < m_headers.size() && m_headers[size_t(index)] == header;
}

const ZAnimRecord* ZAnimFile::GetAnim(u32 n) const { return n < m_headers.size() ? m_headers[n] : nullptr; }

const ZAnimRecord* ZAnimFile::FindAnim(const char* name) const {
  if (!name) return nullptr;
  // Room for 68 characters and the terminator; '*' characters are skipped and do not count towards
  // that.
  char plain[ZAnimRecord::IndexAt + 1];
  size_t length = 0;
  for (const char* c = name; *c; ++c) {
    if (*c == '*') continue;
    // Longer than any name a header holds: no match.
    if (length == ZAnimRecord::IndexAt) return nullptr;
    plain[length++] = *c;
  }
  plain[length] = 0;
  for (const ZAnimRecord* header : m_headers) {
    if (StrCmpNoCase(header->Name(), plain) == 0) return header;
  }
  return nullptr;
}

const ZAnimRecord* ZAnimFile::GetLinkedAnim(const ZAnimRecord* header) const {
  if (!OwnsHeader(header) || header->LinkOffset() < 0) return nullptr;
  return reinterpret_cast<const ZAnimRecord*>(Bytes(m_file) + header->LinkOffset());
}

const u8* ZAnimFile::TrackTable(const ZAnimRecord* header, u32* count) const {
  *count = 0;
  const u32 at = header->TrackTable();
  // The count word must lie in the pool before it is read. With the table at 100 and a count of 3,
  // the offsets fill bytes 104 to 115; the 64-bit product keeps a huge count from wrapping to a
  // small size.
  if (!m_dataPool.Holds(at, 4)) return nullptr;
  const u32 n = LoadLE32(m_dataPool.data + at);
  if (!m_dataPool.Holds(u64(at) + 4, u64(n) * 4)) return nullptr;
  *count = n;
  return m_dataPool.data + at + 4;
}

u32 ZAnimFile::GetTrackCount(const ZAnimRecord* header) const {
  u32 count = 0;
  if (OwnsHeader(header)) TrackTable(header, &count);
  return count;
}

const u8* ZAnimFile::GetTrack(const ZAnimRecord* header, u32 n) const {
  u32 count = 0;
  const u8* table = OwnsHeader(header) ? TrackTable(header, &count) : nullptr;
  if (!table || n >= count) return nullptr;
  return m_dataPool.data + LoadLE32(table + 4 * size_t(n));
}

const u8* ZAnimFile::FindTrack(const ZAnimRecord* header, const char* boneName) const {
  if (!boneName || !OwnsHeader(header)) return nullptr;
  const void* anim = m_anims[size_t(header->Index())];
  const void* bones = ChunkImageChildCount(anim) ? ChunkImageFirstChild(anim) : nullptr;
  if (!bones) return nullptr;
  const u32 names = std::min(LoadLE32(bones), ChunkImageDataSize(bones) / 4);
  const u32 tracks = GetTrackCount(header);
  // Bone i owns track i, so the shorter list sets the limit. The first match in table order wins;
  // unlike FindBone, there is no earlier pass for exact names.
  for (u32 i = 0; i < names && i < tracks; ++i) {
    const char* name = PoolName(LoadLE32(ChunkImageData(bones) + 4 * size_t(i)));
    if (name && WildcardCompare(name, boneName) == 0) return GetTrack(header, i);
  }
  return nullptr;
}

int ZAnimFile::GetTrackBoneId(const u8* track) { return track ? int(LoadLE32(track)) : 0; }

// Gives 0 for null, and also for a track whose last frame is 0.
u32 ZAnimFile::GetTrackLength(const u8* track) { return track ? LoadLE16(track + 8) : 0; }
