// What the renderer module asks of the device's texture manager: the texture entry of an id, and the
// name, list length and material index the primitive control reads of it. The device layer's texture
// manager implements it and the module keeps it as its texture directory.
#pragma once

#include "engine/zstdlib/ztypes.h"

// A texture of the device layer's table.
struct ZTextureEntry;

class ZTextureDirectory {
 public:
  virtual ~ZTextureDirectory() = default;
  // The entry of a texture id, or of one frame of an animated texture; null when there is none.
  virtual ZTextureEntry* GetEntry(u32 id, u32 frame) = 0;
  // The texture's name; null when the id names none.
  virtual const char* GetName(u32 id) {
    (void)id;
    return nullptr;
  }
  // The length of the texture's attached list (the frames of an animated texture); 0 without one.
  virtual u32 GetListLength(u32 id) {
    (void)id;
    return 0;
  }
  // The material index the texture's record carries; 0 when the id names none.
  virtual u32 GetMaterialIndex(u32 id) {
    (void)id;
    return 0;
  }
};
