// The save-game reader: reads back, in the order they were written, the typed values of the save
// buffers of a loaded part.
#pragma once

#include <vector>

#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/ztypes.h"

class ZLoadGame {
 public:
  virtual ~ZLoadGame();

  // Gives the reader the bytes of one buffer type, as a part file holds them.
  void SetBuffer(int type, const std::vector<u8>& bytes);

  // Makes a buffer current; a type the part does not hold is a broken save game.
  virtual void SelectBuffer(int type);
  // Copies the next bytes of the current buffer; past its end the rest reads as zeros.
  virtual u32 ReadBytes(void* dst, u32 length);
  virtual void Read(s32* value) { ReadBytes(value, sizeof *value); }
  virtual void Read(s16* value) { ReadBytes(value, sizeof *value); }
  virtual void Read(u16* value) { ReadBytes(value, sizeof *value); }
  virtual void Read(float* value) { ReadBytes(value, sizeof *value); }
  // A text into a new block from the memory system that the caller owns (EngineFree); null for the
  // length 0. A length beyond what the buffer still holds is a broken save game: null, and the
  // buffer is left at its end.
  virtual void Read(char** text);
  virtual void Read(s64* value) { ReadBytes(value, sizeof *value); }
  virtual void Read(u8* value) { ReadBytes(value, sizeof *value); }

 private:
  struct Buffer {
    std::vector<u8> bytes;
    u32 position = 0;
    bool present = false;
  };
  // Bytes left in the current buffer.
  u32 Remaining() const;

  Buffer m_buffers[SAVEBUFFER_COUNT];
  int m_current = -1;
};
