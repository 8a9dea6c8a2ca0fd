#include "engine/drawing/_wintel/renderd3d/zd3ddynamicbuffer.h"

#include "platform/d3d8/device.h"

namespace {

constexpr u32 DynamicUsage = d3d8::Usage::Dynamic | d3d8::Usage::WriteOnly;

}  // namespace

bool ZD3DDynamicBuffer::CreateVertices(d3d8::Device* device, u32 capacity, u32 stride, u32 fvf) {
  Release();
  d3d8::VertexBuffer* buffer = nullptr;
  if (!device || d3d8::Failed(device->CreateVertexBuffer(capacity * stride, DynamicUsage, fvf,
                                                         d3d8::Pool::Default, &buffer)))
    return false;
  m_vertices = buffer;
  Adopt(buffer, capacity, stride);
  return true;
}

bool ZD3DDynamicBuffer::CreateIndices(d3d8::Device* device, u32 capacity, u32 extraUsage) {
  Release();
  d3d8::IndexBuffer* buffer = nullptr;
  if (!device || d3d8::Failed(device->CreateIndexBuffer(capacity * 2, DynamicUsage | extraUsage,
                                                        d3d8::Format::Index16, d3d8::Pool::Default, &buffer)))
    return false;
  m_indices = buffer;
  buffer->GetDesc(&m_indexDesc);
  Adopt(buffer, capacity, 2);
  return true;
}

void ZD3DDynamicBuffer::Adopt(d3d8::Buffer* buffer, u32 capacity, u32 itemSize) {
  m_buffer = buffer;
  m_capacity = capacity;
  m_itemSize = itemSize;
  m_writePosition = 0;
  m_batchStart = 0;
  m_discards = 0;
  m_locked = false;
  m_discardNext = true;
}

void ZD3DDynamicBuffer::Release() {
  if (!m_buffer) return;
  Unlock();
  m_buffer->Release();
  m_buffer = nullptr;
  m_vertices = nullptr;
  m_indices = nullptr;
}

u8* ZD3DDynamicBuffer::Lock(u32 n) {
  if (!m_buffer || m_locked || n == 0 || n > m_capacity) return nullptr;
  u32 flags = d3d8::Lock::NoOverwrite | d3d8::Lock::NoSysLock;
  if (m_discardNext || m_writePosition + n >= m_capacity) {
    m_discardNext = false;
    ++m_discards;
    m_writePosition = 0;
    flags = d3d8::Lock::Discard | d3d8::Lock::NoSysLock;
  }
  u8* data = nullptr;
  if (d3d8::Failed(m_buffer->Lock(m_writePosition * m_itemSize, n * m_itemSize, &data, flags))) {
    // What the failed lock held is unknown: the next one starts the buffer again.
    m_discardNext = true;
    return nullptr;
  }
  m_locked = true;
  m_batchStart = m_writePosition;
  m_writePosition += n;
  return data;
}

void ZD3DDynamicBuffer::Unlock() {
  if (!m_locked) return;
  m_buffer->Unlock();
  m_locked = false;
}
