// The save-game reader: reads back, in the order they were written, the typed values of the save
// buffers of a loaded part.
#pragma once

#include <vector>

#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/ztypes.h"

class REFTAB;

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
  virtual void Read(s64* value) { ReadBytes(value, sizeof *value); }
  virtual void Read(u8* value) { ReadBytes(value, sizeof *value); }
  // A string as the writer stores it, into a new block the caller frees; the length 0 gives null,
  // and so does a length the buffer cannot hold.
  virtual void Read(char** text);
  // Appends the count of records that WriteRefTab wrote for a table of the same record size.
  virtual void ReadRefTab(REFTAB* table, int count);

 private:
  struct Buffer {
    std::vector<u8> bytes;
    u32 position = 0;
    bool present = false;
  };
  Buffer m_buffers[SAVEBUFFER_COUNT];
  int m_current = -1;
};
