/*
 * Passes the index-buffer resource type and its own lock and unlock call ids to the common buffer,
 * and adds only the index format to the description.
 */
#include "platform/d3d8/indexbuffer.h"

namespace d3d8 {

IndexBuffer::IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool)
    : Buffer(device, ResourceType::IndexBuffer, length, usage, pool, CallId::LockIndexBuffer,
             CallId::UnlockIndexBuffer),
      m_format(format) {}

Result IndexBuffer::GetDesc(IndexBufferDesc* desc) const {
  if (!desc) return Result::InvalidCall;
  *desc = IndexBufferDesc{m_format, ResourceType::IndexBuffer, GetUsage(), GetPool(), Length()};
  return Result::Ok;
}

}  // namespace d3d8
