/*
 * Owns the device's name as an EngineAlloc copy, freed when it is replaced or the device is
 * destroyed.
 */
#include "engine/system/zinputdevice.h"

#include <cstring>

#include "engine/zstdlib/zmalloc.h"

ZInputDevice::~ZInputDevice() { EngineFree(m_name); }

void ZInputDevice::SetName(const char* name) {
  EngineFree(m_name);
  m_name = nullptr;
  if (!name) return;
  size_t length = strlen(name);
  m_name = static_cast<char*>(EngineAlloc(length + 1));
  if (m_name) memcpy(m_name, name, length + 1);
}
