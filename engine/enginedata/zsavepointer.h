// Pointers in saved games. A pointer is never stored as an address: it is stored as the block it
// points into and its offset there, {kind, offset}, and turned back into an address against the
// blocks of the running scene when the game is loaded.
#pragma once

#include "engine/zstdlib/ztypes.h"

class ZSavePointer {
 public:
  enum Kind : s32 {
    Unknown = 0,     // in none of the blocks below; cannot be read back
    Null = 1,        // offset 0
    NameBlock = 2,   // the scene's buf data: names and property data used in place
    AnimBlock = 3,   // the scene's anim data
    PrimBuffer = 4,  // the renderer's installed primitive buffer
  };

  // The kind and offset of a pointer; Unknown (offset 0) when it lies in none of the blocks.
  static void Encode(const void* pointer, s32* kind, u32* offset);
  // The address back; false, with *pointer null, when the kind is not known or the offset lies
  // outside its block.
  static bool Decode(s32 kind, u32 offset, void** pointer);

  // The bytes of the kind's block in the running scene (0 when there is none).
  static size_t BlockSize(s32 kind) { return BlockOf(kind).size; }

  // The renderer tells where its primitive buffer lies while one is installed (null: none).
  static void SetPrimitiveBuffer(const void* start, u32 size);

 private:
  struct Block {
    const u8* start;
    size_t size;
  };
  static Block BlockOf(s32 kind);

  static const u8* s_primitives;
  static u32 s_primitiveBytes;
};
