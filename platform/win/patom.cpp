/*
 * Interns short texts in a fixed table and names each by its entry index plus 0xC000. Adding and
 * registering share one search, which reuses an entry with equal text before it takes a free one.
 * The use count carries an entry's state: zero is free, a positive number counts adds, and -1 pins
 * the entry. One mutex guards the table.
 */
#include "platform/win/patom.h"

#include <cstring>
#include <mutex>

#include "engine/zstdlib/zstring.h"

namespace {

// A fixed table, so atoms need no heap: they are made before the memory system exists and may
// outlive it.
constexpr u16 FirstAtom = 0xC000;
constexpr int MaxAtoms = 256;
constexpr size_t MaxLength = 255;
constexpr int Permanent = -1;

struct Atom {
  char text[MaxLength + 1];
  int uses;  // 0: free entry
};

std::mutex g_lock;
Atom g_atoms[MaxAtoms];

u16 Add(const char* text, bool permanent) {
  if (!text || !*text || strlen(text) > MaxLength) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  int free = -1;
  for (int i = 0; i < MaxAtoms; ++i) {
    Atom& atom = g_atoms[i];
    if (atom.uses == 0) {
      // Only noted, not taken yet: an equal text may sit further on, and stopping here could give
      // one text two numbers.
      if (free < 0) free = i;
    } else if (StrCmpNoCase(atom.text, text) == 0) {
      if (permanent) {
        atom.uses = Permanent;
      } else if (atom.uses != Permanent) {
        ++atom.uses;
      }
      return u16(FirstAtom + i);
    }
  }
  if (free < 0) return 0;
  StrCopyBounded(g_atoms[free].text, sizeof g_atoms[free].text, text);
  g_atoms[free].uses = permanent ? Permanent : 1;
  return u16(FirstAtom + free);
}

// Callers hold g_lock, because the pointer leads straight into the table. 0xC005 gives entry 5;
// 0xC100 is just past the last.
Atom* Find(u16 atom) {
  if (atom < FirstAtom || atom - FirstAtom >= MaxAtoms) return nullptr;
  Atom& entry = g_atoms[atom - FirstAtom];
  return entry.uses ? &entry : nullptr;
}

}  // namespace

u16 PlatformAddAtom(const char* text) { return Add(text, false); }

int PlatformGetAtomName(u16 atom, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  buffer[0] = 0;
  Atom* entry = Find(atom);
  if (!entry) return 0;
  StrCopyBounded(buffer, size_t(size), entry->text);
  return int(strlen(buffer));
}

void PlatformDeleteAtom(u16 atom) {
  std::lock_guard<std::mutex> hold(g_lock);
  Atom* entry = Find(atom);
  if (entry && entry->uses > 0) --entry->uses;
}

u32 PlatformRegisterWindowMessage(const char* name) { return Add(name, true); }
