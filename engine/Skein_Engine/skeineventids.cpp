/*
 * Gives event names numeric ids and finds them again through a hash table whose buckets list ids.
 * An id is the name's place in m_names plus one, which leaves 0 free to mean "no id", and m_values
 * grows in step with the names. A new table registers itself as the instance and as the event-name
 * table, and its destructor withdraws it just where it is still the registered one.
 */
#include "engine/Skein_Engine/skeineventids.h"

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

SKEINEventIds* g_instance = nullptr;

// Bucket counts the table grows through.
constexpr u32 BucketSeries[] = {53, 97, 193, 389, 769, 1543, 3079, 6151, 12289, 24593, 49157, 98317};

constexpr u32 MaxIds = 0xFFFF;

u32 NextBucketCount(u32 current) {
  for (u32 count : BucketSeries) {
    if (count > current) return count;
  }
  return current * 2 + 1;
}

}  // namespace

SKEINEventIds::SKEINEventIds() {
  m_buckets.resize(InitialBuckets);
  m_names.reserve(InitialRoom);
  m_values.reserve(InitialRoom);
  g_instance = this;
  SetScriptEventNames(this);
}

SKEINEventIds::~SKEINEventIds() {
  if (g_instance == this) g_instance = nullptr;
  if (GetScriptEventNames() == this) SetScriptEventNames(nullptr);
}

SKEINEventIds* SKEINEventIds::GetInstance() { return g_instance; }

u32 SKEINEventIds::Hash(const char* name) {
  u32 h = 0;
  for (const char* p = name; *p; ++p) {
    // Lowering the letter keeps the hash in step with the caseless compare in FindId; "ab" and
    // "AB" both give 5 * 97 + 98 = 583.
    s32 c = s8(CharToLower(*p));
    h = 5 * h + u32(c);
  }
  return h;
}

void SKEINEventIds::Rebuild(u32 bucketCount) {
  m_buckets.assign(bucketCount, {});
  for (u32 i = 0; i < m_names.size(); ++i)
    m_buckets[Hash(m_names[i].c_str()) % bucketCount].push_back(u16(i + 1));
}

u16 SKEINEventIds::FindId(const char* name) {
  if (!name) return 0;
  for (u16 id : m_buckets[Hash(name) % m_buckets.size()]) {
    if (StrCmpNoCase(m_names[id - 1].c_str(), name) == 0) return id;
  }
  return 0;
}

u16 SKEINEventIds::GetId(const char* name) {
  // Null is entered as the empty name here, whereas FindId answers 0 for it.
  if (!name) name = "";
  if (u16 id = FindId(name)) return id;
  if (!Z_CHECK(m_names.size() < MaxIds)) return 0;
  m_names.emplace_back(name);
  m_values.push_back(0);
  auto id = u16(m_names.size());
  // Rebuild files the new id too, because its name is already in m_names. With 193 buckets the
  // 194th name triggers it and the table grows to 389.
  if (m_names.size() > m_buckets.size()) {
    Rebuild(NextBucketCount(u32(m_buckets.size())));
  } else {
    m_buckets[Hash(name) % m_buckets.size()].push_back(id);
  }
  return id;
}

const char* SKEINEventIds::GetName(u16 id) {
  return id >= 1 && id <= m_names.size() ? m_names[id - 1].c_str() : nullptr;
}

u32 SKEINEventIds::GetCount() { return u32(m_names.size()); }

void SKEINEventIds::SetValue(u16 id, u16 value) {
  if (id >= 1 && id <= m_values.size()) m_values[id - 1] = value;
}

u16 SKEINEventIds::GetValue(u16 id) { return id >= 1 && id <= m_values.size() ? m_values[id - 1] : 0; }
