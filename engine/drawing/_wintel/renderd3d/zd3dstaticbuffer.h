// A large vertex or index buffer of the device resources that the strip drawers fill range by range
// (the ranges are handed out by the draw base's allocators): its item count and size, the vertex
// format of a vertex buffer, and the buffer, of which it owns one reference.
#pragma once

#include "engine/zstdlib/ztypes.h"

namespace d3d8 {
class Buffer;
class Device;
class IndexBuffer;
class VertexBuffer;
}  // namespace d3d8

class ZD3DStaticBuffer {
 public:
  ZD3DStaticBuffer() = default;
  ZD3DStaticBuffer(const ZD3DStaticBuffer&) = delete;
  ZD3DStaticBuffer& operator=(const ZD3DStaticBuffer&) = delete;
  ~ZD3DStaticBuffer() { Release(); }

  // A default-pool vertex buffer of count vertices of size bytes with the usage and vertex format;
  // false when the device refuses.
  bool CreateVertices(d3d8::Device* device, u32 count, u32 size, u32 fvf, u32 usage);
  // A default-pool buffer of count 16-bit indices with the usage.
  bool CreateIndices(d3d8::Device* device, u32 count, u32 usage);
  // Unlocks an open lock and releases the buffer; nothing when there is none.
  void Release();

  // Memory for the byte range; null when the range lies outside the buffer or the lock fails.
  u8* LockBytes(u32 offset, u32 size);
  void Unlock();

  bool IsCreated() const { return m_buffer != nullptr; }
  bool IsLocked() const { return m_locked; }
  u32 GetCount() const { return m_count; }
  u32 GetItemSize() const { return m_itemSize; }
  u32 GetFvf() const { return m_fvf; }
  d3d8::VertexBuffer* GetVertexBuffer() const { return m_vertices; }
  d3d8::IndexBuffer* GetIndexBuffer() const { return m_indices; }

 private:
  d3d8::Buffer* m_buffer = nullptr;
  d3d8::VertexBuffer* m_vertices = nullptr;
  d3d8::IndexBuffer* m_indices = nullptr;
  u32 m_count = 0;
  u32 m_itemSize = 0;
  u32 m_fvf = 0;
  bool m_locked = false;
};
