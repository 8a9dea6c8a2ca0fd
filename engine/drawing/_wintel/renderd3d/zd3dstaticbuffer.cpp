#include "engine/drawing/_wintel/renderd3d/zd3dstaticbuffer.h"

#include "platform/d3d8/device.h"

bool ZD3DStaticBuffer::CreateVertices(d3d8::Device* device, u32 count, u32 size, u32 fvf, u32 usage) {
  Release();
  d3d8::VertexBuffer* buffer = nullptr;
  if (!device ||
      d3d8::Failed(device->CreateVertexBuffer(count * size, usage, fvf, d3d8::Pool::Default, &buffer)))
    return false;
  m_buffer = m_vertices = buffer;
  m_count = count;
  m_itemSize = size;
  m_fvf = fvf;
  return true;
}

bool ZD3DStaticBuffer::CreateIndices(d3d8::Device* device, u32 count, u32 usage) {
  Release();
  d3d8::IndexBuffer* buffer = nullptr;
  if (!device || d3d8::Failed(device->CreateIndexBuffer(count * 2, usage, d3d8::Format::Index16,
                                                        d3d8::Pool::Default, &buffer)))
    return false;
  m_buffer = m_indices = buffer;
  m_count = count;
  m_itemSize = 2;
  m_fvf = 0;
  return true;
}

void ZD3DStaticBuffer::Release() {
  if (!m_buffer) return;
  Unlock();
  m_buffer->Release();
  m_buffer = nullptr;
  m_vertices = nullptr;
  m_indices = nullptr;
}

u8* ZD3DStaticBuffer::LockBytes(u32 offset, u32 size) {
  if (!m_buffer || m_locked || size == 0 || u64(offset) + size > u64(m_count) * m_itemSize) return nullptr;
  u8* data = nullptr;
  if (d3d8::Failed(m_buffer->Lock(offset, size, &data, 0))) return nullptr;
  m_locked = true;
  return data;
}

void ZD3DStaticBuffer::Unlock() {
  if (!m_locked) return;
  m_buffer->Unlock();
  m_locked = false;
}
