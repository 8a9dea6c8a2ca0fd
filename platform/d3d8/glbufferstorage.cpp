/*
 * Mirrors a buffer's memory into a GL buffer object at draw time, whole on first use and by dirty
 * range afterwards.
 */
#include "platform/d3d8/glbufferstorage.h"

#include "platform/d3d8/gldevice.h"

namespace d3d8 {

GLuint GlBufferStorage::Prepare(GlDevice& device, Buffer& buffer, GLenum target) {
  const GlApi& gl = device.Gl();
  GLenum usage = (buffer.GetUsage() & Usage::Dynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  auto* storage = static_cast<GlBufferStorage*>(buffer.Backend());
  Buffer::DirtyRange range;
  if (!storage) {
    GLuint name = 0;
    gl.GenBuffers(1, &name);
    gl.BindBuffer(target, name);
    gl.BufferData(target, buffer.Length(), buffer.Data(), usage);
    // The whole buffer has just gone up, so the pending range is taken and dropped; otherwise the
    // next draw would send it again.
    buffer.TakeDirty(&range);
    buffer.SetBackend(std::unique_ptr<BackendData>(new GlBufferStorage(device, name)));
    return name;
  }
  gl.BindBuffer(target, storage->m_name);
  if (buffer.TakeDirty(&range)) {
    if (range.discard) gl.BufferData(target, buffer.Length(), nullptr, usage);
    gl.BufferSubData(target, range.begin, range.end - range.begin, buffer.Data() + range.begin);
  }
  return storage->m_name;
}

GlBufferStorage::~GlBufferStorage() {
  // Names belong to their context, so without it there is nothing to delete from.
  if (!m_device.MakeCurrent()) return;
  m_device.Gl().DeleteBuffers(1, &m_name);
}

}  // namespace d3d8
