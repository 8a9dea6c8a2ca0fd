/*
 * Hands out handles, taking the last freed slot before growing the list. A reverse map holds each
 * pointer's newest handle for Find and Intern, and Add and FreeSlot keep it in step with the
 * slots.
 */
#include "engine/Skein_Shared/scripthandletable.h"

#include "engine/system/zsyscom.h"

namespace {

// Twelve bits remain for the serial, so it runs from 0 to 4095 and then wraps.
constexpr u32 SerialMask = (1u << (32 - ScriptHandleTable_t::SlotBits)) - 1;

}  // namespace

u32 ScriptHandleTable_t::Add(const void* pointer) {
  if (!pointer) return NullHandle;
  u32 slot;
  if (!m_free.empty()) {
    slot = m_free.back();
    m_free.pop_back();
  } else if (m_slots.size() < MaxSlots) {
    slot = u32(m_slots.size());
    m_slots.push_back({nullptr, 0});
  } else {
    Z_FAIL("a script handle slot is free");
    return NullHandle;
  }
  Slot& s = m_slots[slot];
  s.pointer = pointer;
  u32 handle = MakeHandle(slot, s.serial);
  m_byPointer[pointer] = handle;
  ++m_live;
  return handle;
}

u32 ScriptHandleTable_t::Intern(const void* pointer) {
  u32 handle = Find(pointer);
  return handle ? handle : Add(pointer);
}

u32 ScriptHandleTable_t::Find(const void* pointer) const {
  auto it = m_byPointer.find(pointer);
  return it == m_byPointer.end() ? NullHandle : it->second;
}

void ScriptHandleTable_t::FreeSlot(u32 slot) {
  Slot& s = m_slots[slot];
  auto it = m_byPointer.find(s.pointer);
  // A later Add may have given the pointer a newer handle, whose entry must stay. The comparison
  // needs the old serial, so it precedes the increment.
  if (it != m_byPointer.end() && it->second == MakeHandle(slot, s.serial)) m_byPointer.erase(it);
  s.pointer = nullptr;
  s.serial = (s.serial + 1) & SerialMask;
  m_free.push_back(slot);
  --m_live;
}

void ScriptHandleTable_t::Remove(u32 handle) {
  u32 slot;
  if (Decode(handle, &slot)) FreeSlot(slot);
}

void ScriptHandleTable_t::RemoveRange(const void* begin, const void* end) {
  auto low = reinterpret_cast<uintptr_t>(begin), high = reinterpret_cast<uintptr_t>(end);
  for (u32 slot = 0; slot < m_slots.size(); ++slot) {
    auto p = reinterpret_cast<uintptr_t>(m_slots[slot].pointer);
    if (p && p >= low && p < high) FreeSlot(slot);
  }
}
