// Hands out the indices of a pool of 2^n in a fixed cycle; each index carries a use counter. A freed
// index goes to the head of the chain, so it is the next one handed out.
#pragma once

#include "engine/zstdlib/ztypes.h"

class INDEXPOOL {
 public:
  explicit INDEXPOOL(int bits);
  INDEXPOOL(const INDEXPOOL&) = delete;
  INDEXPOOL& operator=(const INDEXPOOL&) = delete;
  virtual ~INDEXPOOL();

  // The next index; -1 once all 2^n indices have been taken since the last reset.
  int Alloc();
  // Links an index handed out by Alloc back in front of the chain and lowers the used count.
  void Free(int index);
  void Reset();
  int GetUsedCount() const { return m_used; }
  // The indices from here on have not left the chain since the last reset (none was handed out).
  int GetReach() const { return m_reach; }

 private:
  u32* m_words;  // low bits: the next entry of the chain; above: the use counter
  int m_bits;
  int m_head = 0;
  int m_used = 0;
  int m_reach;  // a reset relinks only the entries below: the others still hold their fresh links
};
