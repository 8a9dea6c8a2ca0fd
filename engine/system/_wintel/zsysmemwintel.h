// The memory system of this platform: tracked blocks with guard checks, reports, Lock and Unlock,
// and the region heap underneath. (The critical section around allocation and release is the
// base's, so that those paths compile into one function each.)
#pragma once

#include "engine/system/zsysmem.h"

class ZSysMemWintel : public ZSysMem {
 public:
  // The heap's construction arguments: a fixed range (null, -1 for none: the heap grows in regions)
  // and its readout item size.
  ZSysMemWintel(void* memory, intptr_t size, u32 readoutItemSize);
  ~ZSysMemWintel() override;

  void PrintPoolUsage() override;
  void MemoryHook() override {}
  void PrintBlock(const char* prefix, TrackedHeader* block) override;
  void CheckAll() override;
  bool CheckBlock(TrackedHeader* block) override;
  int FreeAllTracked() override;
  u32* GetReadout() override;
  int SetAllocFromTop(int on) override;
  void* SetBlockSource(void* block, const char* file, int line) override;
  void* AllocTracked(size_t size) override;
  void MakeUniqueTracked(void** block, const char* file, int line) override;
  void MakeUnique(void** block) override;
  void AddLink(void* block) override;
  bool ReleaseLink(void* block) override;
  bool IsShared(void* block) override;
  void SwapRefs(void* a, void* b) override;
  void Unlock() override;
  void Lock() override;

  bool Initialised() const { return m_initialised != 0; }

 private:
  // Link and copy-on-write operations touch only this system's own blocks; a block inside the
  // scene image is a programming error.
  bool LinkTarget(void* block);
  void ReportUnfreed();
  void CopyOnWrite(void** block, bool tracked, const char* file, int line);

  u8 m_initialised = 0;
};
