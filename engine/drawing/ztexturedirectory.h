// What the renderer module asks of the device's texture manager: the texture entry of an id. The
// device layer's texture manager implements it and the module keeps it as its texture directory.
#pragma once

#include "engine/zstdlib/ztypes.h"

// A texture of the device layer's table.
struct ZTextureEntry;

class ZTextureDirectory {
 public:
  virtual ~ZTextureDirectory() = default;
  // The entry of a texture id, or of one frame of an animated texture; null when there is none.
  virtual ZTextureEntry* GetEntry(u32 id, u32 frame) = 0;
};
