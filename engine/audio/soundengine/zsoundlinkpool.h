// The sound module's notify links: 2,048 links of a value (a GeomRef) and a next word, from which
// the three lists of every sound object are made. A list is named by the index of its first link,
// never by an address, so a record keeps it in a 32-bit field; 0 and ListEnd both name the empty
// list, and ListEnd in a next word ends a list. The free links form a list of their own, headed by
// m_freeHead, whose next words carry the top bit. Link 0 is never handed out: at most 2,047 links are
// in use at once, and a link asked of a full pool is refused with a log line.
//
// Every walk is bounded by the pool's size and stops at a link that is not in use, so a list number
// that names nothing (a stale or damaged one) reads as a short or empty list.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZSaveGame;

class ZSoundLinkPool {
 public:
  static constexpr int LinkCount = 2048;
  // Links that can be in use at once: all but link 0.
  static constexpr int Capacity = LinkCount - 1;
  static constexpr u32 ListEnd = 0x80000000u;

  ZSoundLinkPool() { Reset(); }

  // Every link free, in index order from link 1.
  void Reset();
  // A link holding the value: an empty list becomes that link alone, any other list gets it right
  // after its first link and is returned unchanged. A full pool refuses (logged) and returns the
  // list unchanged.
  u32 AddLink(u32 list, u32 value);
  // A list of the values in the given order (empty for none); it ends early where the pool is full.
  u32 MakeList(const u32* values, int count);
  // A list of its own with the same values in the same order.
  u32 CopyList(u32 list);
  // Every link of the list goes back to the pool.
  void FreeList(u32 list);
  int Count(u32 list) const;
  bool Contains(u32 list, u32 value) const;
  // The list's values in order into out, at most max of them; returns how many were written.
  int GetValues(u32 list, u32* out, int max) const;
  // Links in use, and links that can still be had.
  int GetUsedCount() const { return m_used; }
  int GetFreeCount() const { return Capacity - m_used; }
  // The saved form of a list: uint32 count, then each value as int32 in list order.
  void SaveList(ZSaveGame* writer, u32 list) const;

 private:
  struct Link {
    u32 value;
    u32 next;
    bool inUse;
  };

  // The first link of the list when it names one in use; 0 otherwise.
  u32 First(u32 list) const;
  // The link after this one in its list; 0 at the end.
  u32 Next(u32 link) const;
  // A link taken from the free list (0 when none is left, logged).
  u32 Allocate(u32 value);
  void Release(u32 link);

  Link m_links[LinkCount];
  int m_used = 0;
  u32 m_freeHead = 0;
};
