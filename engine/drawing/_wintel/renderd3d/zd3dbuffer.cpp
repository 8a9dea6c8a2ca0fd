/*
 * Creates, locks and releases one device buffer. Both Create functions first ask Keeps; failing
 * that they release the old buffer before requesting the new one, so a refusal leaves the object
 * empty. Adopt records the parameters that the next Keeps compares.
 */
#include "engine/drawing/_wintel/renderd3d/zd3dbuffer.h"

#include "platform/d3d8/device.h"

bool ZD3DBuffer::CreateVertices(d3d8::Device* device, u32 count, u32 size, u32 fvf, u32 usage) {
  if (Keeps(device, count, size, fvf, usage)) return true;
  Release();
  d3d8::VertexBuffer* buffer = nullptr;
  if (!device ||
      d3d8::Failed(device->CreateVertexBuffer(count * size, usage, fvf, d3d8::Pool::Default, &buffer)))
    return false;
  m_vertices = buffer;
  Adopt(device, buffer, count, size, fvf, usage);
  return true;
}

bool ZD3DBuffer::CreateIndices(d3d8::Device* device, u32 count, u32 usage) {
  if (Keeps(device, count, 2, 0, usage)) return true;
  Release();
  d3d8::IndexBuffer* buffer = nullptr;
  if (!device || d3d8::Failed(device->CreateIndexBuffer(count * 2, usage, d3d8::Format::Index16,
                                                        d3d8::Pool::Default, &buffer)))
    return false;
  m_indices = buffer;
  Adopt(device, buffer, count, 2, 0, usage);
  return true;
}

// All the creation parameters have to match, since any difference would need another buffer. The
// contents survive, but memory from an earlier lock is no longer valid.
bool ZD3DBuffer::Keeps(const d3d8::Device* device, u32 count, u32 itemSize, u32 fvf, u32 usage) {
  if (!m_buffer || m_device != device || m_count != count || m_itemSize != itemSize || m_fvf != fvf ||
      m_usage != usage)
    return false;
  Unlock();
  return true;
}

void ZD3DBuffer::Adopt(const d3d8::Device* device, d3d8::Buffer* buffer, u32 count, u32 itemSize, u32 fvf,
                       u32 usage) {
  m_device = device;
  m_buffer = buffer;
  m_usage = usage;
  m_count = count;
  m_itemSize = itemSize;
  m_fvf = fvf;
  m_locked = false;
}

// m_vertices and m_indices are typed pointers to the same object as m_buffer, so a single Release
// drops the one reference. Unlock goes first because it still needs m_buffer.
void ZD3DBuffer::Release() {
  if (!m_buffer) return;
  Unlock();
  m_buffer->Release();
  m_buffer = nullptr;
  m_device = nullptr;
  m_vertices = nullptr;
  m_indices = nullptr;
}

void ZD3DBuffer::Unlock() {
  if (!m_locked) return;
  m_buffer->Unlock();
  m_locked = false;
}

// Locks do not nest: a second request gets null until Unlock. m_locked is set only on success, so
// a refused lock leaves nothing to close.
u8* ZD3DBuffer::LockRange(u32 offset, u32 size, u32 flags) {
  u8* data = nullptr;
  if (!m_buffer || m_locked || d3d8::Failed(m_buffer->Lock(offset, size, &data, flags))) return nullptr;
  m_locked = true;
  return data;
}
