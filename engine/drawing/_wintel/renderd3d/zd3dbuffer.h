// A vertex or index buffer of the device resources, as the render window keeps it: the buffer (of
// which it owns one reference), its item count and size, the vertex format of a vertex buffer, and
// whether a lock is open. A buffer the device would not make leaves it empty: every lock fails and
// the drawers draw nothing from it. The static and dynamic buffers add their lock protocols.
//
// Asked again for a buffer it holds already (same device, count, item size, usage and format), it
// keeps that one with its contents and closes its lock: a new scene asks for the same buffers, and a
// buffer made anew costs all its memory filled.
#pragma once

#include "engine/zstdlib/ztypes.h"

namespace d3d8 {
class Buffer;
class Device;
class IndexBuffer;
class VertexBuffer;
}  // namespace d3d8

class ZD3DBuffer {
 public:
  ZD3DBuffer() = default;
  ZD3DBuffer(const ZD3DBuffer&) = delete;
  ZD3DBuffer& operator=(const ZD3DBuffer&) = delete;
  ~ZD3DBuffer() { Release(); }

  // A default-pool vertex buffer of count vertices of size bytes with the usage and vertex format
  // (0 for vertex-program input), or the one held when alike; false, and empty, when the device
  // refuses.
  bool CreateVertices(d3d8::Device* device, u32 count, u32 size, u32 fvf, u32 usage);
  // A default-pool buffer of count 16-bit indices with the usage, or the one held when alike.
  bool CreateIndices(d3d8::Device* device, u32 count, u32 usage);
  // Unlocks an open lock and releases the buffer; nothing when there is none.
  void Release();
  // Closes the open lock; nothing when none is open.
  void Unlock();

  bool IsCreated() const { return m_buffer != nullptr; }
  bool IsLocked() const { return m_locked; }
  u32 GetCount() const { return m_count; }
  u32 GetItemSize() const { return m_itemSize; }
  u32 GetFvf() const { return m_fvf; }
  d3d8::VertexBuffer* GetVertexBuffer() const { return m_vertices; }
  d3d8::IndexBuffer* GetIndexBuffer() const { return m_indices; }

 protected:
  // Memory for the byte range with the lock flags; null (no lock open) when the device refuses.
  u8* LockRange(u32 offset, u32 size, u32 flags);

 private:
  // True, with the lock closed, when the buffer held was made alike.
  bool Keeps(const d3d8::Device* device, u32 count, u32 itemSize, u32 fvf, u32 usage);
  void Adopt(const d3d8::Device* device, d3d8::Buffer* buffer, u32 count, u32 itemSize, u32 fvf, u32 usage);

  const d3d8::Device* m_device = nullptr;  // the device that made the buffer
  d3d8::Buffer* m_buffer = nullptr;
  d3d8::VertexBuffer* m_vertices = nullptr;
  d3d8::IndexBuffer* m_indices = nullptr;
  u32 m_count = 0;
  u32 m_itemSize = 0;
  u32 m_fvf = 0;
  u32 m_usage = 0;
  bool m_locked = false;
};
