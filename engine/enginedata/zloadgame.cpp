#include "engine/enginedata/zloadgame.h"

#include <cstring>

#include "engine/system/zsyscom.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zmalloc.h"

ZLoadGame::~ZLoadGame() {}

void ZLoadGame::SetBuffer(int type, const std::vector<u8>& bytes) {
  if (type < 0 || type >= SAVEBUFFER_COUNT) return;
  m_buffers[type] = {bytes, 0, true};
}

void ZLoadGame::SelectBuffer(int type) {
  if (type < 0 || type >= SAVEBUFFER_COUNT || !m_buffers[type].present) {
    m_current = -1;
    CallFatalErrorHook();
    return;
  }
  m_current = type;
}

u32 ZLoadGame::ReadBytes(void* dst, u32 length) {
  memset(dst, 0, length);
  if (m_current < 0) return 0;
  Buffer& buffer = m_buffers[m_current];
  u32 available = u32(buffer.bytes.size()) - buffer.position;
  u32 n = length < available ? length : available;
  // An empty buffer has no data pointer to copy from.
  if (n) memcpy(dst, buffer.bytes.data() + buffer.position, n);
  buffer.position += n;
  return buffer.position;
}

void ZLoadGame::Read(char** text) {
  *text = nullptr;
  s32 length = 0;
  Read(&length);
  if (length <= 0 || m_current < 0) return;
  Buffer& buffer = m_buffers[m_current];
  if (u32(length) > buffer.bytes.size() - buffer.position) {
    buffer.position = u32(buffer.bytes.size());
    return;
  }
  *text = static_cast<char*>(EngineAlloc(size_t(length)));
  if (!*text) return;
  ReadBytes(*text, u32(length));
  (*text)[length - 1] = 0;
}

void ZLoadGame::ReadRefTab(REFTAB* table, int count) {
  int words = table->GetRecordWords();
  for (int n = 0; n < count; ++n) {
    s32 word = 0;
    Read(&word);
    uword* extra = table->Add(u32(word));
    for (int i = 1; i < words; ++i) {
      Read(&word);
      extra[i - 1] = u32(word);
    }
  }
}
