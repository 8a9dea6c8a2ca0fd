// One texture of the device layer's texture table, kept to what the drawing core reads of it until
// the texture manager is built: its id, its scroll rates, the frame list of an animated texture and
// the draw id through which the draw base finds its record for the texture.
//
// The texture's own id and its draw id are separate fields: views check that a texture found by id
// carries that id, so the draw id cannot share the field.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZTextureEntry {
  u16 id = 0;      // the texture id: its position in the table
  u16 drawId = 0;  // the draw base's id of its record, 0 while it has none
  u8 kind = 0;
  u32 word3 = 0;
  u32 word0 = 0;
  u16 width = 0;
  u16 height = 0;
  float uOffset = 0.0f;
  float vOffset = 0.0f;
  float uScroll = 0.0f;  // scroll rates; a texture that scrolls is updated every frame
  float vScroll = 0.0f;
  char name[24] = {};
  void* deviceTexture = nullptr;
  // Null, or [n, id of frame 0, ..., id of frame n - 1] for an animated texture.
  u32* frames = nullptr;

  bool IsScrolling() const { return uScroll != 0.0f || vScroll != 0.0f; }
};
