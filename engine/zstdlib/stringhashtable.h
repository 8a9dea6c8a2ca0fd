// Dictionary from texts to value words. Add/Find/Remove compare keys without regard to ASCII case
// (keys are stored lower-cased); the Exact operations compare bytes as given.
#pragma once

#include "engine/zstdlib/zrbtree.h"
#include "engine/zstdlib/ztypes.h"

class LINKREFTAB;

class StringHashTable {
 public:
  // An entry record: key text, key length, value.
  enum EntryWord { EntryKey, EntryLength, EntryValue };

  explicit StringHashTable(int nodesPerBlock);
  StringHashTable(const StringHashTable&) = delete;
  StringHashTable& operator=(const StringHashTable&) = delete;
  ~StringHashTable();

  void Add(const char* key, uword value);
  // The value under the key; 0 when absent.
  uword Find(const char* key);
  void Remove(const char* key);

  // The entry whose key has exactly these bytes, made when missing; a found entry's key is released
  // and cleared. The caller stores key, length and value into it.
  uword* FindOrAddBytes(const char* bytes, int length);
  // Stores a copy of the text unchanged.
  void AddCopy(const char* text, uword value);
  // Stores the caller's text itself (use with keys that the table does not own).
  void AddRaw(const char* text, uword value);
  uword FindExact(const char* text);
  bool ContainsExact(const char* text);

  int GetFlatSize();
  // The index-th entry of the root's bucket; null when there is none.
  uword* GetRootEntry(int index, const char** key, uword* value);
  const char* GetRootKey();

  void Clear();

  // When set, the table never frees key texts.
  void SetKeysNotOwned(bool notOwned) { m_keysNotOwned = notOwned; }
  bool Changed() const { return m_changed != 0; }
  int BucketCount();

  static s32 Hash(const char* bytes, int length);

 private:
  LINKREFTAB* Bucket(s32 hash);
  uword* FindEntry(LINKREFTAB* bucket, const char* bytes, int length);
  uword* FindBytes(const char* bytes, int length);
  void ReleaseKey(uword* entry);
  void DropBucket(ZRBNode* node);
  void Store(const char* bytes, int length, char* key, uword value);

  ZRBTreeMap m_tree;  // hash -> bucket, a linked table of entries
  u8 m_keysNotOwned = 0;
  u8 m_changed = 0;
};
