// The GL buffer object behind a vertex or index buffer, brought up to date before each draw with the
// range written since the last one. A discarding lock orphans the old storage instead of waiting.
#pragma once

#include "platform/d3d8/buffer.h"
#include "platform/d3d8/glapi.h"

namespace d3d8 {

class GlDevice;

class GlBufferStorage : public BackendData {
 public:
  // Binds the buffer's GL object to `target` and returns it, uploading what changed.
  static GLuint Prepare(GlDevice& device, Buffer& buffer, GLenum target);
  ~GlBufferStorage() override;

 private:
  GlBufferStorage(GlDevice& device, GLuint name) : m_device(device), m_name(name) {}
  GlDevice& m_device;
  GLuint m_name;
};

}  // namespace d3d8
