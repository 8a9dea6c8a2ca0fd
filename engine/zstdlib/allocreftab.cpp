/*
 * Hands out handles that combine a slot index with a serial, and recycles slots through a free
 * list. AllocRef prefers a freed slot and otherwise takes the next unissued one, counted by
 * m_issued. FreeRef advances the slot's serial, which is what makes old handles fail IsLive. The
 * free list stores slot + 1, and the code that reads it takes the 1 off again.
 */
#include "engine/zstdlib/allocreftab.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"

AllocRefTab::AllocRefTab(int shift, int) : m_shift(shift) {
  if (shift < 1 || shift > 30) ZFatalError("AllocRefTab: bad table size 1 << %d", shift);
  u32 size = 1u << shift;
  m_mask = size - 1;
  m_serials = static_cast<u32*>(EngineAlloc(size_t(size) * sizeof(u32)));
  if (!m_serials) ZFatalError("AllocRefTab too small %d", int(size));
  // Each slot starts with serial number 1, already shifted into place, so a valid handle is never
  // 0.
  for (u32 i = 0; i < size; ++i) m_serials[i] = size;
  m_freeList = new REFTAB(128, 0);
}

AllocRefTab::~AllocRefTab() {
  EngineFree(m_serials);
  delete m_freeList;
}

// Handles must not be issued or released while the system marks itself busy.
void AllocRefTab::CheckBusy() {
  if (m_checkBusy && SysInterface) Z_CHECK(!SysInterface->GetBusyFlag());
}

REF AllocRefTab::AllocRef() {
  CheckBusy();
  while (m_freeList->GetCount() > 0) {
    REFTABITER it;
    m_freeList->StartLoop(&it);
    u32 slot = u32(m_freeList->GetNextNoCheck(&it) - 1);
    // Removed before the checks, so an out-of-range or used-up entry is discarded and the loop
    // comes to an end.
    m_freeList->RemoveAt(&it);
    if (slot > m_mask) continue;
    if (m_serials[slot] != 0) return slot | m_serials[slot];
    // The serial has wrapped: the slot is used up and never issued again.
    ZLOG("Ref %x usedup", slot);
  }
  if (m_issued > m_mask) ZFatalError("AllocRefTab too small %d", int(m_mask + 1));
  return m_issued++ | (1u << m_shift);
}

// The serials alone can't tell live from free, because a freed slot already holds the serial of
// its next handle. The free list is therefore first spread into one byte per issued slot.
int AllocRefTab::ForEachLive(REFTAB* visitor) {
  u8* onFreeList = static_cast<u8*>(EngineAlloc(m_issued ? m_issued : 1));
  memset(onFreeList, 0, m_issued ? m_issued : 1);
  REFTABITER it;
  m_freeList->StartLoop(&it);
  for (uword entry = m_freeList->GetNextNoCheck(&it); it.block; entry = m_freeList->GetNextNoCheck(&it)) {
    if (entry >= 1 && entry <= m_issued) onFreeList[entry - 1] = 1;
  }
  int live = 0;
  for (u32 slot = 0; slot < m_issued; ++slot) {
    // A used-up slot (serial 0) is neither free nor live.
    if (onFreeList[slot] || m_serials[slot] == 0) continue;
    if (visitor) visitor->Add(slot | m_serials[slot]);
    ++live;
  }
  EngineFree(onFreeList);
  return live;
}

int AllocRefTab::CountLive() { return ForEachLive(nullptr); }

bool AllocRefTab::FreeRef(REF handle) {
  CheckBusy();
  if ((handle & ~m_mask) == 0) {
    ZLOG("Tried to free non valid ref REF %x", handle);
    return false;
  }
  u32 slot = GetSlot(handle);
  // A slot that was never issued must not reach the free list, or it would be handed out twice.
  if (slot < m_issued && IsValid(handle)) {
    // With shift 18, freeing 0x40005 moves slot 5 to serial 0x80000, so a second free fails and
    // the next handle is 0x80005. After serial number 16383 the shift overflows to 0, which
    // AllocRef takes as used up.
    m_serials[slot] = ((m_serials[slot] >> m_shift) + 1) << m_shift;
    m_freeList->Add(slot + 1);
    return true;
  }
  ZLOG("Tried to free unallocated REF %x", handle);
  PrintRef(handle);
  return false;
}

void AllocRefTab::PrintRef(REF handle) {
  ZLOG("REF %x lo=%d hi=%d", handle, int(GetSlot(handle)), int(handle >> m_shift));
}

REFTAB* AllocRefTab::GetFreeList() { return m_freeList; }

u32* AllocRefTab::GetSerials() { return m_serials; }

// Expects entries as slot + 1, as GetFreeList holds them. The table must not be this allocator's
// own list, which is cleared before reading. m_issued is restored separately through
// SetIssuedCount.
void AllocRefTab::LoadFreeList(REFTAB* table) {
  m_freeList->Clear();
  REFTABITER it;
  table->StartLoop(&it);
  for (uword ref = table->GetNextNoCheck(&it); it.block; ref = table->GetNextNoCheck(&it))
    m_freeList->Add(ref);
}

void AllocRefTab::LoadSerials(const u32* words, int count) {
  if (count < 0) count = 0;
  if (u32(count) > m_mask + 1) count = int(m_mask + 1);
  // Copies into the existing array, so pointers obtained from Serials() stay valid; slots past
  // count keep their serials.
  memcpy(m_serials, words, size_t(count) * sizeof(u32));
}
