#include "engine/drawing/zrenderbasedll.h"

#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/enginedata/zsavepointer.h"
#include "engine/system/zsyscom.h"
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
  InstallPrimBuffer(block, capacity);
}

void ZRenderBaseDll::InstallPrimBuffer(u8* block, u32 capacity) {
  m_prim = block;
  m_primCapacity = block ? capacity : 0;
  ZSavePointer::SetPrimitiveBuffer(m_prim, m_primCapacity);
}

void ZRenderBaseDll::PushScene(const char*) {
  m_saved.push_back({m_prim, m_primCapacity, m_pack, m_packSize});
  InstallPrimBuffer(nullptr, 0);
  m_pack = nullptr;
  m_packSize = 0;
}

void ZRenderBaseDll::PopScene() {
  FreeBuffers();
  if (m_saved.empty()) return;
  SceneBuffers saved = m_saved.back();
  m_saved.pop_back();
  InstallPrimBuffer(saved.prim, saved.primCapacity);
  m_pack = saved.pack;
  m_packSize = saved.packSize;
}

void ZRenderBaseDll::FreeBuffers() {
  EngineFree(m_prim);
  EngineFree(m_pack);
  InstallPrimBuffer(nullptr, 0);
  m_pack = nullptr;
  m_packSize = 0;
}

// Saved games --------------------------------------------------------------------------------------

bool ZRenderBaseDll::Save(ZSaveGame* writer) {
  writer->SelectBuffer(SAVEBUFFER_RENDER);
  writer->WriteInt32(0);
  if (ZRenderDraw* window = FirstRenderWindow()) {
    window->SaveRootGeoms(writer);
  } else {
    writer->WriteInt32(0);  // an empty root-geom table
  }
  return true;
}

bool ZRenderBaseDll::Load(ZLoadGame* reader) {
  reader->SelectBuffer(SAVEBUFFER_RENDER);
  s32 primitiveBytes = 0;
  reader->Read(&primitiveBytes);
  if (primitiveBytes != 0) {
    ZLOG("ERROR: The saved game holds %d bytes of run-time primitives, which this renderer does not keep",
         primitiveBytes);
    return false;
  }
  ZRenderDraw* window = FirstRenderWindow();
  return window ? window->LoadRootGeoms(reader) : !reader->HasFailed();
}

ZRenderBaseDll* GetRenderModule() {
  return SysInterface ? dynamic_cast<ZRenderBaseDll*>(SysInterface->GetRenderer()) : nullptr;
}
