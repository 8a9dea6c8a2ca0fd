// The drawing core's per-frame containers, which never call the general heap while a frame is
// drawn.
//
// A draw array (ZDrawArray<T>) is a pool of equal elements kept in pages of DrawPageSize bytes,
// each page on a multiple of DrawPageSize: a ZDrawNode header, then the slots. The pages of an
// array form a circle whose head is the node tried first; a free slot holds the 16-bit index of the
// next free slot of its node (NoSlot ends the chain), so the node of an element is its address
// rounded down to the page size and nothing else is kept per element. A node is handed back as soon
// as it empties, and a node that gets a free slot becomes the head, so partly used nodes fill up
// before new pages are taken.
//
// Pages come from a page source: the page pool (ZDrawPagePool), itself a draw array whose elements
// are whole pages, carved out of blocks of its memory source (the draw base's arena through
// ZDrawArenaSource). A pointer list (ZDrawPtrList<T>) keeps unordered pointers in pages of the same
// source. So every array and list of a draw base draws its memory from that arena.
//
// Main thread only. Deleting an array or list does not give its pages back: owners Clear them or
// reset the arena they came from.
#pragma once

#include <cstddef>
#include <new>

#include "engine/zstdlib/ztypes.h"

class ZDrawBase;

// Every page of the containers is this large and starts on a multiple of it.
constexpr u32 DrawPageSize = 4096;

// The header of a page: a node of a draw array, a block of the page pool or a page of a pointer
// list. The slots, pages or pointers follow it.
struct ZDrawNode {
  u16 used;        // live elements; for the pool, pages handed out; for a list page, its pointers
  u16 freeHead;    // slot index of the first free element, NoSlot when the node is full
  u8 ownerTag;     // the owning array's tag: 0 for the draw base, view index + 1 for a view
  u8 spare[3];     //
  void* reserved;  // the page pool's: on a page its block, on a block the raw allocation
  ZDrawNode* next;
  ZDrawNode* prev;

  static constexpr u16 NoSlot = 0xFFFF;
  // The first byte after the header.
  u8* Body() { return reinterpret_cast<u8*>(this + 1); }
};
static_assert(sizeof(ZDrawNode) == 32, "page headers keep the slots 32-byte aligned");

// Core of every draw array: the algorithms over the element size S and the capacity C per node.
class ZDrawArrayBase {
 public:
  // An array of elements of elementSize bytes (at least 2) taking its nodes from pageSource; every
  // node it makes carries ownerTag.
  ZDrawArrayBase(u32 elementSize, ZDrawArrayBase* pageSource, u8 ownerTag);
  ZDrawArrayBase(const ZDrawArrayBase&) = delete;
  ZDrawArrayBase& operator=(const ZDrawArrayBase&) = delete;
  virtual ~ZDrawArrayBase() = default;

  // S, the element size in bytes.
  virtual u32 GetElementSize() { return m_elementSize; }
  // Live elements of the whole array.
  virtual u32 GetCount() { return m_count; }
  // A constructed element; null (count unchanged) when the page source has no page.
  virtual void* Alloc();
  // Gives an element back (no destructor runs); it must come from this array.
  virtual void Free(void* element);
  // The owner tag of the element's node.
  virtual u8 GetOwnerTag(const void* element);
  // Gives every node back to the page source; the array is empty.
  virtual void Clear();
  // Writes the address of every live element to out (room for GetCount() pointers), in node order,
  // then slot order.
  virtual void Enumerate(void** out);
  // Node count times the page size.
  virtual u32 GetByteSize();
  virtual u32 GetNodeCount();
  // One log line per node: the owner tag the page source reports for the node's page.
  virtual void DumpNodes();
  // C, the elements per node.
  virtual u32 GetCapacity() { return m_capacity; }
  // The node that holds the element.
  virtual ZDrawNode* NodeOf(const void* element);
  // A fresh page from the page source; null when it has none.
  virtual ZDrawNode* AllocNode();
  virtual void FreeNode(ZDrawNode* node);

  ZDrawNode* GetHead() const { return m_head; }
  ZDrawArrayBase* GetPageSource() const { return m_pageSource; }
  u8 GetArrayOwnerTag() const { return m_ownerTag; }
  void SetOwnerTag(u8 tag) { m_ownerTag = tag; }

 protected:
  // Constructs an element in a slot that was just taken; the element type's constructor.
  virtual void Construct(void* slot) { (void)slot; }
  u8* SlotOf(ZDrawNode* node, u32 index) { return node->Body() + size_t(index) * m_elementSize; }
  u32 IndexOf(ZDrawNode* node, const void* element) {
    return u32((static_cast<const u8*>(element) - node->Body()) / m_elementSize);
  }
  // Moves the head along full nodes; true when the head has a free slot afterwards.
  bool FindFreeHead();
  // A new node with an empty free chain, linked in at the tail of the circle and made the head.
  bool AddNode();
  void LinkBeforeHead(ZDrawNode* node);
  void Unlink(ZDrawNode* node);

  ZDrawArrayBase* m_pageSource;
  ZDrawNode* m_head = nullptr;
  u32 m_count = 0;
  u8 m_ownerTag;
  u32 m_elementSize;
  u32 m_capacity;
};

// A draw array of T: every instance is its own class with the element's constructor.
template <class T>
class ZDrawArray : public ZDrawArrayBase {
 public:
  static constexpr u32 Capacity = u32((DrawPageSize - sizeof(ZDrawNode)) / sizeof(T));
  static_assert(sizeof(T) >= sizeof(u16), "a free slot keeps a 16-bit link");
  static_assert(sizeof(ZDrawNode) % alignof(T) == 0, "slots keep the element's alignment");
  static_assert(Capacity >= 1 && Capacity < ZDrawNode::NoSlot, "a node holds at least one element");

  explicit ZDrawArray(ZDrawArrayBase* pageSource, u8 ownerTag = 0)
      : ZDrawArrayBase(sizeof(T), pageSource, ownerTag) {}

  // A constructed element; null when the page source has no page.
  T* New() { return static_cast<T*>(Alloc()); }

 protected:
  void Construct(void* slot) override { ::new (slot) T(); }
};

// Where the page pool gets its blocks.
class ZDrawMemorySource {
 public:
  virtual ~ZDrawMemorySource() = default;
  // size bytes, any alignment; null when there are none.
  virtual void* Allocate(u32 size) = 0;
  // Gives back a block with the size it was allocated with.
  virtual void Free(void* block, u32 size) = 0;
};

// The page source of a draw base: a draw array of whole pages, carved out of blocks of
// pagesPerBlock pages. A block is one allocation from the memory source; its header lies just below
// a page boundary, so its pages follow on page boundaries, and every page keeps its block in its
// reserved word. A block goes back to the memory source as soon as its last page is freed.
class ZDrawPagePool : public ZDrawArrayBase {
 public:
  static constexpr int DefaultPagesPerBlock = 16;

  ZDrawPagePool();

  // The bytes a block of pagesPerBlock pages takes from the memory source.
  static u32 BlockBytes(int pagesPerBlock) {
    return u32(pagesPerBlock) * DrawPageSize + DrawPageSize + u32(sizeof(ZDrawNode));
  }

  static constexpr int MaxPagesPerBlock = 1024;

  // Where blocks come from, and how many pages a block holds (1 to MaxPagesPerBlock); set before
  // the first page is taken.
  void SetMemorySource(ZDrawMemorySource* source) { m_source = source; }
  void SetPagesPerBlock(int pages) {
    m_pagesPerBlock = pages < 1 ? 1 : pages > MaxPagesPerBlock ? MaxPagesPerBlock : pages;
  }
  ZDrawMemorySource* GetMemorySource() const { return m_source; }
  // Blocks currently allocated.
  int GetBlockCount() const { return m_blockCount; }

  // The pages per block.
  u32 GetCapacity() override { return u32(m_pagesPerBlock); }
  // The block of a page (its reserved word).
  ZDrawNode* NodeOf(const void* page) override;
  // A new block from the memory source, tagged with its ordinal (1 for the first of the blocks
  // alive); null when the source has no memory.
  ZDrawNode* AllocNode() override;
  void FreeNode(ZDrawNode* block) override;

 private:
  ZDrawMemorySource* m_source = nullptr;
  int m_blockCount = 0;
  int m_pagesPerBlock = DefaultPagesPerBlock;
};

// The page pool's memory source of a draw base: blocks of the draw base's arena, counted.
class ZDrawArenaSource : public ZDrawMemorySource {
 public:
  // Starts over with the arena and the block size; the count starts at 1, as the draw base does
  // after each flush when the arena itself was reset.
  void Reset(ZDrawBase* arena, u32 blockSize);
  // Allocated blocks times the block size.
  u32 GetSize() const { return u32(m_allocatedBlocks) * m_blockSize; }

  void* Allocate(u32 size) override;
  void Free(void* block, u32 size) override;

 private:
  ZDrawBase* m_arena = nullptr;
  u32 m_blockSize = 0;
  int m_allocatedBlocks = 0;
};

// Where a walk over a pointer list stands: the current entry (null once the list is exhausted),
// its index in its page, and the page.
struct ZDrawPtrIterator {
  void** entry;
  u32 index;
  ZDrawNode* page;
};

// Core of every pointer list: unordered pointers in pages of the page source. Removal moves the last
// pointer into the removed one's place.
//
// A walk: Begin; while entry is not null, look at *entry and either Remove (which leaves the
// iterator on the moved pointer, to be looked at next) or Next.
class ZDrawPtrListBase {
 public:
  static constexpr u32 PageEntries = u32((DrawPageSize - sizeof(ZDrawNode)) / sizeof(void*));

  explicit ZDrawPtrListBase(ZDrawArrayBase* pageSource) : m_pageSource(pageSource) {}
  ZDrawPtrListBase(const ZDrawPtrListBase&) = delete;
  ZDrawPtrListBase& operator=(const ZDrawPtrListBase&) = delete;
  virtual ~ZDrawPtrListBase() = default;

  // Gives every page back; the list is empty.
  virtual void Clear();
  virtual u32 GetCount() { return m_count; }
  // Appends the pointer; false when the page source has no page.
  virtual bool Add(void* pointer);
  // Fills the iterator for a walk from the first pointer.
  virtual void Begin(ZDrawPtrIterator* it);
  // Removes the pointer under the iterator: the last pointer takes its place and the iterator stays
  // on it; removing the last pointer itself ends the walk.
  virtual void Remove(ZDrawPtrIterator* it);

  // Steps the iterator to the next pointer, or ends it.
  static void Next(ZDrawPtrIterator* it);

 private:
  static void** Entries(ZDrawNode* page) { return reinterpret_cast<void**>(page->Body()); }
  bool AddPage();

  ZDrawArrayBase* m_pageSource;
  u32 m_count = 0;
  ZDrawNode* m_first = nullptr;
  ZDrawNode* m_last = nullptr;
};

// A pointer list of T*.
template <class T>
class ZDrawPtrList : public ZDrawPtrListBase {
 public:
  using ZDrawPtrListBase::Add;
  using ZDrawPtrListBase::ZDrawPtrListBase;
  bool Add(T* pointer) { return ZDrawPtrListBase::Add(static_cast<void*>(pointer)); }
  // The pointer under an iterator that has not ended.
  static T* At(const ZDrawPtrIterator& it) { return static_cast<T*>(*it.entry); }
  // Walks the list once: the pointers keep answers false for leave it, the others go to step.
  template <class Keep, class Step>
  void Sweep(Keep keep, Step step) {
    ZDrawPtrIterator it;
    for (Begin(&it); it.entry;) {
      T* pointer = At(it);
      if (!keep(pointer)) {
        Remove(&it);
        continue;
      }
      step(pointer);
      Next(&it);
    }
  }
};
