// The scene's effect table: what a ground material throws up. A surface's effect index (its
// primitive's material index) selects a record naming the particle templates of the dust and the
// debris that tyres raise on it. Spawned effects are kept apart, by key: the name of the scene's
// template group that is copied where the effect shows (220: the close-combat hit). The engine
// database keeps one; it starts empty and the game (or a test) fills it. Engine code reads it only
// through Find and FindGroup, so an index or key the table does not hold (past its end, or never
// filled) simply answers no templates.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

struct ZEffectTemplate {
  std::string dustTemplate;    // particle template name of the tyre dust
  std::string debrisTemplate;  // particle template name of the tyre debris
};

class ZEffectTable {
 public:
  // The record of the index; null past the table or for an entry never set.
  const ZEffectTemplate* Find(u32 index) const;
  // Sets the record of the index, growing the table as needed.
  void Set(u32 index, const ZEffectTemplate& record);
  // The template group's name of a spawned effect; null for a key never set.
  const std::string* FindGroup(u32 key) const;
  void SetGroup(u32 key, const std::string& groupName) { m_groups[key] = groupName; }
  void Clear() {
    m_entries.clear();
    m_groups.clear();
  }

 private:
  struct Entry {
    bool set = false;
    ZEffectTemplate record;
  };
  std::vector<Entry> m_entries;
  std::map<u32, std::string> m_groups;
};
