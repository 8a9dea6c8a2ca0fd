// Stores of named typed values. The program-wide store CGlobalCom holds the options and other
// program-wide values over a fixed area.
#pragma once

#include "engine/zstdlib/ztypes.h"

class CGlobalCom {
public:
  CGlobalCom(void* area, u32 size) : m_area(static_cast<u8*>(area)), m_capacity(size) {}

  u8* Area() const { return m_area; }
  u32 Capacity() const { return m_capacity; }

private:
  u8* m_area;
  u32 m_capacity;
  u32 m_used = 0;
};

extern CGlobalCom GlobalCom;
