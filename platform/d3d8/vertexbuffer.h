/*
 * A buffer that also carries its vertex format code; the private constructor leaves creation to
 * Device.
 */
#pragma once

#include "platform/d3d8/buffer.h"

namespace d3d8 {

class VertexBuffer : public Buffer {
 public:
  Result GetDesc(VertexBufferDesc* desc) const;
  uint32_t Fvf() const { return m_fvf; }

 private:
  friend class Device;
  VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
  uint32_t m_fvf;
};

}  // namespace d3d8
