// A dynamic vertex or index buffer of the device resources, which the immediate drawers append to
// batch after batch. Lock protocol: a batch of n items is locked behind the last one without
// waiting for the device (NOOVERWRITE); when it would reach the buffer's end, or on the first lock
// after creation, the buffer starts again at item 0 and discards its old contents (DISCARD). A
// batch larger than the buffer, or a lock the device refuses, gives no memory: the drawer then
// writes and draws nothing for that batch.
#pragma once

#include "engine/drawing/_wintel/renderd3d/zd3dbuffer.h"
#include "platform/d3d8/d3d8types.h"

class ZD3DDynamicBuffer : public ZD3DBuffer {
 public:
  // Makes a vertex buffer of `capacity` vertices of `stride` bytes (usage DYNAMIC + WRITEONLY,
  // default pool) with the vertex format (0 for vertex-program input); false when the device
  // refuses.
  bool CreateVertices(d3d8::Device* device, u32 capacity, u32 stride, u32 fvf);
  // Makes a buffer of `capacity` 16-bit indices; extraUsage is added to DYNAMIC + WRITEONLY.
  bool CreateIndices(d3d8::Device* device, u32 capacity, u32 extraUsage);

  // Memory for n items behind the last batch (see the file's model); null when nothing was locked.
  u8* Lock(u32 n);

  // The item the last lock began at (the draw call's first vertex or index).
  u32 GetBatchStart() const { return m_batchStart; }
  u32 GetWritePosition() const { return m_writePosition; }
  u32 GetDiscardCount() const { return m_discards; }
  u32 GetCapacity() const { return GetCount(); }
  // What the device reports of an index buffer at its creation.
  const d3d8::IndexBufferDesc& GetIndexDesc() const { return m_indexDesc; }

 private:
  void Restart();

  d3d8::IndexBufferDesc m_indexDesc{};
  u32 m_writePosition = 0;
  u32 m_batchStart = 0;
  u32 m_discards = 0;
  bool m_discardNext = true;
};
