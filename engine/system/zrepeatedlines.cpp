#include "engine/system/zrepeatedlines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

u64 LineHash(const char* line) {
  u64 hash = 14695981039346656037ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p; ++p)
    hash = (hash ^ *p) * 1099511628211ull;
  return hash;
}

bool IsPowerOfTen(u64 n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// The line without its line break, cut to fit.
void KeepText(char* kept, size_t capacity, const char* line) {
  size_t length = strcspn(line, "\n");
  if (length >= capacity) length = capacity - 1;
  memcpy(kept, line, length);
  kept[length] = 0;
}

}  // namespace

ZRepeatedLines::~ZRepeatedLines() { free(m_slots); }

ZRepeatedLines::Slot* ZRepeatedLines::Find(u64 hash) {
  for (int i = 0; i < SlotCount; ++i) {
    if (m_slots[i].count && m_slots[i].hash == hash) return &m_slots[i];
  }
  return nullptr;
}

ZRepeatedLines::Slot* ZRepeatedLines::Take(Emit emit, void* context) {
  Slot* least = &m_slots[0];
  for (int i = 0; i < SlotCount; ++i) {
    if (!m_slots[i].count) return &m_slots[i];
    if (m_slots[i].count < least->count) least = &m_slots[i];
  }
  if (least->count > least->reported) EmitCount(*least, "in all", emit, context);
  return least;
}

void ZRepeatedLines::EmitCount(const Slot& slot, const char* when, Emit emit, void* context) {
  char text[KeptText + 64];
  snprintf(text, sizeof text, "%s [said %llu times %s]\n", slot.text,
           static_cast<unsigned long long>(slot.count), when);
  emit(context, text);
}

const char* ZRepeatedLines::Note(const char* line, char* out, size_t capacity, Emit emit, void* context) {
  if (!m_slots) m_slots = static_cast<Slot*>(calloc(SlotCount, sizeof(Slot)));
  // Without memory for the table every line is logged as it comes.
  if (!m_slots) return line;
  const u64 hash = LineHash(line);
  if (Slot* slot = Find(hash)) {
    if (!IsPowerOfTen(++slot->count)) return nullptr;
    slot->reported = slot->count;
    snprintf(out, capacity, "%s [said %llu times so far]\n", slot->text,
             static_cast<unsigned long long>(slot->count));
    return out;
  }
  Slot* slot = Take(emit, context);
  slot->hash = hash;
  slot->count = 1;
  slot->reported = 1;
  KeepText(slot->text, sizeof slot->text, line);
  return line;
}

void ZRepeatedLines::Flush(Emit emit, void* context) {
  if (!m_slots) return;
  for (int i = 0; i < SlotCount; ++i) {
    if (m_slots[i].count > m_slots[i].reported) EmitCount(m_slots[i], "in all", emit, context);
    m_slots[i].count = 0;
  }
}
