/*
 * Finds the number stored under a text by hashed probing with a bounded walk.
 */
#include "engine/enginedata/znamehashtable.h"

bool ZNameHashTable::Lookup(const char* key, uword* value) {
  u32 probes = 0;
  ZHashEntry* entry = EntryAt(FindSlot(key, GetLargestProbeCount(), &probes));
  if (!entry) return false;
  NoteProbeCount(probes);
  *value = entry->value;
  return true;
}
