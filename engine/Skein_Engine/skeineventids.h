// The engine-wide table of script event names and their 16-bit ids. Ids run from 1 in the order
// names are first seen and are never taken back; names are compared without regard to case. Each
// id also carries one 16-bit value (the common-string index of the name in the last image that
// listed it). The table makes itself the process-wide event-name table while it lives.
#pragma once

#include <string>
#include <vector>

#include "engine/Skein_Engine/scripteventnametable.h"

class SKEINEventIds : public ScriptEventNameTable_t {
 public:
  static constexpr u32 InitialBuckets = 193;
  static constexpr u32 InitialRoom = 200;

  SKEINEventIds();
  SKEINEventIds(const SKEINEventIds&) = delete;
  SKEINEventIds& operator=(const SKEINEventIds&) = delete;
  ~SKEINEventIds() override;

  // The id of the name; an unknown name is entered with the next id. 0 (and the fatal-error hook)
  // once all 65535 ids are given.
  u16 GetId(const char* name) override;
  u16 FindId(const char* name) override;
  // The name of an id (ids from 1); null for an id not given.
  const char* GetName(u16 id) override;
  virtual u32 GetCount();
  virtual void SetValue(u16 id, u16 value);
  virtual u16 GetValue(u16 id);

  u32 GetBucketCount() const { return u32(m_buckets.size()); }

  // The table that lives, or null.
  static SKEINEventIds* GetInstance();

 private:
  static u32 Hash(const char* name);
  void Rebuild(u32 bucketCount);

  // Ids per bucket.
  std::vector<std::vector<u16>> m_buckets;
  // Own copies: ids and their names outlive the images that brought them.
  std::vector<std::string> m_names;
  std::vector<u16> m_values;
};
