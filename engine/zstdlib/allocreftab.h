// Issues REF handles: a slot of the owner's table in the low bits and a serial number above, so a
// handle kept after its object was released is recognised as stale.
#pragma once

#include "engine/zstdlib/ztypes.h"

class REFTAB;

class AllocRefTab {
 public:
  // A table of 1 << shift slots (the size argument names the same number).
  AllocRefTab(int shift, int tableSize);
  AllocRefTab(const AllocRefTab&) = delete;
  AllocRefTab& operator=(const AllocRefTab&) = delete;

  virtual ~AllocRefTab();
  virtual REF AllocRef();
  // Adds every live handle to the visitor (when given); returns how many there are.
  virtual int ForEachLive(REFTAB* visitor);
  virtual int CountLive();
  virtual bool FreeRef(REF handle);
  virtual bool IsValid(REF handle) { return IsLive(handle); }
  virtual void PrintRef(REF handle);
  // Saving and restoring the allocator's state.
  virtual REFTAB* GetFreeList();
  virtual u32* GetSerials();
  virtual void LoadFreeList(REFTAB* table);
  virtual void LoadSerials(const u32* words, int count);

  u32 GetSlot(REF handle) const { return handle & m_mask; }
  // IsValid without the table lookup of a virtual call: the handle carries its slot's serial.
  bool IsLive(REF handle) const {
    const u32 serial = handle & ~m_mask;
    return serial != 0 && serial == m_serials[handle & m_mask];
  }
  // The slots handed out so far (saved with the table's state), and the table's size.
  u32 GetIssuedCount() const { return m_issued; }
  void SetIssuedCount(u32 count) { m_issued = count <= m_mask + 1 ? count : m_mask + 1; }
  u32 GetSlotCount() const { return m_mask + 1; }
  int GetShift() const { return m_shift; }
  // Each slot's serial, for a lookup that checks handles itself; fixed for the table's life.
  const u32* Serials() const { return m_serials; }

 private:
  void CheckBusy();

  u32* m_serials;
  REFTAB* m_freeList;
  u32 m_issued = 0;
  u32 m_mask;
  int m_shift;
  bool m_checkBusy = true;
};
