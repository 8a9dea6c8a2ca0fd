// The scene's effect table: what a ground material throws up. A surface's effect index (its
// primitive's material index) selects a record naming the particle templates of the dust and the
// debris that tyres raise on it; other keys name a template group that is copied where an effect
// shows (220: the close-combat hit). The engine database keeps one; it starts empty and the game (or a
// test) fills it. Engine code reads it only through Find, so an index the table does not hold (past
// its end, or never filled) simply answers no templates.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/ztypes.h"

struct ZEffectTemplate {
  std::string dustTemplate;    // particle template name of the tyre dust
  std::string debrisTemplate;  // particle template name of the tyre debris
  std::string groupTemplate;   // name of the scene's template group a spawned effect copies
};

class ZEffectTable {
 public:
  // The record of the index; null past the table or for an entry never set.
  const ZEffectTemplate* Find(u32 index) const;
  // Sets the record of the index, growing the table as needed.
  void Set(u32 index, const ZEffectTemplate& record);
  void Clear() { m_entries.clear(); }

 private:
  struct Entry {
    bool set = false;
    ZEffectTemplate record;
  };
  std::vector<Entry> m_entries;
};
