/*
 * Holds a tree of named entries as one block of bytes and answers path look-ups by walking it in
 * place. Load and SetBlock replace the block, which the tree owns. Find goes down one path
 * component at a time: FindInNode halves its way through a node's sorted names, and the content
 * offset it gives is the next node or the final leaf. Texts and resources handed out point into
 * the block, so they end when it is replaced or the tree is destroyed. IsWhole checks the whole
 * structure strictly, but look-ups do not depend on it, since they test bounds as they go.
 */
#include "engine/enginedata/localetree.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/enginedata/localeresource.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Put together byte by byte because the offsets follow names and texts of any length and so may
// lie at any address.
u32 ReadU32(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }

constexpr u8 LeafHasFirstText = 0x1;
constexpr u8 LeafHasSecondText = 0x2;
// Deeper than any path a game looks up; it bounds the check's recursion on a damaged file.
constexpr int MaxNodeDepth = 64;

// Writes what did not hold to failure and answers false.
__attribute__((format(printf, 2, 3))) bool Damaged(std::string* failure, const char* format, ...) {
  // A longer message is cut to 159 characters.
  char text[160];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (failure) *failure = text;
  return false;
}

}  // namespace

LocaleTree::~LocaleTree() { Free(); }

void LocaleTree::Free() {
  EngineFree(m_block);
  m_block = nullptr;
  m_size = 0;
}

bool LocaleTree::Load(const char* fileName) {
  int size = SysFile && fileName ? SysFile->GetSize(fileName) : -1;
  if (size < 1) return false;
  u8* block = static_cast<u8*>(EngineAlloc(size_t(size)));
  if (!block) return false;
  if (SysFile->ReadFile(fileName, block, size) != size) {
    EngineFree(block);
    return false;
  }
  // The old block goes only after the new one has been read in full; pointers handed out from it
  // end here.
  Free();
  m_block = block;
  m_size = u32(size);
  return true;
}

void LocaleTree::SetBlock(const void* bytes, u32 size) {
  // Empty input keeps the old block. The bytes must not lie in the tree's own block, which is
  // freed before the copy.
  if (!bytes || size == 0) return;
  Free();
  m_block = static_cast<u8*>(EngineAlloc(size));
  memcpy(m_block, bytes, size);
  m_size = size;
}

// Checks ------------------------------------------------------------------------------------------

bool LocaleTree::IsWhole(std::string* failure) const {
  return !m_block || NodeIsWhole(0, m_size, 0, failure);
}

// For example, a leaf at 10 with only the first flag and the text "Hi" has its terminator at 13
// and must end at 14. A leaf with neither flag is a single byte. Other flag bits are not looked
// at.
bool LocaleTree::LeafFills(u32 start, u32 end) const {
  u32 at = start + 1;
  for (u8 text : {LeafHasFirstText, LeafHasSecondText}) {
    if (!(m_block[start] & text)) continue;
    const void* terminator = at < end ? memchr(m_block + at, 0, end - at) : nullptr;
    if (!terminator) return false;
    at = u32(static_cast<const u8*>(terminator) - m_block) + 1;
  }
  return at == end;
}

bool LocaleTree::NodeIsWhole(u32 start, u32 end, int depth, std::string* failure) const {
  if (depth > MaxNodeDepth)
    return Damaged(failure, "nodes nested deeper than %d at byte %u", MaxNodeDepth, start);
  const u32 count = m_block[start];
  if (count == 0)
    return end == start + 1 || Damaged(failure, "the empty node at byte %u has bytes after it", start);
  // Entry 0 has no offset in the table, so a node at 0 with 3 entries has two offsets and its
  // names start at byte 9. The sums are 64-bit so that a large offset cannot wrap round and pass
  // the checks.
  const u64 names = u64(start) + 1 + 4 * u64(count - 1);
  if (names >= end)
    return Damaged(failure, "the node at byte %u: its table of %u entries runs past its end", start, count);
  const char* previous = nullptr;
  for (u32 i = 0; i < count; ++i) {
    const u64 name = names + (i ? ReadU32(m_block + start + 1 + 4 * (i - 1)) : 0);
    // An entry ends where the next one starts, and the last one ends with the node.
    const u64 next = i + 1 < count ? names + ReadU32(m_block + start + 1 + 4 * i) : end;
    if (name >= next || next > end)
      return Damaged(failure, "the node at byte %u: entry %u lies outside it or before the one ahead of it",
                     start, i);
    const auto* terminator = static_cast<const u8*>(memchr(m_block + name, 0, size_t(next - name)));
    if (!terminator || u64(terminator - m_block) + 1 >= next)
      return Damaged(failure, "the node at byte %u: entry %u has no terminated name and content", start, i);
    const char* entry = reinterpret_cast<const char*>(m_block + name);
    // Equal neighbours pass; only a name that sorts before the one ahead of it fails.
    if (previous && StrCmpNoCase(previous, entry) > 0)
      return Damaged(failure, "the node at byte %u: entry %u is out of order", start, i);
    previous = entry;
    const u32 content = u32(terminator - m_block) + 1;
    // Nothing in the bytes tells a leaf from a node, so the leaf reading is tried first and the
    // node reading only when it does not fit. A single zero byte passes as a leaf without texts.
    // The failure text comes from the node reading.
    if (!LeafFills(content, u32(next)) && !NodeIsWhole(content, u32(next), depth + 1, failure)) return false;
  }
  return true;
}

// Look-up -----------------------------------------------------------------------------------------

const char* LocaleTree::EntryName(u32 node, u32 names, u32 index) const {
  // Entry 0 keeps offset 0, as its name starts the name area.
  u32 offset = 0;
  if (index > 0) {
    u64 at = u64(node) + 1 + 4 * u64(index - 1);
    if (at + 4 > m_size) return nullptr;
    offset = ReadU32(m_block + at);
  }
  u64 start = u64(names) + offset;
  if (start >= m_size) return nullptr;
  const u8* name = m_block + start;
  return memchr(name, 0, size_t(m_size - start)) ? reinterpret_cast<const char*>(name) : nullptr;
}

// 0 can stand for not found because offset 0 holds the root's count byte and is never the content
// of an entry.
u32 LocaleTree::FindInNode(u32 node, const char* component, u32 length) const {
  if (node >= m_size) return 0;
  u32 count = m_block[node];
  if (count == 0) return 0;
  u64 names = u64(node) + 1 + 4 * u64(count - 1);
  if (names >= m_size) return 0;
  // The first entry whose name is not less than the component over its length.
  u32 low = 0, span = count;
  // With the names "a", "ab", "abc" and the component "ab", the middle name "ab" compares equal
  // and narrows the span to "a", which is less, so low ends at 1. A shorter name sorts before
  // longer ones that begin with it, so an exact match comes first.
  while (span > 0) {
    u32 half = span / 2, middle = low + half;
    const char* name = EntryName(node, u32(names), middle);
    if (!name) return 0;
    if (StrNCmpNoCase(name, component, length) < 0) {
      low = middle + 1;
      span -= half + 1;
    } else {
      span = half;
    }
  }
  if (low >= count) return 0;
  const char* name = EntryName(node, u32(names), low);
  // The comparison covers only the component's length, so "abc" would match "ab" without the
  // length test.
  if (!name || StrNCmpNoCase(name, component, length) != 0 || strlen(name) != length) return 0;
  u64 content = u64(reinterpret_cast<const u8*>(name) - m_block) + length + 1;
  return content < m_size ? u32(content) : 0;
}

// A path that ends in '/' asks for an entry with an empty name in the last node, not for the node
// itself.
const u8* LocaleTree::Find(const char* path) const {
  if (!m_block || !path) return nullptr;
  u32 node = 0;
  for (;;) {
    while (*path == '/') ++path;
    const char* end = strchr(path, '/');
    u32 length = end ? u32(end - path) : u32(strlen(path));
    u32 content = FindInNode(node, path, length);
    if (content == 0) return nullptr;
    if (!end) return m_block + content;
    node = content;
    path = end;
  }
}

void LocaleTree::LogMissing(const char* path) const {
  ZLOG("failing to get locale resource %s", path ? path : "");
}

bool LocaleTree::Contains(const char* path) { return Find(path) != nullptr; }

LocaleResource* LocaleTree::GetResource(const char* path, LocaleResource* resource) {
  if (!m_block || !resource) return nullptr;
  const u8* content = Find(path);
  if (!content) {
    LogMissing(path);
    return nullptr;
  }
  resource->SetPath(path);
  resource->SetData(content, m_block + m_size);
  return resource;
}

const char* LocaleTree::GetText(const char* path) {
  if (!m_block) return nullptr;
  const u8* content = Find(path);
  if (!content) {
    LogMissing(path);
    return nullptr;
  }
  return LocaleResource::FirstText(content, m_block + m_size);
}

const char* LocaleTree::GetTextInFolder(const char* folder, const char* name) {
  char joined[MaxJoinedLength + 1];
  if (folder && *folder && name && *name) {
    // A joined path over 199 characters is cut before the look-up.
    snprintf(joined, sizeof joined, "%s/%s", folder, name);
  } else {
    snprintf(joined, sizeof joined, "%s", folder && *folder ? folder : name ? name : "");
  }
  const char* text = GetText(joined);
  // An entry with an empty text still counts as found; only null falls back to the name.
  return text ? text : name;
}
