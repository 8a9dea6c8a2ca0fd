#include "engine/enginedata/znamehashtable.h"

bool ZNameHashTable::Lookup(const char* key, uword* value) {
  u32 first = 0, second = 0;
  GetKeyHashes(uword(key), &first, &second);
  u32 slot = StartIndex(first);
  u32 step = second | 1u;
  for (u32 probes = 0; probes <= GetLargestProbeCount(); ++probes) {
    if (!IsOccupied(slot)) return false;
    ZHashEntry* entry = &GetEntries()[slot];
    if (KeyEquals(entry, uword(key))) {
      NoteProbeCount(probes);
      *value = entry->value;
      return true;
    }
    slot = (slot + step) & (GetCapacity() - 1);
  }
  return false;
}
