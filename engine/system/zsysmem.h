// The memory system: the process-wide allocator through which every allocation passes once it
// exists. It puts a small header in front of every block (links, size with flags, reference
// handle), takes the memory from the region heap, hands out REF handles for blocks, checks the
// guards of tracked blocks and keeps optional usage statistics per named area.
//
// Blocks outlive the memory system: one freed after it is gone (static destructors) or after a new
// one took its place is recognised by the heap it came from, which stays until it is empty. Blocks
// it never handed out (taken from the C heap before it existed, or for an outside library: see
// ZLibraryAllocScope) go back to the C heap.
//
// Small blocks that are freed are parked: kept, per heap block size, for the next request of that
// size, while the heap already counts them as freed (ZMalloc::Park). Parked blocks go back to the
// heap before it grows and before anything walks its blocks (marks, pool usage, teardown).
//
// The critical section is taken only while the process has other threads: with one thread there is
// nobody to keep out, and a thread is only ever started between two calls.
#pragma once

#include <sys/single_threaded.h>

#include <atomic>
#include <mutex>

#include "engine/zstdlib/allocreftab.h"
#include "engine/zstdlib/zregionheap.h"
#include "engine/zstdlib/ztypes.h"

class REFTAB;
class ZMallocSimple;

// Told the size of every block the memory system is asked to free. The listeners form a stack
// linked through `next`.
class MemFreeListener {
 public:
  virtual ~MemFreeListener() = default;
  virtual void OnFree(u32 size) = 0;
  MemFreeListener* next = nullptr;
};

class ZSysMem {
 public:
  // The header in front of every block, ending right before its data. Words are pointer-width.
  struct BlockHeader {
    uword check;     // tracked blocks: checksum of their header
    intptr_t links;  // reference count, 1 after allocation
    uword size;      // requested size in bits 0-28, flags above
    uword ref;       // the block's REF handle, 0 until one is assigned
  };
  // Tracked blocks have four more words in front, and a guard word after the data.
  struct TrackedHeader {
    TrackedHeader* next;
    TrackedHeader* prev;
    char* file;  // C-heap copy of the source file's base name, or null
    uword line;
    BlockHeader block;
  };
  static constexpr uword SizeMask = 0x1FFFFFFF;
  static constexpr uword FromHeap = 0x40000000;
  static constexpr uword Tracked = 0x80000000;
  static constexpr u32 GuardWord = 0x87654321;
  static constexpr u8 FreshFill = 0xED;
  static constexpr u8 ReleasedFill = 0xD5;
  // The handle -> block table's mark for a released slot.
  static constexpr uword FreedSlot = ~uword(0);
  static constexpr int RefShift = 18;
  static constexpr int RefSlots = 1 << RefShift;
  static constexpr int AreaCounters = 50;
  static constexpr int MaxSimpleAllocators = 2;
  // Freed blocks of up to this many heap bytes (header included) are parked, up to a number per size.
  // Parked blocks never make the heap grow (it takes them all back first), so the number only bounds
  // how much of a freed batch waits for reuse: room for a few thousand keeps batches of small blocks
  // off the heap's bins.
  static constexpr size_t ParkedBlockLimit = 512;
  static constexpr u32 ParkedPerSize = 2048;
  // The links word of a parked block.
  static constexpr intptr_t ParkedLinks = INTPTR_MIN;

  using StaticRefResolver = REF (*)(const void* block);
  using SceneImageQuery = void* (*)();
  // Text at a column and row of the renderer's debug text.
  using DebugTextOutput = void (*)(int column, int row, const char* text);

  ZSysMem();
  ZSysMem(const ZSysMem&) = delete;
  ZSysMem& operator=(const ZSysMem&) = delete;
  virtual ~ZSysMem();

  virtual int QueryZero() { return 0; }
  // Alloc, AllocDirect and Free hold the critical section.
  virtual void* Alloc(size_t size);
  // Never from a simple allocator.
  virtual void* AllocDirect(size_t size);
  // Drops one link and releases the block when none remain; true when released.
  virtual bool Free(void* block);
  virtual int FindSimpleAllocator(const void* address);
  virtual void CreateArea(const char* name, u32 size);
  virtual void RemoveArea(const char* name);
  virtual void AddAreaUse(const char* name, u32 offset, u32 size);
  virtual void SubAreaUse(const char* name, u32 offset, u32 size);
  virtual void DrawAreas(int firstRow);
  virtual void FreeAreas();
  virtual void PrintPoolUsage() {}
  virtual void CreateRefTable();
  virtual void ReleaseRefTable();
  virtual u32 SetColour(u32 rgb);
  virtual u32 GetColour();
  virtual int ColourRange(const void* address, u32 length, u32 rgb);
  virtual u32 SetMark(u32 mark);
  virtual void FreeMark(u32 mark);
  virtual int PushSimpleAllocator(void* memory, u32 size, u32 links);
  virtual void PopSimpleAllocator();
  virtual bool CheckSimpleAllocator();
  virtual void SuspendSimple() { ++m_simpleSuspend; }
  virtual void ResumeSimple() { --m_simpleSuspend; }
  virtual void PrintMarks();
  virtual void MemoryHook() {}
  virtual void PrintBlock(const char*, TrackedHeader*) {}
  virtual void CheckAll() {}
  // True when the block's guards were violated.
  virtual bool CheckBlock(TrackedHeader*) { return false; }
  virtual int FreeAllTracked() { return 0; }
  virtual u32* GetReadout() { return nullptr; }
  virtual int SetAllocFromTop(int) { return 0; }
  virtual void* SetBlockSource(void* block, const char*, int) { return block; }
  virtual void* AssignRef(void* block);
  virtual void* AllocTracked(size_t size) { return Alloc(size); }
  virtual void MakeUniqueTracked(void**, const char*, int) {}
  virtual void MakeUnique(void**) {}
  virtual void AddLink(void*) {}
  virtual bool ReleaseLink(void*) { return false; }
  virtual bool IsShared(void*) { return false; }
  virtual void SwapRefs(void*, void*) {}
  virtual void* RefToPointer(REF ref) { return PointerOf(ref); }
  virtual REF NewRef(void* block);
  virtual bool FreeRef(REF ref);
  virtual void SetStaticRange(const void* start, const void* end, StaticRefResolver resolver);
  virtual void ClearStaticRange();
  virtual void PushFreeListener(MemFreeListener* listener);
  virtual void PopFreeListener();
  virtual void Unlock() {}
  virtual void Lock() {}
  // Requested size of a block this system handed out (0 for others).
  virtual size_t BlockSize(const void* block);

  // Gives every parked block back to the heap (under the critical section).
  void ReleaseParked();
  // Number of blocks parked now.
  u32 ParkedCount() const;

  // The block's handle as callers obtain it: none for simple-allocator blocks, the resolver's
  // answer inside the static range, else its reference word (assigned on first request).
  REF RefOf(void* block);
  // What RefToPointer answers, inline for the paths that resolve a handle per object and frame:
  // null for 0 and for a handle no longer valid.
  void* PointerOf(REF ref) const {
    const u32 slot = ref & m_lookup.mask, serial = ref & ~m_lookup.mask;
    if (!serial || !m_lookup.table || m_lookup.serials[slot] != serial) return nullptr;
    const uword entry = m_lookup.table[slot];
    return entry == FreedSlot ? nullptr : reinterpret_cast<void*>(entry);
  }
  // Counts the changes that can make a live handle stop naming its block (a handle freed, two
  // blocks' handles swapped, a table or a whole memory system made or dropped). While the count
  // stays the same, a pointer a handle resolved to is still what the handle names, without
  // resolving it again. One count for the process, so that a new memory system never repeats one.
  static u64 HandleChanges() { return s_handleChanges.load(std::memory_order_relaxed); }
  // Asks the processor to fetch the block a handle names, for a walk that resolves it soon; an
  // invalid handle costs nothing more than the fetch.
  void Prefetch(REF ref) const {
    if (m_lookup.table)
      __builtin_prefetch(reinterpret_cast<const void*>(m_lookup.table[ref & m_lookup.mask]));
  }

  bool ConsoleEcho() const { return m_consoleEcho != 0; }
  void SetStatistics(bool on) { m_statistics = on; }
  bool Statistics() const { return m_statistics != 0; }
  ZMalloc* Heap() { return m_heap; }
  TrackedHeader* TrackedHead() { return m_trackedHead; }

  // The engine database tells where its scene image lies; the renderer where debug text goes.
  static void SetSceneImageQuery(SceneImageQuery query) { s_sceneImage = query; }
  static void SetDebugTextOutput(DebugTextOutput output) { s_debugText = output; }

  // Frees a block while no memory system exists (before bring-up, after teardown).
  static void FreeWithoutSystem(void* block);
  // Heaps of deleted memory systems that still hold live blocks.
  static int RetiredHeapCount();

  static BlockHeader* HeaderOf(void* data) { return static_cast<BlockHeader*>(data) - 1; }
  static TrackedHeader* TrackedOf(void* data) { return static_cast<TrackedHeader*>(data) - 1; }

 protected:
  // The one lock of the program, around allocation and release.
  static std::recursive_mutex& CriticalSection() { return s_lock; }
  // Holds the critical section for its life while the process has more than one thread.
  class CriticalScope {
   public:
    CriticalScope() : m_locked(!__libc_single_threaded) {
      if (m_locked) s_lock.lock();
    }
    ~CriticalScope() {
      if (m_locked) s_lock.unlock();
    }
    CriticalScope(const CriticalScope&) = delete;
    CriticalScope& operator=(const CriticalScope&) = delete;

   private:
    bool m_locked;
  };

  void* AllocBlock(size_t size, size_t headerBytes, size_t tailBytes, uword flags);
  // Writes the header of a block of the heap's and answers its data address.
  static void* StartBlock(void* raw, size_t size, size_t headerBytes, size_t tailBytes, uword flags);
  void* AllocLocked(size_t size);
  bool FreeLocked(void* block);
  bool UsesSimpleAllocator() const { return m_simpleSuspend == 0 && m_simpleDepth > 0; }
  bool Release(void* block);
  // A parked heap block of the request's heap size, taken back into use; null when none waits.
  void* Unpark(size_t total);
  // Parks a heap block (raw: its heap data, block: this system's data in it) that is being
  // released; false when it must go back to the heap.
  bool Park(void* raw, void* block);
  void ReleaseParkedUnlocked();
  // While parking is suspended, released blocks go straight back to the heap.
  class ParkingPause;
  static void NoteHandleChange() {
    s_handleChanges.store(s_handleChanges.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  bool IsOwnBlock(const void* block) { return block && m_heap && m_heap->Contains(block); }
  bool InSceneImage(const void* block) { return s_sceneImage && InImage(block); }
  void UnlinkTracked(TrackedHeader* t);
  static uword CheckWord(const TrackedHeader* t);
  static void UpdateCheck(void* block);
  // Hands the heap of a memory system that goes away to the retired heaps, or deletes it when
  // nothing of it is live any more.
  static void RetireHeap(ZMalloc* heap);
  static void DestroyHeap(ZMalloc* heap);
  static bool FreeForeign(void* block);

  AllocRefTab* m_refAlloc = nullptr;
  StaticRefResolver m_staticResolver = nullptr;
  const u8* m_staticStart = nullptr;
  const u8* m_staticEnd = nullptr;
  TrackedHeader* m_trackedHead = nullptr;
  TrackedHeader* m_trackedTail = nullptr;
  REFTAB* m_areas = nullptr;
  uword* m_refTable = nullptr;
  // The handle allocator's serials and mask and the table beside each other, so that resolving a
  // handle takes one load of each; all null while there is no table.
  struct RefLookup {
    const u32* serials = nullptr;
    const uword* table = nullptr;
    u32 mask = 0;
  } m_lookup;
  MemFreeListener* m_freeListener = nullptr;
  u8 m_useHeap = 1;
  ZMalloc* m_heap = nullptr;
  struct SimpleAllocator {
    ZMallocSimple* allocator;
    void* memory;
  } m_simple[MaxSimpleAllocators] = {};
  u32 m_simpleDepth = 0;
  u32 m_simpleSuspend = 0;
  u8 m_consoleEcho = 1;
  u8 m_statistics = 0;
  struct ParkedList {
    void* head;  // linked through each block's first word
    u32 count;
  };
  ParkedList m_parked[ParkedBlockLimit / 16] = {};
  u32 m_parkingPaused = 0;

 private:
  bool InImage(const void* block);
  uword* FindArea(const char* name);
  void ChangeAreaUse(const char* name, u32 offset, u32 size, int sign);
  static void ReleaseMarked(void* self, void* data);

  static constinit std::recursive_mutex s_lock;
  static constinit std::atomic<u64> s_handleChanges;
  static SceneImageQuery s_sceneImage;
  static DebugTextOutput s_debugText;
};

extern ZSysMem* SysMem;

// Tags the memory system's allocations with a colour for the life of the object (the memory display
// shows what each step of the program holds) and restores the previous colour afterwards.
class ZSysMemColour {
 public:
  explicit ZSysMemColour(u32 colour) : m_previous(SysMem ? SysMem->SetColour(colour) : 0) {}
  ~ZSysMemColour() {
    if (SysMem) SysMem->SetColour(m_previous);
  }
  ZSysMemColour(const ZSysMemColour&) = delete;
  ZSysMemColour& operator=(const ZSysMemColour&) = delete;

 private:
  u32 m_previous;
};
