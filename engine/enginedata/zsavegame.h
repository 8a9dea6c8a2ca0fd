// The save-game writer: numbered save buffers filled with typed little-endian values. Only the
// typed writes the engine uses so far; the part files and their compression are not here yet.
#pragma once

#include <vector>

#include "engine/zstdlib/ztypes.h"

class REFTAB;

// Save-buffer types.
enum : int {
  SAVEBUFFER_SYSIF = 2,
  SAVEBUFFER_MESSAGES = 4,
  SAVEBUFFER_EVENTSDATA = 17,
  SAVEBUFFER_SCRIPTS = 18,
  SAVEBUFFER_COUNT = 22
};

class ZSaveGame {
 public:
  virtual ~ZSaveGame();

  // Makes a buffer current; writing continues where that buffer was left.
  virtual void SelectBuffer(int type);
  // Appends the bytes to the current buffer; returns the new position.
  virtual u32 WriteBytes(const void* src, u32 length);
  virtual ZSaveGame* Write(s32 value);
  virtual ZSaveGame* Write(s16 value);
  virtual ZSaveGame* Write(u16 value);
  virtual ZSaveGame* Write(float value);
  virtual ZSaveGame* Write(s64 value);
  virtual ZSaveGame* Write(u8 value);
  // A 32-bit length counting the terminator, then the bytes; null is the length 0 alone.
  virtual ZSaveGame* Write(const char* text);
  // Every record of the table, in order, each word in its 32-bit form (no count).
  virtual void WriteRefTab(REFTAB* table);

  const std::vector<u8>& GetBuffer(int type) const { return m_buffers[type]; }

 private:
  std::vector<u8> m_buffers[SAVEBUFFER_COUNT];
  int m_current = -1;
};
