// How each texture and target format is stored and uploaded in OpenGL. Our formats are little-endian
// words with alpha or red in the high bits (A8R8G8B8 is the bytes blue, green, red, alpha), which GL
// reads as BGRA with the reversed packed types.
#pragma once

#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/glapi.h"

namespace d3d8 {

struct GlFormat {
  GLenum internalFormat = 0;
  GLenum format = 0;  // 0 for compressed formats
  GLenum type = 0;
  bool compressed = false;
};

// The storage of a texture in `f`; `nativeDxt` tells whether the driver takes DXT blocks as they are.
// Without it DXT textures are stored as 32-bit colour and decompressed on upload.
GlFormat GlTextureFormat(Format f, bool nativeDxt);
// Render targets (back buffer, render-target textures) are stored at 8 bits per channel.
GlFormat GlRenderTargetFormat(Format f);
GLenum GlDepthFormat(Format f);

}  // namespace d3d8
