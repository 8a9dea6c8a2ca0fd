/*
 * The same slot code runs at two levels: an array gets a node by calling Alloc on its page source,
 * and the page pool is itself such an array, whose AllocNode cuts a block from the memory source.
 * One element request can thus run down through pool, arena source and draw base, and a null from
 * the bottom comes back up before a count changes. Freeing takes the same path. Pointer lists
 * share the pool but chain their pages in a line. The pool needs its memory source set, and the
 * arena source its Reset, before a page can be had.
 */
#include "engine/drawing/zdrawarray.h"

#include <cstdint>
#include <cstring>

#include "engine/drawing/zdrawbase.h"
#include "engine/system/zsyscom.h"

namespace {

// A free slot's link to the next free slot of its node.
u16 LoadLink(const u8* slot) {
  // Copied as bytes because the slot is raw element storage that need not be aligned for a u16.
  u16 link;
  memcpy(&link, slot, sizeof link);
  return link;
}

void StoreLink(u8* slot, u16 link) { memcpy(slot, &link, sizeof link); }

}  // namespace

// Draw array ------------------------------------------------------------------------------------

ZDrawArrayBase::ZDrawArrayBase(u32 elementSize, ZDrawArrayBase* pageSource, u8 ownerTag)
    : m_pageSource(pageSource),
      m_ownerTag(ownerTag),
      m_elementSize(elementSize),
      m_capacity(u32((DrawPageSize - sizeof(ZDrawNode)) / elementSize)) {}

// Puts the node between the old tail and the head, or makes it a circle of one. m_head is left
// alone, so AddNode and Free set it afterwards.
void ZDrawArrayBase::LinkBeforeHead(ZDrawNode* node) {
  if (!m_head) {
    node->next = node->prev = node;
    return;
  }
  node->next = m_head;
  node->prev = m_head->prev;
  m_head->prev->next = node;
  m_head->prev = node;
}

void ZDrawArrayBase::Unlink(ZDrawNode* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->next = node->prev = node;
}

bool ZDrawArrayBase::FindFreeHead() {
  if (!m_head) return false;
  ZDrawNode* start = m_head;
  // Stops before coming round to start, so with all nodes full the answer is false.
  while (m_head->freeHead == ZDrawNode::NoSlot) {
    ZDrawNode* next = m_head->next;
    if (!next || next == start) break;
    m_head = next;
  }
  return m_head->freeHead != ZDrawNode::NoSlot;
}

bool ZDrawArrayBase::AddNode() {
  ZDrawNode* node = AllocNode();
  if (!node) return false;
  // Asked through the virtual call because the pool's own m_capacity works out as (4096 - 32) /
  // 4096 = 0. AllocNode has to run before the tag is copied below, as the pool sets m_ownerTag
  // there.
  u32 capacity = GetCapacity();
  node->ownerTag = m_ownerTag;
  node->used = 0;
  node->freeHead = 0;
  // With 3 slots the links are 1, 2, NoSlot. In a pool block a link covers the first two bytes of
  // a page, so the reserved word written by AllocNode survives.
  for (u32 i = 0; i < capacity; ++i)
    StoreLink(SlotOf(node, i), i + 1 < capacity ? u16(i + 1) : ZDrawNode::NoSlot);
  LinkBeforeHead(node);
  m_head = node;
  return true;
}

void* ZDrawArrayBase::Alloc() {
  if (!FindFreeHead() && !AddNode()) return nullptr;
  ++m_count;
  u8* slot = SlotOf(m_head, m_head->freeHead);
  // Read before Construct, which may overwrite the link's bytes.
  m_head->freeHead = LoadLink(slot);
  Construct(slot);
  ++m_head->used;
  return slot;
}

void ZDrawArrayBase::Free(void* element) {
  --m_count;
  ZDrawNode* node = NodeOf(element);
  --node->used;
  // The slot goes to the front of the chain: freeing slot 5 while freeHead is 2 stores 2 in slot 5
  // and makes freeHead 5.
  StoreLink(static_cast<u8*>(element), node->freeHead);
  node->freeHead = u16(IndexOf(node, element));
  if (node->used) {
    // A node that has just got a free slot is the first one tried.
    if (node != m_head) {
      Unlink(node);
      LinkBeforeHead(node);
      m_head = node;
    }
    return;
  }
  // The node is empty. The head moves on first, or becomes null when this was the only node, so it
  // does not keep pointing at a page given back.
  if (node == m_head) m_head = node->next == node ? nullptr : node->next;
  Unlink(node);
  FreeNode(node);
}

u8 ZDrawArrayBase::GetOwnerTag(const void* element) { return NodeOf(element)->ownerTag; }

void ZDrawArrayBase::Clear() {
  // Each node's link is read before the node goes back.
  ZDrawNode* last = m_head ? m_head->prev : nullptr;
  for (ZDrawNode* node = m_head; node;) {
    ZDrawNode* next = node == last ? nullptr : node->next;
    FreeNode(node);
    node = next;
  }
  m_count = 0;
  m_head = nullptr;
}

void ZDrawArrayBase::Enumerate(void** out) {
  // Node by node: the free chain marks the free slots, every other slot is live.
  u32 capacity = GetCapacity();
  ZDrawNode* node = m_head;
  while (node) {
    // One flag per slot is enough room: elements of 2 bytes give 4064 / 2 = 2032 slots, and a pool
    // block has at most 1024.
    bool free[DrawPageSize] = {};
    for (u16 slot = node->freeHead; slot != ZDrawNode::NoSlot && slot < capacity;
         slot = LoadLink(SlotOf(node, slot)))
      free[slot] = true;
    for (u32 i = 0; i < capacity; ++i) {
      if (!free[i]) *out++ = SlotOf(node, i);
    }
    node = node->next == m_head ? nullptr : node->next;
  }
}

u32 ZDrawArrayBase::GetNodeCount() {
  u32 count = 0;
  for (ZDrawNode* node = m_head; node; node = node->next == m_head ? nullptr : node->next) ++count;
  return count;
}

u32 ZDrawArrayBase::GetByteSize() { return GetNodeCount() * DrawPageSize; }

void ZDrawArrayBase::DumpNodes() {
  for (ZDrawNode* node = m_head; node; node = node->next == m_head ? nullptr : node->next) {
    u8 tag = m_pageSource ? m_pageSource->GetOwnerTag(node) : node->ownerTag;
    SysCom->SetSource(ZSRC)->Printf("lort %d", tag);
  }
}

ZDrawNode* ZDrawArrayBase::NodeOf(const void* element) {
  // An element at 0x12345A40 gives the node at 0x12345000.
  return reinterpret_cast<ZDrawNode*>(reinterpret_cast<std::uintptr_t>(element) &
                                      ~std::uintptr_t(DrawPageSize - 1));
}

ZDrawNode* ZDrawArrayBase::AllocNode() {
  return m_pageSource ? static_cast<ZDrawNode*>(m_pageSource->Alloc()) : nullptr;
}

void ZDrawArrayBase::FreeNode(ZDrawNode* node) {
  if (m_pageSource) m_pageSource->Free(node);
}

// Page pool ---------------------------------------------------------------------------------------

ZDrawPagePool::ZDrawPagePool() : ZDrawArrayBase(DrawPageSize, nullptr, 0) {}

// Rounding down would return the page itself, as the elements here are whole pages. Whoever uses a
// page must therefore leave its reserved word untouched.
ZDrawNode* ZDrawPagePool::NodeOf(const void* page) {
  return static_cast<ZDrawNode*>(static_cast<const ZDrawNode*>(page)->reserved);
}

ZDrawNode* ZDrawPagePool::AllocNode() {
  u32 bytes = BlockBytes(m_pagesPerBlock);
  void* raw = m_source ? m_source->Allocate(bytes) : nullptr;
  if (!raw) return nullptr;
  // The header goes just below the first page boundary that leaves room for it.
  std::uintptr_t pages = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(ZDrawNode) + DrawPageSize - 1) &
                         ~std::uintptr_t(DrawPageSize - 1);
  // A raw address of 0x10010 gives pages from 0x11000 and the header at 0x10FE0. From 0x10FF0 only
  // 16 bytes are left below 0x11000, so the pages start at 0x12000.
  auto* block = reinterpret_cast<ZDrawNode*>(pages - sizeof(ZDrawNode));
  block->reserved = raw;
  for (int i = 0; i < m_pagesPerBlock; ++i)
    reinterpret_cast<ZDrawNode*>(SlotOf(block, u32(i)))->reserved = block;
  ++m_blockCount;
  m_ownerTag = u8(m_blockCount);
  return block;
}

void ZDrawPagePool::FreeNode(ZDrawNode* block) {
  --m_blockCount;
  // The byte count is worked out again, so the pages per block must not have changed since the
  // allocation.
  m_source->Free(block->reserved, BlockBytes(m_pagesPerBlock));
}

// Arena source ------------------------------------------------------------------------------------

void ZDrawArenaSource::Reset(ZDrawBase* arena, u32 blockSize) {
  m_arena = arena;
  m_blockSize = blockSize;
  m_allocatedBlocks = 1;
}

void* ZDrawArenaSource::Allocate(u32 size) {
  void* block = m_arena ? m_arena->Alloc(size) : nullptr;
  if (block) ++m_allocatedBlocks;
  return block;
}

void ZDrawArenaSource::Free(void* block, u32 size) {
  --m_allocatedBlocks;
  m_arena->Free(block, size);
}

// Pointer list ------------------------------------------------------------------------------------

bool ZDrawPtrListBase::AddPage() {
  auto* page = m_pageSource ? static_cast<ZDrawNode*>(m_pageSource->Alloc()) : nullptr;
  if (!page) return false;
  // The reserved word is not reset here: the pool needs it to find the block when the page is
  // freed.
  page->used = 0;
  page->next = nullptr;
  page->prev = m_last;
  if (m_last) {
    m_last->next = page;
  } else {
    m_first = page;
  }
  m_last = page;
  return true;
}

bool ZDrawPtrListBase::Add(void* pointer) {
  if ((!m_last || m_last->used == PageEntries) && !AddPage()) return false;
  Entries(m_last)[m_last->used++] = pointer;
  ++m_count;
  return true;
}

void ZDrawPtrListBase::Begin(ZDrawPtrIterator* it) {
  it->index = 0;
  it->page = m_first && m_first->used ? m_first : nullptr;
  it->entry = it->page ? Entries(it->page) : nullptr;
}

void ZDrawPtrListBase::Next(ZDrawPtrIterator* it) {
  if (++it->index < it->page->used) {
    ++it->entry;
    return;
  }
  it->page = it->page->next;
  it->index = 0;
  it->entry = it->page ? Entries(it->page) : nullptr;
}

void ZDrawPtrListBase::Remove(ZDrawPtrIterator* it) {
  // With A, B, C and the iterator on A, the list becomes C, B and C is looked at next.
  void** last = &Entries(m_last)[--m_last->used];
  if (it->entry == last) {
    it->entry = nullptr;
    it->page = nullptr;
  } else {
    *it->entry = *last;
  }
  // An iterator that has not ended is on an earlier page, or on this one with pointers left, so
  // freeing an emptied page does not pull it away.
  if (!m_last->used) {
    ZDrawNode* empty = m_last;
    m_last = empty->prev;
    if (m_last) {
      m_last->next = nullptr;
    } else {
      m_first = nullptr;
    }
    m_pageSource->Free(empty);
  }
  --m_count;
}

void ZDrawPtrListBase::Clear() {
  for (ZDrawNode* page = m_first; page;) {
    // Read before Free, which writes a slot link into the page and may give its whole block back.
    ZDrawNode* next = page->next;
    m_pageSource->Free(page);
    page = next;
  }
  m_count = 0;
  m_first = m_last = nullptr;
}
