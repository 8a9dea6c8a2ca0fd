// The scene's texture part: a header of three words (the offsets of the record table and of the
// frame table, then the part's size), the record table (one offset per slot), the frame table (one
// offset per texture id, of animated textures), then each texture as two words (0 and its tag)
// followed by its texture record.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

class ZTextureBase;

class TexturePackWriter {
 public:
  TexturePackWriter();
  // The texture's record in the next slot; its id is the one it was given (SetIndex).
  void Add(const ZTextureBase& texture);
  std::vector<u8> Part() const;

 private:
  void PutWord(size_t at, u32 word);
  std::vector<u8> m_bytes;
  u32 m_slots = 0;
};
