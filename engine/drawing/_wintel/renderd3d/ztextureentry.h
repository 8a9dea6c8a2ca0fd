// One texture of the device layer's texture table: the texture's id and size, its name, its
// texture-coordinate offsets and scroll rates, the device texture, the frame list of an animated
// texture and the draw id through which the draw base finds its record for the texture.
//
// The texture's own id and its draw id are separate fields: views check that a texture found by id
// carries that id, so the draw id cannot share the field. An entry of the texture manager owns one
// reference to its device texture and its frame list; Reset releases both.
#pragma once

#include <memory>

#include "engine/zstdlib/ztypes.h"

namespace d3d8 {
class Texture;
}  // namespace d3d8

struct ZTextureEntry {
  static constexpr int NameSize = 24;

  u16 id = 0;               // the texture id: its position in the table
  u16 drawId = 0;           // the draw base's id of its record, 0 while it has none
  u8 kind = 0;              // the low byte of the texture record's header word 5; not interpreted here
  u32 sourceWords[2] = {};  // 3 and 0 once a device texture is made
  u16 width = 0;            // of the texture object's level 0, before any level is dropped
  u16 height = 0;
  float uOffset = 0.0f;  // texture-coordinate offsets; the render states add the scrolled part
  float vOffset = 0.0f;
  float scroll[2] = {};      // u and v scroll rates per second (0: still); set by scene code
  char name[NameSize] = {};  // the texture's name, or its last 23 characters
  d3d8::Texture* texture = nullptr;
  bool reserved = false;          // AllocEntry handed the id out; its device texture is still to come
  std::unique_ptr<u32[]> frames;  // null, or [n, id of frame 0, ..., id of frame n - 1]

  // A texture that scrolls is updated every frame.
  bool IsScrolling() const { return scroll[0] != 0.0f || scroll[1] != 0.0f; }
  // Releases the device texture and the frame list and clears every field.
  void Reset();
};
