/*
 * Keeps a GL texture object behind a texture and brings it up to date when a draw needs it.
 * Prepare finds or creates the storage attached to the texture, binds it and uploads the dirty
 * levels; ApplySampler then sets filters and addressing. The GL calls act on whatever is bound to
 * the active unit, so ApplySampler has to follow Prepare with no other bind between them.
 */
#include "platform/d3d8/gltexturestorage.h"

#include <vector>

#include "platform/d3d8/dxtdecoder.h"
#include "platform/d3d8/formatinfo.h"
#include "platform/d3d8/gldevice.h"
#include "platform/d3d8/glformat.h"

namespace d3d8 {

// Exact float comparison will do, since a mismatch merely costs a repeated set of calls.
bool GlSamplerState::operator==(const GlSamplerState& o) const {
  return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS && wrapT == o.wrapT &&
         border[0] == o.border[0] && border[1] == o.border[1] && border[2] == o.border[2] &&
         border[3] == o.border[3] && anisotropy == o.anisotropy;
}

GlTextureStorage* GlTextureStorage::Prepare(GlDevice& device, Texture& texture) {
  const GlApi& gl = device.Gl();
  // The cast is unchecked: backend data attached to a texture must be of this type.
  auto* storage = static_cast<GlTextureStorage*>(texture.Backend());
  if (!storage) {
    GLuint name = 0;
    gl.GenTextures(1, &name);
    storage = new GlTextureStorage(device, name);
    // Ownership passes to the texture here, and the raw pointer is used from then on.
    texture.SetBackend(std::unique_ptr<BackendData>(storage));
    gl.BindTexture(GL_TEXTURE_2D, name);
    storage->Allocate(texture);
  } else {
    gl.BindTexture(GL_TEXTURE_2D, storage->m_name);
  }
  uint32_t dirty = texture.TakeDirtyLevels();
  // Bit n stands for level n: a mask of 5 uploads levels 0 and 2, then the loop ends as no bits
  // are left.
  for (uint32_t level = 0; dirty; ++level, dirty >>= 1)
    if (dirty & 1) storage->UploadLevel(texture, level);
  return storage;
}

GlTextureStorage::~GlTextureStorage() {
  // GL deletes names in the current context, so the delete is skipped if the device's own cannot
  // be made current. The device is held by reference and must still exist here.
  if (!m_device.MakeCurrent()) return;
  m_device.Gl().DeleteTextures(1, &m_name);
}

// Storage for every level, so that the texture is complete before all levels were written; levels in
// memory are uploaded over it as they come.
void GlTextureStorage::Allocate(const Texture& texture) {
  const GlApi& gl = m_device.Gl();
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // GL's default limit is 1000, which would leave a shorter mipmap chain incomplete; four levels
  // give a limit of 3.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture.GetLevelCount()) - 1);
  bool hasMemory = texture.LevelSurface(0)->HasMemory();
  // Textures with memory get their storage from UploadLevel instead. Level 0 is taken to speak for
  // the whole chain.
  if (hasMemory) return;
  // Native DXT is turned off because a compressed description has no transfer format or type,
  // which glTexImage2D needs even with null data.
  GlFormat f = texture.IsRenderTarget() ? GlRenderTargetFormat(texture.GetFormat())
                                        : GlTextureFormat(texture.GetFormat(), false);
  for (uint32_t level = 0; level < texture.GetLevelCount(); ++level) {
    const Surface* s = texture.LevelSurface(level);
    gl.TexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internalFormat), GLsizei(s->Width()),
                  GLsizei(s->Height()), 0, f.format, f.type, nullptr);
  }
}

void GlTextureStorage::UploadLevel(const Texture& texture, uint32_t level) {
  const GlApi& gl = m_device.Gl();
  const Surface* s = texture.LevelSurface(level);
  Format format = texture.GetFormat();
  GlFormat f = GlTextureFormat(format, m_device.NativeDxt());
  GLsizei w = GLsizei(s->Width()), h = GLsizei(s->Height());
  if (f.compressed) {
    // GL rejects a byte count that does not match the blocks: a DXT1 level of 8 x 8 is four blocks
    // of 8 bytes, 32 in total.
    gl.CompressedTexImage2D(GL_TEXTURE_2D, GLint(level), f.internalFormat, w, h, 0,
                            GLsizei(FormatSurfaceSize(format, s->Width(), s->Height())), s->Memory());
    return;
  }
  if (IsBlockCompressed(format)) {
    // Four bytes a pixel, so an 8 x 8 level takes 256. The cast comes first so that the product is
    // computed in size_t.
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    DecodeDxt(format, s->Memory(), s->Width(), s->Height(), pixels.data());
    gl.TexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internalFormat), w, h, 0, f.format, f.type,
                  pixels.data());
    return;
  }
  gl.TexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internalFormat), w, h, 0, f.format, f.type, s->Memory());
}

void GlTextureStorage::ApplySampler(const GlSamplerState& sampler, bool anisotropyAvailable) {
  // The cached copy outlives binds because GL stores these parameters in the texture object.
  // Before the first call nothing has been sent, hence the flag.
  if (m_samplerKnown && sampler == m_sampler) return;
  const GlApi& gl = m_device.Gl();
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampler.minFilter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampler.magFilter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, sampler.wrapS);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, sampler.wrapT);
  gl.TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, sampler.border);
  // The parameter belongs to an extension, and without it GL would raise an error.
  if (anisotropyAvailable) gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, sampler.anisotropy);
  m_sampler = sampler;
  m_samplerKnown = true;
}

}  // namespace d3d8
