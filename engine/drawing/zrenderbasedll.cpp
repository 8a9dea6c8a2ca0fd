#include "engine/drawing/zrenderbasedll.h"

#include "engine/drawing/zcollisionbase.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

ZRenderBaseDll::~ZRenderBaseDll() {
  FreeBuffers();
  for (SceneBuffers& saved : m_saved) {
    EngineFree(saved.prim);
    EngineFree(saved.pack);
  }
  delete m_collision;
}

void ZRenderBaseDll::CreateCollisionObject() {
  if (!m_collision) m_collision = new ZCollisionBase();
}

void ZRenderBaseDll::SetCollisionObject(ZCollisionBase* collision) {
  if (collision == m_collision) return;
  delete m_collision;
  m_collision = collision;
}

void ZRenderBaseDll::SetPackBuffer(u8* block, u32 size) {
  if (block != m_pack) EngineFree(m_pack);
  m_pack = block;
  m_packSize = size;
}

void ZRenderBaseDll::SetPrimBuffer(u8* block, u32 capacity) {
  if (block != m_prim) EngineFree(m_prim);
  m_prim = block;
  m_primCapacity = capacity;
}

void ZRenderBaseDll::PushScene(const char*) {
  m_saved.push_back({m_prim, m_primCapacity, m_pack, m_packSize});
  m_prim = m_pack = nullptr;
  m_primCapacity = m_packSize = 0;
}

void ZRenderBaseDll::PopScene() {
  FreeBuffers();
  if (m_saved.empty()) return;
  SceneBuffers saved = m_saved.back();
  m_saved.pop_back();
  m_prim = saved.prim;
  m_primCapacity = saved.primCapacity;
  m_pack = saved.pack;
  m_packSize = saved.packSize;
}

void ZRenderBaseDll::FreeBuffers() {
  EngineFree(m_prim);
  EngineFree(m_pack);
  m_prim = m_pack = nullptr;
  m_primCapacity = m_packSize = 0;
}

ZRenderBaseDll* GetRenderModule() {
  return SysInterface ? dynamic_cast<ZRenderBaseDll*>(SysInterface->GetRenderer()) : nullptr;
}
