#include "engine/geomsbase/ztreeindexedobject.h"

#include <cstring>

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

// Save data larger than this is taken for a damaged save game.
constexpr u32 LargestData = 1u << 24;
constexpr u32 BoxBytes = 2 * sizeof(ZVec3);

}  // namespace

ZTreeIndexedObject::ZTreeIndexedObject(const ZVec3& low, const ZVec3& high, const void* data, u32 size)
    : m_low(low),
      m_high(high),
      m_data(size ? static_cast<u8*>(EngineAlloc(size)) : nullptr),
      m_size(m_data ? size : 0) {
  if (m_data && data) memcpy(m_data, data, size);
}

ZTreeIndexedObject::~ZTreeIndexedObject() { EngineFree(m_data); }

// The size counts the box and the data, so that 0 stands for no object.
void ZTreeIndexedObject::Save(ZSaveGame* writer) {
  writer->Write(s32(BoxBytes + m_size));
  writer->WriteBytes(&m_low, sizeof m_low);
  writer->WriteBytes(&m_high, sizeof m_high);
  if (m_size) writer->WriteBytes(m_data, m_size);
}

ZTreeIndexedObject* ZTreeIndexedObject::Load(ZLoadGame* reader) {
  s32 size = 0;
  reader->Read(&size);
  if (size < s32(BoxBytes) || u32(size) > LargestData) return nullptr;
  ZVec3 low, high;
  reader->ReadBytes(&low, sizeof low);
  reader->ReadBytes(&high, sizeof high);
  auto* object = new ZTreeIndexedObject(low, high, nullptr, u32(size) - BoxBytes);
  if (object->m_data) reader->ReadBytes(object->m_data, object->m_size);
  return object;
}
