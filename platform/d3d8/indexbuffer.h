/*
 * A buffer of 16- or 32-bit indices that only Device can construct; a format other than Index32
 * counts as two bytes an index.
 */
#pragma once

#include "platform/d3d8/buffer.h"

namespace d3d8 {

class IndexBuffer : public Buffer {
 public:
  Result GetDesc(IndexBufferDesc* desc) const;
  Format GetFormat() const { return m_format; }
  uint32_t IndexSize() const { return m_format == Format::Index32 ? 4 : 2; }

 private:
  friend class Device;
  IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool);
  Format m_format;
};

}  // namespace d3d8
