#include "engine/system/zsysmem.h"

ZSysMem* SysMem = nullptr;

ZSysMem::ZSysMem() { SysMem = this; }

ZSysMem::~ZSysMem() {
  if (SysMem == this) SysMem = nullptr;
}

u32 ZSysMem::SetColour(u32 colour) {
  u32 previous = m_colour;
  m_colour = colour;
  return previous;
}
