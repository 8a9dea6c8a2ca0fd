// A dynamic vertex or index buffer of the device resources, which the immediate drawers append to
// batch after batch. Lock protocol: a batch of n items is locked behind the last one without
// waiting for the device (NOOVERWRITE); when it would reach the buffer's end, or on the first lock
// after creation, the buffer starts again at item 0 and discards its old contents (DISCARD). A
// batch larger than the buffer, or a lock the device refuses, gives no memory: the drawer then
// writes and draws nothing for that batch.
//
// The record owns one reference to its buffer; a buffer that could not be made leaves it empty and
// every lock fails.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "platform/d3d8/d3d8types.h"

namespace d3d8 {
class Buffer;
class Device;
class IndexBuffer;
class VertexBuffer;
}  // namespace d3d8

class ZD3DDynamicBuffer {
 public:
  ZD3DDynamicBuffer() = default;
  ZD3DDynamicBuffer(const ZD3DDynamicBuffer&) = delete;
  ZD3DDynamicBuffer& operator=(const ZD3DDynamicBuffer&) = delete;
  ~ZD3DDynamicBuffer() { Release(); }

  // Makes a vertex buffer of `capacity` vertices of `stride` bytes (usage DYNAMIC + WRITEONLY,
  // default pool) with the vertex format (0 for shader input); false when the device refuses.
  bool CreateVertices(d3d8::Device* device, u32 capacity, u32 stride, u32 fvf);
  // Makes a buffer of `capacity` 16-bit indices; extraUsage is added to DYNAMIC + WRITEONLY.
  bool CreateIndices(d3d8::Device* device, u32 capacity, u32 extraUsage);
  // Unlocks an open lock and releases the buffer; nothing when there is none.
  void Release();

  // Memory for n items behind the last batch (see the file's model); null when nothing was locked.
  u8* Lock(u32 n);
  // Closes the open lock; nothing when none is open.
  void Unlock();

  bool IsCreated() const { return m_buffer != nullptr; }
  bool IsLocked() const { return m_locked; }
  // The item the last lock began at (the draw call's first vertex or index).
  u32 GetBatchStart() const { return m_batchStart; }
  u32 GetWritePosition() const { return m_writePosition; }
  u32 GetDiscardCount() const { return m_discards; }
  u32 GetCapacity() const { return m_capacity; }
  u32 GetItemSize() const { return m_itemSize; }
  d3d8::VertexBuffer* GetVertexBuffer() const { return m_vertices; }
  d3d8::IndexBuffer* GetIndexBuffer() const { return m_indices; }
  // What the device reports of an index buffer at its creation.
  const d3d8::IndexBufferDesc& GetIndexDesc() const { return m_indexDesc; }

 private:
  void Adopt(d3d8::Buffer* buffer, u32 capacity, u32 itemSize);

  d3d8::Buffer* m_buffer = nullptr;
  d3d8::VertexBuffer* m_vertices = nullptr;
  d3d8::IndexBuffer* m_indices = nullptr;
  d3d8::IndexBufferDesc m_indexDesc{};
  u32 m_capacity = 0;
  u32 m_itemSize = 0;
  u32 m_writePosition = 0;
  u32 m_batchStart = 0;
  u32 m_discards = 0;
  bool m_locked = false;
  bool m_discardNext = true;
};
