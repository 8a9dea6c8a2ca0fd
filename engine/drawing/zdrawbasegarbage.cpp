// The draw base's draw ids and its garbage ring: records no longer used wait in the ring, oldest at
// the tail, and the garbage pass releases them unless they were used again meanwhile.
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zviewbase.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

// Frame stamps wrap: a stamp is later than another when the difference, read signed, is positive.
bool IsLater(u32 stamp, u32 than) { return s32(stamp - than) > 0; }

// The owner tag of the page a record lives in: 0 for the draw base's arrays, view index + 1 for a
// view's.
u8 OwnerTagOf(const ZDrawEntry* entry) {
  auto* page = reinterpret_cast<const ZDrawNode*>(reinterpret_cast<uword>(entry) & ~uword(DrawPageSize - 1));
  return page->ownerTag;
}

}  // namespace

u32 ZDrawBase::CurrentFrame() { return SysInterface ? SysInterface->GetFrameCounter() : 0; }

// Draw ids ----------------------------------------------------------------------------------------

u16 ZDrawBase::AllocDrawId(ZDrawEntry* entry) {
  int index = m_idTable ? m_idPool.Alloc() : -1;
  // Index 4095 would be id 0, which means none: 4095 ids are all there are.
  bool idLeft = index >= 0 && index < MaxDrawIds - 1;
  if (!idLeft && index >= 0) m_idPool.Free(index);
  if (!Z_CHECK(idLeft)) return 0;
  u16 id = u16(index + 1);
  m_idTable[id] = entry;
  return id;
}

void ZDrawBase::FreeDrawId(u32 id) {
  id &= MaxDrawIds - 1;
  bool inUse = id != 0 && m_idTable && m_idTable[id];
  if (!Z_CHECK(inUse)) return;
  m_idTable[id] = nullptr;
  m_idPool.Free(int(id - 1));
}

void ZDrawBase::RemoveIdFromViews(u32 id) {
  for (int i = 0; i < m_viewCount; ++i) {
    if (m_views[i]->GetDrawEntry(id)) m_views[i]->ClearDrawEntry(id);
  }
  FreeDrawId(id);
}

// Touch and discard -------------------------------------------------------------------------------

void ZDrawBase::TakeFromRing(ZDrawEntry* entry) {
  if (!entry->IsInRing()) return;
  m_ring[entry->ringIndex] = nullptr;
  entry->ringIndex = ZDrawEntry::NotInRing;
}

void ZDrawBase::Touch(ZDrawEntry* entry) {
  TakeFromRing(entry);
  entry->flags |= ZDrawEntry::InUse;
  entry->stamp = CurrentFrame();
}

void ZDrawBase::Discard(ZDrawEntry* entry) {
  RetireEntry(entry);
  if (GetPendingGarbage() > CollectAbove) CollectGarbage(0, CurrentFrame() - 1);
}

void ZDrawBase::RetireEntry(ZDrawEntry* entry) {
  entry->flags &= u8(~ZDrawEntry::InUse);
  entry->stamp = CurrentFrame();
  PushGarbage(entry);
}

// A full ring first gives up everything unused, this frame's records too.
void ZDrawBase::PushGarbage(ZDrawEntry* entry) {
  TakeFromRing(entry);
  if (GetPendingGarbage() == RingSlots - 1) CollectGarbage(0, CurrentFrame());
  bool ringHasRoom = GetPendingGarbage() < RingSlots - 1;
  if (!Z_CHECK(ringHasRoom)) return;
  m_ring[m_ringHead] = entry;
  entry->ringIndex = u16(m_ringHead);
  m_ringHead = m_ringHead + 1 == RingSlots ? 0 : m_ringHead + 1;
}

int ZDrawBase::GetPendingGarbage() const {
  int pending = m_ringHead - m_ringTail;
  return pending < 0 ? pending + RingSlots : pending;
}

// The garbage pass --------------------------------------------------------------------------------

void ZDrawBase::CollectGarbage(s64 budget, u32 frameLimit) {
  s64 deadline = budget ? m_clock() + budget : 0;
  while (m_ringTail != m_ringHead) {
    if (budget && GetPendingGarbage() <= CollectAbove && m_clock() >= deadline) return;
    ZDrawEntry* entry = m_ring[m_ringTail];
    if (entry && !entry->IsInUse() && IsLater(entry->stamp, frameLimit)) return;
    m_ring[m_ringTail] = nullptr;
    m_ringTail = m_ringTail + 1 == RingSlots ? 0 : m_ringTail + 1;
    if (!entry) continue;
    entry->ringIndex = ZDrawEntry::NotInRing;
    if (!entry->IsInUse()) ReleaseEntry(entry);
  }
}

// A record in a view's page goes back to that view, any other to the draw base.
void ZDrawBase::ReleaseEntry(ZDrawEntry* entry) {
  u8 owner = OwnerTagOf(entry);
  if (owner == 0) {
    ReleaseByKind(entry);
    return;
  }
  ZViewBase* view = GetViewByIndex(owner - 1);
  if (Z_CHECK(view)) view->ReleaseEntry(entry);
}
