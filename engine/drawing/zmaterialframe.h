// A material's pick among the frames of an animated texture: the texture, whose frame list names the
// further frames' textures by id, and the frame shown. Frame 0 is the texture itself.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZTextureDrawEntry;
struct ZTextureEntry;

struct ZMaterialFrame {
  ZTextureEntry* texture = nullptr;
  u16 frame = 0;

  // The texture's frames: 1 without a frame list (0 without a texture).
  int GetFrameCount() const;
  bool IsAnimated() const { return GetFrameCount() > 1; }
  // Frame 0: the texture; frame n: the renderer module's texture of the list's n-th id. Null past the
  // frames.
  ZTextureEntry* GetFrameTexture(int n) const;
  // The first render window's draw record of the current frame's texture; null when it has none.
  ZTextureDrawEntry* GetFrameEntry() const;
  // Stores the frame truncated to 16 bits.
  void SetFrame(float value) { frame = u16(s32(value)); }
};
