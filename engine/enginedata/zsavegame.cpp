#include "engine/enginedata/zsavegame.h"

#include <bit>
#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/reftab.h"

// Values are stored in the machine's byte order, which the save format fixes as little-endian.
static_assert(std::endian::native == std::endian::little);

ZSaveGame::~ZSaveGame() {}

void ZSaveGame::SelectBuffer(int type) {
  if (type < 0 || type >= SAVEBUFFER_COUNT) {
    CallFatalErrorHook();
    return;
  }
  m_current = type;
}

u32 ZSaveGame::WriteBytes(const void* src, u32 length) {
  if (m_current < 0) {
    CallFatalErrorHook();
    return 0;
  }
  std::vector<u8>& buffer = m_buffers[m_current];
  const u8* bytes = static_cast<const u8*>(src);
  buffer.insert(buffer.end(), bytes, bytes + length);
  return u32(buffer.size());
}

ZSaveGame* ZSaveGame::Write(s32 value) {
  WriteBytes(&value, sizeof value);
  return this;
}

ZSaveGame* ZSaveGame::Write(s16 value) {
  WriteBytes(&value, sizeof value);
  return this;
}

ZSaveGame* ZSaveGame::Write(u16 value) {
  WriteBytes(&value, sizeof value);
  return this;
}

ZSaveGame* ZSaveGame::Write(float value) {
  WriteBytes(&value, sizeof value);
  return this;
}

ZSaveGame* ZSaveGame::Write(s64 value) {
  WriteBytes(&value, sizeof value);
  return this;
}

ZSaveGame* ZSaveGame::Write(u8 value) {
  WriteBytes(&value, sizeof value);
  return this;
}

ZSaveGame* ZSaveGame::Write(const char* text) {
  s32 length = text ? s32(strlen(text) + 1) : 0;
  Write(length);
  if (text) WriteBytes(text, u32(length));
  return this;
}

void ZSaveGame::WriteRefTab(REFTAB* table) {
  REFTABITER it;
  table->StartLoop(&it);
  int words = table->GetRecordWords();
  while (uword* record = table->GetNextRecordNoCheck(&it)) {
    for (int i = 0; i < words; ++i) Write(s32(u32(record[i])));
  }
}
