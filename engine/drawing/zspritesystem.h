// The sprite system of the 2D layer, kept by the primitive control: the quads window objects and
// the HUD are drawn from, the sprites that draw runs of them, and the font and picture resources
// they are built from.
//
// A sprite is a 32-bit handle (1-based index) into a table of {texture id, draw-mode word, kind};
// handle 0 names none. Quads are 40-byte records (ZSpriteQuad); a sprite record names a run of an
// owner's quads by the index of its first quad, never by an address, so records can be saved and a
// quad array moved. Quads, handle arrays and records come from the memory system; the system keeps
// none of them itself. Main thread only.
//
// Resources (fonts, pictures) live in the primitive buffer: a handle is the offset of a resource
// record whose second 32-bit word is the offset of its data from the record. Both are asked for
// through the buffer's checked view without the check (data from files): what does not fit is
// refused.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

// One drawn rectangle; centre y is negative downward, the texture rectangle in 0..1.
struct ZSpriteQuad {
  float x;
  float y;
  float z;
  float u0;  // left
  float u1;  // right
  float v0;  // bottom
  float v1;  // top
  float width;
  float height;
  u32 colour;  // A8R8G8B8
};
static_assert(sizeof(ZSpriteQuad) == 40, "quads are saved and kept in resources as 40-byte records");

// A run of an owner's quads drawn by one sprite.
struct ZSpriteRecord {
  u32 quadCount;
  u32 firstQuad;  // index into the owner's quad array
};

// What a sprite handle names.
struct ZSpriteEntry {
  u32 texture;   // texture-manager id; 0 draws untextured
  u32 drawMode;  // render flags; bit 0 blends
  u32 kind;
  bool used;
};

// A resource's data as the buffer holds it: start and the bytes left up to the buffer's end.
struct ZSpriteResource {
  const u8* data = nullptr;
  u32 size = 0;
};

class ZSpriteSystem {
 public:
  static constexpr u32 DrawModeBlend = 0x1;
  // Textures the texture manager can name (ids past it are refused in resources).
  static constexpr u32 TextureIdLimit = 2049;
  // The most quads one allocation hands out.
  static constexpr u32 MaxQuads = 0x10000;

  // A new sprite for the texture, draw mode and kind; 0 when the table cannot grow.
  u32 CreateSprite(u32 texture, u32 drawMode, u32 kind);
  // Gives the sprite the texture, draw mode and kind anew; nothing for a handle naming none.
  void InitSprite(u32 handle, u32 texture, u32 drawMode, u32 kind);
  // The handle names nothing from now on (it may be handed out again).
  void FreeSprite(u32 handle);
  // The sprite of a handle; null for 0 and for handles that name none.
  const ZSpriteEntry* GetSprite(u32 handle) const;
  void SetDrawMode(u32 handle, u32 drawMode);
  u32 GetSpriteCount() const { return m_live; }

  // Arrays from the memory system (they need no sprite system); null for n = 0, n past MaxQuads or when the
  // memory system refuses. Quads come zeroed.
  static ZSpriteQuad* AllocQuads(u32 n);
  static void FreeQuads(ZSpriteQuad* quads);
  static u32* AllocHandles(u32 n);
  static void FreeHandles(u32* handles);
  static ZSpriteRecord* AllocRecords(u32 n);
  static void FreeRecords(ZSpriteRecord* records);
  // Writes a quad's colour.
  static void SetQuadColour(ZSpriteQuad* quad, u32 colour) { quad->colour = colour; }

  // The data of the resource at the handle (see the file's model); empty, with an "ERROR:" line
  // naming the handle, when record or data do not lie inside the buffer.
  ZSpriteResource FindResource(u32 handle) const;

 private:
  std::vector<ZSpriteEntry> m_sprites;
  std::vector<u32> m_free;  // handles freed, handed out again first
  u32 m_live = 0;
};

// The sprite system of the running renderer module's primitive control; null without one.
ZSpriteSystem* GetSpriteSystem();
