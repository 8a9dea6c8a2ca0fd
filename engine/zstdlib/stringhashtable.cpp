/*
 * Maps texts to value words in two levels: a tree keyed by a 32-bit hash of the bytes, and under
 * each hash a linked table of the entries sharing it, told apart by length and bytes. The
 * case-blind operations lower-case their key and then take the same byte-exact path as the others.
 * Adding goes through Store, which finds or makes the entry and then fills it. Keys are let go
 * through ReleaseKey, so the ownership setting has to suit the keys already stored.
 */
#include "engine/zstdlib/stringhashtable.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr int EntriesPerBlock = 4;

char* CopyText(const char* bytes, int length, bool lower) {
  char* copy = static_cast<char*>(EngineAlloc(size_t(length) + 1));
  if (!copy) return nullptr;
  for (int i = 0; i < length; ++i) {
    copy[i] = lower ? CharToLower(bytes[i]) : bytes[i];
  }
  copy[length] = 0;
  return copy;
}

// The lower-cased form of a key for lookups: in place when short, else on the heap.
class LowerKey {
 public:
  // Up to 127 characters fit the local buffer with their terminator; longer keys go to the heap.
  // The loop includes i == m_length so that the terminator is copied too.
  explicit LowerKey(const char* key) : m_length(int(strlen(key))) {
    m_text = m_length < int(sizeof m_local) ? m_local : static_cast<char*>(EngineAlloc(size_t(m_length) + 1));
    for (int i = 0; i <= m_length; ++i) m_text[i] = CharToLower(key[i]);
  }
  ~LowerKey() {
    if (m_text != m_local) EngineFree(m_text);
  }
  const char* text() const { return m_text; }
  int length() const { return m_length; }

 private:
  int m_length;
  char* m_text;
  char m_local[128];
};

}  // namespace

StringHashTable::StringHashTable(int nodesPerBlock) : m_tree(nodesPerBlock) {}

StringHashTable::~StringHashTable() { Clear(); }

// Adds the length, each whole group of four bytes as a little-endian word, and the left-over bytes
// sign-extended, wrapping at 32 bits. "abc" gives 3 + 97 + 98 + 99 = 297, and so does "cab";
// FindEntry tells such keys apart.
s32 StringHashTable::Hash(const char* bytes, int length) {
  u32 sum = u32(length);
  int i = 0;
  for (; i + 4 <= length; i += 4) sum += LoadLE32(bytes + i);
  for (; i < length; ++i) sum += u32(s32(s8(bytes[i])));
  return s32(sum);
}

LINKREFTAB* StringHashTable::Bucket(s32 hash) {
  return reinterpret_cast<LINKREFTAB*>(m_tree.FindValue(hash));
}

uword* StringHashTable::FindEntry(LINKREFTAB* bucket, const char* bytes, int length) {
  if (!bucket) return nullptr;
  REFTABITER it;
  bucket->StartLoop(&it);
  while (uword* entry = bucket->GetNextRecordNoCheck(&it)) {
    // Comparing lengths first keeps memcmp within the stored key. An entry whose key is still null
    // matches nothing.
    if (entry[EntryLength] != uword(length)) continue;
    const char* key = reinterpret_cast<const char*>(entry[EntryKey]);
    if (key && memcmp(key, bytes, size_t(length)) == 0) return entry;
  }
  return nullptr;
}

uword* StringHashTable::FindBytes(const char* bytes, int length) {
  return FindEntry(Bucket(Hash(bytes, length)), bytes, length);
}

void StringHashTable::ReleaseKey(uword* entry) {
  if (!m_keysNotOwned) EngineFree(reinterpret_cast<char*>(entry[EntryKey]));
  entry[EntryKey] = 0;
}

uword* StringHashTable::FindOrAddBytes(const char* bytes, int length) {
  s32 hash = Hash(bytes, length);
  LINKREFTAB* bucket = Bucket(hash);
  if (uword* entry = FindEntry(bucket, bytes, length)) {
    ReleaseKey(entry);
    return entry;
  }
  if (!bucket) {
    bucket = new LINKREFTAB(EntriesPerBlock, 2);
    m_tree.Add(hash, uword(bucket));
  }
  // The reference word is the key, so adding 0 leaves it null, and lookups pass over the entry
  // until the caller stores a key.
  uword* entry = bucket->Add(0);
  entry[EntryLength] = uword(length);
  entry[EntryValue] = 0;
  return entry;
}

void StringHashTable::Store(const char* bytes, int length, char* key, uword value) {
  uword* entry = FindOrAddBytes(bytes, length);
  entry[EntryKey] = uword(key);
  entry[EntryLength] = uword(length);
  entry[EntryValue] = value;
  m_changed = 1;
}

void StringHashTable::Add(const char* key, uword value) {
  int length = int(strlen(key));
  // The copy comes before any change to the table: when it fails, an existing entry keeps its key
  // and value.
  char* copy = CopyText(key, length, true);
  if (copy) Store(copy, length, copy, value);
}

// Find and Remove lower-case what they look for, so they miss an entry stored here with capitals;
// FindExact reaches it.
void StringHashTable::AddCopy(const char* text, uword value) {
  int length = int(strlen(text));
  char* copy = CopyText(text, length, false);
  if (copy) Store(copy, length, copy, value);
}

// The pointer itself becomes the key, so the text must stay alive and unchanged as long as its
// entry.
void StringHashTable::AddRaw(const char* text, uword value) {
  Store(text, int(strlen(text)), const_cast<char*>(text), value);
}

uword StringHashTable::Find(const char* key) {
  LowerKey lower(key);
  uword* entry = FindBytes(lower.text(), lower.length());
  return entry ? entry[EntryValue] : 0;
}

uword StringHashTable::FindExact(const char* text) {
  uword* entry = FindBytes(text, int(strlen(text)));
  return entry ? entry[EntryValue] : 0;
}

// Tells a stored value of 0 from a missing key, which FindExact cannot.
bool StringHashTable::ContainsExact(const char* text) {
  return FindBytes(text, int(strlen(text))) != nullptr;
}

void StringHashTable::Remove(const char* key) {
  LowerKey lower(key);
  s32 hash = Hash(lower.text(), lower.length());
  LINKREFTAB* bucket = Bucket(hash);
  uword* entry = FindEntry(bucket, lower.text(), lower.length());
  if (!entry) return;
  ReleaseKey(entry);
  bucket->RemoveRecord(entry);
  // The bucket goes with its last entry, and its node with it, so the tree keeps no pointer to a
  // deleted table.
  if (bucket->GetCount() == 0) {
    delete bucket;
    m_tree.RemoveKey(hash);
  }
}

// A table holding only "abc" gives 4 + 8 + (3 + 5) = 20.
int StringHashTable::GetFlatSize() {
  int size = 4;
  for (ZRBNode* node = m_tree.Minimum(m_tree.Root()); node; node = m_tree.Successor(node)) {
    auto* bucket = reinterpret_cast<LINKREFTAB*>(ZRBTreeMap::Value(node));
    if (!Z_CHECK(bucket)) return size;
    size += 8;
    REFTABITER it;
    bucket->StartLoop(&it);
    while (uword* entry = bucket->GetNextRecordNoCheck(&it)) size += int(entry[EntryLength]) + 5;
  }
  return size;
}

// Counts distinct hashes, not entries: "abc" and "cab" share one bucket.
int StringHashTable::BucketCount() {
  int count = 0;
  for (ZRBNode* node = m_tree.Minimum(m_tree.Root()); node; node = m_tree.Successor(node)) ++count;
  return count;
}

// The outputs are optional and are left untouched when the answer is null.
uword* StringHashTable::GetRootEntry(int index, const char** key, uword* value) {
  ZRBNode* root = m_tree.Root();
  if (!root) return nullptr;
  auto* bucket = reinterpret_cast<LINKREFTAB*>(ZRBTreeMap::Value(root));
  uword* entry = bucket ? bucket->GetRecordAt(index) : nullptr;
  if (!entry) return nullptr;
  if (key) *key = reinterpret_cast<const char*>(entry[EntryKey]);
  if (value) *value = entry[EntryValue];
  return entry;
}

const char* StringHashTable::GetRootKey() {
  const char* key = nullptr;
  GetRootEntry(0, &key, nullptr);
  return key;
}

void StringHashTable::DropBucket(ZRBNode* node) {
  auto* bucket = reinterpret_cast<LINKREFTAB*>(ZRBTreeMap::Value(node));
  if (bucket) {
    // Keys are released while the bucket's records can still be read.
    REFTABITER it;
    bucket->StartLoop(&it);
    while (uword* entry = bucket->GetNextRecordNoCheck(&it)) ReleaseKey(entry);
    delete bucket;
  }
  m_tree.Erase(node);
}

// Each pass erases one node, so the loop ends with an empty tree.
void StringHashTable::Clear() {
  while (ZRBNode* root = m_tree.Root()) DropBucket(root);
  // The ownership setting stays: a table of borrowed keys must never free one after a Clear.
  m_changed = 0;
}
