#include "engine/zstdlib/indexpool.h"

#include <algorithm>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

INDEXPOOL::INDEXPOOL(int bits) : m_bits(bits) {
  if (bits < 0 || bits > 30) ZFatalError("INDEXPOOL: bad pool size 2^%d", bits);
  size_t size = size_t(1) << bits;
  m_reach = int(size);
  m_words = static_cast<u32*>(EngineAlloc(size * sizeof(u32)));
  if (!m_words) ZFatalError("INDEXPOOL: out of memory");
  memset(m_words, 0, size * sizeof(u32));
  Reset();
}

INDEXPOOL::~INDEXPOOL() { EngineFree(m_words); }

// Links every entry to the next one (the last to itself); the use counters stay. Entries no one took
// from the chain since the last reset are linked so already.
void INDEXPOOL::Reset() {
  u32 size = 1u << m_bits, mask = size - 1;
  for (u32 i = 0; i < u32(m_reach); ++i) m_words[i] = (m_words[i] & ~mask) | (i + 1 < size ? i + 1 : i);
  m_head = 0;
  m_used = 0;
  m_reach = 0;
}

int INDEXPOOL::Alloc() {
  u32 size = 1u << m_bits, mask = size - 1;
  while (m_head >= 0) {
    int index = m_head;
    m_reach = std::max(m_reach, index + 1);
    u32 link = m_words[index] & mask;
    m_head = link == u32(index) ? -1 : int(link);
    u32 counter = (m_words[index] & ~mask) + size;
    m_words[index] = counter | u32(index);
    if (counter != 0) {
      ++m_used;
      return index;
    }
    // The use counter wrapped: skip this index for this cycle.
  }
  return -1;
}

void INDEXPOOL::Free(int index) {
  u32 mask = (1u << m_bits) - 1;
  // An exhausted chain ends at the freed index itself, as the last entry of a fresh chain does.
  u32 link = m_head >= 0 ? u32(m_head) : u32(index);
  m_words[index] = (m_words[index] & ~mask) | link;
  m_head = index;
  --m_used;
}
