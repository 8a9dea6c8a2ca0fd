/*
 * Keeps many short lists of values in one fixed array of links, each list named by the index of
 * its first link and 0 standing for the empty list. Free links form a list of their own through
 * the same next field. Reset builds that free list, Allocate takes from its head and Release puts
 * links back. Reads go through First, which turns an end mark, a bad index or a free link into 0.
 */
#include "engine/audio/soundengine/zsoundlinkpool.h"

#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"

void ZSoundLinkPool::Reset() {
  m_links[0] = Link{0, ListEnd, false};
  for (u32 i = 1; i < u32(LinkCount); ++i) {
    u32 following = i + 1 < u32(LinkCount) ? i + 1 : 0;
    m_links[i] = Link{0, following | ListEnd, false};
  }
  m_freeHead = 1;
  m_used = 0;
}

u32 ZSoundLinkPool::First(u32 list) const {
  return list > 0 && list < u32(LinkCount) && m_links[list].inUse ? list : 0;
}

u32 ZSoundLinkPool::Next(u32 link) const { return First(m_links[link].next); }

u32 ZSoundLinkPool::Allocate(u32 value) {
  if (m_freeHead == 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: ZSoundLinkPool - all %d notify links are in use, link refused",
                                    Capacity);
    return 0;
  }
  u32 link = m_freeHead;
  m_freeHead = m_links[link].next & ~ListEnd;
  m_links[link] = Link{value, ListEnd, true};
  ++m_used;
  return link;
}

// The link must be in use, and its next must be read beforehand, as it is overwritten here.
void ZSoundLinkPool::Release(u32 link) {
  m_links[link] = Link{0, m_freeHead | ListEnd, false};
  m_freeHead = link;
  --m_used;
}

// The new link goes in second place, so the list keeps its index: adding C to A, B gives A, C, B.
// If the pool is full the list is returned unchanged.
u32 ZSoundLinkPool::AddLink(u32 list, u32 value) {
  u32 first = First(list);
  u32 link = Allocate(value);
  if (!link) return first;
  if (!first) return link;
  m_links[link].next = m_links[first].next;
  m_links[first].next = link;
  return first;
}

u32 ZSoundLinkPool::MakeList(const u32* values, int count) {
  u32 first = 0;
  u32 last = 0;
  for (int i = 0; i < count; ++i) {
    u32 link = Allocate(values[i]);
    // A full pool ends the list early; the links made so far are kept.
    if (!link) break;
    if (last) {
      m_links[last].next = link;
    } else {
      first = link;
    }
    last = link;
  }
  return first;
}

u32 ZSoundLinkPool::CopyList(u32 list) {
  u32 values[Capacity];
  return MakeList(values, GetValues(list, values, Capacity));
}

void ZSoundLinkPool::FreeList(u32 list) {
  u32 link = First(list);
  // Each step returns a link to the pool, so the walk ends within the pool's size.
  while (link) {
    u32 next = Next(link);
    Release(link);
    link = next;
  }
}

int ZSoundLinkPool::GetValues(u32 list, u32* out, int max) const {
  int count = 0;
  for (u32 link = First(list); link && count < max; link = Next(link)) out[count++] = m_links[link].value;
  return count;
}

int ZSoundLinkPool::Count(u32 list) const {
  int count = 0;
  for (u32 link = First(list); link && count < Capacity; link = Next(link)) ++count;
  return count;
}

bool ZSoundLinkPool::Contains(u32 list, u32 value) const {
  int steps = 0;
  // The step limit ends the walk even if the links form a loop.
  for (u32 link = First(list); link && steps < Capacity; link = Next(link), ++steps) {
    if (m_links[link].value == value) return true;
  }
  return false;
}

void ZSoundLinkPool::SaveList(ZSaveGame* writer, u32 list) const {
  u32 values[Capacity];
  int count = GetValues(list, values, Capacity);
  writer->Write(u32(count));
  for (int i = 0; i < count; ++i) writer->Write(s32(values[i]));
}
