// The GL texture behind a texture: created on first use, levels uploaded when written, and the
// sampling state (filters, addressing, border, anisotropy) of the stage it is drawn with.
#pragma once

#include "platform/d3d8/glapi.h"
#include "platform/d3d8/texture.h"

namespace d3d8 {

class GlDevice;

struct GlSamplerState {
  GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
  GLint magFilter = GL_LINEAR;
  GLint wrapS = GL_REPEAT;
  GLint wrapT = GL_REPEAT;
  float border[4] = {0, 0, 0, 0};
  float anisotropy = 1.0f;
  bool operator==(const GlSamplerState& o) const;
};

class GlTextureStorage : public BackendData {
 public:
  // Binds the texture to the active unit, creating and uploading what is needed.
  static GlTextureStorage* Prepare(GlDevice& device, Texture& texture);
  ~GlTextureStorage() override;

  GLuint Name() const { return m_name; }
  void ApplySampler(const GlSamplerState& sampler, bool anisotropyAvailable);

 private:
  GlTextureStorage(GlDevice& device, GLuint name) : m_device(device), m_name(name) {}
  void Allocate(const Texture& texture);
  void UploadLevel(const Texture& texture, uint32_t level);

  GlDevice& m_device;
  GLuint m_name;
  GlSamplerState m_sampler;
  bool m_samplerKnown = false;
};

}  // namespace d3d8
