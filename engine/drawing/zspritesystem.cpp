/*
 * Hands out sprite handles over a table that reuses freed slots, allocates the zeroed arrays that
 * owners fill with quads, handles and records, and locates resource data in the primitive buffer.
 * The handle methods go through GetSprite, so a stale or zero handle is ignored until its slot is
 * handed out again.
 */
#include "engine/drawing/zspritesystem.h"

#include <cstring>

#include "engine/drawing/zprimcontrolbase.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr u32 ResourceRecordBytes = 8;
constexpr u32 MostSprites = 0x100000;

template <class T>
T* AllocZeroed(u32 n, u32 limit) {
  // The limit is checked before the size is multiplied out, which also bounds the byte count.
  if (n == 0 || n > limit) return nullptr;
  void* block = EngineAlloc(size_t(n) * sizeof(T));
  if (block) memset(block, 0, size_t(n) * sizeof(T));
  return static_cast<T*>(block);
}

}  // namespace

ZSpriteSystem* GetSpriteSystem() {
  ZPrimControlBase* control = GetRendererPrimControl();
  return control ? control->GetSpriteSystem() : nullptr;
}

u32 ZSpriteSystem::CreateSprite(u32 texture, u32 drawMode, u32 kind) {
  u32 handle = 0;
  if (!m_free.empty()) {
    handle = m_free.back();
    m_free.pop_back();
  } else {
    if (m_sprites.size() >= MostSprites) return 0;
    m_sprites.push_back({});
    // Taken after the push, so the first sprite gets handle 1 and 0 stays free to mean none.
    handle = u32(m_sprites.size());
  }
  m_sprites[handle - 1] = {texture, drawMode, kind, true};
  ++m_live;
  return handle;
}

void ZSpriteSystem::InitSprite(u32 handle, u32 texture, u32 drawMode, u32 kind) {
  if (GetSprite(handle)) m_sprites[handle - 1] = {texture, drawMode, kind, true};
}

void ZSpriteSystem::FreeSprite(u32 handle) {
  // Also stops a second free of the same handle, which would otherwise list it twice and give two
  // owners one slot.
  if (!GetSprite(handle)) return;
  m_sprites[handle - 1].used = false;
  m_free.push_back(handle);
  --m_live;
}

const ZSpriteEntry* ZSpriteSystem::GetSprite(u32 handle) const {
  if (handle == 0 || handle > m_sprites.size() || !m_sprites[handle - 1].used) return nullptr;
  return &m_sprites[handle - 1];
}

void ZSpriteSystem::SetDrawMode(u32 handle, u32 drawMode) {
  if (GetSprite(handle)) m_sprites[handle - 1].drawMode = drawMode;
}

ZSpriteQuad* ZSpriteSystem::AllocQuads(u32 n) { return AllocZeroed<ZSpriteQuad>(n, MaxQuads); }
void ZSpriteSystem::FreeQuads(ZSpriteQuad* quads) { EngineFree(quads); }
u32* ZSpriteSystem::AllocHandles(u32 n) { return AllocZeroed<u32>(n, MaxQuads); }
void ZSpriteSystem::FreeHandles(u32* handles) { EngineFree(handles); }
ZSpriteRecord* ZSpriteSystem::AllocRecords(u32 n) { return AllocZeroed<ZSpriteRecord>(n, MaxQuads); }
void ZSpriteSystem::FreeRecords(ZSpriteRecord* records) { EngineFree(records); }

ZSpriteResource ZSpriteSystem::FindResource(u32 handle) const {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  const u8* record = buffer.TrySpan(handle, ResourceRecordBytes);
  u32 dataOffset = 0;
  if (record) memcpy(&dataOffset, record + 4, 4);
  // Summed in 64 bits so that a large offset cannot wrap round to a place inside the buffer.
  const u64 at = u64(handle) + dataOffset;
  const u8* data = record && at < buffer.GetSize() ? buffer.TrySpan(at, 1) : nullptr;
  if (!data) {
    SysCom->SetSource(ZSRC)->Printf(
        "ERROR: Sprite resource %u does not lie inside the primitive buffer (%u bytes)", handle,
        buffer.GetSize());
    return {};
  }
  // The size runs to the buffer's end, not to the resource's: data at 900 in a buffer of 1000
  // bytes reports 100. Readers must find the resource's own length themselves.
  return {data, u32(buffer.GetSize() - at)};
}
