/*
 * Translates the device's pixel formats into the internal format, transfer format and type that
 * GL's texture calls take. Textures, render targets and depth buffers have separate lookups, and
 * the texture one also depends on whether the driver takes DXT blocks.
 */
#include "platform/d3d8/glformat.h"

#include "platform/d3d8/formatinfo.h"

namespace d3d8 {

namespace {

GlFormat Compressed(GLenum internalFormat) { return GlFormat{internalFormat, 0, 0, true}; }

GlFormat Bgra8(GLenum internalFormat) {
  return GlFormat{internalFormat, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
}

// Decoded blocks go to RGBA8 whichever DXT format they had, so their alpha is kept.
GlFormat CompressedOrDecoded(GLenum internalFormat, bool nativeDxt) {
  return nativeDxt ? Compressed(internalFormat) : Bgra8(GL_RGBA8);
}

}  // namespace

GlFormat GlTextureFormat(Format f, bool nativeDxt) {
  switch (f) {
    case Format::A8R8G8B8:
      return Bgra8(GL_RGBA8);
    case Format::X8R8G8B8:
      // RGB8 has no alpha, so sampling yields alpha 1 whatever the unused byte holds.
      return Bgra8(GL_RGB8);
    case Format::R5G6B5:
      return GlFormat{GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
    case Format::X1R5G5B5:
      return GlFormat{GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case Format::A1R5G5B5:
      return GlFormat{GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case Format::A4R4G4B4:
      return GlFormat{GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
    case Format::Dxt1:
      return CompressedOrDecoded(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, nativeDxt);
    case Format::Dxt3:
      return CompressedOrDecoded(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, nativeDxt);
    case Format::Dxt5:
      return CompressedOrDecoded(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, nativeDxt);
    default:
      // An unlisted format yields the zero-filled description, with compressed false.
      return GlFormat();
  }
}

GlFormat GlRenderTargetFormat(Format f) { return Bgra8(f == Format::A8R8G8B8 ? GL_RGBA8 : GL_RGB8); }

GLenum GlDepthFormat(Format f) {
  switch (f) {
    case Format::D16:
      return GL_DEPTH_COMPONENT16;
    case Format::D24S8:
      return GL_DEPTH24_STENCIL8;
    // D24X8 arrives here and gets 24 bits without stencil.
    default:
      return GL_DEPTH_COMPONENT24;
  }
}

}  // namespace d3d8
