// 32-bit handles for the pointers that script values and the script data segment hold. A script
// value keeps a 32-bit payload, so objects and texts are named there by a handle into a table of
// live pointers rather than by the pointer itself. A handle carries a slot number and a serial
// number; a slot that is freed and taken again gets a new serial, so a stale handle is recognised
// instead of answering whatever took its place.
#pragma once

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/zstdlib/ztypes.h"

// The tables live as long as the program, beyond the memory system, so they take their memory from
// the C heap.
template <class T>
struct CHeapAllocator_t {
  using value_type = T;
  CHeapAllocator_t() = default;
  template <class U>
  CHeapAllocator_t(const CHeapAllocator_t<U>&) {}
  T* allocate(size_t n) {
    void* block = malloc(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { free(block); }
  template <class U>
  bool operator==(const CHeapAllocator_t<U>&) const {
    return true;
  }
};

class ScriptHandleTable_t {
 public:
  // Handle 0 names nothing.
  static constexpr u32 NullHandle = 0;
  static constexpr u32 SlotBits = 20;
  static constexpr u32 MaxSlots = (1u << SlotBits) - 1;

  // A new handle for the pointer (a pointer may be entered more than once only through Add).
  // 0 and the fatal-error hook when every slot is taken; a null pointer answers 0.
  u32 Add(const void* pointer);
  // The handle already given to the pointer, else a new one.
  u32 Intern(const void* pointer);
  // The handle most recently given to the pointer, 0 when it has none.
  u32 Find(const void* pointer) const;
  // The pointer of a live handle; null for 0, a freed slot or an out-of-date serial.
  const void* Get(u32 handle) const {
    // Slot number 0 wraps past every slot; a freed slot holds null.
    u32 slot = (handle & MaxSlots) - 1;
    if (slot >= m_slots.size()) return nullptr;
    const Slot& s = m_slots[slot];
    return s.serial == handle >> SlotBits ? s.pointer : nullptr;
  }
  // Frees the handle's slot; stale and null handles are ignored.
  void Remove(u32 handle);
  // Frees every handle whose pointer lies in [begin, end): memory that goes away (an image's data)
  // takes its handles with it.
  void RemoveRange(const void* begin, const void* end);
  u32 GetCount() const { return m_live; }

 private:
  struct Slot {
    const void* pointer;
    u32 serial;
  };
  static u32 MakeHandle(u32 slot, u32 serial) { return (serial << SlotBits) | (slot + 1); }
  bool Decode(u32 handle, u32* slot) const {
    u32 index = handle & MaxSlots;
    if (index == 0 || index > m_slots.size()) return false;
    const Slot& s = m_slots[index - 1];
    if (!s.pointer || s.serial != (handle >> SlotBits)) return false;
    *slot = index - 1;
    return true;
  }
  void FreeSlot(u32 slot);

  std::vector<Slot, CHeapAllocator_t<Slot>> m_slots;
  std::vector<u32, CHeapAllocator_t<u32>> m_free;
  std::unordered_map<const void*, u32, std::hash<const void*>, std::equal_to<const void*>,
                     CHeapAllocator_t<std::pair<const void* const, u32>>>
      m_byPointer;
  u32 m_live = 0;
};

// The process-wide tables: every live script object, and every text a value has pointed at.
inline ScriptHandleTable_t& ScriptObjectHandles() {
  static ScriptHandleTable_t table;
  return table;
}
inline ScriptHandleTable_t& ScriptTextHandles() {
  static ScriptHandleTable_t table;
  return table;
}
