/*
 * Adds a vertex format code and a description to the general buffer, which is given the call ids
 * for locking and unlocking a vertex buffer.
 */
#include "platform/d3d8/vertexbuffer.h"

namespace d3d8 {

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : Buffer(device, ResourceType::VertexBuffer, length, usage, pool, CallId::LockVertexBuffer,
             CallId::UnlockVertexBuffer),
      m_fvf(fvf) {}

Result VertexBuffer::GetDesc(VertexBufferDesc* desc) const {
  if (!desc) return Result::InvalidCall;
  *desc = VertexBufferDesc{
      Format::VertexData, ResourceType::VertexBuffer, GetUsage(), GetPool(), Length(), m_fvf};
  return Result::Ok;
}

}  // namespace d3d8
